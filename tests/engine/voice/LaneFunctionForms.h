// The lane forms of the fast functions under test, each form compiled in the translation unit of its
// instruction set (VoiceLanesTest.cpp for the baseline, VoiceLanesTest.<set>.cpp for the others).
#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

#include "engine/filter/FastTanh.h"
#include "engine/util/FastMathLanes.h"

namespace vlm::dsp::test {

// The lane types lose their aligned attribute as template arguments; nothing here needs it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

// Inputs for the lane forms of the fast functions.
inline const double kExp2Inputs[] = {-1000.0, -1500.0, -37.3, -1.0 / 128.0, -0.0,   0.0,    1e-300,      0.49,
                                     1.0,     3.999,   17.25, 999.9,        1000.0, 2000.0, std::nan("")};
inline const double kLog2Inputs[] = {
    1.0, 1.0 + 1e-15, 1.4142135623730951, 1.4142135623730949, 500.0, 14000.0, 1e-300, 3e300};
inline const double kTanhInputs[] = {-20.0, -9.2, -9.19, -3.0, -0.5, -0.0, 0.0,
                                     1e-10, 0.7,  4.5,   9.2,  9.21, 1e300};

// Every input in every lane of a lane vector (the others hold a neutral value), through exp2, log2
// and tanh; the results of input i in lane j land at out[(i x lanes + j) x 3 + function].
template <class L> VLM_LANES_INLINE void FastFunctionsOnLanes(std::vector<double>& out) {
  constexpr int kLanes = kLanesOf<L>;
  const auto put = [&](std::size_t i, int lane, int function, double y) {
    out[(i * kLanes + static_cast<std::size_t>(lane)) * 3 + static_cast<std::size_t>(function)] = y;
  };
  out.assign(std::size(kExp2Inputs) * kLanes * 3, 0.0);
  for (std::size_t i = 0; i < std::size(kExp2Inputs); ++i)
    for (int lane = 0; lane < kLanes; ++lane) {
      L x = Splat<L>(0.5);
      x[lane] = kExp2Inputs[i];
      put(i, lane, 0, FastExp2Lanes(x)[lane]);
      x = Splat<L>(2.0);
      x[lane] = i < std::size(kLog2Inputs) ? kLog2Inputs[i] : 1.0;
      put(i, lane, 1, FastLog2Lanes(x)[lane]);
      x = Splat<L>(0.1);
      x[lane] = i < std::size(kTanhInputs) ? kTanhInputs[i] : 0.0;
      put(i, lane, 2, FastTanh(x)[lane]);
    }
}

// exp2 at inputs that pick every entry of its table, each on every lane (the eight-lane form picks the
// entries by permutes and the index's upper bits): out[i x lanes + lane].
template <class L> VLM_LANES_INLINE void Exp2TableOnLanes(std::vector<double>& out) {
  constexpr int kLanes = kLanesOf<L>;
  out.assign(128 * kLanes, 0.0);
  for (int i = 0; i < 128; ++i)
    for (int lane = 0; lane < kLanes; ++lane) {
      L x = Splat<L>(-3.0);
      x[lane] = (i - 64) / 64.0 + 0.3 / 64.0;
      out[static_cast<std::size_t>(i * kLanes + lane)] = FastExp2Lanes(x)[lane];
    }
}

// Each form of both: FastFunctions<Form> and Exp2Table<Form>, where Form is Baseline2 and Baseline4 (the
// baseline's two lanes in one register and four in two), Wide2 and Split4 (SSE4.2), Wide4 and Split8
// (AVX2) and Wide8 (AVX-512).
#define VLM_LANE_FUNCTION_FORM(Form, L)                                                                      \
  void FastFunctions##Form(std::vector<double>& out);                                                        \
  void Exp2Table##Form(std::vector<double>& out);
#define VLM_LANE_FUNCTION_FORM_DEFINITION(Form, L)                                                           \
  void FastFunctions##Form(std::vector<double>& out) {                                                       \
    FastFunctionsOnLanes<L>(out);                                                                            \
  }                                                                                                          \
  void Exp2Table##Form(std::vector<double>& out) {                                                           \
    Exp2TableOnLanes<L>(out);                                                                                \
  }
VLM_LANE_FUNCTION_FORM(Baseline2, Lanes2)
VLM_LANE_FUNCTION_FORM(Baseline4, Lanes2x2)
VLM_LANE_FUNCTION_FORM(Wide2, Lanes2)
VLM_LANE_FUNCTION_FORM(Split4, Lanes2x2)
VLM_LANE_FUNCTION_FORM(Wide4, Lanes4)
VLM_LANE_FUNCTION_FORM(Split8, Lanes4x2)
VLM_LANE_FUNCTION_FORM(Wide8, Lanes8)

#pragma GCC diagnostic pop

} // namespace vlm::dsp::test
