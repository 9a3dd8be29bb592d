// The lane forms of the oscillator lanes under test, each compiled in the translation unit of its
// instruction set (VcoLanesTest.cpp for the baseline, VcoLanesTest.<set>.cpp for the others).
#pragma once

#include <vector>

#include "engine/oscillator/VcoLanes.h"

namespace vlm::dsp::test {

// The lane types lose their aligned attribute as template arguments; the fields carry it (VLM_LANE_ALIGN).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

// One sample's inputs for the lanes (aligned for the wide forms' aligned moves).
template <class L> struct Step {
  VLM_LANE_ALIGN(L) L hz;
  VLM_LANE_ALIGN(L) L width;
  VLM_LANE_ALIGN(L) L fraction;
  VLM_LANE_ALIGN(L) L noise;
  VLM_LANE_ALIGN(L) MaskOf<L> sync;
  bool withNoise;
};

// One sample's outputs for the lanes.
template <class L> struct Result {
  VLM_LANE_ALIGN(L) L value;
  VLM_LANE_ALIGN(L) L phase;
  VLM_LANE_ALIGN(L) L increment;
  VLM_LANE_ALIGN(L) MaskOf<L> wrapped;
};

// The same calls the quad renderer makes per sample: pitch and width, sync, one sample.
template <class L>
VLM_LANES_INLINE void DriveLanes(VcoLanes<L>& lanes, const std::vector<Step<L>>& steps,
                                 std::vector<Result<L>>& out) {
  out.resize(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step<L>& s = steps[i];
    lanes.SetFrequency(s.hz);
    lanes.SetPulseWidth(s.width);
    lanes.HardSync(s.sync, s.fraction);
    out[i].value = s.withNoise ? lanes.RenderSampleWithNoise(s.noise) : lanes.RenderSample();
    out[i].phase = lanes.Phase();
    out[i].increment = lanes.Increment();
    out[i].wrapped = lanes.Wrapped();
  }
}

// DriveLanes in each form: four lanes in two SSE2 registers in the baseline and in SSE4.2, in one AVX2
// register, eight in two AVX2 registers and in one AVX-512 register.
template <class L>
using LaneDriver = void (*)(VcoLanes<L>&, const std::vector<Step<L>>&, std::vector<Result<L>>&);
#define VLM_LANE_DRIVER(Form, L)                                                                             \
  void DriveLanes##Form(VcoLanes<L>& lanes, const std::vector<Step<L>>& steps, std::vector<Result<L>>& out);
#define VLM_LANE_DRIVER_DEFINITION(Form, L)                                                                  \
  void DriveLanes##Form(VcoLanes<L>& lanes, const std::vector<Step<L>>& steps,                               \
                        std::vector<Result<L>>& out) {                                                       \
    DriveLanes(lanes, steps, out);                                                                           \
  }
VLM_LANE_DRIVER(Baseline4, Lanes2x2)
VLM_LANE_DRIVER(Sse42, Lanes2x2)
VLM_LANE_DRIVER(Avx2, Lanes4)
VLM_LANE_DRIVER(Avx2Pair, Lanes4x2)
VLM_LANE_DRIVER(Avx512, Lanes8)

#pragma GCC diagnostic pop

} // namespace vlm::dsp::test
