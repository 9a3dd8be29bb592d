// Parameters to the engine: applied at the next block start, coalesced, converted through their tables,
// and applied as a whole by the stream's reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "processor/params/ToneParamTables.h"
#include "tests/processor/PlayingProcessor.h"

using vlm::dsp::TonePart;
using vlm::dsp::Voice;

namespace {

using namespace playing;
using namespace vlm;

// GetUpper and GetLower give a const part while GetVoice is not const, so the cast lets the test
// read a voice's envelopes.
Voice& FirstVoice(const TonePart& part) {
  return const_cast<TonePart&>(part).GetVoice(0);
}

// Writes the value in its normalized 0..1 form, then calls the change hook itself, as an edit from
// the page would, so the engine takes it at the next block.
void SetNormalized(Velmora& p, int index, double x) {
  p.GetParam(index)->SetNormalized(x);
  p.OnParamChange(index);
}

TEST(VelmoraParams, AChangeReachesTheEngineAtTheNextBlockStartWithItsLatestValue) {
  Velmora& p = Processor();
  // Master at 0 dB makes the starting gain target exactly 1.0.
  Restart(p, {{kMaster, 0.0}});
  EXPECT_DOUBLE_EQ(1.0, p.GetOutputGainTarget());
  // Two master changes before any block coalesce: only the latest, -12 dB, reaches the engine.
  SetParam(p, kMaster, -20.0);
  SetParam(p, kMaster, -12.0);
  SetParam(p, kPolyphony, 2);
  EXPECT_DOUBLE_EQ(1.0, p.GetOutputGainTarget()); // not yet: the engine is the audio thread's
  // The voice limit keeps its starting value of 8 until a block applies the change.
  EXPECT_EQ(8, p.GetUpper().VoiceLimit());
  Render(p, 64);
  // -12 dB as a linear gain is 10^(-12/20), about 0.2512.
  EXPECT_NEAR(0.2512, p.GetOutputGainTarget(), 1e-4);
  // Polyphony choice 2 gives a limit of 16 voices, and both parts take it in the same block.
  EXPECT_EQ(16, p.GetUpper().VoiceLimit());
  EXPECT_EQ(16, p.GetLower().VoiceLimit());
}

TEST(VelmoraParams, EnvelopeTimesReachTheEngineThroughTheirOwnCurves) {
  Velmora& p = Processor();
  Restart(p);
  // Normalized 1.0 is the top of each range, yet decay, release and attack each pass through their
  // own curve, so the same position gives three different times.
  SetNormalized(p, UpperToneParam(kToneEnv1Decay), 1.0);
  SetNormalized(p, UpperToneParam(kToneEnv1Release), 1.0);
  SetNormalized(p, UpperToneParam(kToneEnv1Attack), 1.0);
  SetNormalized(p, LowerToneParam(kToneEnv2Attack), 0.0);
  SetNormalized(p, LowerToneParam(kToneEnv2Sustain), 0.5);
  Render(p, 64);
  Voice& upper = FirstVoice(p.GetUpper());
  EXPECT_NEAR(19744.8125, upper.Env1().DecayMs(), 1e-9); // displayed: 9775.0104
  // ENV1's amplitude and filter envelopes take the same decay.
  EXPECT_NEAR(19744.8125, upper.Env1Filter().DecayMs(), 1e-9);
  EXPECT_NEAR(19191.2292, upper.Env1().ReleaseMs(), 1e-9); // displayed: 9445.7917
  EXPECT_NEAR(20352.0833, upper.Env1().AttackMs(), 1e-9);
  // The filter envelope's attack here is the amplitude attack scaled by 1.4.
  EXPECT_NEAR(20352.0833 * 1.4, upper.Env1Filter().AttackMs(), 1e-6);
  Voice& lower = FirstVoice(p.GetLower());
  // At the bottom of its range ENV2's attack is not zero, and both ENV2 envelopes share that
  // shortest time.
  EXPECT_NEAR(1.244 * 2.5312, lower.Env2().AttackMs(), 1e-9);
  EXPECT_NEAR(1.244 * 2.5312, lower.Env2Filter().AttackMs(), 1e-9);
  // Sustain 0.5 passes through Env2SustainLevel and becomes 0.3125, the same value the tables test
  // checks directly.
  EXPECT_NEAR(0.3125, lower.Env2().Sustain(), 1e-12);
}

TEST(VelmoraParams, ToneTablesGiveTheirBreakpointsAndInterpolateBetween) {
  struct Case {
    double (*table)(double);
    double x, expected;
    const char* what;
  };
  // Each case gives a table, a normalized input and the expected output. A case between
  // breakpoints checks the interpolation, e.g. Dynamics Level at 0.13 gives 0.171, half of 0.342
  // at 0.26. The random rate at 2.0 gives the same as at 1.0.
  for (const Case c : {Case{VcfEnvAmountPercent, 0.5, 40.43, "VCF Env Amount"},
                       Case{VcfEnvAmountPercent, 0.125, 10.51, "VCF Env Amount between 0 and 25"},
                       Case{Env1FilterAttackFactor, 0.2, 0.5, "filter attack"},
                       Case{Env1FilterAttackFactor, 0.425, 0.59, "filter attack between"},
                       Case{Env2SustainLevel, 0.5, 0.3125, "ENV2 Sustain"},
                       Case{Env2KeyFollowAmount, 1.0, 1.021178, "ENV2 Key Follow, not held"},
                       Case{Lfo1RandomRateHz, 1.0, 124.449, "random rate"},
                       Case{Lfo1RandomRateHz, 2.0, 124.449, "random rate, x held"},
                       Case{DynamicsLevelAmount, 0.26, 0.342, "Dynamics Level"},
                       Case{DynamicsLevelAmount, 0.13, 0.171, "Dynamics Level between"}})
    EXPECT_NEAR(c.expected, c.table(c.x), 1e-9) << c.what;
}

TEST(VelmoraParams, NoiseAsVcoTwoWaveMarksThePartAsUsingTheNoiseSource) {
  Velmora& p = Processor();
  Restart(p);
  EXPECT_FALSE(p.GetLower().NoiseInUse());
  // VCO2 wave choice 3 is noise; only the part whose parameter changed reports it, and only after
  // a block applies it.
  SetParam(p, LowerToneParam(kToneVco2Wave), 3);
  Render(p, 64);
  EXPECT_TRUE(p.GetLower().NoiseInUse());
  EXPECT_FALSE(p.GetUpper().NoiseInUse());
}

TEST(VelmoraParams, ABulkChangeIsAppliedAtTheNextBlockAndRaisesTheStateRestoredFlag) {
  Velmora& p = Processor();
  Restart(p);
  // Set writes the values without calling the change hook; the bulk reset hook then takes them all
  // at once.
  p.GetParam(kStereo)->Set(1);
  p.GetParam(kMaster)->Set(0);
  p.OnParamReset(keel::kPresetRecall);
  // TakeStateRestored reads the flag and clears it, so a second call finds it false.
  EXPECT_TRUE(p.TakeStateRestored());
  EXPECT_FALSE(p.TakeStateRestored());
  // Like a single change, the bulk change waits for the next block.
  EXPECT_EQ(0, p.GetStereoMode());
  Render(p, 64);
  EXPECT_EQ(1, p.GetStereoMode());
  EXPECT_DOUBLE_EQ(1.0, p.GetOutputGainTarget());
}

TEST(VelmoraParams, RequestedNotesOffSilenceOnlyThePartsAskedFor) {
  Velmora& p = Processor();
  // Key mode 3 plays each key on both parts.
  Restart(p, {{kKeyMode, 3}});
  Midi(p, 0x90, 60, 100);
  // With these arguments only Lower is silenced, and the request also waits for the next block.
  p.RequestAllNotesOff(false, true);
  // Before the block Lower still has its note.
  EXPECT_TRUE(p.GetLower().VoiceHeld(0) || p.GetLower().AnyVoiceActive());
  Render(p, 64);
  bool upperHeld = false;
  bool lowerHeld = false;
  for (int v = 0; v < TonePart::kVoiceCount; ++v) {
    upperHeld |= p.GetUpper().VoiceHeld(v);
    lowerHeld |= p.GetLower().VoiceHeld(v);
  }
  EXPECT_TRUE(upperHeld);
  EXPECT_FALSE(lowerHeld);
}

TEST(VelmoraParams, AResetOfTheActiveEffectsWaitsForTheMutesSilence) {
  Processor(); // the folder its log goes to
  // Each run on an instance of its own, so that both start alike whatever the tests before left behind.
  auto run = [](bool reset) {
    const std::unique_ptr<Velmora> instance(CreatePluginInstance({}));
    Velmora& p = *instance;
    // A delay with feedback and half its signal wet.
    Restart(p, {{FxSlotParam(0, kFxSlotType), 4},
                {FxSlotParam(0, kFxSlotP0 + 4), 0.5},
                {FxSlotParam(0, kFxSlotP0 + 7), 0.5}});
    Midi(p, 0x90, 60, 100);
    Render(p, 4800);
    p.ArmOutputMute(0.04); // as a preset load does: 1920 samples, silent from sample 480 to 1440
    if (reset)
      p.RequestActiveEffectsReset();
    return Render(p, 1920 + 9600);
  };
  // The same run twice on fresh instances, without and then with the reset request, so any
  // difference comes from the reset.
  const Stereo muted = run(false);
  const Stereo reset = run(true);
  for (int n = 0; n < 480; ++n) // still fading out: the delay keeps its lines
    ASSERT_EQ(muted.left[n], reset.left[n]) << n;
  double difference = 0.0;
  // Compared only from the end of the silence on, where the reset must show.
  for (size_t n = 1440; n < muted.left.size(); ++n)
    difference = std::max(difference, std::fabs(muted.left[n] - reset.left[n]));
  EXPECT_GT(difference, 1e-4); // after the silence the delay starts from empty lines
}

TEST(VelmoraParams, TheResetLogsItsRateAndWhatItApplied) {
  Velmora& p = Processor();
  // Oversampling choice 2 means a factor of 4, and this reset runs at 44.1 kHz instead of the
  // default rate.
  Restart(p, {{kOversampling, 2}}, nullptr, 44100.0);
  EXPECT_EQ(4, p.GetOversampling());
  // The DC blocker's coefficient is computed from the sample rate the reset received.
  EXPECT_NEAR(1.0 - 113.09733552923255 / 44100.0, p.GetDcCoefficient(), 1e-15);
  std::ifstream log(std::filesystem::path(std::getenv("TMPDIR")) / "velmora.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("OnReset: sampleRate=44100.0"));
  // The closing line reports the oversampling factor and the voice limit the reset applied.
  EXPECT_NE(std::string::npos, text.str().find("OnReset: done (OS=4x, poly=8)"));
}

TEST(VelmoraParams, TheResetAppliesAChangeMadeWhileNoBlockRan) {
  Velmora& p = Processor();
  Restart(p);
  // Type 10 is the reverb and type 4 the delay, as the checks below confirm.
  SetParam(p, FxSlotParam(4, kFxSlotType), 10);
  SetParam(p, FxSlotParam(3, kFxSlotType), 4);
  SetParam(p, FxSlotParam(3, kFxSlotP0 + 2), 0.5); // free delay time: 2000^0.5 ms
  SetParam(p, FxBypassParam(2), 1);
  SetParam(p, kKeyMode, 2);
  // No block has run since these changes, so OnReset itself must apply all of them.
  p.OnReset(); // the stream restarts before any block
  EXPECT_EQ(vlm::dsp::EffectType::Reverb, p.GetFxRack().Slot(4).Type());
  auto& rack = const_cast<vlm::dsp::FxRack&>(p.GetFxRack());
  EXPECT_NEAR(std::sqrt(2000.0), static_cast<vlm::dsp::Delay*>(rack.Slot(3).Active())->FreeMs(), 1e-9);
  EXPECT_TRUE(p.GetFxRack().IsBypassed(2));
  EXPECT_EQ(2, p.GetKeyMode());
  // The reset arms no mute ramp, so the stream starts without a fade.
  EXPECT_EQ(0, p.GetMuteRamp().Remaining());
}

// The pedal is read only while Upper "Hold" is "MIDI": when Hold leaves it under a pedal held down, by the
// page (the change hook) or by a loaded patch (the bulk change), the pedal let go after it must still end
// the Lower part's notes.
TEST(VelmoraParams, ThePedalLetGoAfterHoldLeftMidiEndsTheNotesOfBothParts) {
  // Page is a single edit through the change hook; Patch is a bulk change through the reset hook.
  enum class Route { Page, Patch };
  struct Case {
    const char* what;
    int keyMode;
    Route route;
  };
  const Case cases[] = {{"Dual, page", 3, Route::Page},
                        {"Dual, patch", 3, Route::Patch},
                        {"Split-1, page", 2, Route::Page},
                        {"Split-1, patch", 2, Route::Patch}};
  for (const Case& c : cases) {
    Velmora& p = Processor();
    Restart(p, {{kKeyMode, c.keyMode}});
    // Sustain pedal (controller 64) goes down before the notes, so it holds both of them.
    Midi(p, 0xB0, 64, 127);
    Midi(p, 0x90, 48, 110);
    Midi(p, 0x90, 72, 110);
    EXPECT_GT(Peak(Render(p, 4800)), 0.01) << c.what << ": the notes sound";
    if (c.route == Route::Page) {
      // Hold leaves MIDI while the pedal is still down.
      SetParam(p, kHold, TonePart::kHoldOff);
    } else {
      p.GetParam(kHold)->Set(TonePart::kHoldOff);
      p.OnParamReset(keel::kPresetRecall);
    }
    Render(p, 64);
    Midi(p, 0xB0, 64, 0);
    Midi(p, 0x80, 48, 0);
    Midi(p, 0x80, 72, 0);
    // Pedal up and keys released; four seconds give the notes room to end.
    const Stereo tail = Render(p, 4 * 48000);
    // Peak of the last 24000 samples, the final half second at 48 kHz.
    EXPECT_LT(Peak(tail, tail.left.size() - 24000), 1e-4) << c.what;
    EXPECT_FALSE(p.GetLower().HoldPedal()) << c.what;
  }
}

} // namespace
