// The processor's state as the host keeps it: parameter values and assignments, the page's bank state, the
// dedicated port names and the extension for the parameters added after the first layout.
#include <algorithm>
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Keel/Core/BoundedJson.h"
#include "common/Logger.h"
#include "library/ParamKeyTable.h"
#include "processor/Velmora.h"
#include "processor/editor/BankStateText.h"
#include "processor/editor/EditorTags.h"
#include "processor/state/PluginState.h"

using namespace vlm;
using nlohmann::json;

namespace {

// The eight rows of the key table that name parameters 181..188 in the extension.
template <typename F> void ForEachExtensionRow(F&& f) {
  for (int row = kSyncExtensionRowsFirst; row < kSyncExtensionRowsFirst + kSyncExtensionRowsCount; ++row)
    f(ParamKeyTable[static_cast<std::size_t>(row)].index, ParamKeyTable[static_cast<std::size_t>(row)].key);
}

// An assignment's real value as a controller, or -1.
int AssignedController(double value) {
  // Values between -0.5 and 127.5 round to a controller number: 63.6 gives 64 and 127.4 gives 127.
  // Anything else, such as -1, gives -1.
  return value > -0.5 && value < 127.5 ? static_cast<int>(std::round(value)) : -1;
}

// Returns the member when it is a JSON object, and an empty object otherwise, so callers can look
// keys up in it without checking its type again.
json ObjectMember(const json& value, const char* key) {
  const auto it = value.find(key);
  return it != value.end() && it->is_object() ? *it : json::object();
}

} // namespace

// The copy is taken under the port-name mutex, so the caller gets a whole string even while a
// restore writes the requested names.
std::string Velmora::GetRequestedMidiInName() const {
  const std::lock_guard<std::mutex> lock(mPortNamesMutex);
  return mRequestedMidiInName;
}

std::string Velmora::GetRequestedMidiOutName() const {
  const std::lock_guard<std::mutex> lock(mPortNamesMutex);
  return mRequestedMidiOutName;
}

// These open-port names are the ones SerializeState saves.
void Velmora::PublishOpenMidiPortNames(const std::string& inName, const std::string& outName) {
  const std::lock_guard<std::mutex> lock(mPortNamesMutex);
  mOpenMidiInName = inName;
  mOpenMidiOutName = outName;
}

std::string Velmora::BuildStateExtensionJson() const {
  json params = json::object();
  json ccMap = json::object();
  ForEachExtensionRow([&](int index, const char* key) {
    const keel::IParam* param = GetParam(index);
    // Each value is constrained, then normalized and clamped into [0, 1], so the extension holds
    // only normalized numbers.
    params[key] = std::clamp(param->ToNormalized(param->Constrain(param->Value())), 0.0, 1.0);
    // Only an assignment that is a controller from 0 to 127 gets a "ccMap" entry. An absent key
    // means no controller.
    if (const int cc = AssignedController(GetParam(CcMapParam(index))->Value()); cc >= 0)
      ccMap[key] = cc;
  });
  // The object always holds "params" and "v". "ccMap" is added only when at least one row is
  // assigned.
  json extension = {{"params", std::move(params)}, {"v", 2}};
  if (!ccMap.empty())
    extension["ccMap"] = std::move(ccMap);
  return extension.dump();
}

// With a null text, or one that does not parse to an object, every extension parameter falls back
// to its default and its assignment to Constrain(-1).
void Velmora::ApplyStateExtensionJson(const std::string* text) {
  const json extension = text ? keel::ParseJsonBounded(*text) : json();
  const json params = extension.is_object() ? ObjectMember(extension, "params") : json::object();
  const json ccMap = extension.is_object() ? ObjectMember(extension, "ccMap") : json::object();
  ForEachExtensionRow([&](int index, const char* key) {
    keel::IParam* param = GetParam(index);
    // The default is in normalized form. A missing or non-numeric key keeps it, and a number is
    // clamped into [0, 1] before FromNormalized.
    double normalized = param->GetDefault(true);
    if (const auto it = params.find(key); it != params.end() && it->is_number())
      normalized = std::clamp(it->get<double>(), 0.0, 1.0);
    param->Set(param->FromNormalized(normalized));
    OnParamChange(index);
    int cc = -1;
    if (const auto it = ccMap.find(key); it != ccMap.end() && it->is_number_integer()) {
      // Unsigned values are capped at 1000 before the cast, so a huge one cannot wrap negative.
      // 200 or the largest unsigned value both end as -1 below.
      const long long value =
          it->is_number_unsigned()
              ? static_cast<long long>(std::min<unsigned long long>(it->get<unsigned long long>(), 1000))
              : it->get<long long>();
      cc = value >= 0 && value <= 127 ? static_cast<int>(value) : -1;
    }
    keel::IParam* assignment = GetParam(CcMapParam(index));
    assignment->Set(assignment->Constrain(cc));
    OnParamChange(CcMapParam(index));
  });
  // The lookup is rebuilt once, after all eight assignments are set.
  RebuildCcLookup();
}

bool Velmora::SerializeState(keel::ByteChunk& chunk) const {
  PluginState state;
  // StateValueParam maps k 0..180 to parameters 0..180 and k 181..361 to 189..369.
  for (int k = 0; k < kStateValueCount; ++k)
    state.values[static_cast<std::size_t>(k)] = GetParam(StateValueParam(k))->Value();
  {
    const std::lock_guard<std::mutex> lock(mBankStateMutex);
    state.bankState = mBankStateJson;
  }
  {
    // The names the port code published: a closed port is saved as empty.
    const std::lock_guard<std::mutex> lock(mPortNamesMutex);
    state.midiInName = mOpenMidiInName;
    state.midiOutName = mOpenMidiOutName;
  }
  // The extension holds parameters 181..188 and their assignments, which the value block leaves
  // out.
  state.extension = BuildStateExtensionJson();
  return WritePluginState(chunk, state);
}

void Velmora::RefreshPageAfterRestore() {
  // Returns at once unless a restore has been flagged.
  if (!TakeStateRestored())
    return;
  // Echo suppression is forced on while every value is sent to the page, then set back to its
  // earlier state rather than to false.
  const bool suppressedBefore = mSuppressMks80Echo.exchange(true);
  for (int i = 0; i < kNumParams; ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
  mSuppressMks80Echo.store(suppressedBefore);
  // exchange(false) takes the bank flag, so the bank text is sent once per restore, and only when
  // it is not empty.
  if (mBankTextRestored.exchange(false)) {
    const std::string bankState = GetBankStateJson();
    if (!bankState.empty())
      SendArbitraryMsgFromDelegate(MsgTag::kBankStateRestore, static_cast<int>(bankState.size()),
                                   bankState.data());
  }
}

// Returns kStateNotRead when not one value could be read, -1 when the value block was cut, and
// otherwise the reader's position, which is also -1 for a truncated chunk.
int Velmora::UnserializeState(const keel::ByteChunk& chunk, int startPos) {
  // The idle work may look at any moment: the flags go up only after the last value is written.
  const auto restored = [this](bool bankText, int position) {
    if (bankText)
      mBankTextRestored.store(true);
    mStateRestored.store(true);
    return position;
  };
  const PluginStateRead read = ReadPluginState(chunk, startPos);
  // With no whole value, no parameter and no flag is touched.
  if (read.valueCount == 0) {
    GetLogger().Log("State chunk of %d bytes holds not one whole value: nothing restored", chunk.Size());
    return kStateNotRead;
  }
  if (const std::string unread = UnreadPartOfState(read, chunk); !unread.empty())
    GetLogger().Log("State chunk of %d bytes did not read whole (%s): what came before was restored",
                    chunk.Size(), unread.c_str());
  for (int k = 0; k < read.valueCount; ++k) {
    keel::IParam* param = GetParam(StateValueParam(k));
    param->Set(param->Constrain(read.values[static_cast<std::size_t>(k)]));
  }
  // Every parameter, also those the chunk did not hold; the page catches up in one refresh.
  for (int i = 0; i < kNumParams; ++i)
    OnParamChange(i);
  // A cut value block stops here: no lookup rebuild, bank state, port names or extension are
  // touched, and the bank-text flag stays down.
  if (read.valueCount < kStateValueCount)
    return restored(false, -1);
  RebuildCcLookup();
#ifndef VLM_PLUGIN
  // The program's editor opens at its default size after a restore; the plug-in keeps the host's size.
  SetEditorSize(1180, 760);
#endif

  // An older chunk without a bank state clears the stored bank text, drops the expanded tones, and
  // puts the extension parameters at their defaults.
  if (!read.bankState) {
    {
      const std::lock_guard<std::mutex> lock(mBankStateMutex);
      mBankStateJson.clear();
    }
    mExpandedTones = false;
    SetSizeConstraints(kEditorMinWidth, kEditorMaxWidth, kEditorMinHeight, kEditorMaxHeight);
    ApplyStateExtensionJson(nullptr);
    return restored(false, read.position);
  }
  // The expanded-tones flag read from the bank text decides the editor's minimum height.
  const bool expanded = ReadExpandedTonesFlag(*read.bankState);
  {
    const std::lock_guard<std::mutex> lock(mBankStateMutex);
    mBankStateJson = *read.bankState;
  }
  mExpandedTones = expanded;
  SetSizeConstraints(kEditorMinWidth, kEditorMaxWidth, expanded ? kEditorMinHeightExpanded : kEditorMinHeight,
                     kEditorMaxHeight);

  // A truncated chunk's port names are not trusted: the open ports stay as they are.
  if (!read.midiInName || read.truncated) {
    {
      const std::lock_guard<std::mutex> lock(mPortNamesMutex);
      mRequestedMidiInName.clear();
      mRequestedMidiOutName.clear();
    }
    mPortRestorePending.store(false);
    ApplyStateExtensionJson(nullptr);
    return restored(true, read.position);
  }
  {
    const std::lock_guard<std::mutex> lock(mPortNamesMutex);
    mRequestedMidiInName = *read.midiInName;
    // An input name without an output name asks for no output port.
    mRequestedMidiOutName = read.midiOutName ? *read.midiOutName : std::string();
  }
  mPortRestorePending.store(true);
  // The extension is used only when the output name was read too, since it follows it in the
  // chunk.
  ApplyStateExtensionJson(read.midiOutName && read.extension ? &*read.extension : nullptr);
  return restored(true, read.position);
}
