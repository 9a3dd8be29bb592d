// The oscillator lanes' render loop of the benchmark, compiled in the translation unit of each form's
// instruction set (VcoLanesBench.cpp for the baseline, VcoLanesBench.avx2.cpp for AVX2).
#pragma once

#include <array>
#include <cmath>

#include "engine/oscillator/VcoLanes.h"

namespace vlm::dsp::bench {

inline constexpr int kSamples = 4096;
// Notes up to 880 Hz keep the triangle's colouring at full weight; 1318.5 Hz (increment above 0.027)
// puts the top lane into the colouring's fade, where every pitch change rebuilds its series.
inline constexpr std::array<double, kLaneCount> kHz = {110.0, 261.6, 523.3, 880.0};
inline constexpr double kFadingHz = 1318.5;

// A slow vibrato per lane, precomputed so that the loops time only the oscillators.
template <class L> struct Pitches {
  VLM_LANE_ALIGN(L) L hz[kSamples];
  explicit Pitches(bool fading) {
    for (int i = 0; i < kSamples; ++i)
      for (int lane = 0; lane < kLanesOf<L>; ++lane) {
        const double base = fading && lane == kLaneCount - 1 ? kFadingHz : kHz[lane];
        hz[i][lane] = base * (1.0 + 0.005 * std::sin(0.001 * i + lane));
      }
  }
};

template <class L> VLM_LANES_INLINE double RenderLanes(VcoLanes<L>& lanes, const Pitches<L>& pitches) {
  L sum = Splat<L>(0.0);
  for (int i = 0; i < kSamples; ++i) {
    lanes.SetFrequency(pitches.hz[i]);
    sum += lanes.RenderSample();
  }
  double total = 0.0;
  for (int lane = 0; lane < kLanesOf<L>; ++lane)
    total += sum[lane];
  return total;
}

// Four lanes in two SSE2 registers (the baseline's quad) and in one AVX2 register. (Lanes4 loses its
// aligned attribute as a template argument; Pitches' field carries it.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
double RenderLanesBaseline(VcoLanes<Lanes2x2>& lanes, const Pitches<Lanes2x2>& pitches);
double RenderLanesAvx2(VcoLanes<Lanes4>& lanes, const Pitches<Lanes4>& pitches);
#pragma GCC diagnostic pop

} // namespace vlm::dsp::bench
