// Synth chorus: model rows, parameter mapping and processing.
#include "engine/fx/modulation/SynthChorus.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/EffectKnobs.h"
#include "engine/fx/modulation/ModulationMath.h"

namespace vlm::dsp {

namespace {

// One voicing of the chorus: LFO rate, delay and depth, gains, smoothing and stereo spread.
struct ChorusRow {
  // Fields of one row: rate in Hz, delay in seconds, depth as a ratio swing, gains, and lowpass
  // corners.
  double rateHz;
  double delaySeconds;
  double depth;
  double wet;
  double dry;
  double inputGain;
  double inputLowpassHz;
  double outputLowpassHz;
  double widthScale;
};

// [model]["I", "II", "I+II"]: "60" (model 0) and "106" (model 1).
constexpr ChorusRow kRows[2][3] = {
    {{0.51, 0.0072, 0.16, 0.86, 0.92, 1.18, 7200.0, 5200.0, 1.0},
     {0.86, 0.0067, 0.24, 0.94, 0.9, 1.24, 7200.0, 5200.0, 1.0},
     {7.1, 0.0058, 0.12, 0.72, 0.95, 1.12, 7600.0, 5600.0, 1.04}},
    {{0.6, 0.0066, 0.18, 0.88, 0.9, 1.1, 8400.0, 6300.0, 1.08},
     {1.08, 0.0061, 0.28, 1.0, 0.88, 1.14, 8500.0, 6500.0, 1.14},
     {6.7, 0.0053, 0.15, 0.8, 0.92, 1.08, 9000.0, 7000.0, 1.16}},
};

// The delay swing stays inside this ratio range, and the read inside the line.
constexpr double kMinSwing = 0.55;
constexpr double kMaxSwing = 1.55;
// Keeps the read four samples inside the 4096-sample line.
constexpr double kMaxDelaySamples = 4092.0;

} // namespace

void SynthChorus::UpdateRow() noexcept {
  const ChorusRow& row = kRows[mModel][mMode];
  mBaseDelaySamples = mSampleRate * row.delaySeconds;
  mDepth = row.depth;
  mWetGain = row.wet;
  mDryGain = row.dry;
  mInputGain = row.inputGain;
  mWidthScale = row.widthScale;
  mLfoIncrement = PhaseIncrement(row.rateHz, mSampleRate);
  mInCoef = OnePoleCoef(row.inputLowpassHz, mSampleRate);
  mOutCoef = OnePoleCoef(row.outputLowpassHz, mSampleRate);
  // Worked example for model 0, mode 0 at width 1: 1 / (1 × 1.18 × 0.86 + 0.92) = 1 / 1.935 ≈
  // 0.517.
  mNormaliser = 1.0 / (std::max(1.0, mWidthScale * mWidth) * mInputGain * mWetGain + mDryGain);
}

void SynthChorus::ClearState() noexcept {
  // Row values and the LFO increment are kept; only the lines, smoothers and phase are cleared.
  for (auto& line : mLines)
    line.Clear();
  mInSmooth[0] = mInSmooth[1] = 0.0;
  mOutSmooth[0] = mOutSmooth[1] = 0.0;
  mLfoPhase = 0.0;
}

void SynthChorus::Prepare(double sampleRate) {
  mSampleRate = EffectRateOrDefault(sampleRate);
  // UpdateRow reads mSampleRate, so it follows the rate assignment.
  UpdateRow();
  ClearState();
}

void SynthChorus::Reset() noexcept {
  ClearState();
}

void SynthChorus::SetParameter(int index, double value) noexcept {
  const double v = ClampUnit(value);
  switch (index) {
  case kSynthChorusModel.index: {
    const int model = KnobItem(kSynthChorusModel, v);
    // An unchanged item skips re-deriving the row.
    if (model != mModel) {
      mModel = model;
      UpdateRow();
    }
    break;
  }
  case kSynthChorusMode.index: {
    const int mode = KnobItem(kSynthChorusMode, v);
    if (mode != mMode) {
      mMode = mode;
      UpdateRow();
    }
    break;
  }
  case kSynthChorusWidth.index:
    mWidth = KnobShare(kSynthChorusWidth, v);
    // Width enters the normaliser, so the normaliser is re-derived here with UpdateRow's formula.
    mNormaliser = 1.0 / (std::max(1.0, mWidthScale * mWidth) * mInputGain * mWetGain + mDryGain);
    break;
  case kSynthChorusAmount.index:
    mAmount = KnobShare(kSynthChorusAmount, v);
    break;
  default:
    break;
  }
}

void SynthChorus::Process(double& left, double& right) noexcept {
  // Both lines are fed the mono sum.
  const double m = (left + right) * 0.5;
  const double t = Tri(mLfoPhase);
  mLfoPhase = AdvancePhase(mLfoPhase, mLfoIncrement);

  double out[2];
  for (int k = 0; k < 2; ++k) {
    // The left line takes the triangle and the right its negation.
    const double swing = k == 0 ? t : -t;
    // Input gain is applied before the one-pole smoother that writes the line.
    mInSmooth[k] += (m * mInputGain - mInSmooth[k]) * mInCoef;
    mLines[k].Write(mInSmooth[k]);
    const double delay = delay_read::HoldDelay(
        mBaseDelaySamples / std::clamp(1.0 + mDepth * swing, kMinSwing, kMaxSwing), 1.0, kMaxDelaySamples);
    const double read = mLines[k].ReadLinear(delay);
    mLines[k].Advance();
    mOutSmooth[k] += (read - mOutSmooth[k]) * mOutCoef;
    out[k] = mOutSmooth[k];
  }

  // Side is scaled by both the Width knob and the row's widthScale.
  const double side = (out[0] - out[1]) * 0.5 * mWidth * mWidthScale;
  const double mid = (out[0] + out[1]) * 0.5;
  const double dry = m * mDryGain;
  // The dry term here is the mono sum, so at amount 1 the original stereo image is replaced;
  // amount crossfades back to the untouched input.
  left = ((mid + side) * mWetGain + dry) * mNormaliser * mAmount + (1.0 - mAmount) * left;
  right = ((mid - side) * mWetGain + dry) * mNormaliser * mAmount + (1.0 - mAmount) * right;
}

} // namespace vlm::dsp
