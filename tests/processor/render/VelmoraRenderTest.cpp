// Block rendering through the processor: sound at all, stereo modes, balance and key modes, output gains,
// the mute around an effect switch, and the peak meters.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/processor/PlayingProcessor.h"

using vlm::dsp::TonePart;

namespace {

using namespace playing;
using namespace vlm;

// Each test resets the shared processor with Restart, optionally with parameter values, then sends
// MIDI and renders. It then checks samples, meters or getters. Exact checks compare renders sample
// by sample across the three oversampling factors, and gain checks compare against a reference
// render through ExpectRatio. The gain comparisons depend on Restart snapping the smoothers, so
// two renders from the same start line up sample for sample.
constexpr int kNote = 60;

TEST(VelmoraRender, ANoteThroughTheDeviceBlockEntryIsHeard) {
  Velmora& p = Processor();
  Restart(p);
  // Status 0x90 is a note-on on MIDI channel 1, pushed through the device entry rather than the
  // Midi helper.
  p.PushDeviceMidi(keel::MidiMsg(0, 0x90, kNote, 100));
  std::vector<double> left(64 * 100);
  std::vector<double> right(64 * 100);
  for (int block = 0; block < 100; ++block) {
    // Each call writes its 64 frames straight into the next slice of the two long buffers, so 100
    // blocks fill 6400 samples with no copying; no input buffers are given.
    double* outputs[2] = {left.data() + 64 * block, right.data() + 64 * block};
    p.RunDeviceBlock(nullptr, outputs, 64);
  }
  EXPECT_GT(Rms(left), 1e-3);
  EXPECT_GT(Rms(right), 1e-3);
  EXPECT_GT(p.GetPeakLeft(), 0.0f);
  EXPECT_GT(p.GetPeakRight(), 0.0f);
}

TEST(VelmoraRender, SeparateStereoGivesUpperTheLeftAndLowerTheRight) {
  for (int factor : {0, 1, 2}) {
    Velmora& p = Processor();
    // Key mode 2 with split point 60 routes key 72 to Upper only. Balance 0.2 is set as well, yet
    // separate stereo must still put Upper alone on the left.
    Restart(p, {{kStereo, 1}, {kKeyMode, 2}, {kSplitPoint, 60}, {kBalance, 0.2}, {kOversampling, factor}});
    Midi(p, 0x90, 72, 100); // above the split point: Upper only
    const Stereo upperOnly = Render(p, 4800);
    EXPECT_GT(Rms(upperOnly.left), 1e-3) << factor;
    // Exact zero, not merely small: no trace of Upper may reach the right channel at any factor.
    for (double s : upperOnly.right)
      ASSERT_EQ(0.0, s) << "factor " << factor;

    // Balance is left at its default here, since Lower alone is playing.
    Restart(p, {{kStereo, 1}, {kKeyMode, 2}, {kSplitPoint, 60}, {kOversampling, factor}});
    Midi(p, 0x90, 48, 100); // below: Lower only
    const Stereo lowerOnly = Render(p, 4800);
    EXPECT_GT(Rms(lowerOnly.right), 1e-3) << factor;
    for (double s : lowerOnly.left)
      ASSERT_EQ(0.0, s) << "factor " << factor;
  }
}

TEST(VelmoraRender, DualAtBalanceOneIsWholeAtBalanceHalfBitForBit) {
  for (int factor : {0, 1, 2}) {
    Velmora& p = Processor();
    // Two notes a fifth apart are played in dual mode at balance 1 and in whole mode at balance
    // 0.5. The two renders must be identical down to the last bit.
    Restart(p, {{kKeyMode, 3}, {kBalance, 1.0}, {kOversampling, factor}});
    Midi(p, 0x90, kNote, 100);
    Midi(p, 0x90, kNote + 7, 90);
    const Stereo dual = Render(p, 6400);
    Restart(p, {{kKeyMode, 0}, {kBalance, 0.5}, {kOversampling, factor}});
    Midi(p, 0x90, kNote, 100);
    Midi(p, 0x90, kNote + 7, 90);
    const Stereo whole = Render(p, 6400);
    EXPECT_GT(Rms(whole.left), 1e-3);
    for (size_t i = 0; i < dual.left.size(); ++i) {
      ASSERT_EQ(whole.left[i], dual.left[i]) << "factor " << factor << " sample " << i;
      ASSERT_EQ(whole.right[i], dual.right[i]) << "factor " << factor << " sample " << i;
    }
  }
}

TEST(VelmoraRender, BalanceGainsKeepTheLouderSideAtOne) {
  struct Case {
    double balance, upper, lower;
  };
  for (const Case c :
       {Case{1.0, 1.0, 0.0}, Case{0.0, 0.0, 1.0}, Case{0.5, 1.0, 1.0}, Case{0.75, 1.0, 1.0 / 3.0}}) {
    // Both outputs start at -1, so a call that leaves either one unwritten fails the check.
    double upper = -1.0;
    double lower = -1.0;
    Velmora::BalanceGains(c.balance, upper, lower);
    EXPECT_DOUBLE_EQ(c.upper, upper) << c.balance;
    EXPECT_DOUBLE_EQ(c.lower, lower) << c.balance;
  }
}

// The output is linear in the gains once the smoothers start settled (the reset snaps them).
void ExpectRatio(const Stereo& scaled, const Stereo& reference, double ratio) {
  // Samples under 1e-4 in the reference are skipped because their ratio is mostly rounding. The
  // tolerance scales with the ratio. Requiring more than 1000 compared samples stops a near-silent
  // render from passing.
  int compared = 0;
  for (size_t i = 0; i < reference.left.size(); ++i) {
    if (std::fabs(reference.left[i]) < 1e-4)
      continue;
    ASSERT_NEAR(ratio, scaled.left[i] / reference.left[i], 1e-9 * ratio) << "sample " << i;
    ++compared;
  }
  EXPECT_GT(compared, 1000);
}

TEST(VelmoraRender, MasterAndPatchVolumeScaleTheOutputByTheirExactGain) {
  Velmora& p = Processor();
  Restart(p, {{kMaster, 0.0}, {kPatchVolume, 0.0}});
  Midi(p, 0x90, kNote, 100);
  const Stereo reference = Render(p, 4800);

  Restart(p, {{kMaster, -12.0}, {kPatchVolume, 0.0}});
  // 0.1151292546497 is ln(10)/20, so exp(dB times it) equals 10^(dB/20): -12 dB gives 0.2512 and
  // +12 dB gives 3.981.
  EXPECT_NEAR(0.2512, p.GetOutputGainTarget(), 1e-4);
  Midi(p, 0x90, kNote, 100);
  ExpectRatio(Render(p, 4800), reference, std::exp(-12.0 * 0.1151292546497));

  Restart(p, {{kMaster, 0.0}, {kPatchVolume, 12.0}});
  EXPECT_NEAR(3.981, p.GetOutputGainTarget(), 1e-3);
  Midi(p, 0x90, kNote, 100);
  ExpectRatio(Render(p, 4800), reference, std::exp(12.0 * 0.1151292546497));
}

TEST(VelmoraRender, PerformanceVolumeFollowsTheControllerSevenCurve) {
  Velmora& p = Processor();
  Restart(p, {{kMaster, 0.0}});
  Midi(p, 0x90, kNote, 100);
  const Stereo reference = Render(p, 4800); // controller 7 at 127: gain 1
  struct Case {
    int value;
    double gain;
  };
  // The 64 case expects a gain 0.4 of the way between two neighbouring curve values, and 127 must
  // give exactly unity.
  for (const Case c : {Case{0, 0.002039}, Case{64, 0.294219 + (0.36057 - 0.294219) * 0.4},
                       Case{107, 0.815277}, Case{127, 1.0}}) {
    // Controller 7 is sent through the Restart callback, before the note, so every render below
    // starts at its final gain.
    Restart(p, {{kMaster, 0.0}}, [&](Velmora& v) { Midi(v, 0xB0, 7, c.value); });
    EXPECT_NEAR(c.gain, p.GetPerformanceVolumeGain(), 1e-12) << c.value;
    // The stored performance volume is the raw controller value over 127; for example, 64 gives
    // 64/127.
    EXPECT_DOUBLE_EQ(c.value / 127.0, p.GetPerformanceVolume());
    Midi(p, 0x90, kNote, 100);
    ExpectRatio(Render(p, 4800), reference, c.gain);
  }
}

TEST(VelmoraRender, AnEffectSwitchWaitsForTheMutesSilenceAndTheLevelReturnsAfterTenMilliseconds) {
  Velmora& p = Processor();
  // The switch comes 4800 samples into the note, and the reference plays the same note straight
  // through. Windows after the switch are therefore compared at the same point in the note.
  const int change = 4800;
  Restart(p);
  Midi(p, 0x90, kNote, 100);
  const Stereo reference = Render(p, change + 4800);

  Restart(p);
  Midi(p, 0x90, kNote, 100);
  Stereo before = Render(p, change);
  // "(reserved)": the slot stays empty, and the output is still muted for 10 ms.
  SetParam(p, FxSlotParam(0, kFxSlotType), 14);
  const Stereo after = Render(p, 4800);
  // 480 samples is 10 ms at 48 kHz: 120 of fade, 240 of silence and 120 of fade back. The ramp has
  // finished before the 4800-sample render ends.
  EXPECT_EQ(480, p.GetMuteRamp().Total());
  EXPECT_EQ(0, p.GetMuteRamp().Remaining());
  EXPECT_EQ(nullptr, p.GetFxRack().Slot(0).Active());

  // The ramp: a fade over 120 samples, 240 of silence where only the DC blocker rings down, a fade back.
  const double k = p.GetDcCoefficient();
  EXPECT_GT(std::fabs(after.left[121]), 0.0);
  // In the silent stretch each sample is exactly k times the one before, so only the blocker's
  // decay reaches the output. n stops at 358 so that n + 1 stays inside the silence.
  for (int n = 121; n < 359; ++n)
    ASSERT_EQ(k * after.left[n], after.left[n + 1]) << n;
  EXPECT_GT(Rms(reference.left, change + 1440, change + 2400), 1e-3);
  // In the window 1440 to 2400, after the ramp, the level must be within 5% of the unswitched
  // render; from 2400 on, within 1%.
  EXPECT_NEAR(1.0, Rms(after.left, 1440, 2400) / Rms(reference.left, change + 1440, change + 2400), 0.05);
  EXPECT_NEAR(1.0, Rms(after.left, 2400, 4800) / Rms(reference.left, change + 2400, change + 4800), 0.01);
}

TEST(VelmoraRender, TheNewEffectTakesTheSlotOnlyOnceTheOutputIsSilent) {
  Velmora& p = Processor();
  Restart(p);
  SetParam(p, FxSlotParam(2, kFxSlotType), 10); // Reverb
  Render(p, 64);                                // fade out: samples 0..63 of 120
  // After 64 samples the fade has not reached its silent part, so the slot still holds its old
  // type.
  EXPECT_EQ(vlm::dsp::EffectType::Off, p.GetFxRack().Slot(2).Type());
  Render(p, 64); // silence starts at sample 120
  EXPECT_EQ(vlm::dsp::EffectType::Reverb, p.GetFxRack().Slot(2).Type());
}

TEST(VelmoraRender, OversamplingChangesAtTheNextBlockStart) {
  Velmora& p = Processor();
  Restart(p);
  // Factor 2 means 4x oversampling, but it applies only at the next block start, so the getter
  // still reads 1 until a block is rendered.
  SetParam(p, kOversampling, 2);
  EXPECT_EQ(1, p.GetOversampling());
  Render(p, 64);
  EXPECT_EQ(4, p.GetOversampling());
  EXPECT_DOUBLE_EQ(4 * 48000.0, p.GetUpper().SampleRate());
}

TEST(VelmoraRender, ArpeggiatedNotesReachThePartsAndLeaveWithTheArpeggiator) {
  Velmora& p = Processor();
  // Slot type 12 puts the arpeggiator in slot 0 from the restart on.
  Restart(p, {{FxSlotParam(0, kFxSlotType), 12}});
  Render(p, 64); // the first block meets the arpeggiator and starts it clean
  Midi(p, 0x90, kNote, 100);
  EXPECT_FALSE(p.GetUpper().AnyVoiceActive()); // the arpeggiator takes the key, not the part
  // Half a second at 48 kHz gives the arpeggiator time to play into Upper.
  Render(p, 48000 / 2);
  EXPECT_TRUE(p.GetUpper().AnyVoiceActive());
  SetParam(p, FxBypassParam(0), 1); // the arpeggiator is gone: what it held is released
  Render(p, 64);
  EXPECT_EQ(0, p.GetHeldNoteCount());
  // The key still down sounds on the part, once, until it is released.
  int held = 0;
  for (int v = 0; v < TonePart::kVoiceCount; ++v)
    if (p.GetUpper().VoiceHeld(v)) {
      EXPECT_EQ(kNote, p.GetUpper().VoiceKey(v)) << v;
      ++held;
    }
  EXPECT_EQ(1, held);
  Midi(p, 0x80, kNote, 0);
  for (int v = 0; v < TonePart::kVoiceCount; ++v)
    EXPECT_FALSE(p.GetUpper().VoiceHeld(v)) << v;
}

TEST(VelmoraRender, ABlockOfNoFramesWritesNothingAndLeavesTheMeters) {
  Velmora& p = Processor();
  Restart(p);
  // Null buffers with zero frames: the call must write nothing, and both meters stay at zero.
  p.ProcessBlock(nullptr, nullptr, 0);
  EXPECT_EQ(0.0f, p.GetPeakLeft());
  EXPECT_EQ(0.0f, p.GetPeakRight());
}

} // namespace
