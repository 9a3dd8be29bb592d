// Patch documents: building from the parameters and applying with the reading rules.
#include "library/PatchDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/EParams.h"
#include "library/FileIO.h"
#include "library/InitPatchDocument.h"
#include "library/JsonMembers.h"
#include "library/ParamKeyTable.h"

namespace vlm {

namespace {

// Rows of a run that exist; a caller's run beyond the table is cut rather than read past it.
int RunEnd(int firstRow, int rowCount) {
  // A negative count acts as zero, so the run ends where it starts and the callers' loops, which
  // begin at max(firstRow, 0), do nothing.
  return std::clamp(firstRow + std::max(rowCount, 0), 0, kParamKeyRowCount);
}

// Null for a container that is not an object, a missing key, or a member that is not a number (a
// string "0.5" or a boolean is passed over as if absent).
const nlohmann::json* NumberMember(const nlohmann::json& params, const char* key) {
  if (!params.is_object())
    return nullptr;
  const auto it = params.find(key);
  return it != params.end() && it->is_number() ? &*it : nullptr;
}

// Records the value under the index as a text key, so index 12 set to 0.5 adds "12": 0.5, and a
// later write to the same index overwrites it. A values argument that is not an object is replaced
// by an empty object first.
void SetAndRecord(keel::IKeelAPIBase& processor, int index, double x, nlohmann::json& values) {
  processor.SetParameterValue(index, x);
  if (!values.is_object())
    values = nlohmann::json::object();
  values[std::to_string(index)] = x;
}

// The bounds are checked before GetParam, so a table index pushed out of range by an offset skips
// its row instead of reading past the parameters.
bool HasParam(const keel::IEditorDelegate& processor, int index) {
  return index >= 0 && index < processor.NParams() && processor.GetParam(index) != nullptr;
}

// Major in the upper 16 bits, minor in the next 8, patch in the low 8: 0x00010203 gives "1.2.3".
std::string VersionText(int packed) {
  return std::to_string((packed >> 16) & 0xFFFF) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
         std::to_string(packed & 0xFF);
}

} // namespace

// Normalized values of the run's rows under the table's keys, each index shifted by indexOffset; a
// row whose shifted index is no parameter is left out, and a later row with the same key
// overwrites an earlier one.
nlohmann::json ParamsToJson(const keel::IEditorDelegate& processor, int firstRow, int rowCount,
                            int indexOffset) {
  nlohmann::json out = nlohmann::json::object();
  for (int row = std::max(firstRow, 0); row < RunEnd(firstRow, rowCount); ++row) {
    const int index = ParamKeyTable[row].index + indexOffset;
    if (HasParam(processor, index))
      out[ParamKeyTable[row].key] = processor.GetParam(index)->GetNormalized();
  }
  return out;
}

nlohmann::json BuildToneJson(const keel::IEditorDelegate& processor, int toneOffset) {
  nlohmann::json params = ParamsToJson(processor, kToneRowsFirst, kToneRowsCount, toneOffset);
  // The sync rows use their own shift: kLowerToneSyncOffset only for the lower tone, otherwise
  // none. update lets a sync key replace a tone key of the same name.
  const int syncOffset = toneOffset == kLowerToneOffset ? kLowerToneSyncOffset : 0;
  params.update(ParamsToJson(processor, kToneSyncRowsFirst, kToneSyncRowsCount, syncOffset));
  return {{"modelRevision", kToneModelRevision}, {"params", std::move(params)}};
}

// The three members written here, params, toneA at offset 0 and toneB at kLowerToneOffset, are the
// ones ApplyPatchDocument reads back.
nlohmann::json BuildPatchDocument(const keel::IPluginBase& processor) {
  nlohmann::json patch = {
      {"params", ParamsToJson(processor, kPatchRowsFirst, kPatchRowsCount, 0)},
      {"toneA", BuildToneJson(processor, 0)},
      {"toneB", BuildToneJson(processor, kLowerToneOffset)},
  };
  return {
      {"createdWith", {{"name", "Velmora"}, {"version", VersionText(processor.GetPluginVersion(false))}}},
      {"format", kPatchDocumentFormat},
      {"formatVersion", 1},
      {"kind", kPatchDocumentKind},
      {"patch", std::move(patch)},
  };
}

// Only keys holding numbers change a parameter, and rows whose key is absent keep their value.
// Each value is clamped to 0..1 (1.7 becomes 1.0, -0.2 becomes 0.0), and the count of parameters
// set is returned.
int ApplyPresentKeys(keel::IKeelAPIBase& processor, const nlohmann::json& params, int firstRow, int rowCount,
                     int indexOffset, nlohmann::json& values) {
  if (!params.is_object())
    return 0;
  int count = 0;
  for (int row = std::max(firstRow, 0); row < RunEnd(firstRow, rowCount); ++row) {
    const int index = ParamKeyTable[row].index + indexOffset;
    const nlohmann::json* number = NumberMember(params, ParamKeyTable[row].key);
    if (!number || !HasParam(processor, index))
      continue;
    SetAndRecord(processor, index, std::clamp(number->get<double>(), 0.0, 1.0), values);
    ++count;
  }
  return count;
}

// Rows whose key is absent or not a number return to their default, so the previous sound's values
// do not carry over. Params that are not an object have no number members, so every existing row
// of the run is reset.
int ResetMissingKeys(keel::IKeelAPIBase& processor, const nlohmann::json& params, int firstRow, int rowCount,
                     int indexOffset, nlohmann::json& values) {
  int count = 0;
  for (int row = std::max(firstRow, 0); row < RunEnd(firstRow, rowCount); ++row) {
    const int index = ParamKeyTable[row].index + indexOffset;
    if (NumberMember(params, ParamKeyTable[row].key) || !HasParam(processor, index))
      continue;
    SetAndRecord(processor, index, std::clamp(processor.GetParam(index)->GetDefault(true), 0.0, 1.0), values);
    ++count;
  }
  return count;
}

int ApplyToneParams(keel::IKeelAPIBase& processor, const nlohmann::json& toneParams, int toneOffset,
                    nlohmann::json& values) {
  const int syncOffset = toneOffset == kLowerToneOffset ? kLowerToneSyncOffset : 0;
  // Tone rows that are present are applied, then sync rows that are present, then absent sync rows
  // are reset; absent tone rows are kept as they are.
  return ApplyPresentKeys(processor, toneParams, kToneRowsFirst, kToneRowsCount, toneOffset, values) +
         ApplyPresentKeys(processor, toneParams, kToneSyncRowsFirst, kToneSyncRowsCount, syncOffset, values) +
         ResetMissingKeys(processor, toneParams, kToneSyncRowsFirst, kToneSyncRowsCount, syncOffset, values);
}

// A params object without "patch.lower.octaveShift" gets each of the kNumPatchBlockParams
// lower-part parameters copied from its upper counterpart, index minus kUpperToLower. Both sides
// of a pair must exist for the copy to happen.
void FillMissingLowerPartBlock(keel::IKeelAPIBase& processor, const nlohmann::json& patchParams,
                               nlohmann::json& values) {
  if (!patchParams.is_object() || patchParams.contains("patch.lower.octaveShift"))
    return;
  constexpr int kUpperToLower = kLowerOctaveShift - kOctaveShift;
  for (int index = kLowerOctaveShift; index < kLowerOctaveShift + kNumPatchBlockParams; ++index) {
    if (HasParam(processor, index) && HasParam(processor, index - kUpperToLower))
      SetAndRecord(processor, index, processor.GetParam(index - kUpperToLower)->GetNormalized(), values);
  }
}

// The order matters: the patch rows come first, so the lower block copies the upper values just
// applied. After that, missing LFO 2 sync rows are reset and then both tones are applied. While
// the effect chain is locked, rows past kPatchRowsWithoutFxCount are not applied.
void ApplyPatchDocument(keel::IKeelAPIBase& processor, const nlohmann::json& document, bool effectChainLocked,
                        nlohmann::json& values) {
  const nlohmann::json patch = GetObjectMember(document, "patch");
  const nlohmann::json params = GetObjectMember(patch, "params");
  ApplyPresentKeys(processor, params, kPatchRowsFirst,
                   effectChainLocked ? kPatchRowsWithoutFxCount : kPatchRowsCount, 0, values);
  FillMissingLowerPartBlock(processor, params, values);
  ResetMissingKeys(processor, params, kPatchLfo2SyncRowsFirst, kPatchLfo2SyncRowsCount, 0, values);
  ApplyToneParams(processor, GetObjectMember(GetObjectMember(patch, "toneA"), "params"), 0, values);
  ApplyToneParams(processor, GetObjectMember(GetObjectMember(patch, "toneB"), "params"), kLowerToneOffset,
                  values);
}

// Both strings must match; a missing member reads as "" and fails the test.
bool IsPatchDocument(const nlohmann::json& document) {
  return GetStringMember(document, "format", "") == kPatchDocumentFormat &&
         GetStringMember(document, "kind", "") == kPatchDocumentKind;
}

// A read failure keeps ReadJsonFile's error, while a readable file of the wrong format or kind
// gets kNotAPatchFileError.
bool ReadPatchDocument(const std::filesystem::path& path, nlohmann::json& document, std::string& error) {
  if (!ReadJsonFile(path, document, error))
    return false;
  if (!IsPatchDocument(document)) {
    error = kNotAPatchFileError;
    return false;
  }
  return true;
}

nlohmann::json ParseInitPatchDocument() {
  // With exceptions off, a parse failure yields a discarded value instead of throwing; comments
  // are not allowed.
  return nlohmann::json::parse(kInitPatchDocument, nullptr, false, false);
}

bool ReadPatchIsWhole(const std::filesystem::path& path) {
  nlohmann::json document;
  std::string error;
  if (!ReadJsonFile(path, document, error))
    return false;
  const nlohmann::json params = GetObjectMember(GetObjectMember(document, "patch"), "params");
  // The normalized key mode times 3 rounds to 0 only below 1/6, so 0.1 (0.3) counts as whole and
  // 0.2 (0.6) does not. An unreadable file or a missing or non-number key mode gives false.
  const nlohmann::json* keyMode = NumberMember(params, "patch.keyMode");
  // std::round takes halves away from zero and, unlike a conversion to int, is defined for any size.
  return keyMode && std::round(keyMode->get<double>() * 3.0) == 0.0;
}

// Only ASCII letters are lowered for the comparison, so "Bass.80P" is kept, while "Bass.txt" or
// "Bass" becomes "Bass.80p" (".80t" for a tone).
void EnsureDocumentExtension(std::filesystem::path& path, bool tone) {
  const std::string wanted = tone ? ".80t" : ".80p";
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
  });
  if (extension != wanted)
    path.replace_extension(wanted);
}

} // namespace vlm
