// Noise source: LFSR sequences from their seeds, clocks, gain rule and stable shaping filters.
#include "engine/oscillator/NoiseSource.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace vlm::dsp;

namespace {

// This is the stability triangle for a denominator of 1 + a1 z^-1 + a2 z^-2: both poles lie inside
// the unit circle exactly when both conditions hold.
bool Stable(const Biquad& f) {
  return std::fabs(f.a2) < 1.0 && std::fabs(f.a1) < 1.0 + f.a2;
}

// Period counts steps until the register returns to its seed. It never returns if the seed is not
// on a cycle of step.
template <typename T, typename Step> long Period(T seed, Step step) {
  T r = step(seed);
  long n = 1;
  while (r != seed) {
    r = step(r);
    ++n;
  }
  return n;
}

} // namespace

// Each register is stepped four times from its seed, and every state is compared.
TEST(NoiseSource, RegistersFollowTheirSeedsAndMasks) {
  std::uint32_t w = NoiseSource::kWhiteSeed;
  for (std::uint32_t expected : {0xD0005671u, 0xB8002B39u, 0x8C00159Du, 0x96000ACFu})
    EXPECT_EQ(w = NoiseSource::StepWhite(w), expected);
  std::uint8_t f = NoiseSource::kFlutterSeed;
  for (std::uint8_t expected : {0x83, 0xF9, 0xC4, 0x62})
    EXPECT_EQ(f = NoiseSource::StepFlutter(f), expected);
  std::uint32_t r = NoiseSource::kRumbleSeed;
  for (std::uint32_t expected : {0x091A2Bu, 0xE58D15u, 0x93C68Au, 0x49E345u})
    EXPECT_EQ(r = NoiseSource::StepRumble(r), expected);
}

// 255 is every non-zero state of an 8-bit register. The rumble register must cover (1 << 24) - 1
// states.
TEST(NoiseSource, FlutterAndRumbleRegistersHaveMaximalPeriods) {
  EXPECT_EQ(Period<std::uint8_t>(NoiseSource::kFlutterSeed, NoiseSource::StepFlutter), 255);
  EXPECT_EQ(Period<std::uint32_t>(NoiseSource::kRumbleSeed, NoiseSource::StepRumble), (1L << 24) - 1);
}

// The white register steps once per RenderSample. The flutter depth maps the magnitude of the
// register read as a signed byte onto 0.6 to 1.0. The rumble register may have stepped 999 or 1000
// times, so either state is accepted.
TEST(NoiseSource, WhiteStepsOncePerSampleAndSlowClocksAtTheirRates) {
  NoiseSource n;
  n.Prepare(48000.0);
  n.RenderSample();
  EXPECT_EQ(n.WhiteRegister(), 0xD0005671u);
  for (int i = 1; i < 48000; ++i)
    n.RenderSample();
  // One second: the flutter clock (29.3 Hz) stepped 29 times, the rumble clock (1 kHz) about 1000.
  std::uint8_t f = NoiseSource::kFlutterSeed;
  for (int i = 0; i < 29; ++i)
    f = NoiseSource::StepFlutter(f);
  EXPECT_EQ(n.FlutterRegister(), f);
  const int depthCode = std::abs(static_cast<std::int8_t>(f));
  EXPECT_DOUBLE_EQ(n.FlutterDepth(), depthCode / 128.0 * 0.4 + 0.6);
  std::uint32_t r = NoiseSource::kRumbleSeed;
  for (int i = 0; i < 999; ++i)
    r = NoiseSource::StepRumble(r);
  EXPECT_TRUE(n.RumbleRegister() == r || n.RumbleRegister() == NoiseSource::StepRumble(r));
}

// Neither Reset nor Prepare reseeds the white register, so the next sample continues the sequence.
// The flutter depth reads 0.5 until a sample is rendered.
TEST(NoiseSource, SequencesKeepRunningThroughPrepareAndReset) {
  NoiseSource n;
  n.Prepare(48000.0);
  for (int i = 0; i < 10; ++i)
    n.RenderSample();
  const std::uint32_t before = n.WhiteRegister();
  n.Reset();
  n.Prepare(96000.0);
  EXPECT_EQ(n.WhiteRegister(), before);
  EXPECT_EQ(n.FlutterDepth(), 0.5);
  n.RenderSample();
  EXPECT_EQ(n.WhiteRegister(), NoiseSource::StepWhite(before));
}

// Before Prepare the gain is 3.18. Quadrupling the rate from 24 to 96 kHz doubles the gain from
// 0.316 to 0.632.
TEST(NoiseSource, GainFollowsTheSquareRootOfTheRate) {
  NoiseSource n;
  EXPECT_EQ(n.Gain(), 3.18);
  n.Prepare(96000.0);
  EXPECT_DOUBLE_EQ(n.Gain(), 0.632);
  n.Prepare(24000.0);
  EXPECT_DOUBLE_EQ(n.Gain(), 0.316);
}

// At each rate, every shaping and rumble biquad must be stable, and one second of output must stay
// finite, with an RMS above 0.01 and a peak below 4.
TEST(NoiseSource, ShapingFiltersStayStableAtEveryRate) {
  for (double rate : {22050.0, 24000.0, 29000.0, 32000.0, 44100.0, 96000.0, 192000.0}) {
    NoiseSource n;
    n.Prepare(rate);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Stable(n.ShapingFilter(i))) << rate << " shelf " << i;
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(Stable(n.RumbleFilter(i))) << rate << " rumble " << i;
    double peak = 0.0, sumSquares = 0.0;
    const int samples = static_cast<int>(rate);
    for (int i = 0; i < samples; ++i) {
      const double y = n.RenderSample();
      ASSERT_TRUE(std::isfinite(y));
      peak = std::max(peak, std::fabs(y));
      sumSquares += y * y;
    }
    const double rms = std::sqrt(sumSquares / samples);
    EXPECT_GT(rms, 0.01) << rate;
    EXPECT_LT(peak, 4.0) << rate;
  }
}
