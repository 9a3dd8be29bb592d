// The SSE4.2 forms of the oscillator lanes under test; this file alone is compiled for SSE4.2.
#include "engine/oscillator/VcoLanesForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_LANE_DRIVER_DEFINITION(Sse42, Lanes2x2)

} // namespace vlm::dsp::test
