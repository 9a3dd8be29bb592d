// The SSE4.2 forms of voices side by side: two voices in one register (VoiceDuo) and four in two
// (VoiceQuadSse42). This file alone is compiled with -msse4.2 (engine/CMakeLists.txt), so every function
// it compiles is SSE4.2 code, named for it (LaneTarget.h).
#include "engine/voice/VoiceLanesRender.h"

namespace vlm::dsp {

template <class L>
void VoiceLanes<L>::RenderSse42(Voice* const* voices, const double* noise, const double* lfo1,
                                const double* lfo2, double* sum, int n) noexcept {
  RenderLanes(voices, noise, lfo1, lfo2, sum, n);
}

#pragma GCC diagnostic ignored "-Wignored-attributes"
template void VoiceLanes<Lanes2>::RenderSse42(Voice* const*, const double*, const double*, const double*,
                                              double*, int) noexcept;
template void VoiceLanes<Lanes2x2>::RenderSse42(Voice* const*, const double*, const double*, const double*,
                                                double*, int) noexcept;

} // namespace vlm::dsp
