// The lane forms of the self-oscillation gain curve under test, each compiled in the translation unit
// of its instruction set (VcfTest.cpp for the baseline, VcfTest.<set>.cpp for the others).
#pragma once

#include <vector>

#include "engine/filter/LadderCoefficients.h"

namespace vlm::dsp::test {

// The lane types lose their aligned attribute as template arguments; nothing here needs it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

// The curve's lane form on every input, each on every lane (the others hold a neutral value):
// out[i x lanes + lane]. Remembering, one segment memory serves all the inputs in turn, so that the
// lanes leave their segments up and down the curve and jump across it.
template <class L, bool kRemembering>
VLM_LANES_INLINE void CurveOnLanes(const std::vector<double>& in, std::vector<double>& out) {
  constexpr int kLanes = kLanesOf<L>;
  ladder::SelfOscillationSegment<L> segment;
  out.assign(in.size() * kLanes, 0.0);
  for (std::size_t i = 0; i < in.size(); ++i)
    for (int lane = 0; lane < kLanes; ++lane) {
      L x = Splat<L>(11.0);
      x[lane] = in[i];
      const L db = kRemembering ? segment.DbAtLog2(x) : ladder::SelfOscillationGainDbAtLog2<L>(x);
      out[i * kLanes + static_cast<std::size_t>(lane)] = db[lane];
    }
}

// Curve<Form>(remembering, in, out) for each form: Baseline2 and Baseline4 (the baseline's two lanes in
// one register and four in two), Wide4 (AVX2) and Wide8 (AVX-512).
#define VLM_CURVE_FORM(Form)                                                                                 \
  void Curve##Form(bool remembering, const std::vector<double>& in, std::vector<double>& out);
#define VLM_CURVE_FORM_DEFINITION(Form, L)                                                                   \
  void Curve##Form(bool remembering, const std::vector<double>& in, std::vector<double>& out) {              \
    if (remembering)                                                                                         \
      CurveOnLanes<L, true>(in, out);                                                                        \
    else                                                                                                     \
      CurveOnLanes<L, false>(in, out);                                                                       \
  }
VLM_CURVE_FORM(Baseline2)
VLM_CURVE_FORM(Baseline4)
VLM_CURVE_FORM(Wide4)
VLM_CURVE_FORM(Wide8)

#pragma GCC diagnostic pop

} // namespace vlm::dsp::test
