// The AVX2 forms of voices side by side: four voices in one register (VoiceQuad) and eight in two
// (VoiceOctetAvx2). This file alone is compiled with -mavx2 (engine/CMakeLists.txt), so every function it
// compiles is AVX2 code, named for it (LaneTarget.h).
#include "engine/voice/VoiceLanesRender.h"

namespace vlm::dsp {

template <class L>
void VoiceLanes<L>::RenderAvx2(Voice* const* voices, const double* noise, const double* lfo1,
                               const double* lfo2, double* sum, int n) noexcept {
  RenderLanes(voices, noise, lfo1, lfo2, sum, n);
}

#pragma GCC diagnostic ignored "-Wignored-attributes"
template void VoiceLanes<Lanes4>::RenderAvx2(Voice* const*, const double*, const double*, const double*,
                                             double*, int) noexcept;
template void VoiceLanes<Lanes4x2>::RenderAvx2(Voice* const*, const double*, const double*, const double*,
                                               double*, int) noexcept;

} // namespace vlm::dsp
