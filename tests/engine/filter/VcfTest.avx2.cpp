// The AVX2 form of the self-oscillation gain curve under test; this file alone is compiled for AVX2.
#include "engine/filter/SelfOscillationCurveForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_CURVE_FORM_DEFINITION(Wide4, Lanes4)

} // namespace vlm::dsp::test
