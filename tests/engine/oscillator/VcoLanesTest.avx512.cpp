// The AVX-512 forms of the oscillator lanes under test; this file alone is compiled for AVX-512.
#include "engine/oscillator/VcoLanesForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_LANE_DRIVER_DEFINITION(Avx512, Lanes8)

} // namespace vlm::dsp::test
