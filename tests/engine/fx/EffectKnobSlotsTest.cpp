// The page writes the slot parameter the effect table names for a knob; each effect must apply that slot
// as that knob. For every type and every knob of the table: moving the knob's slot moves the effect's
// quantity of the knob's name and no other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/effect/EffectKnobs.h"
#include "engine/fx/FxSlot.h"

using namespace vlm::dsp;

namespace {

// A knob and how to read the quantity it sets off its effect.
struct Reading {
  // This holds a reference, so each Reading points at the global knob constant named in ReadingsOf
  // and must not outlive it.
  const EffectKnob& knob;
  // The reader takes the base class, so readings of every effect type can share one vector.
  std::function<double(const EffectBase&)> read;
};

// dynamic_cast to a reference throws std::bad_cast if the slot's effect is not of type Effect. The
// result is converted to double, so int, bool and enum getters can all be compared the same way.
template <class Effect, class Read> Reading Of(const EffectKnob& knob, Read read) {
  return {knob,
          [read](const EffectBase& e) { return static_cast<double>(read(dynamic_cast<const Effect&>(e))); }};
}

// Knobs are matched by value rather than by address, so a table entry counts as read when it
// agrees in index, label text, curve and range. Items, centre, unit and the hidden-knob fields are
// not compared.
bool SameKnob(const EffectKnob& a, const EffectKnob& b) {
  return a.index == b.index && std::string(a.label) == b.label && a.curve == b.curve && a.min == b.min &&
         a.max == b.max;
}

// Each list holds one reading per knob the test knows for that type. Off, and any value without a
// case, returns an empty list.
std::vector<Reading> ReadingsOf(EffectType type) {
  switch (type) {
  case EffectType::SynthChorus:
    return {Of<SynthChorus>(kSynthChorusModel, [](auto& e) { return e.Model(); }),
            Of<SynthChorus>(kSynthChorusMode, [](auto& e) { return e.Mode(); }),
            Of<SynthChorus>(kSynthChorusWidth, [](auto& e) { return e.Width(); }),
            Of<SynthChorus>(kSynthChorusAmount, [](auto& e) { return e.Amount(); })};
  case EffectType::StudioChorus:
    return {Of<StudioChorus>(kStudioChorusMode, [](auto& e) { return e.Mode(); }),
            Of<StudioChorus>(kStudioChorusWidth, [](auto& e) { return e.Width(); })};
  case EffectType::PitchChorus:
    return {Of<PitchChorus>(kPitchChorusPitchA, [](auto& e) { return e.PitchCents(0); }),
            Of<PitchChorus>(kPitchChorusPitchB, [](auto& e) { return e.PitchCents(1); }),
            Of<PitchChorus>(kPitchChorusDelayA, [](auto& e) { return e.DelayMs(0); }),
            Of<PitchChorus>(kPitchChorusDelayB, [](auto& e) { return e.DelayMs(1); }),
            Of<PitchChorus>(kPitchChorusModDepth, [](auto& e) { return e.Depth(); }),
            Of<PitchChorus>(kPitchChorusModRate, [](auto& e) { return e.RateHz(); }),
            Of<PitchChorus>(kPitchChorusFeedback, [](auto& e) { return e.Feedback(); }),
            Of<PitchChorus>(kPitchChorusMix, [](auto& e) { return e.Mix(); })};
  case EffectType::DigitalChorus:
    return {Of<DigitalChorus>(kDigitalChorusRate, [](auto& e) { return e.RateHz(); }),
            Of<DigitalChorus>(kDigitalChorusDepth, [](auto& e) { return e.DepthSamples(); }),
            Of<DigitalChorus>(kDigitalChorusWidth, [](auto& e) { return e.Width(); }),
            Of<DigitalChorus>(kDigitalChorusFeedback, [](auto& e) { return e.Feedback(); }),
            Of<DigitalChorus>(kDigitalChorusMix, [](auto& e) { return e.Mix(); }),
            Of<DigitalChorus>(kDigitalChorusVoices, [](auto& e) { return e.Voices(); }),
            Of<DigitalChorus>(kDigitalChorusDetune, [](auto& e) { return e.Detune(); })};
  case EffectType::Delay:
    return {Of<Delay>(kDelayMode, [](auto& e) { return e.Mode(); }),
            Of<Delay>(kDelayDivision, [](auto& e) { return e.Division(); }),
            Of<Delay>(kDelayFreeTime, [](auto& e) { return e.FreeMs(); }),
            Of<Delay>(kDelayStereo, [](auto& e) { return e.PingPong(); }),
            Of<Delay>(kDelayFeedback, [](auto& e) { return e.Feedback(); }),
            Of<Delay>(kDelayTone, [](auto& e) { return e.ToneCoef(); }),
            Of<Delay>(kDelayWidth, [](auto& e) { return e.Width(); }),
            Of<Delay>(kDelayMix, [](auto& e) { return e.WetGain(); })};
  case EffectType::Phaser:
    // Rate is read as the LFO increment rather than in hertz. The test only needs a quantity that
    // moves with this knob alone.
    return {Of<Phaser>(kPhaserRate, [](auto& e) { return e.LfoIncrement(); }),
            Of<Phaser>(kPhaserDepth, [](auto& e) { return e.Depth(); }),
            Of<Phaser>(kPhaserFeedback, [](auto& e) { return e.Feedback(); }),
            Of<Phaser>(kPhaserStages, [](auto& e) { return e.Sections(); }),
            Of<Phaser>(kPhaserCentre, [](auto& e) { return e.CentreHz(); }),
            Of<Phaser>(kPhaserStereo, [](auto& e) { return e.Stereo(); }),
            Of<Phaser>(kPhaserMix, [](auto& e) { return e.Mix(); }),
            Of<Phaser>(kPhaserSharpness, [](auto& e) { return e.Sharpness(); })};
  case EffectType::Flanger:
    return {Of<Flanger>(kFlangerRate, [](auto& e) { return e.LfoIncrement(); }),
            Of<Flanger>(kFlangerDepth, [](auto& e) { return e.Depth(); }),
            Of<Flanger>(kFlangerFeedback, [](auto& e) { return e.Feedback(); }),
            Of<Flanger>(kFlangerManual, [](auto& e) { return e.ManualMs(); }),
            Of<Flanger>(kFlangerStereo, [](auto& e) { return e.Stereo(); }),
            Of<Flanger>(kFlangerMix, [](auto& e) { return e.Mix(); }),
            Of<Flanger>(kFlangerColour, [](auto& e) { return e.Colour(); }),
            Of<Flanger>(kFlangerThroughZero, [](auto& e) { return e.ThroughZero(); })};
  case EffectType::EQ3Band:
    return {Of<EQ3Band>(kEqLowGain, [](auto& e) { return e.LowGainDb(); }),
            Of<EQ3Band>(kEqLowFreq, [](auto& e) { return e.LowHz(); }),
            Of<EQ3Band>(kEqMidGain, [](auto& e) { return e.MidGainDb(); }),
            Of<EQ3Band>(kEqMidFreq, [](auto& e) { return e.MidHz(); }),
            Of<EQ3Band>(kEqHighGain, [](auto& e) { return e.HighGainDb(); }),
            Of<EQ3Band>(kEqHighFreq, [](auto& e) { return e.HighHz(); })};
  case EffectType::Compressor:
    return {Of<Compressor>(kCompressorThreshold, [](auto& e) { return e.ThresholdDb(); }),
            Of<Compressor>(kCompressorRatio, [](auto& e) { return e.Ratio(); }),
            Of<Compressor>(kCompressorAttack, [](auto& e) { return e.AttackMs(); }),
            Of<Compressor>(kCompressorRelease, [](auto& e) { return e.ReleaseMs(); }),
            Of<Compressor>(kCompressorMix, [](auto& e) { return e.Mix(); }),
            Of<Compressor>(kCompressorMode, [](auto& e) { return e.Mode(); }),
            Of<Compressor>(kCompressorKnee, [](auto& e) { return e.KneeDb(); })};
  case EffectType::Distortion:
    return {Of<Distortion>(kDistortionAlgorithm, [](auto& e) { return e.Algorithm(); }),
            Of<Distortion>(kDistortionDrive, [](auto& e) { return e.Drive(); }),
            Of<Distortion>(kDistortionOutput, [](auto& e) { return e.Output(); }),
            Of<Distortion>(kDistortionMix, [](auto& e) { return e.Mix(); })};
  case EffectType::Reverb:
    // Decay, damping and diffusion reach all three cores alike; the hall stands for them.
    return {Of<Reverb>(kReverbMode, [](auto& e) { return e.Mode(); }),
            Of<Reverb>(kReverbPreDelay, [](auto& e) { return e.PreDelaySamples(); }),
            Of<Reverb>(kReverbDecay, [](auto& e) { return e.Hall().Gain(); }),
            Of<Reverb>(kReverbDamping, [](auto& e) { return e.Hall().DampCoef(0); }),
            Of<Reverb>(kReverbDiffusion, [](auto& e) { return e.Hall().AllpassCoef(0); }),
            Of<Reverb>(kReverbTone, [](auto& e) { return e.ToneCoef(); }),
            Of<Reverb>(kReverbWidth, [](auto& e) { return e.Width(); }),
            Of<Reverb>(kReverbMix, [](auto& e) { return e.WetGain(); })};
  case EffectType::Arpeggiator:
    return {Of<Arpeggiator>(kArpMode, [](auto& e) { return e.GetMode(); }),
            Of<Arpeggiator>(kArpRange, [](auto& e) { return e.GetOctaves(); }),
            Of<Arpeggiator>(kArpDivision, [](auto& e) { return e.GetDivision(); }),
            Of<Arpeggiator>(kArpGate, [](auto& e) { return e.GetGate(); }),
            Of<Arpeggiator>(kArpSwing, [](auto& e) { return e.GetSwing(); }),
            Of<Arpeggiator>(kArpHold, [](auto& e) { return e.GetHold(); })};
  case EffectType::Off:
    break;
  }
  return {};
}

// Values come back in the order of the readings, so the before and after vectors line up index by
// index.
std::vector<double> ReadAll(const std::vector<Reading>& readings, const EffectBase& effect) {
  std::vector<double> values;
  for (const Reading& r : readings)
    values.push_back(r.read(effect));
  return values;
}

// One slot, prepared once at 48 kHz, serves every type. Each row is traced by name, so a failure
// names its type.
TEST(EffectKnobSlots, EachKnobsSlotMovesTheQuantityOfItsNameAndNoOther) {
  auto slot = std::make_unique<FxSlot>();
  slot->Prepare(48000.0);
  for (const EffectTypeRow& row : kEffectTypeRows) {
    if (row.type == EffectType::Off)
      continue;
    SCOPED_TRACE(row.name);
    const std::vector<Reading> readings = ReadingsOf(row.type);
    // Every knob the table lists is read here.
    for (const EffectKnob& knob : row.knobs) {
      bool read = false;
      for (const Reading& r : readings)
        read = read || SameKnob(r.knob, knob);
      EXPECT_TRUE(read) << knob.label << " (P" << knob.index << ") has no reading";
    }
    // ASSERT ends the test here, because every later step dereferences the effect.
    EffectBase* effect = slot->EffectForType(static_cast<int>(row.type));
    ASSERT_NE(nullptr, effect);
    for (const Reading& moved : readings) {
      SCOPED_TRACE(std::string(moved.knob.label) + " (P" + std::to_string(moved.knob.index) + ")");
      // Every slot at one end, then the knob's slot at the other: each end shows another item or value.
      for (int index = 0; index < 8; ++index)
        effect->SetParameter(index, 0.0);
      const std::vector<double> before = ReadAll(readings, *effect);
      // Only this knob's slot is moved, to the opposite end from where all the slots were set.
      effect->SetParameter(moved.knob.index, 1.0);
      const std::vector<double> after = ReadAll(readings, *effect);
      for (size_t i = 0; i < readings.size(); ++i) {
        // Address comparison picks out the moved reading itself, not another one with an equal
        // knob. Its value must change, and every other reading must stay exactly equal.
        if (&readings[i] == &moved)
          EXPECT_NE(before[i], after[i]) << "the knob's own quantity stays";
        else
          EXPECT_EQ(before[i], after[i])
              << readings[i].knob.label << " (P" << readings[i].knob.index << ") moves with it";
      }
    }
  }
}

} // namespace
