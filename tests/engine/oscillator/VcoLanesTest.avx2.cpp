// The AVX2 forms of the oscillator lanes under test; this file alone is compiled for AVX2.
#include "engine/oscillator/VcoLanesForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_LANE_DRIVER_DEFINITION(Avx2, Lanes4)
VLM_LANE_DRIVER_DEFINITION(Avx2Pair, Lanes4x2)

} // namespace vlm::dsp::test
