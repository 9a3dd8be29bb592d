// Every setting of the oscillator, envelope, filters and LFOs over part rates 22050..192000 stays finite.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "engine/envelope/Envelope.h"
#include "engine/filter/Hpf.h"
#include "engine/filter/Vcf.h"
#include "engine/lfo/Lfo.h"
#include "engine/lfo/LfoDelay.h"
#include "engine/oscillator/Vco.h"

using namespace vlm::dsp;

namespace {

// Ten rates from 22050 to 192000. They include 29000, which is not a common rate, so that nothing
// leans on the usual values.
const double kRates[] = {22050.0, 24000.0, 29000.0, 32000.0,  44100.0,
                         48000.0, 88200.0, 96000.0, 176400.0, 192000.0};

} // namespace

TEST(PrimitivesSweep, OscillatorNeverYieldsNaNOrInfinity) {
  for (double rate : kRates) {
    for (std::uint8_t waveform = 0; waveform <= 5; ++waveform) {
      // The frequencies include a negative one, zero, one just below half the rate, half the rate
      // itself, and 1e9, far past any rate.
      for (double hz : {-3000.0, 0.0, 8.0, 440.0, 7000.0, 0.45 * rate, 0.5 * rate, 1e9}) {
        for (double width : {0.0, 0.01, 0.03, 0.5, 1.0}) {
          Vco master, slave;
          master.Prepare(rate);
          slave.Prepare(rate);
          // The master runs at hz·0.37 + 50, so 440 gives 212.8 Hz. With hz = -3000 the master
          // gets -1060 and a non-positive increment, so the check below skips the sync.
          master.SetFrequency(hz * 0.37 + 50.0);
          slave.mWaveform = waveform;
          slave.SetFrequency(hz);
          slave.SetPulseWidth(width);
          double peak = 0.0;
          for (int i = 0; i < 600; ++i) {
            master.RenderSample();
            if (master.Wrapped() && master.Increment() > 0.0)
              slave.HardSync(std::clamp(master.Phase() / master.Increment(), 0.0, 1.0));
            const double y = slave.RenderSample();
            ASSERT_TRUE(std::isfinite(y)) << rate << " " << int(waveform) << " " << hz << " " << width;
            peak = std::max(peak, std::fabs(y));
          }
          // The peak must stay below 5 as well as finite.
          EXPECT_LT(peak, 5.0) << rate << " " << int(waveform) << " " << hz << " " << width;
        }
      }
    }
  }
}

TEST(PrimitivesSweep, EnvelopeNeverYieldsNaNOrInfinity) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> action(0, 99);
  for (double rate : kRates) {
    // Stage times run from 0 ms up to 10 s.
    for (double ms : {0.0, 0.1, 2.0, 50.0, 10000.0}) {
      for (double sustain : {0.0, 0.3, 1.0}) {
        // The flag bits: 1 sets key follow with key 151, beyond MIDI's 127; 2 swaps the amplifier
        // and filter-decay curves; 4 sets overshoot and curved decay; 8 sets reset. Velocity
        // (flags & 3)/3 takes 0, 1/3, 2/3 and 1.
        for (int flags = 0; flags < 16; ++flags) {
          Envelope e;
          e.Prepare(rate);
          e.SetAttack(ms);
          e.SetDecay(ms);
          e.SetRelease(ms);
          e.SetSustain(sustain);
          e.SetKeyFollow(flags & 1 ? 1.25 : 0.0);
          e.SetKey(flags & 1 ? 127 + 24 : 0);
          e.SetAmplifierCurve(flags & 2);
          e.SetFilterDecayCurve(!(flags & 2));
          e.SetOvershoot(flags & 4);
          e.SetCurvedDecay(flags & 4);
          e.SetReset(flags & 8);
          e.SetDynamicsTime(1.0);
          e.SetVelocity((flags & 3) / 3.0);
          for (int i = 0; i < 3000; ++i) {
            // Each of note-on, note-off and a new sustain value has a 1-in-100 chance per sample;
            // otherwise the envelope only ticks.
            const int a = action(rng);
            if (a == 0)
              e.NoteOn(flags & 1);
            else if (a == 1)
              e.NoteOff();
            else if (a == 2)
              e.SetSustain(action(rng) / 99.0);
            const double y = e.Tick();
            ASSERT_TRUE(std::isfinite(y)) << rate << " " << ms << " " << flags;
            ASSERT_LT(std::fabs(y), 6.0);
          }
        }
      }
    }
  }
}

TEST(PrimitivesSweep, FiltersNeverYieldNaNOrInfinity) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> noise(-3.0, 3.0);
  for (double rate : kRates) {
    // Cutoffs run from 0 to 1e6, far above half of any rate.
    for (double cutoff : {0.0, 1.0, 100.0, 1000.0, 0.4 * rate, 1e6}) {
      // Resonance goes outside 0..1 on both sides.
      for (double resonance : {-1.0, 0.0, 0.5, 0.61, 0.9, 1.0, 2.0}) {
        Vcf f;
        Hpf h;
        f.Prepare(rate);
        h.Prepare(rate);
        h.SetCutoff(cutoff);
        for (int i = 0; i < 1500; ++i) {
          // sin(i·0.01) sweeps the cutoff between 0.5 and 1.5 times its base, with a period of
          // about 628 samples.
          f.SetCutoffAndResonance(cutoff * (1.0 + 0.5 * std::sin(i * 0.01)), resonance);
          // The first 750 samples are noise in ±3. The rest is a square wave at ±3 with a
          // 40-sample period.
          const double x = i < 750 ? noise(rng) : (i % 40 < 20 ? 3.0 : -3.0);
          const double y = f.Process(h.Process(x));
          ASSERT_TRUE(std::isfinite(y)) << rate << " " << cutoff << " " << resonance;
          ASSERT_LT(std::fabs(y), 50.0) << rate << " " << cutoff << " " << resonance;
        }
      }
    }
  }
}

TEST(PrimitivesSweep, LfosNeverYieldNaNOrInfinity) {
  for (double rate : kRates) {
    for (std::uint8_t waveform = 0; waveform <= 5; ++waveform) {
      // The same value sets the LFO rate, its random rate and the delay, including negative and
      // zero values.
      for (double hz : {-1.0, 0.0, 0.02, 5.0, 64.0, 300.0}) {
        Lfo lfo;
        lfo.Prepare(rate);
        lfo.mWaveform = waveform;
        lfo.SetRate(hz);
        lfo.SetRandomRate(hz);
        LfoDelay delay;
        delay.Prepare(rate);
        delay.SetDelay(hz);
        delay.Restart();
        for (int i = 0; i < 4000; ++i) {
          // The product of LFO and delay output must stay within ±1.
          const double y = lfo.Tick() * delay.Tick();
          ASSERT_TRUE(std::isfinite(y));
          ASSERT_LE(std::fabs(y), 1.0);
          // The phase must stay in [0, 1) at every tick.
          ASSERT_GE(lfo.Phase(), 0.0);
          ASSERT_LT(lfo.Phase(), 1.0);
        }
      }
    }
  }
}
