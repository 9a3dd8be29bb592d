// Ladder filter: iterations per rate, resonance tables, cutoff limits, jitter, feedback fade, gain.
#include "engine/filter/Vcf.h"

#include "engine/filter/CpuFeatures.h"
#include "engine/filter/SelfOscillationCurveForms.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

using namespace vlm::dsp;

// Each case prepares a fresh filter, so no earlier rate carries over. The count falls as the rate
// rises: 8 at or below 24 kHz, 4 at 44.1 and 48 kHz, and 1 from 176.4 kHz up. The rate is streamed
// with each failure so the failing case is named.
TEST(Vcf, InternalIterationsFollowTheRate) {
  const struct {
    double rate;
    int n;
  } cases[] = {{11025, 8}, {22050, 8}, {24000, 8}, {32000, 6},  {38400, 5},  {44100, 4},  {48000, 4},
               {64000, 3}, {88200, 2}, {96000, 2}, {128000, 2}, {176400, 1}, {192000, 1}, {384000, 1}};
  for (const auto& c : cases) {
    Vcf f;
    f.Prepare(c.rate);
    EXPECT_EQ(f.Iterations(), c.n) << c.rate;
  }
  EXPECT_EQ(Vcf::IterationsForRate(0.0), 4); // 0 means 48 kHz
}

// The ends are compared exactly: a negative resonance reads the same 0.136 as zero, and 1.0 reads
// 4.2. Points halfway between table entries check linear interpolation. For example, 0.1875 lies
// between 0.175 (0.6) and 0.2 (1.376), and (0.6 + 1.376) / 2 gives 0.988.
TEST(Vcf, ResonanceTables) {
  EXPECT_EQ(Vcf::FeedbackBase(-1.0), 0.136);
  EXPECT_EQ(Vcf::FeedbackBase(0.0), 0.136);
  EXPECT_NEAR(Vcf::FeedbackBase(0.0125), 0.168, 1e-12);
  EXPECT_NEAR(Vcf::FeedbackBase(0.175), 0.6, 1e-12);
  EXPECT_NEAR(Vcf::FeedbackBase(0.2), 1.376, 1e-12); // the jump at index 8
  EXPECT_NEAR(Vcf::FeedbackBase(0.1875), 0.988, 1e-12);
  EXPECT_EQ(Vcf::FeedbackBase(1.0), 4.2);
  EXPECT_EQ(Vcf::GainBase(1.0), 0.1304);
  EXPECT_EQ(Vcf::GainBase(0.1), 1.0);
  EXPECT_NEAR(Vcf::GainBase(0.5), 0.3355, 1e-12);
  EXPECT_NEAR(Vcf::GainBase(0.9875), (0.132 + 0.1304) / 2.0, 1e-12);
}

// At 0.6 the smoothing blend is already above zero while the jitter depth is still zero, so jitter
// starts at a higher resonance than the blend. Full resonance drives all three quantities to their
// maximum and the feedback base to its top value of 4.2.
TEST(Vcf, ResonanceDrivesJitterBlendAndSelfOscillation) {
  Vcf f;
  f.Prepare(48000.0);
  f.SetCutoffAndResonance(1000.0, 0.5);
  EXPECT_EQ(f.SmoothingBlend(), 0.0); // K(0.5) = 3.31, below 3.5
  EXPECT_EQ(f.SelfOscillationFactor(), 0.0);
  f.SetCutoffAndResonance(1000.0, 0.6);
  EXPECT_EQ(f.JitterDepth(), 0.0);
  EXPECT_NEAR(f.SmoothingBlend(), 0.337662, 1e-6); // K(0.6) = 3.734
  f.SetCutoffAndResonance(1000.0, 1.0);
  EXPECT_DOUBLE_EQ(f.JitterDepth(), 0.012);
  EXPECT_DOUBLE_EQ(f.SmoothingBlend(), 1.0);
  EXPECT_DOUBLE_EQ(f.SelfOscillationFactor(), 1.0);
  EXPECT_NEAR(f.FeedbackBaseValue(), 4.2, 1e-12);
}

// Both a NaN cutoff and a NaN resonance fall to their lower limits rather than passing through.
// The upper limit at 48 kHz is 0.49 × 48000 = 23520 Hz.
TEST(Vcf, CutoffIsHeldBetween1HzAnd049OfTheRate) {
  Vcf f;
  f.Prepare(48000.0);
  f.SetCutoffAndResonance(0.2, 0.0);
  EXPECT_EQ(f.CutoffHz(), 1.0);
  f.SetCutoffAndResonance(40000.0, 0.0);
  EXPECT_EQ(f.CutoffHz(), 0.49 * 48000.0);
  f.SetCutoffAndResonance(std::nan(""), std::nan(""));
  EXPECT_EQ(f.CutoffHz(), 1.0);
  EXPECT_EQ(f.Resonance(), 0.0);
  // h = 2 pi x 1.157 fc / (N rate), never above 0.9.
  f.SetCutoffAndResonance(1000.0, 0.0);
  // At 48 kHz N is 4, so this is 2π × 1157 / 192000, about 0.0379.
  EXPECT_NEAR(f.StageCoefficient(), 2.0 * std::numbers::pi * 1157.0 / (4 * 48000.0), 1e-15);
  // By the formula, 23000 Hz gives about 0.87, so this checks the top of the usable range against
  // the cap.
  f.SetCutoffAndResonance(23000.0, 0.0);
  EXPECT_LE(f.StageCoefficient(), 0.9);
}

// At resonance 0.6 the jitter depth is zero (see the previous tests), so the results must be
// bit-identical after any number of repeated calls.
TEST(Vcf, WithoutJitterRepeatedCallsKeepTheCoefficients) {
  Vcf f;
  f.Prepare(48000.0);
  f.SetCutoffAndResonance(2000.0, 0.6);
  const double h = f.StageCoefficient(), k = f.Feedback();
  for (int i = 0; i < 100; ++i)
    f.SetCutoffAndResonance(2000.0, 0.6);
  EXPECT_EQ(f.StageCoefficient(), h);
  EXPECT_EQ(f.Feedback(), k);

  // At 0.9 the jitter is active. The coefficient has to change at least once in 100 calls, but it
  // must stay within 3% of h around the nominal 2π × 2000 × 1.157 / 192000, about 0.0757.
  f.SetCutoffAndResonance(2000.0, 0.9);
  bool moved = false;
  double previous = f.StageCoefficient();
  for (int i = 0; i < 100; ++i) {
    f.SetCutoffAndResonance(2000.0, 0.9);
    moved |= f.StageCoefficient() != previous;
    // The jitter is slow and small: within a few per cent of the nominal cutoff.
    EXPECT_NEAR(f.StageCoefficient(), 2.0 * std::numbers::pi * 2000.0 * 1.157 / (4 * 48000.0), 0.03 * h);
    previous = f.StageCoefficient();
  }
  EXPECT_TRUE(moved);
}

// At 44.1 kHz, 0.32 of the rate is 14112 Hz, and at 96 kHz it is 30720 Hz. Both are above 14 kHz,
// so both rates expect the same 0.66 share of the base. At 0.4 of the rate the feedback has fallen
// to zero.
TEST(Vcf, FeedbackFadesOutNear04OfTheRate) {
  for (double rate : {44100.0, 96000.0}) {
    Vcf f;
    f.Prepare(rate);
    f.SetCutoffAndResonance(0.4 * rate, 0.8);
    EXPECT_EQ(f.Feedback(), 0.0) << rate;
    f.SetCutoffAndResonance(0.32 * rate, 0.8);
    EXPECT_NEAR(f.Feedback(), f.FeedbackBaseValue() * 0.66, 1e-12) << rate; // t is 1 above 14 kHz
    f.SetCutoffAndResonance(500.0, 0.8);
    EXPECT_NEAR(f.Feedback(), f.FeedbackBaseValue(), 1e-12) << rate;
  }
}

TEST(Vcf, OutputGainRisesWithTheSelfOscillationCurve) {
  EXPECT_EQ(Vcf::SelfOscillationGainDb(100.0), 2.5);
  EXPECT_NEAR(Vcf::SelfOscillationGainDb(3300.0), 7.0, 1e-12);
  // The geometric mean of 16 and 22 kHz (about 18762 Hz) lies halfway between them in log
  // frequency.
  EXPECT_NEAR(Vcf::SelfOscillationGainDb(std::sqrt(16000.0 * 22000.0)), -5.0, 1e-12);
  EXPECT_EQ(Vcf::SelfOscillationGainDb(40000.0), -18.0);
  Vcf f;
  f.Prepare(192000.0);
  f.SetCutoffAndResonance(3300.0, 1.0);
  // At full resonance the output gain is the curve's 7 dB (about 2.239) times GainBase(1.0) =
  // 0.1304, roughly 0.292.
  EXPECT_NEAR(f.OutputGain(), std::pow(10.0, 7.0 / 20.0) * 0.1304, 1e-12);
  f.SetCutoffAndResonance(3300.0, 0.5);
  // At 0.5 the self-oscillation factor is zero, so the output gain is the bare GainBase(0.5).
  EXPECT_NEAR(f.OutputGain(), 0.3355, 1e-12);
}

// The curve's baseline forms; the wide ones are in VcfTest.<set>.cpp.
namespace vlm::dsp::test {
// These definitions sit in the same namespace as the header's declarations, so the lane test below
// links to them.
VLM_CURVE_FORM_DEFINITION(Baseline2, Lanes2)
VLM_CURVE_FORM_DEFINITION(Baseline4, Lanes2x2)
} // namespace vlm::dsp::test

using namespace vlm::dsp::test;

// Every lane form, run with and without segment memory, must reproduce the scalar curve's exact
// bits for every input on every lane.
TEST(Vcf, LaneFormsOfTheSelfOscillationCurveGiveTheScalarBits) {
  // At, just beside and between the breakpoints, beyond both ends, and NaN.
  const ladder::SelfOscillationCurve& c = ladder::kSelfOscillationCurve;
  // The extremes lie beyond both ends of the curve, and NaN checks that each form passes it
  // through the same way.
  std::vector<double> in = {0.0, -1e300, 1e300, std::numeric_limits<double>::quiet_NaN()};
  for (int i = 0; i < ladder::SelfOscillationCurve::kPoints; ++i) {
    const double x = c.x[i];
    // nextafter toward -1e9 and 1e9 yields the adjacent doubles just below and just above each
    // breakpoint.
    in.insert(in.end(), {x, std::nextafter(x, -1e9), std::nextafter(x, 1e9), x - 0.3, x + 0.3});
    if (i > 0)
      in.push_back((x + c.x[i - 1]) / 2.0);
  }
  // Back down the curve, for the remembered segments.
  in.insert(in.end(), in.rbegin(), in.rend());
  // runs is false when the CPU lacks the instruction set, so that form is skipped rather than
  // executed.
  const struct {
    const char* name;
    int lanes;
    bool runs;
    void (*run)(bool, const std::vector<double>&, std::vector<double>&);
  } forms[] = {{"2 baseline", 2, true, CurveBaseline2},
               {"4 in two SSE2, baseline", 4, true, CurveBaseline4},
               {"4 AVX2", 4, HasAvx2(), CurveWide4},
               {"8 AVX-512", 8, HasAvx512(), CurveWide8}};
  for (const auto& form : forms) {
    if (!form.runs)
      continue;
    for (bool remembering : {false, true}) {
      std::vector<double> out;
      form.run(remembering, in, out);
      for (std::size_t i = 0; i < in.size(); ++i) {
        // The scalar form is the reference for every lane form.
        const double want = ladder::SelfOscillationGainDbAtLog2(in[i]);
        for (int lane = 0; lane < form.lanes; ++lane) {
          const double got = out[i * static_cast<std::size_t>(form.lanes) + static_cast<std::size_t>(lane)];
          // memcmp compares bit patterns, so a NaN matches NaN and +0 differs from -0. A
          // floating-point == would fail the first and pass the second.
          EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
              << form.name << (remembering ? " remembering" : "") << " at " << in[i] << " lane " << lane;
        }
      }
    }
  }
}

// A quarter second of constant 0.1 input at a low cutoff and low resonance must settle to within
// 1e-3 of the input at every rate.
TEST(Vcf, PassesDcAtUnityWithLowResonance) {
  for (double rate : {22050.0, 48000.0, 192000.0}) {
    Vcf f;
    f.Prepare(rate);
    double y = 0.0;
    for (int i = 0; i < static_cast<int>(rate / 4); ++i) {
      f.SetCutoffAndResonance(1000.0, 0.1);
      y = f.Process(0.1);
    }
    EXPECT_NEAR(y, 0.1, 1e-3) << rate;
  }
}

// Only samples after the first half second count, so the start-up transient is excluded from the
// peak.
TEST(Vcf, AttenuatesAboveTheCutoff) {
  Vcf f;
  f.Prepare(48000.0);
  double peak = 0.0;
  for (int i = 0; i < 48000; ++i) {
    f.SetCutoffAndResonance(200.0, 0.0);
    const double y = f.Process(0.5 * std::sin(2.0 * std::numbers::pi * 8000.0 * i / 48000.0));
    if (i > 24000)
      peak = std::max(peak, std::fabs(y));
  }
  // 5 octaves above the cutoff four poles leave next to nothing; what remains is the small bleed.
  EXPECT_LT(peak, 0.5 * 0.03);
}

// A single impulse of 0.1 followed by silence must keep ringing at full resonance. ASSERT stops at
// the first non-finite sample. The RMS covers the last 9600 samples (38400 to 47999).
TEST(Vcf, SelfOscillatesAtFullResonance) {
  Vcf f;
  f.Prepare(48000.0);
  double sumSquares = 0.0;
  for (int i = 0; i < 48000; ++i) {
    f.SetCutoffAndResonance(1000.0, 1.0);
    const double y = f.Process(i == 0 ? 0.1 : 0.0);
    ASSERT_TRUE(std::isfinite(y));
    if (i >= 38400)
      sumSquares += y * y;
  }
  EXPECT_GT(std::sqrt(sumSquares / 9600.0), 0.05);
}
