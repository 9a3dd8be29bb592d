// The SSE4.2 forms of the fast functions under test; this file alone is compiled for SSE4.2.
#include "engine/voice/LaneFunctionForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_LANE_FUNCTION_FORM_DEFINITION(Wide2, Lanes2)
VLM_LANE_FUNCTION_FORM_DEFINITION(Split4, Lanes2x2)

} // namespace vlm::dsp::test
