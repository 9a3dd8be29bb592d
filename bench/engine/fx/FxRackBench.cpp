// Cost of the effect rack per stereo sample: empty chain, and each effect type alone in slot 0; and of
// one slot parameter set on each effect type.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "bench/engine/fx/FxBenchNoise.h"
#include "engine/fx/FxRack.h"

namespace {

// One rack for every run: it is tens of megabytes.
vlm::dsp::FxRack& SharedRack() {
  static auto rack = std::make_unique<vlm::dsp::FxRack>();
  return *rack;
}

// The shared rack with `type` in slot 0 and every other slot empty, prepared and cleared.
vlm::dsp::FxRack& RackWith(int type) {
  auto& rack = SharedRack();
  for (int s = 0; s < vlm::dsp::FxRack::kSlotCount; ++s)
    rack.SetType(s, s == 0 ? type : 0);
  rack.Prepare(48000.0);
  rack.ResetAll();
  return rack;
}

// Reports ns per stereo sample for a rack with `type` in slot 0 (0: every slot empty).
void BM_RackPerSample(benchmark::State& state) {
  auto& rack = RackWith(static_cast<int>(state.range(0)));
  rack.SetSlotParameters(0, std::array<double, 8>{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  vlm::bench::RunNoisePerSample(state, rack);
}
BENCHMARK(BM_RackPerSample)->DenseRange(0, 12)->ArgName("type");

// Reports ns per parameter set: every slot parameter of slot 0 in turn, between two values.
void BM_RackSetParameter(benchmark::State& state) {
  auto& rack = RackWith(static_cast<int>(state.range(0)));
  double value = 0.25;
  for (auto _ : state) {
    for (int index = 0; index < vlm::dsp::FxRack::kParamsPerSlot; ++index)
      rack.SetParameter(0, index, value);
    value = 1.0 - value;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * vlm::dsp::FxRack::kParamsPerSlot);
}
BENCHMARK(BM_RackSetParameter)->DenseRange(1, 12)->ArgName("type");

} // namespace
