// Oversampled part rendering: every assign mode at every factor stays finite, and the level does not depend
// on the factor.
#include "engine/render/PartRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vlm::dsp;

namespace {

// One renderer serves every test of the suite: it is created before the first test and deleted
// after the last. Each test that uses it calls Prepare and sets its patch itself before rendering.
class PartRendererTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { renderer = new PartRenderer(); }
  static void TearDownTestSuite() {
    delete renderer;
    renderer = nullptr;
  }

  // A demanding patch: cross-mod, sync, resonance near self-oscillation, LFOs everywhere, noise on Lower.
  static void ApplyBusyPatch(TonePart& p, bool noise) {
    p.SetVoiceLimit(8);
    p.SetUnisonDetune(0.7);
    p.SetVco1Waveform(Vco::kPulse);
    p.SetVco2Waveform(noise ? Vco::kNoise : Vco::kSawtooth);
    p.SetVco2Range(6);
    p.SetSyncMode(Voice::kSyncVco1Master);
    p.SetXmodManual(0.6);
    p.SetXmodEnv1Amount(0.4);
    p.SetVcoModLfoAmount(0.5);
    p.SetVcoModEnv1Amount(7.0);
    p.SetPwmAmount(0.8);
    p.SetPulseWidth(30.0);
    p.SetVcfCutoff(800.0);
    p.SetVcfResonance(0.95);
    p.SetVcfEnvAmount(60.0);
    p.SetVcfLfoAmount(1.0);
    p.SetVcfKeyFollow(1.0);
    p.SetVcaLevel(0.8);
    p.SetVcaLfoAmount(0.5);
    p.SetLfo1Rate(6.0);
    p.SetLfo1Delay(100.0);
    p.SetPortamentoTime(50.0);
    p.SetLfo2Mode(Voice::kAftertouchCutoff);
    p.SetAftertouch(0.5);
    p.SetAftertouchSensitivity(1.0);
    p.SetPitchBend(0.3);
  }

  static PartRenderer* renderer;
};

PartRenderer* PartRendererTest::renderer = nullptr;

TEST_F(PartRendererTest, EveryAssignModeAtEveryFactorStaysFinite) {
  // Each of the five assign modes is checked at each of the three factors, giving fifteen runs.
  const std::uint8_t modes[] = {TonePart::kSolo, TonePart::kUnison1, TonePart::kUnison2, TonePart::kPoly1,
                                TonePart::kPoly2};
  constexpr int kBlock = 64;
  std::vector<double> left(kBlock), right(kBlock);
  for (int factor : {1, 2, 4}) {
    for (std::uint8_t mode : modes) {
      // Prepare comes before the patch in every run, so each mode and factor pair starts from
      // Prepare with the busy patch applied again.
      renderer->Prepare(48000.0, factor);
      ApplyBusyPatch(renderer->Upper(), false);
      ApplyBusyPatch(renderer->Lower(), true);
      renderer->Upper().mAssignMode = mode;
      renderer->Lower().mAssignMode = mode;
      double peak = 0.0;
      bool finite = true;
      // Half a second: chords, legato runs and releases, with notes changing every 40 ms.
      for (int block = 0; block < 375; ++block) {
        if (block % 30 == 0) {
          // The grouping is ((block / 30) * 5) % 36 + 36, so roots stay in 36..71. For example,
          // block 60 gives 2 * 5 = 10, so the root is 46.
          const int root = 36 + (block / 30) * 5 % 36;
          // The chord is a root with intervals 0, 4, 7 and 11, with velocities from 0.3 up to
          // 0.85.
          for (int k : {0, 4, 7, 11})
            for (TonePart* p : {&renderer->Upper(), &renderer->Lower()})
              p->NoteOn(root + k, 0.3 + 0.05 * k);
        }
        // Twenty blocks after each chord, both parts release. That leaves ten blocks of release
        // tails before the next chord.
        if (block % 30 == 20)
          for (TonePart* p : {&renderer->Upper(), &renderer->Lower()})
            p->AllNotesOff();
        renderer->Render(left, right);
        for (int i = 0; i < kBlock; ++i) {
          // Once any sample in the run is not finite, finite stays false for the rest of the run.
          finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
          peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
      }
      EXPECT_TRUE(finite) << "factor " << factor << " mode " << int(mode);
      // The peak bounds show that sound was rendered and that nothing ran away. They do not check
      // the exact level.
      EXPECT_GT(peak, 0.001) << "factor " << factor << " mode " << int(mode);
      EXPECT_LT(peak, 20.0) << "factor " << factor << " mode " << int(mode);
    }
  }
}

TEST_F(PartRendererTest, BlockRenderMatchesTheSampleBySampleReference) {
  // Two fresh renderers: voices remember their last note for the glide, so both start unplayed.
  auto block = std::make_unique<PartRenderer>();
  auto reference = std::make_unique<PartRenderer>();
  std::vector<double> left(100), right(100), refLeft(100), refRight(100);
  for (int factor : {1, 4}) {
    for (PartRenderer* r : {block.get(), reference.get()}) {
      r->Prepare(48000.0, factor);
      ApplyBusyPatch(r->Upper(), false);
      ApplyBusyPatch(r->Lower(), true);
      r->Upper().mAssignMode = TonePart::kUnison2;
      r->Lower().mAssignMode = TonePart::kPoly1;
      for (int i = 0; i < TonePart::kVoiceCount; ++i) // short releases: voices end inside blocks
        r->Upper().GetVoice(i).Env2().SetRelease(3.0);
    }
    bool same = true;
    // Each factor runs 120 blocks of 100 frames and stops at the first block that differs.
    for (int n = 0; n < 120 && same; ++n) {
      for (PartRenderer* r : {block.get(), reference.get()}) {
        // Upper's chord climbs with n / 4, so at n = 40 it plays 58, 61 and 65. Lower plays 55, 58
        // and 62 every time.
        if (n % 20 == 0)
          for (int k : {0, 3, 7}) {
            r->Upper().NoteOn(48 + n / 4 + k, 0.8);
            r->Lower().NoteOn(55 + k, 0.6);
          }
        if (n % 20 == 10) {
          r->Upper().AllNotesOff();
          // Only Lower's middle note is released, so 55 and 62 keep sounding across the next
          // chord.
          r->Lower().NoteOff(58);
        }
      }
      block->Render(left, right);
      reference->RenderPerSample(refLeft, refRight);
      for (int i = 0; i < 100 && same; ++i) {
        // Exact equality is required, so the block path must match the per-sample path bit for
        // bit.
        same = left[i] == refLeft[i] && right[i] == refRight[i];
        EXPECT_TRUE(same) << "factor " << factor << " block " << n << " frame " << i;
      }
    }
  }
}

TEST_F(PartRendererTest, LevelOfASteadyNoteDoesNotDependOnTheFactor) {
  double rms[3] = {};
  int slot = 0;
  std::vector<double> left(4800), right(4800);
  for (int factor : {1, 2, 4}) {
    renderer->Prepare(48000.0, factor);
    for (TonePart* p : {&renderer->Upper(), &renderer->Lower()}) {
      p->mAssignMode = TonePart::kPoly1;
      p->SetVoiceLimit(8);
      p->SetVco1Waveform(Vco::kSawtooth);
      p->SetVco2Waveform(Vco::kSawtooth);
      p->SetVco2Range(3);
      p->SetSyncMode(Voice::kSyncOff);
      p->SetXmodManual(0.0);
      p->SetXmodEnv1Amount(0.0);
      p->SetVcoModEnv1Amount(0.0);
      p->SetVcfEnvAmount(0.0);
      p->SetVcfResonance(0.0);
      p->SetVcfCutoff(2000.0);
      p->SetVcaLevel(1.0);
      p->SetVcaLfoAmount(0.0);
      p->SetVcoModLfoAmount(0.0);
      p->SetVcfLfoAmount(0.0);
      p->SetLfo2Mode(Voice::kAftertouchPitch);
      p->SetAftertouch(0.0);
      p->SetPitchBend(0.0);
      p->SetPortamentoTime(0.0);
      p->NoteOn(57, 1.0);
    }
    // The first 4800 frames (100 ms at 48 kHz) are discarded so that the attack does not enter the
    // measurement.
    renderer->Render(left, right); // settle
    renderer->Render(left, right);
    double sum = 0.0;
    for (double x : left)
      sum += x * x;
    // The RMS is taken from the left channel only.
    rms[slot++] = std::sqrt(sum / left.size());
  }
  // This guards the dB ratios below against a silent reference.
  ASSERT_GT(rms[0], 0.01);
  // A tolerance of 0.25 dB allows an RMS ratio of about 1.029. A ratio of 1.03 gives 20 log10 1.03
  // ≈ 0.257 dB and fails.
  EXPECT_NEAR(20.0 * std::log10(rms[1] / rms[0]), 0.0, 0.25);
  EXPECT_NEAR(20.0 * std::log10(rms[2] / rms[0]), 0.0, 0.25);
}

} // namespace
