// The three knobs that end the delay's, the pitch chorus's and the reverb's parameters, set in one place.
#pragma once

#include "engine/effect/EffectKnobs.h"
#include "engine/fx/EqualPowerMix.h"

namespace vlm::dsp {

// The value knob gives a value, curve(v), that sets a coefficient at the effect's rate, derive(value, rate);
// the amount knob is amountScale x the share of its row; the mix knob is the wet/dry mix, the share of its
// row. Each is found at the slot its row names.
struct TailKnobs {
  const EffectKnob& value;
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

// Sets the value, amount or mix knob from v (already held within 0..1) and answers true; other indices are
// the caller's.
inline bool SetTailKnob(const TailKnobs& knobs, int index, double v, double sampleRate,
                        const TailKnobTargets& to) noexcept {
  if (index == knobs.value.index) {
    to.curveValue = knobs.curve(v);
    to.coefficient = knobs.derive(to.curveValue, sampleRate);
    return true;
  }
  if (index == knobs.amount.index) {
    to.amount = knobs.amountScale * KnobShare(knobs.amount, v);
    return true;
  }
  if (index == knobs.mix.index) {
    to.mix.Set(KnobShare(knobs.mix, v));
    return true;
  }
  return false;
}

} // namespace vlm::dsp
