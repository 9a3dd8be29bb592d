// The octet's AVX-512 form: eight voices in one register (VoiceOctet). This file alone is compiled with
// -mavx512f -mavx512dq -mavx512vl (engine/CMakeLists.txt), so every function it compiles is AVX-512 code,
// named for it (LaneTarget.h): its comparisons go to mask registers, its table picks to two-register
// permutes.
#include "engine/voice/VoiceLanesRender.h"

namespace vlm::dsp {

template <class L>
void VoiceLanes<L>::RenderAvx512(Voice* const* voices, const double* noise, const double* lfo1,
                                 const double* lfo2, double* sum, int n) noexcept {
  RenderLanes(voices, noise, lfo1, lfo2, sum, n);
}

#pragma GCC diagnostic ignored "-Wignored-attributes"
template void VoiceLanes<Lanes8>::RenderAvx512(Voice* const*, const double*, const double*, const double*,
                                               double*, int) noexcept;

} // namespace vlm::dsp
