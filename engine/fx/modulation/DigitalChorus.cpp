// Digital chorus: voice rates, feedback filters and processing.
#include "engine/fx/modulation/DigitalChorus.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/EffectKnobs.h"
#include "engine/fx/modulation/ModulationMath.h"

namespace vlm::dsp {

namespace {

// Base delay of every voice's sweep: at 48000 Hz it is 336 samples, and Prepare caps it at 4096 so
// base plus depth fits the 8192-sample line.
constexpr double kBaseDelaySeconds = 0.007;
constexpr double kMaxBaseDelaySamples = 4096.0;
constexpr double kFeedbackHighpassHz = 100.0;
constexpr double kFeedbackLowpassHz = 9000.0;
// Each voice's rate is spread by up to +-5 % at full detune.
constexpr double kDetuneSpread = 0.05;
// The feedback knob's full travel feeds back 70 %.
constexpr double kMaxFeedback = 0.7;
static_assert(std::size(knob_rows::kOneToFourItems) == DigitalChorus::kMaxVoices);

} // namespace

void DigitalChorus::UpdateVoiceIncrements() noexcept {
  for (int k = 0; k < kMaxVoices; ++k) {
    double hz = mRateHz;
    // With two or more voices, voice k's rate offset runs evenly from -1 to +1 times detune x 5 %.
    // Four voices at full detune give 0.95, about 0.983, about 1.017 and 1.05 times the rate.
    // Voices past mVoices keep the plain rate.
    if (mVoices >= 2 && k < mVoices)
      hz = mRateHz * (1.0 + (2.0 * k / (mVoices - 1) - 1.0) * mDetune * kDetuneSpread);
    mVoiceIncrement[k] = PhaseIncrement(hz, mSampleRate);
  }
}

void DigitalChorus::Prepare(double sampleRate) {
  mSampleRate = EffectRateOrDefault(sampleRate);
  mBaseDelaySamples = std::min(kMaxBaseDelaySamples, kBaseDelaySeconds * mSampleRate);
  mFeedbackFilter.Prepare(kFeedbackHighpassHz, kFeedbackLowpassHz, mSampleRate);
  UpdateVoiceIncrements();
  Reset();
}

void DigitalChorus::Reset() noexcept {
  for (auto& line : mLines)
    line.Clear();
  mFeedbackFilter.Clear();
  for (int k = 0; k < kMaxVoices; ++k)
    mVoicePhase[k] = mVoices >= 2 ? std::fmod(kTwoPi * k / mVoices, kTwoPi) : 0.0;
}

void DigitalChorus::SetParameter(int index, double value) noexcept {
  const double v = ClampUnit(value);
  switch (index) {
  case kDigitalChorusRate.index:
    mRateHz = KnobValue(kDigitalChorusRate, v);
    UpdateVoiceIncrements();
    break;
  case kDigitalChorusDepth.index: {
    // Depth is capped so the longest read, base plus depth, stays four samples inside the line;
    // full depth asks for 15 ms, 720 samples at 48000 Hz.
    const double room = static_cast<double>(kLineLength) - mBaseDelaySamples - 4.0;
    mDepthSamples = std::max(0.0, std::min(KnobShare(kDigitalChorusDepth, v) * 0.015 * mSampleRate, room));
    break;
  }
  case kDigitalChorusWidth.index:
    mWidth = KnobShare(kDigitalChorusWidth, v);
    break;
  case kDigitalChorusFeedback.index:
    mFeedback = kMaxFeedback * KnobShare(kDigitalChorusFeedback, v);
    break;
  case kDigitalChorusMix.index:
    mMix = KnobShare(kDigitalChorusMix, v);
    break;
  case kDigitalChorusVoices.index:
    mVoices = KnobItem(kDigitalChorusVoices, v) + 1;
    UpdateVoiceIncrements();
    break;
  case kDigitalChorusDetune.index:
    mDetune = KnobShare(kDigitalChorusDetune, v);
    UpdateVoiceIncrements();
    break;
  default:
    break;
  }
}

void DigitalChorus::Process(double& left, double& right) noexcept {
  double sumL = 0.0;
  double sumR = 0.0;
  const double halfDepth = mDepthSamples * 0.5;
  for (int k = 0; k < mVoices; ++k) {
    // The right channel reads at the opposite phase, so its delay falls while the left one rises;
    // each delay sweeps from base to base plus depth, held at least one sample back.
    const double s = std::sin(mVoicePhase[k]);
    const double sOpposite = std::sin(mVoicePhase[k] + kPi);
    mVoicePhase[k] = AdvancePhase(mVoicePhase[k], mVoiceIncrement[k]);
    sumL += mLines[0].ReadLinear(std::max(1.0, (s + 1.0) * halfDepth + mBaseDelaySamples));
    sumR += mLines[1].ReadLinear(std::max(1.0, (sOpposite + 1.0) * halfDepth + mBaseDelaySamples));
  }
  double wetL = sumL, wetR = sumR, fbL = sumL, fbR = sumR;
  // Several voices are summed, so the wet output is divided by sqrt(n) and the feedback by n: four
  // voices give the sum /2 and /4, and the fed-back signal is the average voice.
  if (mVoices >= 2) {
    const double n = static_cast<double>(mVoices);
    const double root = std::sqrt(n);
    wetL = sumL / root;
    wetR = sumR / root;
    fbL = sumL / n;
    fbR = sumR / n;
  }

  const double fb[2] = {fbL, fbR};
  const double in[2] = {left, right};
  for (int ch = 0; ch < 2; ++ch) {
    mLines[ch].Write(mFeedbackFilter.Process(ch, fb[ch], mFeedback) + in[ch]);
    mLines[ch].Advance();
  }

  // Width scales the side signal: 0 leaves only the mono mid, and 1 keeps the voices' full stereo
  // spread.
  const double side = (wetL - wetR) * 0.5 * mWidth;
  const double mid = (wetL + wetR) * 0.5;
  left = (mid + side) * mMix + (1.0 - mMix) * left;
  right = (mid - side) * mMix + (1.0 - mMix) * right;
}

} // namespace vlm::dsp
