// Envelope: setter limits, stage times, key follow, velocity dynamics, reset dump, overshoot, curved decay.
#include "engine/envelope/Envelope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

using namespace vlm::dsp;

namespace {

// Dynamics are switched off so that velocity changes neither stage times nor levels. The
// stage-length tests below derive their expected tick counts from the set times alone, and they
// depend on this.
Envelope MakeEnvelope(double rate = 48000.0) {
  Envelope e;
  e.Prepare(rate);
  e.SetDynamicsEnabled(false);
  return e;
}

// Ticks until the state differs from `state`; returns the number of ticks taken.
int TicksWhile(Envelope& e, Envelope::State state, int limit = 10000000) {
  int n = 0;
  // The limit stops the loop for a state the envelope never leaves on its own, such as sustain.
  // The tick on which the state changes is counted, so the result is the number of ticks up to and
  // including the transition.
  while (e.GetState() == state && n < limit) {
    e.Tick();
    ++n;
  }
  return n;
}

} // namespace

// The asserted limits are as follows. Attack has a minimum of 2 ms. Decay and release have a
// minimum of 0.1 ms. Sustain is held to 0..1 and key follow to at most 1.25. A NaN sustain becomes
// 0.
TEST(Envelope, SettersHoldTheirLimits) {
  Envelope e;
  e.SetAttack(0.0);
  e.SetDecay(0.0);
  e.SetRelease(-5.0);
  e.SetSustain(1.5);
  e.SetKeyFollow(2.0);
  EXPECT_EQ(e.AttackMs(), 2.0);
  EXPECT_EQ(e.DecayMs(), 0.1);
  EXPECT_EQ(e.ReleaseMs(), 0.1);
  EXPECT_EQ(e.Sustain(), 1.0);
  EXPECT_EQ(e.KeyFollow(), 1.25);
  e.SetSustain(std::nan(""));
  EXPECT_EQ(e.Sustain(), 0.0);
}

TEST(Envelope, StageTimesFollowTheirTimeConstants) {
  // Attack covers ln 3 time constants towards 1.3 and ends at 1; decay and release ln 9 down to 1e-5.
  const double ln3 = std::log(3.0), ln9 = std::log(9.0);
  for (double rate : {22050.0, 48000.0, 96000.0, 192000.0}) {
    for (double ms : {2.0, 10.0, 1500.0}) {
      Envelope e = MakeEnvelope(rate);
      e.SetAttack(ms);
      e.SetDecay(ms);
      e.SetSustain(0.0);
      e.SetRelease(ms);
      e.NoteOn(false);
      // One time constant of the attack spans ms·rate/1000/ln3 samples. Rising from 0 towards 1.3,
      // the level reaches 1 when e^(−n/ta) = 0.3/1.3. For example, 10 ms at 48 kHz gives ta ≈
      // 436.9, so n ≈ 436.9·1.466 ≈ 641 ticks.
      const double ta = ms * rate / 1000.0 / ln3;
      const int attack = TicksWhile(e, Envelope::kAttack);
      EXPECT_NEAR(attack, std::ceil(ta * std::log(1.3 / 0.3)), 1.0) << rate << " " << ms;
      // With sustain 0, decay falls from 1 until it is below 1e-5, which takes td·ln(1e5) ticks.
      // For example, 10 ms at 48 kHz gives td ≈ 218.5, so about 2516 ticks.
      const double td = ms * rate / 1000.0 / ln9;
      const int decay = TicksWhile(e, Envelope::kDecay);
      EXPECT_NEAR(decay, std::ceil(td * std::log(1e5)), 1.0) << rate << " " << ms;
      EXPECT_EQ(e.GetState(), Envelope::kSustain);
      // Raising sustain to 1 and ticking once puts the level at 1. Release then starts from the
      // same height as the decay did, and the same expected count applies.
      e.SetSustain(1.0);
      e.Tick();
      e.NoteOff();
      const int release = TicksWhile(e, Envelope::kRelease);
      EXPECT_NEAR(release, std::ceil(td * std::log(1e5)), 1.0) << rate << " " << ms;
      EXPECT_TRUE(e.IsIdle());
      EXPECT_EQ(e.Tick(), 0.0);
    }
  }
}

TEST(Envelope, MinimumTimesAreStillSmoothAtTheLowestRate) {
  // 0.1 ms at 22.05 kHz is about one time constant per sample; never a zero-length stage.
  Envelope e = MakeEnvelope(22050.0);
  e.SetAttack(0.0);
  e.SetDecay(0.0);
  e.SetSustain(0.5);
  e.NoteOn(false);
  // Attack is held at 2 ms: at 22.05 kHz that is about 40 samples per time constant, so about 59
  // ticks. Decay goes from 1 down to the 0.5 sustain. Its coefficient is e^(−ln9/2.205) ≈ 0.369.
  EXPECT_GT(TicksWhile(e, Envelope::kAttack), 20);
  EXPECT_GE(TicksWhile(e, Envelope::kDecay), 5);
  EXPECT_GT(e.DecayCoefficient(), 0.3);
}

TEST(Envelope, KeyFollowShortensTimesAboveTheReferenceKey) {
  Envelope e = MakeEnvelope();
  // The asserted factors fit 2^(−follow·(key−60)/12). Key 72 at follow 1 gives 0.5, and key 48 at
  // follow 1.25 gives 2^1.25. Before any key or follow is set, the factor is 1.
  EXPECT_EQ(e.KeyFollowFactor(), 1.0);
  e.SetKeyFollow(1.0);
  e.SetKey(72);
  EXPECT_DOUBLE_EQ(e.KeyFollowFactor(), 0.5);
  e.SetKeyFollow(1.25);
  e.SetKey(48);
  EXPECT_DOUBLE_EQ(e.KeyFollowFactor(), std::exp2(1.25));
  e.SetKeyFollow(1.0);
  e.SetKey(72);
  e.SetAttack(100.0);
  // Key follow scales the set time: 100 ms × 0.5 = 50 ms.
  EXPECT_DOUBLE_EQ(e.EffectiveAttackMs(), 50.0);
  e.SetAttack(3.0); // 1.5 ms after key follow is held at 2 ms
  EXPECT_EQ(e.EffectiveAttackMs(), 2.0);
}

TEST(Envelope, VelocityShapesAttackTimeAroundVelocity052) {
  Envelope e;
  e.SetAttack(100.0);
  for (double time : {0.0, 0.3, 1.0})
    for (double sens : {0.2, 1.0}) {
      e.SetDynamicsTime(time);
      e.SetDynamicsSensitivity(sens);
      e.SetVelocity(0.52);
      EXPECT_DOUBLE_EQ(e.EffectiveAttackMs(), 100.0);
    }
  e.SetDynamicsTime(1.0);
  e.SetDynamicsSensitivity(1.0);
  e.SetVelocity(1.0);
  EXPECT_EQ(e.EffectiveAttackMs(), 2.0); // 1.89 ms is held at the minimum
  e.SetAttack(1000.0);
  e.SetVelocity(0.0);
  // The exponent is linear in velocity about 0.52, with slope −11.927 at full time and
  // sensitivity. Velocity 0 gives 2^6.2, about 73.6 s. Velocity 1 gives 100 ms × 2^(−0.48·11.927)
  // ≈ 1.89 ms, which is why the check at velocity 1 above sees the 2 ms minimum.
  EXPECT_NEAR(e.EffectiveAttackMs(), 1000.0 * std::exp2(-0.52 * -11.927), 1e-6);
  e.SetDynamicsEnabled(false);
  EXPECT_DOUBLE_EQ(e.EffectiveAttackMs(), 1000.0);
}

TEST(Envelope, VelocityCurvesOfLevelAndDecayTime) {
  struct Case {
    bool amplifier, filter;
    double velocity, levelCurve, decayCurve;
  };
  // Each case gives the raw curve values. With dynamics level 0.6 and sensitivity 0.5, the
  // expected scale is curve·0.3 + 0.7. For example, the amplifier at velocity 1 gives 1.7901·0.3 +
  // 0.7 = 1.23703. The plain curve is linear between its points at 0.315 and 0.504. Velocity 1.5
  // expects the same as 1.0.
  const Case cases[] = {
      {true, false, 1.0, 1.7901, 1.48},
      {true, false, 0.0, 0.0, 0.9},
      {false, false, 0.5039, 0.943, 0.9 + 0.23 * (0.5039 - 0.315) / (0.504 - 0.315)},
      {false, true, 0.1, 0.001 + 0.024 * (0.1 - 0.063) / 0.063, 0.5},
      {false, true, 1.0, 2.264, 1.18},
      {false, true, 0.63, 1.299 + (1.465 - 1.299) * (0.63 - 0.6299) / 0.063, 1.06},
      {true, false, 1.5, 1.7901, 1.48},
  };
  for (const Case& c : cases) {
    // Each case uses a new envelope, so no curve or velocity setting carries over from the case
    // before.
    Envelope e;
    e.SetAmplifierCurve(c.amplifier);
    e.SetFilterDecayCurve(c.filter);
    e.SetDynamicsLevel(0.6);
    e.SetDynamicsSensitivity(0.5); // a = 0.3
    e.SetVelocity(c.velocity);
    EXPECT_NEAR(e.LevelScale(), c.levelCurve * 0.3 + 0.7, 1e-12) << c.velocity;
    EXPECT_NEAR(e.DecayTimeFactor(), c.decayCurve * 0.3 + 0.7, 1e-12) << c.velocity;
  }
  Envelope off;
  // With dynamics level 0, both the level and the decay-time factor stay at exactly 1 whatever the
  // velocity.
  off.SetDynamicsLevel(0.0);
  off.SetVelocity(0.1);
  EXPECT_EQ(off.LevelScale(), 1.0);
  EXPECT_EQ(off.DecayTimeFactor(), 1.0);
}

TEST(Envelope, NoteOnAppliesTheLevelScale) {
  Envelope e;
  e.Prepare(48000.0);
  e.SetAmplifierCurve(true);
  e.SetDynamicsLevel(1.0);
  e.SetVelocity(1.0);
  e.NoteOn(false);
  // Full dynamics level at velocity 1 makes the output scale the raw amplifier curve value. Each
  // tick's output is that scale times the level.
  EXPECT_DOUBLE_EQ(e.OutputScale(), 1.7901);
  const double first = e.Tick();
  EXPECT_DOUBLE_EQ(first, 1.7901 * e.Level());
}

TEST(Envelope, ResetDumpsASoundingLevelBeforeTheNewAttack) {
  Envelope e = MakeEnvelope();
  e.SetAttack(2.0);
  e.SetDecay(1.0);
  e.SetSustain(0.5);
  e.NoteOn(false);
  TicksWhile(e, Envelope::kAttack);
  TicksWhile(e, Envelope::kDecay);
  // Decay snaps the level to sustain when it ends, so an exact comparison with 0.5 holds.
  ASSERT_EQ(e.Level(), 0.5);
  e.NoteOn(false);
  EXPECT_EQ(e.GetState(), Envelope::kDump);
  // 0.15 ms time constant: 0.5 falls to 0.02 in ln(25) x 7.2 samples.
  const int dump = TicksWhile(e, Envelope::kDump);
  // 48000 × 0.15 / 1000 = 7.2 samples per time constant. ln 25 × 7.2 ≈ 23.2, which rounds up to 24
  // ticks.
  EXPECT_EQ(dump, static_cast<int>(std::ceil(std::log(25.0) * 48000.0 * 0.15 / 1000.0)));
  EXPECT_GT(e.Level(), 0.0);
  EXPECT_LE(e.Level(), 0.02);
  const double from = e.Level();
  e.Tick();
  EXPECT_GT(e.Level(), from); // attacks from where the dump ended

  // A level released to 0.01 or below takes no dump. The retrigger goes straight to attack, and
  // reset clears the level to 0.
  Envelope quiet = MakeEnvelope();
  quiet.SetRelease(1.0);
  quiet.NoteOn(false);
  TicksWhile(quiet, Envelope::kAttack);
  quiet.NoteOff();
  while (quiet.Level() > 0.01)
    quiet.Tick();
  quiet.NoteOn(false);
  EXPECT_EQ(quiet.GetState(), Envelope::kAttack);
  EXPECT_EQ(quiet.Level(), 0.0);
}

TEST(Envelope, WithoutResetNotesContinueFromTheCurrentLevel) {
  Envelope e = MakeEnvelope();
  e.SetReset(false);
  e.SetSustain(0.8);
  e.NoteOn(false);
  TicksWhile(e, Envelope::kAttack);
  e.NoteOff();
  for (int i = 0; i < 100; ++i)
    e.Tick();
  const double level = e.Level();
  e.NoteOn(false);
  EXPECT_EQ(e.GetState(), Envelope::kAttack);
  // Without reset, a retrigger during release attacks from the level it has reached instead of
  // restarting at 0.
  EXPECT_EQ(e.Level(), level);

  // A legato note during decay keeps decaying and takes the new scale.
  TicksWhile(e, Envelope::kAttack);
  e.Tick();
  ASSERT_TRUE(e.IsDecay());
  e.SetDynamicsEnabled(true);
  e.SetDynamicsLevel(1.0);
  e.SetVelocity(0.5039);
  const double before = e.Level();
  e.NoteOn(true);
  EXPECT_TRUE(e.IsDecay());
  EXPECT_EQ(e.Level(), before);
  // 0.943 is the plain velocity curve at 0.5039 with full dynamics level. Only the scale changes,
  // not the level or the stage.
  EXPECT_DOUBLE_EQ(e.OutputScale(), 0.943);
}

TEST(Envelope, FullSustainEndsDecayInOneSampleWithoutShaping) {
  Envelope e = MakeEnvelope();
  e.SetCurvedDecay(true);
  e.SetSustain(1.0);
  e.NoteOn(false);
  TicksWhile(e, Envelope::kAttack);
  // With sustain at 1 the first decay tick leaves the level at 1, which is within the end
  // threshold. Curved shaping is skipped when sustain is not below 1.
  EXPECT_EQ(e.Tick(), 1.0);
  EXPECT_TRUE(e.IsSustain());
}

TEST(Envelope, NoteOffOnIdleDoesNothing) {
  Envelope e = MakeEnvelope();
  e.NoteOff();
  EXPECT_TRUE(e.IsIdle());
  EXPECT_EQ(e.Tick(), 0.0);
}

TEST(Envelope, OvershootRidesOnTopAfterTheAttackAndFades) {
  Envelope e = MakeEnvelope();
  e.SetOvershoot(true);
  e.SetAttack(2.0);
  e.SetDecay(10000.0);
  e.SetSustain(1.0);
  e.NoteOn(false);
  // A 2 ms attack gives a = 2/ln3, so e^(−2/a) = 1/3. The overshoot amount is therefore 1.1 × 2/3
  // ≈ 0.733.
  const double a = 2.0 / std::log(3.0);
  const double amount = 1.1 * (1.0 - std::exp(-2.0 / a));
  EXPECT_DOUBLE_EQ(e.OvershootAmount(), amount);
  TicksWhile(e, Envelope::kAttack);
  // The overshoot fades with a 6 ms time constant, 288 samples at 48 kHz: a multiplier of about
  // 0.99653 per tick.
  const double multiplier = std::exp(-1.0 / (48000.0 * 6.0 / 1000.0));
  double o = amount * multiplier; // the attack's last tick already added the first overshoot term
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(e.Tick(), 1.0 + o, 1e-12);
    o *= multiplier;
  }
  // After a further second, 0.733·e^(−48000/288) is far below the 1e-4 cut-off. The overshoot has
  // been zeroed, and the output is exactly the sustain level of 1.
  for (int i = 0; i < 48000; ++i)
    e.Tick();
  EXPECT_EQ(e.Tick(), 1.0);

  Envelope damped = MakeEnvelope();
  damped.SetOvershoot(true);
  damped.SetDynamicsEnabled(true);
  damped.SetDynamicsTime(0.5);
  damped.SetVelocity(0.52);
  damped.NoteOn(false);
  // The expected value puts a 10 ms attack into the same formula and multiplies it by e^−2 for
  // dynamics time 0.5 at the pivot velocity.
  EXPECT_NEAR(damped.OvershootAmount(),
              1.1 * (1.0 - std::exp(-2.0 / (10.0 / std::log(3.0)))) * std::exp(-2.0), 1e-12);
}

TEST(Envelope, CurvedDecayBendsTheLevel) {
  Envelope e = MakeEnvelope();
  e.SetCurvedDecay(true);
  e.SetSustain(0.2);
  e.SetDecay(100.0);
  e.NoteOn(false);
  TicksWhile(e, Envelope::kAttack);
  for (int i = 0; i < 500; ++i)
    e.Tick();
  ASSERT_TRUE(e.IsDecay());
  const double out = e.Tick();
  // x is the position within the decay span, from 0 at sustain to 1 at full level. The output
  // mixes DecayShape(x) with x, weighted by √x, and maps the result back into sustain..1.
  const double x = (e.Level() - 0.2) / 0.8;
  EXPECT_NEAR(out, ((Envelope::DecayShape(x) - x) * std::sqrt(x) + x) * 0.8 + 0.2, 1e-12);
  EXPECT_NE(out, e.Level());
  e.NoteOff();
  // NoteOff carries the shaped value into the level, so release starts from what was last heard
  // and not from the unshaped level.
  EXPECT_NEAR(e.ReleaseStartLevel(), out, 1e-12);
  EXPECT_NEAR(Envelope::DecayShape(0.5), 0.6835, 1e-15);
  // DecayShape is held to 0..1 outside its range.
  EXPECT_EQ(Envelope::DecayShape(2.0), 1.0);
  EXPECT_EQ(Envelope::DecayShape(-1.0), 0.0);
}

TEST(Envelope, NoteOffAfterSustainWasRaisedAboveTheDecayingLevelStaysFinite) {
  Envelope e = MakeEnvelope();
  e.SetCurvedDecay(true);
  e.SetSustain(0.1);
  e.NoteOn(false);
  TicksWhile(e, Envelope::kAttack);
  for (int i = 0; i < 2000; ++i)
    e.Tick();
  ASSERT_TRUE(e.IsDecay());
  // With sustain above the level, level − sustain is negative. The span position is clamped at 0,
  // so the shaped value is the sustain itself and never the square root of a negative number.
  e.SetSustain(0.9); // above the current level, before the next tick
  e.NoteOff();
  EXPECT_TRUE(std::isfinite(e.ReleaseStartLevel()));
  EXPECT_DOUBLE_EQ(e.ReleaseStartLevel(), 0.9);
  EXPECT_TRUE(std::isfinite(e.Tick()));
}

TEST(Envelope, ChangedTimesApplyAtTheNextTick) {
  Envelope e = MakeEnvelope();
  e.SetAttack(10000.0);
  e.NoteOn(false);
  e.Tick();
  const double slow = e.AttackCoefficient();
  e.SetAttack(2.0);
  e.Tick();
  // A shorter time gives a faster approach and so a smaller coefficient. The drop shows the new
  // attack time was taken up at the next tick and not at the next note.
  EXPECT_LT(e.AttackCoefficient(), slow);
}

// The voice only advances the filter-envelope copy it does not read; switching to it later must find it
// exactly where a ticked one would be, through overshoot, curved decay, release and a retrigger.
TEST(Envelope, AdvanceLeavesTheSameStateAsTick) {
  Envelope ticked = MakeEnvelope();
  Envelope advanced = MakeEnvelope();
  for (Envelope* e : {&ticked, &advanced}) {
    e->SetOvershoot(true);
    e->SetCurvedDecay(true);
    e->SetFilterDecayCurve(true);
    e->SetAttack(3.0);
    e->SetDecay(40.0);
    e->SetSustain(0.3);
    e->SetRelease(20.0);
    e->NoteOn(false);
  }
  // The note off at 4000 falls in sustain, and the retrigger at 4300 falls in release. Both
  // envelopes receive every event at the same sample.
  for (int i = 0; i < 12000; ++i) {
    if (i == 4000)
      for (Envelope* e : {&ticked, &advanced})
        e->NoteOff();
    if (i == 4300)
      for (Envelope* e : {&ticked, &advanced})
        e->NoteOn(false);
    const double want = ticked.Tick();
    if (i % 7 != 0) { // read now and then, as after a switch of the filter's envelope
      advanced.Advance();
      continue;
    }
    // Outputs are compared exactly, not within a tolerance.
    ASSERT_EQ(advanced.Tick(), want) << i;
    ASSERT_EQ(advanced.GetState(), ticked.GetState()) << i;
  }
}

namespace {

// The per-sample step written plainly, one formula per state, as the reference the envelope's own step
// must match bit for bit. It keeps its own state and takes the coefficients from the envelope under test.
struct ReferenceStep {
  int state = Envelope::kIdle;
  double level = 0.0;
  // overshootNow is the overshoot term still to come, decayed once per step. overshootOut is the
  // term added to this step's output.
  double overshootNow = 0.0;
  double overshootOut = 0.0;
  double outputScale = 1.0;
  // During a dump, pendingScale holds the new note's scale. It takes effect only when the attack
  // begins, so the dump fades at the old scale.
  double pendingScale = 1.0;

  // A legato note without reset, while the envelope is sounding, only changes the scale. With
  // reset, a level above the dump threshold is faded first. Otherwise the level is cleared only on
  // reset or from idle, so a note without reset during release attacks from where the release is.
  void NoteOn(const Envelope& e, bool reset, bool legato) {
    const double scale = e.LevelScale();
    const bool sounding =
        state == Envelope::kAttack || state == Envelope::kDecay || state == Envelope::kSustain;
    if (!reset && legato && sounding) {
      outputScale = scale;
      return;
    }
    overshootNow = 0.0;
    if (reset && state != Envelope::kIdle && level > Envelope::kDumpEndLevel) {
      pendingScale = scale;
      state = Envelope::kDump;
      return;
    }
    outputScale = scale;
    if (reset || state == Envelope::kIdle)
      level = 0.0;
    state = Envelope::kAttack;
  }
  // A note off in curved decay stores the shaped value as the level, which makes release begin
  // from the heard output.
  void NoteOff(const Envelope& e, bool curved) {
    if (state == Envelope::kIdle)
      return;
    if (curved && state == Envelope::kDecay)
      level = Shaped(e, curved);
    state = Envelope::kRelease;
  }
  double Shaped(const Envelope& e, bool curved) const {
    const double s = e.Sustain();
    // !(s < 1.0) also rejects a NaN sustain.
    if (!curved || state != Envelope::kDecay || !(s < 1.0))
      return level;
    const double x = std::max(0.0, (level - s) * e.DecaySpanInverse());
    return ((Envelope::DecayShape(x) - x) * std::sqrt(x) + x) * (1.0 - s) + s;
  }
  // `e` has just taken the same step, so its coefficients are the ones this step uses.
  void Advance(const Envelope& e, double dumpMultiplier, double overshootMultiplier) {
    const double s = e.Sustain();
    switch (state) {
    case Envelope::kIdle:
      return;
    case Envelope::kDump:
      level *= dumpMultiplier;
      // When the dump ends, the deferred scale is applied and the attack starts from the small
      // level that remains.
      if (level <= Envelope::kDumpEndLevel) {
        outputScale = pendingScale;
        state = Envelope::kAttack;
      }
      break;
    case Envelope::kAttack:
      // The attack approaches 1.3 so that it crosses 1 in finite time. It is then clamped to 1,
      // and the overshoot starts at its full amount.
      level = Envelope::kAttackTarget - (Envelope::kAttackTarget - level) * e.AttackCoefficient();
      if (level >= 1.0) {
        level = 1.0;
        state = Envelope::kDecay;
        overshootNow = e.OvershootAmount();
      }
      break;
    case Envelope::kDecay:
      level = (level - s) * e.DecayCoefficient() + s;
      // Decay and release end once they are within kEndThreshold of their goal. Without the snap,
      // the exponential would only ever approach that goal.
      if (level - s < Envelope::kEndThreshold) {
        level = s;
        state = Envelope::kSustain;
      }
      break;
    case Envelope::kSustain:
      level = s;
      break;
    case Envelope::kRelease:
      level *= e.ReleaseCoefficient();
      if (level < Envelope::kEndThreshold) {
        level = 0.0;
        state = Envelope::kIdle;
      }
      break;
    }
    // The output uses the overshoot value from before this step's decay. The attack's last tick
    // therefore adds the full amount, and each later tick adds one multiplier less. Below 1e-4 the
    // overshoot is dropped to 0.
    overshootOut = 0.0;
    if (overshootNow > 0.0) {
      overshootOut = overshootNow;
      overshootNow *= overshootMultiplier;
      if (overshootNow < 1e-4)
        overshootNow = 0.0;
    }
  }
  double Output(const Envelope& e, bool curved) const {
    double out = outputScale * Shaped(e, curved);
    if (overshootOut > 0.0) {
      // The overshoot is scaled by the square of the output scale, capped at 1. A scale of 0.5
      // keeps a quarter of it, while scales above 1 add no more than the full amount.
      const double g = std::min(1.0, outputScale);
      out += g * g * overshootOut;
    }
    return out;
  }
};

// Comparing bit patterns tells 0.0 from −0.0, which an equality test on doubles treats as equal.
std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

} // namespace

// Random settings, notes, sustain and time changes between samples, read by Tick or only advanced: every
// output, level and state equals the reference step's, bit for bit.
TEST(Envelope, StepMatchesTheReferenceBitForBit) {
  // A fixed seed makes every run draw the same settings and events.
  std::mt19937 g(20261210);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const auto chance = [&](double p) { return u(g) < p; };
  // The product of three uniforms leans towards short times, so fast stages and their minimums
  // come up often.
  const auto anyTime = [&](double longest) { return longest * u(g) * u(g) * u(g); };
  const auto anySustain = [&]() {
    // Sustain values of exactly 0, exactly 1 and 1e-6 are picked often, since those hit the
    // no-shaping and end-threshold edges.
    return chance(0.15) ? 0.0 : chance(0.15) ? 1.0 : chance(0.1) ? 1e-6 : u(g);
  };
  std::uint64_t ticks = 0;
  for (int trial = 0; trial < 800; ++trial) {
    const double rate = std::array{22050.0, 44100.0, 48000.0, 96000.0, 192000.0}[trial % 5];
    bool reset = chance(0.5);
    const bool curved = chance(0.6);
    const bool overshoot = chance(0.6);
    Envelope e;
    e.Prepare(rate);
    e.SetOvershoot(overshoot);
    e.SetCurvedDecay(curved);
    e.SetAmplifierCurve(chance(0.3));
    e.SetFilterDecayCurve(chance(0.3));
    e.SetReset(reset);
    e.SetDynamicsEnabled(chance(0.7));
    e.SetDynamicsLevel(u(g));
    e.SetDynamicsTime(u(g));
    e.SetDynamicsSensitivity(u(g));
    e.SetKeyFollow(chance(0.5) ? 0.0 : 1.25 * u(g));
    e.SetAttack(anyTime(200.0));
    e.SetDecay(anyTime(300.0));
    e.SetSustain(anySustain());
    e.SetRelease(anyTime(300.0));
    // The reference rebuilds the dump and overshoot multipliers from their time constants. The
    // overshoot multiplier is held to at least one sample per time constant.
    const double dumpMultiplier = std::exp(-1.0 / (rate * Envelope::kDumpTimeMs / 1000.0));
    const double overshootMultiplier = overshoot ? std::exp(-1.0 / std::max(1.0, rate * 6.0 / 1000.0)) : 0.0;
    ReferenceStep r;
    bool read = true;
    for (int i = 0; i < 6000; ++i) {
      if (chance(0.003)) {
        const bool legato = chance(0.5);
        e.SetKey(24 + static_cast<int>(u(g) * 72.0));
        e.SetVelocity(u(g));
        // Only note events are mirrored. Time, sustain and key changes need no mirror, because the
        // reference reads the envelope's coefficients after each step.
        r.NoteOn(e, reset, legato);
        e.NoteOn(legato);
      }
      if (chance(0.002)) {
        r.NoteOff(e, curved);
        e.NoteOff();
      }
      if (chance(0.004))
        e.SetSustain(anySustain());
      if (chance(0.001))
        e.SetAttack(anyTime(200.0));
      if (chance(0.001))
        e.SetDecay(anyTime(300.0));
      if (chance(0.001))
        e.SetRelease(anyTime(300.0));
      if (chance(0.0005))
        e.SetKeyFollow(1.25 * u(g));
      if (chance(0.0005)) {
        reset = !reset;
        e.SetReset(reset);
      }
      if (chance(0.0002)) {
        // Prepare is mirrored as clearing the level and the pending overshoot while the state is
        // kept. Reset also returns to idle.
        e.Prepare(rate);
        r.level = 0.0;
        r.overshootNow = 0.0;
      }
      if (chance(0.0002)) {
        e.Reset();
        r.state = Envelope::kIdle;
        r.level = 0.0;
        r.overshootNow = 0.0;
      }
      // The levels are also compared before the step, so a setter that moves the level is caught
      // at once.
      ASSERT_EQ(Bits(e.Level()), Bits(r.level)) << trial << " " << i;
      if (chance(0.01))
        read = !read;
      if (read) {
        // An envelope that is idle before the step outputs 0, whatever the reference's formula
        // would give.
        const bool wasIdle = r.state == Envelope::kIdle;
        const double out = e.Tick();
        r.Advance(e, dumpMultiplier, overshootMultiplier);
        ASSERT_EQ(Bits(out), Bits(wasIdle ? 0.0 : r.Output(e, curved))) << trial << " " << i;
      } else {
        e.Advance();
        r.Advance(e, dumpMultiplier, overshootMultiplier);
      }
      ASSERT_EQ(e.GetState(), r.state) << trial << " " << i;
      ASSERT_EQ(Bits(e.Level()), Bits(r.level)) << trial << " " << i;
      // This counts the samples that end non-idle. The check after the loop makes sure the
      // sounding stages, not idle, were what got compared.
      ticks += e.IsIdle() ? 0 : 1;
    }
  }
  EXPECT_GT(ticks, 400000u); // most of the time is spent sounding
}
