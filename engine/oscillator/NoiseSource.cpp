// Coloured noise source: three LFSRs, flutter envelope, shaping shelves, rumble and output smoothing.
#include "engine/oscillator/NoiseSource.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/util/MathUtil.h"

namespace vlm::dsp {

namespace {

// One-pole smoothing coefficient dt / (dt + 1 / (2 pi fc)).
double OnePole(double sampleRate, double hz) noexcept {
  // For example, at 48000 Hz and 1 kHz, dt is 2.083e-5 and 1/(2 pi fc) is 1.592e-4, so the
  // coefficient is about 0.116. At 1 MHz it is about 0.992, so the output one-pole barely smooths.
  const double dt = 1.0 / sampleRate;
  return dt / (dt + 1.0 / (2.0 * std::numbers::pi * hz));
}

// These scale a signed 32-bit value and an offset 24-bit value to the range -1 up to just under 1.
constexpr double kTwoPowMinus31 = 1.0 / 2147483648.0;
constexpr double kTwoPowMinus23 = 1.0 / 8388608.0;

} // namespace

NoiseSource::NoiseSource()
    : mFlutterCoefficient(OnePole(48000.0, 1000.0)), mOutputCoefficient(OnePole(48000.0, 1e6)) {}

void NoiseSource::Prepare(double sampleRate) noexcept {
  const double rate = ValidRate(sampleRate);
  mSampleRate = rate;
  // An increment of 1 steps the white register exactly once per sample through the while loop
  // below.
  mClockIncrement = 1.0;
  // Scaled with the square root of the rate so the noise density stays the same at every rate.
  mGain = 0.632 * std::sqrt(rate / 96000.0);
  mFlutterIncrement = kFlutterClockHz / rate;
  mRumbleIncrement = kRumbleClockHz / rate;
  mFlutterCoefficient = OnePole(rate, 1000.0);
  mOutputCoefficient = OnePole(rate, 1e6);
  mShape[0].DesignLowShelf(rate, 62.0, 10.7, 0.94);
  mShape[1].DesignHighShelf(rate, 14678.61, -7.91, 0.799);
  mShape[2].DesignHighShelf(rate, 2931.0, -15.6, 0.53);
  mRumbleFilter[0].DesignLowPass(rate, 35.0, 5.0);
  mRumbleFilter[1].DesignPeaking(rate, 55.0, -3.0, 2.0);
  Reset();
}

void NoiseSource::Restart() noexcept {
  // The seeds must be restored before Reset so that the sequence starts again exactly as it does
  // on a new instance.
  mWhite = kWhiteSeed;
  mFlutter = kFlutterSeed;
  mRumble = kRumbleSeed;
  Reset();
}

void NoiseSource::Reset() noexcept {
  mClockPhase = 0.0;
  mWhiteValue = 0.0;
  mFlutterPhase = 0.0;
  mFlutterDepth = 0.5;
  mFlutterEnvelope = 0.0;
  mRumblePhase = 0.0;
  mRumbleValue = 0.0;
  mOutput = 0.0;
  for (Biquad& f : mShape)
    f.Reset();
  for (Biquad& f : mRumbleFilter)
    f.Reset();
}

double NoiseSource::RenderSample() noexcept {
  mClockPhase += mClockIncrement;
  while (mClockPhase >= 1.0) {
    mClockPhase -= 1.0;
    mWhite = StepWhite(mWhite);
  }
  // The register is reinterpreted as signed, so bit 31 is the sign.
  mWhiteValue = static_cast<double>(static_cast<std::int32_t>(mWhite)) * kTwoPowMinus31;

  mFlutterPhase += mFlutterIncrement;
  while (mFlutterPhase >= 1.0) {
    mFlutterPhase -= 1.0;
    mFlutter = StepFlutter(mFlutter);
    // The low byte taken as signed is -128..127, so the depth lies in 0.6..1.0. For example, r =
    // -64 gives 0.8.
    const int r = static_cast<std::int8_t>(mFlutter);
    mFlutterDepth = std::abs(r) / 128.0 * 0.4 + 0.6;
  }
  // This is a raised cosine over each flutter period: it is 0.5 at phase 0 and rises to 0.5 + 0.5
  // x depth at phase 0.5. For example, with a depth of 1 it runs from 0.5 to 1.0.
  const double target =
      0.5 + (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * mFlutterPhase)) * 0.5 * mFlutterDepth;
  mFlutterEnvelope += (target - mFlutterEnvelope) * mFlutterCoefficient;

  double w = mWhiteValue * mFlutterEnvelope * mGain;
  for (Biquad& f : mShape)
    w = f.Process(w);

  mRumblePhase += mRumbleIncrement;
  while (mRumblePhase >= 1.0) {
    mRumblePhase -= 1.0;
    mRumble = StepRumble(mRumble);
    // The low 24 bits minus 2^23 give a signed value, held until the next rumble clock tick.
    mRumbleValue = (static_cast<double>(mRumble & 0xFFFFFFu) - 8388608.0) * kTwoPowMinus23;
  }
  double r = mRumbleValue;
  for (Biquad& f : mRumbleFilter)
    r = f.Process(r);

  // The rumble is mixed in at 0.082 of the white noise level before the output smoothing.
  mOutput += (w + 0.082 * r - mOutput) * mOutputCoefficient;
  return mOutput;
}

} // namespace vlm::dsp
