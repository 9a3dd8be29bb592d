// Cost of oscillators per sample: four scalar Vco against one VcoLanes on four lanes (AVX2, and the
// baseline's two SSE2 registers), as ns per oscillator-sample, with the pitch modulated every sample as
// in a voice. Eight lanes are not timed here; the voice benchmark times the octet.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

#include "bench/engine/VcoLanesRender.h"
#include "engine/filter/CpuFeatures.h"

using namespace vlm::dsp;
using namespace vlm::dsp::bench;

// The baseline form; the AVX2 one is in VcoLanesBench.avx2.cpp.
double vlm::dsp::bench::RenderLanesBaseline(VcoLanes<Lanes2x2>& lanes, const Pitches<Lanes2x2>& pitches) {
  return RenderLanes(lanes, pitches);
}

// Lanes4 as a template argument loses its aligned attribute; the fields carry it instead.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace {

template <class L> const Pitches<L>& SharedPitches(const benchmark::State& state) {
  static const Pitches<L> steady(false), fading(true);
  return state.range(1) != 0 ? fading : steady;
}

template <int kCount> std::array<Vco, kCount> MakeOscillators(std::uint8_t waveform) {
  std::array<Vco, kCount> vcos;
  for (Vco& v : vcos) {
    v.Prepare(48000.0);
    v.mWaveform = waveform;
    v.SetPulseWidth(0.3);
  }
  return vcos;
}

void Counters(benchmark::State& state, int oscillators) {
  state.counters["osc_sample"] =
      benchmark::Counter(static_cast<double>(oscillators) * kSamples,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScalarVco(benchmark::State& state) {
  auto vcos = MakeOscillators<kLaneCount>(static_cast<std::uint8_t>(state.range(0)));
  const Pitches<Lanes4>& pitches = SharedPitches<Lanes4>(state);
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < kSamples; ++i)
      for (int lane = 0; lane < kLaneCount; ++lane) {
        vcos[lane].SetFrequency(pitches.hz[i][lane]);
        sum += vcos[lane].RenderSample();
      }
    benchmark::DoNotOptimize(sum);
  }
  Counters(state, kLaneCount);
}

template <class L, double (*kRender)(VcoLanes<L>&, const Pitches<L>&), bool kWide>
void BM_VcoLanes(benchmark::State& state) {
  constexpr int kLanes = kLanesOf<L>;
  if (kWide && !HasAvx2()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  const auto vcos = MakeOscillators<kLanes>(static_cast<std::uint8_t>(state.range(0)));
  auto lanes = std::make_unique<VcoLanes<L>>();
  for (int lane = 0; lane < kLanes; ++lane)
    lanes->Load(lane, vcos[static_cast<std::size_t>(lane)]);
  const Pitches<L>& pitches = SharedPitches<L>(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(kRender(*lanes, pitches));
  Counters(state, kLanes);
}

// waveform 1 sawtooth, 2 pulse, 0 triangle; fading 1: the top lane's triangle colouring rebuilds.
void Waveforms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"waveform", "fading"});
  for (int w : {Vco::kSawtooth, Vco::kPulse, Vco::kTriangle})
    b->Args({w, 0});
  b->Args({Vco::kTriangle, 1});
}

BENCHMARK(BM_ScalarVco)->Apply(Waveforms);
BENCHMARK(BM_VcoLanes<Lanes4, RenderLanesAvx2, true>)->Name("BM_VcoLanesAvx2")->Apply(Waveforms);
BENCHMARK(BM_VcoLanes<Lanes2x2, RenderLanesBaseline, false>)->Name("BM_VcoLanesBaseline")->Apply(Waveforms);

} // namespace
