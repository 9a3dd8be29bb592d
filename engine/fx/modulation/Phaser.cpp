// Phaser: parameter mapping, swept allpass design, filtered feedback and processing.
#include "engine/fx/modulation/Phaser.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/EffectKnobs.h"
#include "engine/fx/modulation/ModulationMath.h"

namespace vlm::dsp {

namespace {

// Slowest LFO rate used until Rate is set; Prepare and Reset both restore it.
constexpr double kDefaultRateHz = 0.4;
constexpr double kFeedbackHighpassHz = 140.0;
constexpr double kFeedbackLowpassHz = 9000.0;
constexpr double kLowestHz = 20.0;
// The sweep's upper bound as a share of the sample rate: at 48 kHz the centre stays at or below
// 21600 Hz.
constexpr double kHighestShareOfRate = 0.45;
// Sections for "Stages" 0..3: 4, 6, 8 or 12 poles.
constexpr int kStageSections[4] = {2, 3, 4, 6};
// Each Stages item needs a section count, so KnobItem's index always falls inside the table.
static_assert(std::size(kPhaserStagesItems) == std::size(kStageSections));

} // namespace

double Phaser::SweepHz(double centreHz, double depth, double tri, double sampleRate) noexcept {
  // Worked example: centre 700 Hz, depth 0.5 and tri 1 give 2^1.5 ≈ 2.83, so about 1980 Hz before
  // clamping.
  const double hz = std::exp2(depth * tri * 3.0) * centreHz;
  return std::clamp(hz, kLowestHz, kHighestShareOfRate * sampleRate);
}

void Phaser::ClearState() noexcept {
  // All six sections of both chains are zeroed, not only the active ones, so raising Stages later
  // starts the added sections silent.
  for (auto& chain : mChains)
    for (auto& section : chain)
      section = Section{};
  mLastOut[0] = mLastOut[1] = 0.0;
  mFeedbackFilter.Clear();
  mLfo.Restart();
}

void Phaser::Prepare(double sampleRate) {
  mSampleRate = EffectRateOrDefault(sampleRate);
  mLfo.SetDefaultRate(kDefaultRateHz, mSampleRate);
  mFeedbackFilter.Prepare(kFeedbackHighpassHz, kFeedbackLowpassHz, mSampleRate);
  ClearState();
}

void Phaser::Reset() noexcept {
  // The LFO goes back to the 0.4 Hz default here, so a Rate set earlier has to be sent again.
  mLfo.SetDefaultRate(kDefaultRateHz, mSampleRate);
  ClearState();
}

void Phaser::SetParameter(int index, double value) noexcept {
  const double v = ClampUnit(value);
  switch (index) {
  case kPhaserRate.index:
    mLfo.SetRate(KnobValue(kPhaserRate, v), mSampleRate);
    break;
  case kPhaserDepth.index:
    mDepth = KnobShare(kPhaserDepth, v);
    break;
  case kPhaserFeedback.index:
    mFeedback = KnobShare(kPhaserFeedback, v);
    break;
  case kPhaserStages.index:
    // The table tops out at 6, so mSections never exceeds kMaxSections.
    mSections = kStageSections[KnobItem(kPhaserStages, v)];
    break;
  case kPhaserCentre.index:
    mCentreHz = KnobValue(kPhaserCentre, v);
    break;
  case kPhaserStereo.index:
    mLfo.SetStereo(KnobItem(kPhaserStereo, v) > 0);
    break;
  case kPhaserMix.index:
    mMix = KnobShare(kPhaserMix, v);
    break;
  case kPhaserSharpness.index:
    mSharpness = KnobValue(kPhaserSharpness, v);
    break;
  default:
    break;
  }
}

void Phaser::Process(double& left, double& right) noexcept {
  const double in[2] = {left, right};
  double out[2];
  for (int ch = 0; ch < 2; ++ch) {
    // The LFO is read before it advances, so the first sample after a restart uses its start
    // position.
    const double hz = SweepHz(mCentreHz, mDepth, mLfo.TriOf(ch), mSampleRate);
    mLfo.Advance(ch);
    const double w = kTwoPi * hz / mSampleRate;
    // Example at 48 kHz with the sweep at 12000 Hz and sharpness 0.5: w = pi/2, so q = 1, a = 0
    // and b = 0, and every section becomes a plain two-sample delay.
    const double q = std::sin(w) / (2.0 * mSharpness);
    const double a = (1.0 - q) / (1.0 + q);
    const double b = -(1.0 + a) * std::cos(w);

    // Feedback uses the previous sample's chain output, filtered and scaled by mFeedback, added to
    // the new input.
    double x = mFeedbackFilter.Process(ch, mLastOut[ch], mFeedback) + in[ch];
    Section* chain = mChains[ch];
    for (int s = 0; s < mSections; ++s) {
      Section& st = chain[s];
      // The numerator taps (a, b, 1) mirror the denominator's (1, b, a), which makes each section
      // allpass.
      const double y = a * x + b * st.x1 + st.x2 - b * st.y1 - a * st.y2;
      st.x2 = st.x1;
      st.x1 = x;
      st.y2 = st.y1;
      st.y1 = y;
      x = y;
    }
    mLastOut[ch] = x;
    out[ch] = x;
  }
  // The wet path is the chain output averaged with the dry input, so mix 1 gives (out + in) / 2,
  // where the phase shifts cancel into notches.
  left = (out[0] + left) * 0.5 * mMix + (1.0 - mMix) * left;
  right = (out[1] + right) * 0.5 * mMix + (1.0 - mMix) * right;
}

} // namespace vlm::dsp
