// The oscillator lanes' AVX2 form of the benchmark; this file alone is compiled for AVX2.
#include "bench/engine/VcoLanesRender.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace vlm::dsp::bench {

double RenderLanesAvx2(VcoLanes<Lanes4>& lanes, const Pitches<Lanes4>& pitches) {
  return RenderLanes(lanes, pitches);
}

} // namespace vlm::dsp::bench
