// Page tables dump: rows built with nlohmann's ordered objects, one compact row per line.
#include "processor/params/PageTablesDump.h"

#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/EParams.h"
#include "engine/effect/EffectKnobs.h"
#include "library/ParamKeyTable.h"
#include "processor/params/ParamIndexNames.h"

namespace vlm {
namespace {

using Json = nlohmann::ordered_json;

// This order is also the order of each knob's samples array.
constexpr double kKnobSamplePoints[] = {0.0, 0.25, 0.5, 0.75, 1.0};

// strnlen stops at kTextSize, so a text field without a terminator is read no further than that
// size.
std::string_view Text(const char* text) {
  return {text, strnlen(text, keel::IParam::kTextSize)};
}

Json ParamRow(const keel::IParam& param, int index) {
  Json row;
  row["id"] = index;
  row["name"] = Text(param.GetName());
  row["min"] = param.GetMin();
  row["max"] = param.GetMax();
  row["default"] = param.GetDefault(false);
  row["step"] = param.GetStep();
  row["unit"] = Text(param.GetLabel());
  // Only enum parameters list their display texts, one for each index from 0 to
  // GetDisplayTextCount() - 1.
  if (param.Type() == keel::kTypeEnum) {
    Json items = Json::array();
    for (int i = 0; i < param.GetDisplayTextCount(); ++i)
      items.push_back(Text(param.GetDisplayTextAt(i)));
    row["items"] = items;
  }
  return row;
}

// Linear, and any value the switch does not name, is written as "linear".
const char* CurveName(dsp::KnobCurve curve) {
  switch (curve) {
  case dsp::KnobCurve::Items:
    return "items";
  case dsp::KnobCurve::Exp:
    return "exp";
  case dsp::KnobCurve::Square:
    return "square";
  case dsp::KnobCurve::Centred:
    return "centred";
  case dsp::KnobCurve::Linear:
    break;
  }
  return "linear";
}

Json KnobRow(const dsp::EffectKnob& knob) {
  Json row;
  row["p"] = knob.index;
  row["label"] = knob.label;
  row["curve"] = CurveName(knob.curve);
  // Item knobs carry their item list instead of a numeric range, and "centre" appears only for
  // centred knobs.
  if (knob.curve == dsp::KnobCurve::Items) {
    Json items = Json::array();
    for (const char* item : knob.items)
      items.push_back(item);
    row["items"] = items;
  } else {
    row["min"] = knob.min;
    row["max"] = knob.max;
    if (knob.curve == dsp::KnobCurve::Centred)
      row["centre"] = knob.centre;
    row["unit"] = knob.unit;
    row["decimals"] = knob.decimals;
  }
  // What the engine makes of the ends, the quarters and the middle: the page's tests hold its mapping to
  // these.
  Json samples = Json::array();
  for (const double v : kKnobSamplePoints) {
    // Item knobs are sampled with KnobItem and all others with KnobValue, so each samples array
    // matches its knob's kind.
    if (knob.curve == dsp::KnobCurve::Items)
      samples.push_back(dsp::KnobItem(knob, v));
    else
      samples.push_back(dsp::KnobValue(knob, v));
  }
  row["samples"] = samples;
  // A negative shownWithIndex means the knob gets no "shown_with" entry.
  if (knob.shownWithIndex >= 0)
    row["shown_with"] = Json{{"p", knob.shownWithIndex}, {"item", knob.shownWithItem}};
  return row;
}

// ordered_json keeps names in table order; a repeated name keeps its first position but takes the
// later index.
Json NamedIndexObject(std::span<const NamedIndex> names) {
  Json object;
  for (const NamedIndex& named : names)
    object[named.name] = named.index;
  return object;
}

Json KeyRun(int first, int count) {
  return Json{{"first", first}, {"count", count}};
}

// The key table's runs as ParamKeyTable.h takes them: first row, row count and the Lower side's offset.
Json KeyRuns() {
  Json runs;
  runs["patch"] = KeyRun(kPatchRowsFirst, kPatchRowsCount);
  runs["patch"]["without_fx_count"] = kPatchRowsWithoutFxCount;
  runs["tone"] = KeyRun(kToneRowsFirst, kToneRowsCount);
  runs["tone"]["lower_offset"] = kLowerToneOffset;
  runs["tone_sync"] = KeyRun(kToneSyncRowsFirst, kToneSyncRowsCount);
  runs["tone_sync"]["lower_offset"] = kLowerToneSyncOffset;
  runs["sync_extension"] = KeyRun(kSyncExtensionRowsFirst, kSyncExtensionRowsCount);
  runs["patch_lfo2_sync"] = KeyRun(kPatchLfo2SyncRowsFirst, kPatchLfo2SyncRowsCount);
  return runs;
}

// The entry always ends with a comma, so an object entry can never be the last one; the closing
// entry has to come from AppendRows with last set.
void AppendObject(std::string& out, const char* key, const Json& object) {
  out += "  \"";
  out += key;
  out += "\": ";
  out += object.dump();
  out += ",\n";
}

void AppendRows(std::string& out, const char* key, const std::vector<Json>& rows, bool last) {
  out += "  \"";
  out += key;
  out += "\": [\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    out += "    ";
    out += rows[i].dump();
    // Commas go only between rows, so three rows give two commas, and an empty list comes out as
    // "[" followed by "  ]" on the next line.
    out += i + 1 < rows.size() ? ",\n" : "\n";
  }
  out += last ? "  ]\n" : "  ],\n";
}

} // namespace

std::string MakePageTablesDump(const ConstParamAccessor& getParam) {
  std::vector<Json> params;
  // getParam must return a usable parameter for every index below kNumSoundParams, because each
  // result is dereferenced.
  for (int i = 0; i < kNumSoundParams; ++i)
    params.push_back(ParamRow(*getParam(i), i));

  Json slots;
  slots["count"] = kNumFxSlots;
  slots["type"] = Json::array();
  slots["first_param"] = Json::array();
  slots["bypass"] = Json::array();
  for (int s = 0; s < kNumFxSlots; ++s) {
    slots["type"].push_back(FxSlotParam(s, kFxSlotType));
    slots["first_param"].push_back(FxSlotParam(s, kFxSlotP0));
    slots["bypass"].push_back(FxBypassParam(s));
  }
  // Counts a slot's parameters from kFxSlotP0 onward, the same start each "first_param" entry
  // points at.
  slots["params_per_slot"] = kFxSlotParamCount - kFxSlotP0;
  slots["chain_lock"] = static_cast<int>(kFxChainLock);

  std::vector<Json> types;
  // Rows follow the order of kEffectTypeRows, so reordering that table reorders the output.
  for (const dsp::EffectTypeRow& type : dsp::kEffectTypeRows) {
    Json row;
    row["id"] = static_cast<int>(type.type);
    row["name"] = type.name;
    row["knobs"] = Json::array();
    for (const dsp::EffectKnob& knob : type.knobs)
      row["knobs"].push_back(KnobRow(knob));
    types.push_back(row);
  }

  std::vector<Json> keys;
  for (const ParamKeyRow& row : ParamKeyTable)
    keys.push_back(Json{{"index", row.index}, {"key", row.key}});

  // The text is assembled by hand instead of dumping the whole object, so that each row sits on
  // its own line and stays compact. The calls below fix the key order in the text, and
  // effect_types must stay last because it is the only call with last set to true.
  std::string out = "{\n";
  AppendRows(out, "params", params, false);
  AppendObject(out, "fx_slots", slots);
  AppendObject(out, "counts", NamedIndexObject(kParamCountNames));
  AppendObject(out, "indices", NamedIndexObject(kParamIndexNames));
  AppendObject(out, "tone_offsets", NamedIndexObject(kToneOffsetNames));
  AppendObject(out, "param_key_runs", KeyRuns());
  AppendRows(out, "param_keys", keys, false);
  AppendRows(out, "effect_types", types, true);
  out += "}\n";
  return out;
}

} // namespace vlm
