// Building and reading MIDI-map documents.
#include "processor/midimaps/MidiMaps.h"

#include "Keel/Platform/FileSystemUTF8.h"
#include "common/AppFolders.h"
#include "common/EParams.h"
#include "library/JsonMembers.h"

namespace vlm {

namespace {

// A JSON integer (signed or unsigned, never a float or a boolean) within lo..hi.
bool IntegerWithin(const nlohmann::json& value, long long lo, long long hi, int& out) {
  // Floats and booleans fail here even when they hold a whole number, so 64.0 is refused.
  if (!value.is_number_integer())
    return false;
  long long v = 0;
  // The value is checked against hi before it is converted, so a value above the signed range
  // cannot wrap into a negative long long.
  if (value.is_number_unsigned()) {
    const auto u = value.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(hi))
      return false;
    v = static_cast<long long>(u);
  } else {
    v = value.get<long long>();
  }
  if (v < lo || v > hi)
    return false;
  out = static_cast<int>(v);
  return true;
}

} // namespace

// Every sound parameter can be assigned except the two tone parameters, Upper and Lower, at
// kToneReserved.
bool IsMidiMapTarget(int paramIdx) noexcept {
  return IsSoundParam(paramIdx) && paramIdx != UpperToneParam(kToneReserved) &&
         paramIdx != LowerToneParam(kToneReserved);
}

nlohmann::json BuildMidiMapDocument(const std::function<int(int paramIdx)>& controller,
                                    const std::function<std::string(int paramIdx)>& paramName) {
  nlohmann::json assignments = nlohmann::json::array();
  // controller is asked once per sound parameter, in ascending order. Any answer outside 0..127,
  // such as a negative one, leaves that parameter out, and so does a non-target parameter.
  // paramName is called only for the entries that are kept.
  for (int i = 0; i < kNumSoundParams; ++i) {
    const int cc = controller(i);
    if (!IsMidiMapTarget(i) || cc < 0 || cc > 127)
      continue;
    assignments.push_back({{"cc", cc}, {"paramIdx", i}, {"paramName", paramName(i)}});
  }
  // nlohmann::json keeps object keys sorted, so they are written in alphabetical order whatever
  // order they are listed in here.
  return {{"assignments", std::move(assignments)},
          {"format", "com.velmora.midi-map"},
          {"kind", "midi-map"},
          {"pluginVersion", "1.0.13"},
          {"version", 1}};
}

// Either marker alone is enough; a document with a different format but a matching kind still
// passes.
bool IsMidiMapDocument(const nlohmann::json& document) {
  return document.is_object() && (GetStringMember(document, "format", "") == "com.velmora.midi-map" ||
                                  GetStringMember(document, "kind", "") == "midi-map");
}

std::vector<MidiMapAssignment> ParseMidiMapAssignments(const nlohmann::json& document) {
  std::vector<MidiMapAssignment> out;
  if (!document.is_object())
    return out;
  const auto list = document.find("assignments");
  if (list == document.end() || !list->is_array())
    return out;
  // A bad entry is skipped rather than failing the whole document. Duplicate parameters or
  // duplicate controller numbers are all kept, in document order.
  for (const nlohmann::json& entry : *list) {
    if (!entry.is_object())
      continue;
    const auto idx = entry.find("paramIdx");
    const auto cc = entry.find("cc");
    MidiMapAssignment a;
    if (idx == entry.end() || cc == entry.end() || !IntegerWithin(*idx, 0, kNumSoundParams - 1, a.paramIdx) ||
        !IntegerWithin(*cc, 0, 127, a.cc) || !IsMidiMapTarget(a.paramIdx))
      continue;
    out.push_back(a);
  }
  return out;
}

std::string DefaultMidiMapPath() {
  return keel::JoinPath(GetAppDataFolder(), "default-midi-map.vmm");
}

} // namespace vlm
