// The AVX-512 forms of the fast functions under test; this file alone is compiled for AVX-512.
#include "engine/voice/LaneFunctionForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_LANE_FUNCTION_FORM_DEFINITION(Wide8, Lanes8)

} // namespace vlm::dsp::test
