// The AVX-512 form of the self-oscillation gain curve under test; this file alone is compiled for AVX-512.
#include "engine/filter/SelfOscillationCurveForms.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::test {

VLM_CURVE_FORM_DEFINITION(Wide8, Lanes8)

} // namespace vlm::dsp::test
