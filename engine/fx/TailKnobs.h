// The three knobs that end the delay's, the pitch chorus's and the reverb's parameters, set in one place.
#pragma once

#include "engine/effect/EffectKnobs.h"
#include "engine/fx/EqualPowerMix.h"

namespace vlm::dsp {

// Knob 5 gives a value, curve(v), that sets a coefficient at the effect's rate, derive(value, rate);
// knob 6 is an amount, amountScale x the share of its row; knob 7 is the wet/dry mix, the share of its row.
struct TailKnobs {
  double (*curve)(double v) noexcept;
  double (*derive)(double value, double sampleRate) noexcept;
  const EffectKnob& amount;
  double amountScale;
  const EffectKnob& mix;
};

// Where the three knobs land in the effect.
struct TailKnobTargets {
  double& curveValue;
  double& coefficient;
  double& amount;
  EqualPowerMix& mix;
};

// Sets knob 5, 6 or 7 from v (already held within 0..1) and answers true; other indices are the caller's.
inline bool SetTailKnob(const TailKnobs& knobs, int index, double v, double sampleRate,
                        const TailKnobTargets& to) noexcept {
  switch (index) {
  case 5:
    to.curveValue = knobs.curve(v);
    to.coefficient = knobs.derive(to.curveValue, sampleRate);
    return true;
  case 6:
    to.amount = knobs.amountScale * KnobShare(knobs.amount, v);
    return true;
  case 7:
    to.mix.Set(KnobShare(knobs.mix, v));
    return true;
  default:
    return false;
  }
}

} // namespace vlm::dsp
