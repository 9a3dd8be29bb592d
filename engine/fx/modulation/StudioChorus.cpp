// Studio chorus: mode table, compander lines and processing.
#include "engine/fx/modulation/StudioChorus.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/EffectKnobs.h"
#include "engine/fx/modulation/ModulationMath.h"

namespace vlm::dsp {

namespace {

// Times and rates are in seconds and Hz; UpdateMode turns them into samples and increments at the
// current rate.
struct StudioMode {
  double baseSeconds;
  double depthSeconds;
  double rateHz;
  double wetDb;
};

// Modes "1".."4"; "4" shares the timing of "3" with a louder wet signal.
constexpr StudioMode kModes[4] = {
    {0.01, 0.002, 0.25, -10.0},
    {0.0075, 0.0025, 0.25, -10.0},
    {0.0075, 0.0015, 0.5, -10.0},
    {0.0075, 0.0015, 0.5, -5.5},
};

constexpr double kHighpassHz = 80.0;
constexpr double kLowpassHz = 9000.0;
constexpr double kAttackSeconds = 0.003;
constexpr double kReleaseSeconds = 0.09;
// Compander: the line sees the signal pressed by sqrt(1 + 1.6 e), and the output is expanded back.
constexpr double kCompandAmount = 1.6;
// The line input is raised by this gain and the output divided by it again.
constexpr double kLineGain = 1.18;

} // namespace

StudioChorus::StudioChorus() {
  // Envelope coefficients for the default rate, so ProcessLine can run before Prepare.
  mAttackCoef = std::exp(-1.0 / (kDefaultEffectRate * kAttackSeconds));
  mReleaseCoef = std::exp(-1.0 / (kDefaultEffectRate * kReleaseSeconds));
}

void StudioChorus::UpdateMode() noexcept {
  const StudioMode& mode = kModes[mMode];
  const auto lineRoom = static_cast<double>(kLineLength);
  mBaseDelaySamples = mSampleRate * mode.baseSeconds;
  // Depth is limited so base plus depth plus 4 stays inside the 4096-sample ring. At 48 kHz mode 0
  // gives a base of 480 and a depth of 96, well inside.
  mDepthSamples =
      std::max(0.0, std::min(mSampleRate * mode.depthSeconds, lineRoom - mBaseDelaySamples - 4.0));
  mLfoIncrement = PhaseIncrement(mode.rateHz, mSampleRate);
  // At -10 dB this gives about 0.316, and at -5.5 dB about 0.531.
  mWetGain = std::pow(10.0, mode.wetDb / 20.0);
}

void StudioChorus::ClearState() noexcept {
  for (auto& line : mLines) {
    line.ring.Clear();
    line.hpPrevIn = line.hpPrevOut = line.lowpass = line.outSmooth = line.envelope = 0.0;
  }
  // Only the phase restarts; the increment from UpdateMode is kept.
  mLfoPhase = 0.0;
}

void StudioChorus::Prepare(double sampleRate) {
  mSampleRate = EffectRateOrDefault(sampleRate);
  mHighpassCoef = DcBlockCoef(kHighpassHz, mSampleRate);
  mLowpassCoef = OnePoleCoef(kLowpassHz, mSampleRate);
  mAttackCoef = std::exp(-1.0 / (mSampleRate * kAttackSeconds));
  mReleaseCoef = std::exp(-1.0 / (mSampleRate * kReleaseSeconds));
  // UpdateMode needs the new rate, so it follows the rate assignment.
  UpdateMode();
  ClearState();
}

void StudioChorus::Reset() noexcept {
  // Rate-derived coefficients and mode values are kept; only the lines and LFO phase are cleared.
  ClearState();
}

void StudioChorus::SetParameter(int index, double value) noexcept {
  const double v = ClampUnit(value);
  switch (index) {
  case kStudioChorusMode.index:
    mMode = KnobItem(kStudioChorusMode, v);
    // A mode change re-derives delay, depth and gain at once; the line contents are kept.
    UpdateMode();
    break;
  case kStudioChorusWidth.index:
    mWidth = KnobShare(kStudioChorusWidth, v);
    break;
  default:
    break;
  }
}

double StudioChorus::ProcessLine(Line& line, double x, double delay) noexcept {
  const double hp = DcBlock(x, mHighpassCoef, line.hpPrevIn, line.hpPrevOut);
  line.lowpass += (hp - line.lowpass) * mLowpassCoef;
  const double l = line.lowpass;
  const double level = std::fabs(l);
  // Attack applies while the level rises above the envelope, release while it falls.
  const double a = level > line.envelope ? mAttackCoef : mReleaseCoef;
  line.envelope = (1.0 - a) * level + a * line.envelope;
  // An envelope of 1 gives sqrt(2.6) ≈ 1.61. Expansion at the output uses the envelope current at
  // read time, not the one at write.
  const double compand = std::sqrt(1.0 + kCompandAmount * line.envelope);
  line.ring.Write(l * kLineGain / compand);
  // At least one sample of delay; the read comes before Advance.
  const double read = line.ring.ReadLinear(std::max(1.0, delay));
  line.ring.Advance();
  // The output is smoothed with the same 9 kHz coefficient as the input.
  line.outSmooth += (read - line.outSmooth) * mLowpassCoef;
  return compand / kLineGain * line.outSmooth;
}

void StudioChorus::Process(double& left, double& right) noexcept {
  // asin(sin()) turns the phase into a triangle that peaks at pi/2.
  const double t = std::asin(std::sin(mLfoPhase)) * 2.0 / kPi * mDepthSamples;
  mLfoPhase = AdvancePhase(mLfoPhase, mLfoIncrement);
  const double g = ProcessLine(mLines[0], left, mBaseDelaySamples + t);
  // The two lines swing in opposite directions around the base delay.
  const double h = ProcessLine(mLines[1], right, mBaseDelaySamples - t);
  const double mid = (g + h) * 0.5 * 0.8;
  // Width 0 collapses the wet signal to mid only, scaled by 0.8.
  const double side = (g - h) * 0.5 * mWidth * 1.8;
  // The dry input is always added at full level; only the wet part follows the mode gain.
  left = (mid + side) * mWetGain + left;
  right = (mid - side) * mWetGain + right;
}

} // namespace vlm::dsp
