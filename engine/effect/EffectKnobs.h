// The effect types of the rack in the editor's menu order, with every knob's label, range, curve, unit and
// item texts. The effects map their slot parameters through these rows, and the editor page's table is
// generated from them (velmora-dump writes them out, webui/scripts/gen-tables.mjs turns them into
// TypeScript).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/effect/EffectBase.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/NoteDivision.h"

namespace vlm::dsp {

// How a knob's normalised value v (0..1) becomes the value it shows and the effect uses.
enum class KnobCurve : std::uint8_t {
  // Example: with four texts, v = 0.5 gives round(1.5) = 2, the third item; halves round up
  // because RoundHalfAway rounds halves away from zero.
  Items,   // item round(v * (count - 1)) of the knob's texts
  Linear,  // min + (max - min) * v
  // Needs min and max above 0; every Exp row below has a min above 0. v = 0.5 lands on the
  // geometric mean, e.g. sqrt(1 * 2000) ≈ 44.7 ms for the delay's free time.
  Exp,     // min * (max / min)^v
  // Puts more of the travel at the low end: the compressor ratio 1..20 at v = 0.5 gives 1 + 19 *
  // 0.25 = 5.75.
  Square,  // min + (max - min) * v * v
  // The two halves may have different slopes: EQ gain -36..0..12 gives -18 dB at v = 0.25 and +6
  // dB at v = 0.75, and exactly 0 at v = 0.5.
  Centred, // straight from min to centre over the lower half, from centre to max over the upper half
};

// One row of the editor's table and the mapping an effect applies to one slot parameter; the
// knob_rows factories build these as compile-time constants.
struct EffectKnob {
  // Independent of the knob's position in its type's list: the compressor's Mode is P5 yet shown
  // first.
  int index = 0; // the slot parameter P0..P7 it shows
  const char* label = "";
  KnobCurve curve = KnobCurve::Linear;
  double min = 0.0;
  double max = 1.0;
  // Read only by the Centred branch of KnobValue; the other factories leave it at 0.
  double centre = 0.0; // Centred only
  const char* unit = "";
  // Digits after the point in the shown value; Items and Percent rows use 0.
  int decimals = 2;
  // Read only for Items knobs, by KnobItem through its size; the other factories leave it empty.
  std::span<const char* const> items{};
  // Shown only while the Items knob at shownWithIndex shows item shownWithItem; -1 is always shown.
  int shownWithIndex = -1;
  // Matters only when shownWithIndex is not -1; it is an item index of that other knob.
  int shownWithItem = 0;
};

// The value the knob shows for v, in its unit.
inline double KnobValue(const EffectKnob& k, double v) noexcept {
  // Items falls through to the straight line; every Items row has min and max both 0, so the value
  // is 0 and the shown text comes from KnobItem instead.
  switch (k.curve) {
  case KnobCurve::Exp:
    return k.min * std::pow(k.max / k.min, v);
  case KnobCurve::Square:
    return k.min + (k.max - k.min) * v * v;
  case KnobCurve::Centred:
    // Each half is rescaled to 0..1 before interpolating; v exactly 0.5 takes the lower branch and
    // returns centre.
    return v <= 0.5 ? k.min + (k.centre - k.min) * (v / 0.5)
                    : k.centre + (k.max - k.centre) * ((v - 0.5) / 0.5);
  case KnobCurve::Items:
  case KnobCurve::Linear:
    break;
  }
  // Example: the compressor threshold -60..0 at v = 0.25 gives -45 dB.
  return k.min + (k.max - k.min) * v;
}

// A percent knob's value as a share of one. Percent knobs are straight lines (a centre only marks their
// middle), so the share is the same line with its ends divided by 100.
inline double KnobShare(const EffectKnob& k, double v) noexcept {
  // Ignores curve and centre. For Width (0..100..200) v = 0.75 gives 1.5, matching KnobValue's 150
  // because the centre sits midway; the arp Gate (5..100) gives 0.05 + 0.95 * v.
  return k.min / 100.0 + (k.max - k.min) / 100.0 * v;
}

// The item an Items knob shows for v.
inline int KnobItem(const EffectKnob& k, double v) noexcept {
  // Highest item index; the knob needs at least one item so the clamp's bounds stay ordered.
  const int last = static_cast<int>(k.items.size()) - 1;
  // The clamp keeps v outside 0..1 in range. Six arp modes: v = 0.5 gives round(2.5) = 3,
  // "Random", while v = 0.49 gives round(2.45) = 2, "Up-Down".
  return std::clamp(RoundHalfAway(static_cast<double>(last) * v), 0, last);
}

namespace knob_rows {

// max is set to 0 so min and max are both 0 and KnobValue yields 0; decimals 0 as an item has no
// fraction.
constexpr EffectKnob Items(int index, const char* label, std::span<const char* const> items) {
  return {
      .index = index, .label = label, .curve = KnobCurve::Items, .max = 0.0, .decimals = 0, .items = items};
}
// Straight 0..max percent line; a max other than 100 caps a feedback (95, 97) or widens a width
// (200).
constexpr EffectKnob Percent(int index, const char* label, double max = 100.0) {
  return {.index = index, .label = label, .max = max, .unit = "%", .decimals = 0};
}
// Centre 100 lies midway in 0..200, so the Centred curve equals the straight line and the centre
// only marks the middle.
constexpr EffectKnob Width(int index) {
  return {.index = index,
          .label = "Width",
          .curve = KnobCurve::Centred,
          .max = 200.0,
          .centre = 100.0,
          .unit = "%",
          .decimals = 0};
}
// Leaves centre at 0, so it suits every curve but Centred, which has its own factory.
constexpr EffectKnob Curve(int index, const char* label, KnobCurve curve, double min, double max,
                           const char* unit, int decimals) {
  return {.index = index,
          .label = label,
          .curve = curve,
          .min = min,
          .max = max,
          .unit = unit,
          .decimals = decimals};
}
constexpr EffectKnob Centred(int index, const char* label, double min, double centre, double max,
                             const char* unit, int decimals) {
  return {.index = index,
          .label = label,
          .curve = KnobCurve::Centred,
          .min = min,
          .max = max,
          .centre = centre,
          .unit = unit,
          .decimals = decimals};
}
// Takes the row by value and returns a changed copy, so it can wrap another factory inside a
// constant expression.
constexpr EffectKnob ShownWith(EffectKnob k, int index, int item) {
  k.shownWithIndex = index;
  k.shownWithItem = item;
  return k;
}

// Item 0 is Off, item 1 On, for the Hold and TZF knobs.
inline constexpr const char* kOffOn[] = {"Off", "On"};
inline constexpr const char* kMonoStereo[] = {"Mono", "Stereo"};
inline constexpr const char* kOneToFourItems[] = {"1", "2", "3", "4"};

} // namespace knob_rows

// Synth Chorus
inline constexpr const char* kSynthChorusModelItems[] = {"60", "106"};
inline constexpr const char* kSynthChorusModeItems[] = {"I", "II", "I+II"};
// Two items: v below 0.5 shows "60", v from 0.5 up shows "106", since round(0.5) = 1.
inline constexpr EffectKnob kSynthChorusModel = knob_rows::Items(0, "Model", kSynthChorusModelItems);
inline constexpr EffectKnob kSynthChorusMode = knob_rows::Items(1, "Mode", kSynthChorusModeItems);
inline constexpr EffectKnob kSynthChorusWidth = knob_rows::Width(2);
inline constexpr EffectKnob kSynthChorusAmount = knob_rows::Percent(3, "Amount");

// Studio Chorus
inline constexpr EffectKnob kStudioChorusMode = knob_rows::Items(0, "Mode", knob_rows::kOneToFourItems);
inline constexpr EffectKnob kStudioChorusWidth = knob_rows::Width(1);

// Pitch Chorus
inline constexpr EffectKnob kPitchChorusPitchA =
    knob_rows::Centred(0, "Pitch A", -50.0, 0.0, 50.0, "cent", 1);
inline constexpr EffectKnob kPitchChorusPitchB =
    knob_rows::Centred(1, "Pitch B", -50.0, 0.0, 50.0, "cent", 1);
inline constexpr EffectKnob kPitchChorusDelayA =
    knob_rows::Curve(2, "Delay A", KnobCurve::Linear, 0.0, 500.0, "ms", 1);
inline constexpr EffectKnob kPitchChorusDelayB =
    knob_rows::Curve(3, "Delay B", KnobCurve::Linear, 0.0, 500.0, "ms", 1);
inline constexpr EffectKnob kPitchChorusModDepth = knob_rows::Percent(4, "Mod Depth");
inline constexpr EffectKnob kPitchChorusModRate =
    knob_rows::Curve(5, "Mod Rate", KnobCurve::Exp, 0.05, 6.0, "Hz", 2);
inline constexpr EffectKnob kPitchChorusFeedback = knob_rows::Percent(6, "Feedback");
inline constexpr EffectKnob kPitchChorusMix = knob_rows::Percent(7, "Mix");

// Digital Chorus
inline constexpr EffectKnob kDigitalChorusRate =
    knob_rows::Curve(0, "Rate", KnobCurve::Exp, 0.05, 6.0, "Hz", 2);
inline constexpr EffectKnob kDigitalChorusDepth = knob_rows::Percent(1, "Depth");
inline constexpr EffectKnob kDigitalChorusWidth = knob_rows::Percent(2, "Width", 200.0);
inline constexpr EffectKnob kDigitalChorusFeedback = knob_rows::Percent(3, "Feedback");
inline constexpr EffectKnob kDigitalChorusMix = knob_rows::Percent(4, "Mix");
inline constexpr EffectKnob kDigitalChorusVoices = knob_rows::Items(5, "Voices", knob_rows::kOneToFourItems);
inline constexpr EffectKnob kDigitalChorusDetune = knob_rows::Percent(6, "Detune");

// Delay
inline constexpr const char* kDelayModeItems[] = {"Sync", "Free"};
inline constexpr const char* kDelayStereoItems[] = {"Mono", "Ping-Pong"};
inline constexpr EffectKnob kDelayMode = knob_rows::Items(0, "Mode", kDelayModeItems);
inline constexpr EffectKnob kDelayDivision =
    knob_rows::ShownWith(knob_rows::Items(1, "Time", kNoteDivisionTexts), kDelayMode.index, 0);
inline constexpr EffectKnob kDelayFreeTime = knob_rows::ShownWith(
    knob_rows::Curve(2, "Time", KnobCurve::Exp, 1.0, 2000.0, "ms", 0), kDelayMode.index, 1);
inline constexpr EffectKnob kDelayStereo = knob_rows::Items(3, "Stereo", kDelayStereoItems);
// Feedback stops at 95% rather than 100%.
inline constexpr EffectKnob kDelayFeedback = knob_rows::Percent(4, "Feedback", 95.0);
inline constexpr EffectKnob kDelayTone = knob_rows::Curve(5, "Tone", KnobCurve::Exp, 500.0, 18000.0, "Hz", 0);
inline constexpr EffectKnob kDelayWidth = knob_rows::Width(6);
inline constexpr EffectKnob kDelayMix = knob_rows::Percent(7, "Mix");

// Phaser
inline constexpr const char* kPhaserStagesItems[] = {"4", "6", "8", "12"};
inline constexpr EffectKnob kPhaserRate = knob_rows::Curve(0, "Rate", KnobCurve::Exp, 0.05, 10.0, "Hz", 2);
inline constexpr EffectKnob kPhaserDepth = knob_rows::Percent(1, "Depth");
inline constexpr EffectKnob kPhaserFeedback = knob_rows::Percent(2, "Feedback", 97.0);
inline constexpr EffectKnob kPhaserStages = knob_rows::Items(3, "Stages", kPhaserStagesItems);
inline constexpr EffectKnob kPhaserCentre =
    knob_rows::Curve(4, "Center", KnobCurve::Exp, 200.0, 4000.0, "Hz", 0);
inline constexpr EffectKnob kPhaserStereo = knob_rows::Items(5, "Stereo", knob_rows::kMonoStereo);
inline constexpr EffectKnob kPhaserMix = knob_rows::Percent(6, "Mix");
inline constexpr EffectKnob kPhaserSharpness = knob_rows::Curve(7, "Sharp", KnobCurve::Exp, 0.5, 4.0, "", 2);

// Flanger
inline constexpr const char* kFlangerColourItems[] = {"Normal", "Inv"};
inline constexpr EffectKnob kFlangerRate = knob_rows::Curve(0, "Rate", KnobCurve::Exp, 0.05, 8.0, "Hz", 2);
inline constexpr EffectKnob kFlangerDepth = knob_rows::Percent(1, "Depth");
inline constexpr EffectKnob kFlangerFeedback = knob_rows::Percent(2, "Feedback", 97.0);
inline constexpr EffectKnob kFlangerManual =
    knob_rows::Curve(3, "Manual", KnobCurve::Exp, 0.5, 12.0, "ms", 2);
inline constexpr EffectKnob kFlangerStereo = knob_rows::Items(4, "Stereo", knob_rows::kMonoStereo);
inline constexpr EffectKnob kFlangerMix = knob_rows::Percent(5, "Mix");
inline constexpr EffectKnob kFlangerColour = knob_rows::Items(6, "Color", kFlangerColourItems);
inline constexpr EffectKnob kFlangerThroughZero = knob_rows::Items(7, "TZF", knob_rows::kOffOn);

// EQ: even parameters set a band's gain, odd ones its frequency.
inline constexpr EffectKnob kEqLowGain = knob_rows::Centred(0, "Low Gain", -36.0, 0.0, 12.0, "dB", 1);
inline constexpr EffectKnob kEqLowFreq =
    knob_rows::Curve(1, "Low Freq", KnobCurve::Exp, 50.0, 500.0, "Hz", 0);
inline constexpr EffectKnob kEqMidGain = knob_rows::Centred(2, "Mid Gain", -36.0, 0.0, 12.0, "dB", 1);
inline constexpr EffectKnob kEqMidFreq =
    knob_rows::Curve(3, "Mid Freq", KnobCurve::Exp, 200.0, 5000.0, "Hz", 0);
inline constexpr EffectKnob kEqHighGain = knob_rows::Centred(4, "High Gain", -36.0, 0.0, 12.0, "dB", 1);
inline constexpr EffectKnob kEqHighFreq =
    knob_rows::Curve(5, "High Freq", KnobCurve::Exp, 2000.0, 12000.0, "Hz", 0);

// Compressor
inline constexpr const char* kCompressorModeItems[] = {"Clean", "Opto", "FET", "Vari-Mu"};
inline constexpr EffectKnob kCompressorThreshold =
    knob_rows::Curve(0, "Thresh", KnobCurve::Linear, -60.0, 0.0, "dB", 1);
// Half the travel gives 5.75:1, leaving the upper half for 5.75 to 20.
inline constexpr EffectKnob kCompressorRatio =
    knob_rows::Curve(1, "Ratio", KnobCurve::Square, 1.0, 20.0, "", 1);
inline constexpr EffectKnob kCompressorAttack =
    knob_rows::Curve(2, "Attack", KnobCurve::Exp, 0.1, 200.0, "ms", 1);
inline constexpr EffectKnob kCompressorRelease =
    knob_rows::Curve(3, "Release", KnobCurve::Exp, 5.0, 1000.0, "ms", 0);
inline constexpr EffectKnob kCompressorMix = knob_rows::Percent(4, "Mix");
inline constexpr EffectKnob kCompressorMode = knob_rows::Items(5, "Mode", kCompressorModeItems);
inline constexpr EffectKnob kCompressorKnee =
    knob_rows::Curve(6, "Knee", KnobCurve::Linear, 0.0, 24.0, "dB", 1);

// Distortion
inline constexpr const char* kDistortionAlgorithmItems[] = {"Clip", "Overdrive", "Waveshaper", "Tube",
                                                            "Tape"};
inline constexpr EffectKnob kDistortionAlgorithm = knob_rows::Items(0, "Algo", kDistortionAlgorithmItems);
inline constexpr EffectKnob kDistortionDrive =
    knob_rows::Curve(1, "Drive", KnobCurve::Linear, 0.0, 36.0, "dB", 1);
inline constexpr EffectKnob kDistortionOutput = knob_rows::Centred(2, "Output", -24.0, 0.0, 12.0, "dB", 1);
inline constexpr EffectKnob kDistortionMix = knob_rows::Percent(3, "Mix");

// Reverb
inline constexpr const char* kReverbModeItems[] = {"Hall", "Plate", "Room"};
inline constexpr EffectKnob kReverbMode = knob_rows::Items(0, "Mode", kReverbModeItems);
inline constexpr EffectKnob kReverbPreDelay =
    knob_rows::Curve(1, "Pre-Delay", KnobCurve::Linear, 0.0, 200.0, "ms", 0);
inline constexpr EffectKnob kReverbDecay = knob_rows::Curve(2, "Decay", KnobCurve::Exp, 0.3, 10.0, "s", 2);
inline constexpr EffectKnob kReverbDamping = knob_rows::Percent(3, "Damping");
inline constexpr EffectKnob kReverbDiffusion = knob_rows::Percent(4, "Diffusion");
inline constexpr EffectKnob kReverbTone = knob_rows::Percent(5, "Tone");
inline constexpr EffectKnob kReverbWidth = knob_rows::Percent(6, "Width", 200.0);
inline constexpr EffectKnob kReverbMix = knob_rows::Percent(7, "Mix");

// Arpeggiator
inline constexpr const char* kArpModeItems[] = {"Up", "Down", "Up-Down", "Random", "Played", "Chord"};
inline constexpr const char* kArpRangeItems[] = {"1 Oct", "2 Oct", "3 Oct", "4 Oct"};
inline constexpr EffectKnob kArpMode = knob_rows::Items(0, "Mode", kArpModeItems);
inline constexpr EffectKnob kArpRange = knob_rows::Items(1, "Range", kArpRangeItems);
// Twelve texts, so the item is round(11 * v): v = 0.27 gives round(2.97) = 3, "1/16", whose
// kNoteDivisionBeats entry is 0.25 beat.
inline constexpr EffectKnob kArpDivision = knob_rows::Items(2, "Rate", kNoteDivisionTexts);
// A straight line in percent, so KnobShare gives its share directly: v = 0 still leaves a 5% gate.
inline constexpr EffectKnob kArpGate = knob_rows::Curve(3, "Gate", KnobCurve::Linear, 5.0, 100.0, "%", 0);
// Swing spans 50..75%; v = 0 gives 50%.
inline constexpr EffectKnob kArpSwing = knob_rows::Curve(4, "Swing", KnobCurve::Linear, 50.0, 75.0, "%", 0);
inline constexpr EffectKnob kArpHold = knob_rows::Items(5, "Hold", knob_rows::kOffOn);

// Ties a type id to its menu name and knobs; the Off row has no knobs.
struct EffectTypeRow {
  EffectType type;
  const char* name;
  std::span<const EffectKnob> knobs; // in the order the editor shows them
};

namespace knob_rows {
inline constexpr EffectKnob kSynthChorus[] = {kSynthChorusModel, kSynthChorusMode, kSynthChorusWidth,
                                              kSynthChorusAmount};
inline constexpr EffectKnob kStudioChorus[] = {kStudioChorusMode, kStudioChorusWidth};
inline constexpr EffectKnob kPitchChorus[] = {kPitchChorusPitchA,   kPitchChorusPitchB,   kPitchChorusDelayA,
                                              kPitchChorusDelayB,   kPitchChorusModDepth, kPitchChorusModRate,
                                              kPitchChorusFeedback, kPitchChorusMix};
// Shown order differs from parameter order: Voices (P5) and Detune (P6) come before Width (P2).
inline constexpr EffectKnob kDigitalChorus[] = {
    kDigitalChorusRate,  kDigitalChorusDepth,    kDigitalChorusVoices, kDigitalChorusDetune,
    kDigitalChorusWidth, kDigitalChorusFeedback, kDigitalChorusMix};
inline constexpr EffectKnob kDelay[] = {kDelayMode,     kDelayDivision, kDelayFreeTime, kDelayStereo,
                                        kDelayFeedback, kDelayTone,     kDelayWidth,    kDelayMix};
inline constexpr EffectKnob kPhaser[] = {kPhaserRate,   kPhaserDepth,  kPhaserFeedback, kPhaserStages,
                                         kPhaserCentre, kPhaserStereo, kPhaserMix,      kPhaserSharpness};
inline constexpr EffectKnob kFlanger[] = {kFlangerRate,   kFlangerDepth,      kFlangerFeedback,
                                          kFlangerManual, kFlangerStereo,     kFlangerMix,
                                          kFlangerColour, kFlangerThroughZero};
// Only six rows: P6 and P7 have no knob for the EQ.
inline constexpr EffectKnob kEq[] = {kEqLowGain, kEqLowFreq,  kEqMidGain,
                                     kEqMidFreq, kEqHighGain, kEqHighFreq};
// Mode (P5) is shown first and Knee (P6) before Attack (P2).
inline constexpr EffectKnob kCompressor[] = {kCompressorMode, kCompressorThreshold, kCompressorRatio,
                                             kCompressorKnee, kCompressorAttack,    kCompressorRelease,
                                             kCompressorMix};
inline constexpr EffectKnob kDistortion[] = {kDistortionAlgorithm, kDistortionDrive, kDistortionOutput,
                                             kDistortionMix};
inline constexpr EffectKnob kReverb[] = {kReverbMode,      kReverbPreDelay, kReverbDecay, kReverbDamping,
                                         kReverbDiffusion, kReverbTone,     kReverbWidth, kReverbMix};
// Six knobs, P0..P5; P6 and P7 have no row for the arpeggiator.
inline constexpr EffectKnob kArpeggiator[] = {kArpMode, kArpRange, kArpDivision,
                                              kArpGate, kArpSwing, kArpHold};
} // namespace knob_rows

// Every type with its knobs, in the editor's menu order ("Off" first, the choruses together).
inline constexpr EffectTypeRow kEffectTypeRows[] = {
    {EffectType::Off, "Off", {}},
    {EffectType::SynthChorus, "Synth Chorus", knob_rows::kSynthChorus},
    {EffectType::StudioChorus, "Studio Chorus", knob_rows::kStudioChorus},
    {EffectType::PitchChorus, "Pitch Chorus", knob_rows::kPitchChorus},
    {EffectType::DigitalChorus, "Digital Chorus", knob_rows::kDigitalChorus},
    {EffectType::Delay, "Delay", knob_rows::kDelay},
    {EffectType::Phaser, "Phaser", knob_rows::kPhaser},
    {EffectType::Flanger, "Flanger", knob_rows::kFlanger},
    {EffectType::EQ3Band, "EQ", knob_rows::kEq},
    {EffectType::Compressor, "Compressor", knob_rows::kCompressor},
    {EffectType::Distortion, "Distortion", knob_rows::kDistortion},
    {EffectType::Reverb, "Reverb", knob_rows::kReverb},
    {EffectType::Arpeggiator, "Arpeggiator", knob_rows::kArpeggiator},
};
// Counts rows only, 13 for ids 0..12; it checks neither that each id appears once nor their order.
static_assert(std::size(kEffectTypeRows) == kLastEffectType + 1, "one row per effect type and one for Off");

// The type parameter's 16 item texts: the type names by id, the unused ids "(reserved)".
inline constexpr int kEffectTypeItemCount = 16;
// An immediately invoked lambda evaluated at compile time: every slot starts as "(reserved)" and
// each row then writes its name at its id, so ids 13..15 keep "(reserved)". Placement is by id,
// not menu order, e.g. Pitch Chorus, fourth row, lands at 11.
inline constexpr std::array<const char*, kEffectTypeItemCount> kEffectTypeItemTexts = [] {
  std::array<const char*, kEffectTypeItemCount> texts{};
  texts.fill("(reserved)");
  for (const EffectTypeRow& row : kEffectTypeRows)
    texts[static_cast<std::size_t>(row.type)] = row.name;
  return texts;
}();

} // namespace vlm::dsp
