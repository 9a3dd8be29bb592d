// Three-band equalizer: band designs (RBJ cookbook shelves and peak) and processing.
#include "engine/fx/dynamics/EQ3Band.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/EffectKnobs.h"
#include "engine/effect/EffectMath.h"
#include "engine/fx/dynamics/FlushTiny.h"

namespace vlm::dsp {

namespace {

// Each shelf band is three identical sections, so a deep cut stays smooth instead of one steep shelf.
constexpr int kShelfSections = 3;
constexpr double kMinHz = 10.0;
constexpr double kMaxHzPerRate = 0.45;
constexpr double kInvSqrt2 = 0.70710678118654752440;

// The gain knobs' centred line (-36 dB at 0, 0 dB at the centre, +12 dB at 1: cuts reach further than
// boosts), in the form the equalizer has always computed it.
double GainDb(double v) noexcept {
  static_assert(kEqLowGain.centre == 0.0);
  return v < 0.5 ? (1.0 - 2.0 * v) * kEqLowGain.min : (v - 0.5) * 2.0 * kEqLowGain.max;
}

struct Coefs {
  double b0, b1, b2, a0, a1, a2;
};

enum class Shape { LowShelf, Peak, HighShelf };

// Per band: its design, its sections (which share the gain), and its gain and frequency knobs.
struct BandLayout {
  Shape shape;
  int firstSection;
  int sections;
  const EffectKnob& gain;
  const EffectKnob& hz;
};
constexpr BandLayout kBandLayout[EQ3Band::kBands] = {
    {Shape::LowShelf, 0, kShelfSections, kEqLowGain, kEqLowFreq},
    {Shape::Peak, kShelfSections, 1, kEqMidGain, kEqMidFreq},
    {Shape::HighShelf, kShelfSections + 1, kShelfSections, kEqHighGain, kEqHighFreq}};
// The gain knobs share one range, so the low band's row maps all three.
static_assert(kEqLowGain.min == kEqMidGain.min && kEqLowGain.min == kEqHighGain.min &&
              kEqLowGain.max == kEqMidGain.max && kEqLowGain.max == kEqHighGain.max);
static_assert(2 * kShelfSections + 1 == EQ3Band::kSectionCount);

// RBJ cookbook designs: shelves with Q = 1/sqrt(2), the peak with Q = 1. At 0 dB every design's
// numerator equals its denominator; the section is then set to the exact identity, because the
// rounded coefficients of a pole near 1 (a low shelf at 192 kHz) would let rounding noise build up.
Coefs Design(Shape shape, double gainDb, double hz, double rate) noexcept {
  if (gainDb == 0.0)
    return {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
  const double f = std::clamp(hz, kMinHz, kMaxHzPerRate * rate);
  const double a = std::pow(10.0, gainDb / 40.0);
  const double w = kTwoPi * f / rate;
  const double cw = std::cos(w);
  const double sw = std::sin(w);
  if (shape == Shape::Peak) {
    const double alpha = sw / 2.0;
    return {1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a};
  }
  const double alpha = sw * kInvSqrt2;
  const double s = 2.0 * std::sqrt(a) * alpha;
  if (shape == Shape::LowShelf)
    return {a * ((a + 1.0) - (a - 1.0) * cw + s), 2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
            a * ((a + 1.0) - (a - 1.0) * cw - s), (a + 1.0) + (a - 1.0) * cw + s,
            -2.0 * ((a - 1.0) + (a + 1.0) * cw),  (a + 1.0) + (a - 1.0) * cw - s};
  return {a * ((a + 1.0) + (a - 1.0) * cw + s), -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
          a * ((a + 1.0) + (a - 1.0) * cw - s), (a + 1.0) - (a - 1.0) * cw + s,
          2.0 * ((a - 1.0) - (a + 1.0) * cw),   (a + 1.0) - (a - 1.0) * cw - s};
}

template <typename Section> void Apply(Section& s, const Coefs& c) noexcept {
  s.b0 = c.b0 / c.a0;
  s.b1 = c.b1 / c.a0;
  s.b2 = c.b2 / c.a0;
  s.a1 = c.a1 / c.a0;
  s.a2 = c.a2 / c.a0;
}

} // namespace

void EQ3Band::DesignBand(int band) noexcept {
  const BandLayout& layout = kBandLayout[band];
  const Coefs c = Design(layout.shape, mBands[band].gainDb / layout.sections, mBands[band].hz, mSampleRate);
  for (int i = 0; i < layout.sections; ++i)
    Apply(mSections[layout.firstSection + i], c);
}

void EQ3Band::Prepare(double sampleRate) {
  mSampleRate = EffectRateOrDefault(sampleRate);
  for (int band = 0; band < kBands; ++band)
    DesignBand(band);
  Reset();
}

void EQ3Band::Reset() noexcept {
  for (auto& s : mSections)
    for (int ch = 0; ch < 2; ++ch)
      s.x1[ch] = s.x2[ch] = s.y1[ch] = s.y2[ch] = 0.0;
}

void EQ3Band::SetParameter(int index, double value) noexcept {
  const double v = ClampUnit(value);
  for (int band = 0; band < kBands; ++band) {
    if (index == kBandLayout[band].gain.index)
      mBands[band].gainDb = GainDb(v);
    else if (index == kBandLayout[band].hz.index)
      mBands[band].hz = KnobValue(kBandLayout[band].hz, v);
    else
      continue;
    DesignBand(band);
    return;
  }
}

void EQ3Band::Process(double& left, double& right) noexcept {
  double l = left;
  double r = right;
  for (auto& s : mSections) {
    // A silent input must end in zeros, not in a subnormal limit cycle of the recursion.
    const double yl = FlushTiny(s.b0 * l + s.b1 * s.x1[0] + s.b2 * s.x2[0] - s.a1 * s.y1[0] - s.a2 * s.y2[0]);
    const double yr = FlushTiny(s.b0 * r + s.b1 * s.x1[1] + s.b2 * s.x2[1] - s.a1 * s.y1[1] - s.a2 * s.y2[1]);
    s.x2[0] = s.x1[0];
    s.x1[0] = l;
    s.y2[0] = s.y1[0];
    s.y1[0] = yl;
    s.x2[1] = s.x1[1];
    s.x1[1] = r;
    s.y2[1] = s.y1[1];
    s.y1[1] = yr;
    l = yl;
    r = yr;
  }
  left = l;
  right = r;
}

} // namespace vlm::dsp
