// The AVX2 forms of the fast functions under test; this file alone is compiled for AVX2.
#include "engine/voice/LaneFunctionForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_LANE_FUNCTION_FORM_DEFINITION(Wide4, Lanes4)
VLM_LANE_FUNCTION_FORM_DEFINITION(Split8, Lanes4x2)

} // namespace vlm::dsp::test
