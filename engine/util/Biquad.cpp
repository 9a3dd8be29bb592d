// Audio-EQ-cookbook designs for Biquad, with the design frequency held below Nyquist.
#include "engine/util/Biquad.h"

#include <cmath>
#include <numbers>

namespace vlm::dsp {

// Returns hz unchanged below 0.45 x sampleRate, otherwise that limit: 30000 Hz at 48000 Hz gives
// 21600 Hz. A NaN hz fails the comparison and also yields the limit.
double HoldDesignFrequency(double hz, double sampleRate) noexcept {
  const double limit = kMaxDesignFraction * sampleRate;
  return hz < limit ? hz : limit;
}

namespace {

// The intermediates that every cookbook design below shares.
struct Design {
  double cosW;
  double alpha;
  double a; // amplitude A = 10^(gainDb / 40)
};

// w is the held frequency in radians per sample; 12000 Hz at 48000 Hz gives w = pi/2, so cosW = 0
// and alpha = 1 / (2q).
Design MakeDesign(double sampleRate, double hz, double gainDb, double q) noexcept {
  const double w = 2.0 * std::numbers::pi * HoldDesignFrequency(hz, sampleRate) / sampleRate;
  return {std::cos(w), std::sin(w) / (2.0 * q), std::pow(10.0, gainDb / 40.0)};
}

// Divides every coefficient by a0, so Process needs no a0 term and a0 itself is not stored.
void Normalise(Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2) noexcept {
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
}

} // namespace

// At 0 dB, A = 1 makes each numerator term equal its denominator term, so the shelf passes the
// signal unchanged.
void Biquad::DesignLowShelf(double sampleRate, double hz, double gainDb, double q) noexcept {
  const Design d = MakeDesign(sampleRate, hz, gainDb, q);
  const double A = d.a, c = d.cosW, s = 2.0 * std::sqrt(A) * d.alpha;
  Normalise(*this, A * ((A + 1.0) - (A - 1.0) * c + s), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
            A * ((A + 1.0) - (A - 1.0) * c - s), (A + 1.0) + (A - 1.0) * c + s,
            -2.0 * ((A - 1.0) + (A + 1.0) * c), (A + 1.0) + (A - 1.0) * c - s);
}

void Biquad::DesignHighShelf(double sampleRate, double hz, double gainDb, double q) noexcept {
  const Design d = MakeDesign(sampleRate, hz, gainDb, q);
  const double A = d.a, c = d.cosW, s = 2.0 * std::sqrt(A) * d.alpha;
  Normalise(*this, A * ((A + 1.0) + (A - 1.0) * c + s), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
            A * ((A + 1.0) + (A - 1.0) * c - s), (A + 1.0) - (A - 1.0) * c + s,
            2.0 * ((A - 1.0) - (A + 1.0) * c), (A + 1.0) - (A - 1.0) * c - s);
}

// b1 and a1 are equal, and at 0 dB A = 1 makes the section pass the signal unchanged.
void Biquad::DesignPeaking(double sampleRate, double hz, double gainDb, double q) noexcept {
  const Design d = MakeDesign(sampleRate, hz, gainDb, q);
  const double A = d.a, c = d.cosW, al = d.alpha;
  Normalise(*this, 1.0 + al * A, -2.0 * c, 1.0 - al * A, 1.0 + al / A, -2.0 * c, 1.0 - al / A);
}

// Passes 0 dB only to get the shared terms, since the low-pass ignores gain.
void Biquad::DesignLowPass(double sampleRate, double hz, double q) noexcept {
  const Design d = MakeDesign(sampleRate, hz, 0.0, q);
  const double c = d.cosW, al = d.alpha;
  Normalise(*this, (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + al, -2.0 * c, 1.0 - al);
}

// Passes input straight through but, like the designs, leaves the history untouched.
void Biquad::SetIdentity() noexcept {
  b0 = 1.0;
  b1 = b2 = a1 = a2 = 0.0;
}

} // namespace vlm::dsp
