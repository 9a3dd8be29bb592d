// Lfo: phase accumulator with five waveforms; the random waveform holds a xorshift value per cycle.
#include "engine/lfo/Lfo.h"

#include <cmath>

#include "engine/util/MathUtil.h"

namespace vlm::dsp {

// The current rate in Hz is read from the old sample rate and increment before mSampleRate
// changes, so a rate set earlier survives a new sample rate. For example, 5 Hz at 48000 is an
// increment of 5/48000, which becomes 5/96000 at 96000. The rate is then held within
// kMinRateHz..kMaxRateHz.
void Lfo::Prepare(double sampleRate) noexcept {
  const double rate = ValidRate(sampleRate);
  const double hz = HoldWithin(mSampleRate * mIncrement, kMinRateHz, kMaxRateHz);
  mRandomRateHz = HoldWithin(mRandomRateHz, kMinRandomRateHz, kMaxRandomRateHz);
  mSampleRate = rate;
  mIncrement = hz / rate;
  mRandomIncrement = mRandomRateHz / rate;
  Reset();
}

void Lfo::Reset() noexcept {
  mPhase = 0.0;
  mPreviousPhase = 0.0;
  mRandomValue = 0.0;
  mLastOutput = 0.0;
}

void Lfo::SetRate(double hz) noexcept {
  mIncrement = HoldWithin(hz, kMinRateHz, kMaxRateHz) / mSampleRate;
}

void Lfo::SetRandomRate(double hz) noexcept {
  mRandomRateHz = HoldWithin(hz, kMinRandomRateHz, kMaxRandomRateHz);
  mRandomIncrement = mRandomRateHz / mSampleRate;
}

// Unlike Reset, this draws a fresh random value instead of clearing it to 0, so a sample-and-hold
// LFO starts each restart on a new level.
void Lfo::Restart() noexcept {
  mPhase = 0.0;
  mPreviousPhase = 0.0;
  mLastOutput = 0.0;
  StepRandom();
}

void Lfo::StepRandom() noexcept {
  std::uint32_t x = mXorshift;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  mXorshift = x;
  // Maps the 32-bit state to -1 up to just under 1. For example, 0 gives -1 and 0x80000000 gives
  // 0. A nonzero xorshift state never becomes 0.
  mRandomValue = x * (1.0 / 2147483648.0) - 1.0;
}

double Lfo::Tick() noexcept {
  const bool random = mWaveform == kRandom;
  mPreviousPhase = mPhase;
  mPhase += random ? mRandomIncrement : mIncrement;
  if (mPhase >= 1.0 || mPhase < 0.0) {
    mPhase = WrapPhase(mPhase);
    // The random value changes only when the phase wraps, so it is held for one full cycle of the
    // random rate.
    if (random)
      StepRandom();
  }
  const double p = mPhase;
  double out;
  switch (mWaveform) {
  case kTriangle:
    // For example, p = 0 gives -1, p = 0.25 gives 0, p = 0.5 gives 1 on both branches, and p =
    // 0.75 gives 0.
    out = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    break;
  case kSawUp:
    out = 2.0 * p - 1.0;
    break;
  case kSawDown:
    out = 1.0 - 2.0 * p;
    break;
  case kSquare:
    out = p < 0.5 ? 1.0 : -1.0;
    break;
  case kRandom:
    out = mRandomValue;
    break;
  default:
    out = 0.0;
    break;
  }
  mLastOutput = out;
  return out;
}

} // namespace vlm::dsp
