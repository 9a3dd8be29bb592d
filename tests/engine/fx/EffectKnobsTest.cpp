// The table of effect types and knobs: one row per type, names that the type parameter shows, knobs the
// effects and the editor page can both rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/effect/EffectKnobs.h"

using namespace vlm::dsp;

namespace {

// This builds the "type / knob" text that the scoped traces print.
std::string Where(const EffectTypeRow& type, const EffectKnob& knob) {
  return std::string(type.name) + " / " + knob.label;
}

// Row ids must be unique, must be 0 or a valid effect type, and must have their name at the same
// position in the type parameter's item texts. The distinct ids must number kLastEffectType + 1.
// Item texts past the last type up to kEffectTypeItemCount must read "(reserved)".
TEST(EffectKnobs, EveryTypeHasOneRowAndTheTypeParameterShowsItsName) {
  std::set<int> seen;
  for (const EffectTypeRow& row : kEffectTypeRows) {
    const int id = static_cast<int>(row.type);
    EXPECT_TRUE(seen.insert(id).second) << row.name;
    EXPECT_EQ(id == 0 || IsEffectType(id), true) << row.name;
    EXPECT_STREQ(row.name, kEffectTypeItemTexts[static_cast<size_t>(id)]);
  }
  EXPECT_EQ(static_cast<size_t>(kLastEffectType + 1), seen.size());
  for (int id = kLastEffectType + 1; id < kEffectTypeItemCount; ++id)
    EXPECT_STREQ("(reserved)", kEffectTypeItemTexts[static_cast<size_t>(id)]);
}

// Indices must fall in 0 to 7, the eight slot parameters. Items knobs need at least two items and
// skip the range checks. Exp knobs need a positive minimum, and a Centred knob's centre must lie
// strictly inside its range.
TEST(EffectKnobs, KnobsAddressDistinctSlotParametersAndHaveUsableRanges) {
  for (const EffectTypeRow& type : kEffectTypeRows) {
    std::set<int> indices;
    for (const EffectKnob& k : type.knobs) {
      SCOPED_TRACE(Where(type, k));
      EXPECT_GE(k.index, 0);
      EXPECT_LT(k.index, 8);
      // Two knobs may share a parameter only when one of them is hidden.
      EXPECT_TRUE(indices.insert(k.index).second || k.shownWithIndex >= 0);
      if (k.curve == KnobCurve::Items) {
        EXPECT_GE(k.items.size(), 2u);
        continue;
      }
      EXPECT_LT(k.min, k.max);
      if (k.curve == KnobCurve::Exp) {
        EXPECT_GT(k.min, 0.0);
      }
      if (k.curve == KnobCurve::Centred) {
        EXPECT_GT(k.centre, k.min);
        EXPECT_LT(k.centre, k.max);
      }
      // KnobShare draws percent knobs as straight lines: a centre may only mark their middle.
      if (std::string(k.unit) == "%") {
        EXPECT_TRUE(k.curve == KnobCurve::Linear ||
                    (k.curve == KnobCurve::Centred && k.centre == (k.min + k.max) / 2.0));
      }
    }
  }
}

// For each hidden knob there must be an Items knob at shownWithIndex in the same row.
// shownWithItem must be a valid item of that knob; a negative value turns huge when cast to size_t
// and so fails.
TEST(EffectKnobs, AHiddenKnobFollowsAnItemOfAnItemsKnobOfItsOwnType) {
  for (const EffectTypeRow& type : kEffectTypeRows)
    for (const EffectKnob& k : type.knobs) {
      if (k.shownWithIndex < 0)
        continue;
      SCOPED_TRACE(Where(type, k));
      const EffectKnob* control = nullptr;
      for (const EffectKnob& c : type.knobs)
        if (c.index == k.shownWithIndex && c.curve == KnobCurve::Items)
          control = &c;
      ASSERT_NE(nullptr, control);
      EXPECT_LT(static_cast<size_t>(k.shownWithItem), control->items.size());
    }
}

// The tolerance scales with the size of the expected value, with a floor of 1e-12 absolute. The
// Phaser rate at 0.5 is expected to be the geometric mean of 0.05 and 10, about 0.707.
TEST(EffectKnobs, CurvesReachTheirEndsAndCentres) {
  struct Case {
    const EffectKnob& knob;
    double v;
    double expected;
  };
  const Case cases[] = {
      {kDelayFreeTime, 0.0, 1.0},
      {kDelayFreeTime, 1.0, 2000.0},
      {kPhaserRate, 0.5, std::sqrt(0.05 * 10.0)},
      {kCompressorRatio, 0.5, 5.75},
      {kCompressorRatio, 1.0, 20.0},
      {kDistortionOutput, 0.25, -12.0},
      {kDistortionOutput, 0.5, 0.0},
      {kDistortionOutput, 0.75, 6.0},
      {kEqLowGain, 0.0, -36.0},
      {kEqLowGain, 1.0, 12.0},
      {kReverbPreDelay, 1.0, 200.0},
      {kCompressorThreshold, 0.0, -60.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.expected, KnobValue(c.knob, c.v), 1e-12 * std::max(1.0, std::fabs(c.expected)))
        << c.knob.label << " at " << c.v;
  // KnobShare of the delay feedback at full travel is 0.95, and of the arpeggiator gate at zero is
  // 0.05.
  EXPECT_DOUBLE_EQ(0.95, KnobShare(kDelayFeedback, 1.0));
  EXPECT_DOUBLE_EQ(0.05, KnobShare(kArpGate, 0.0));
  EXPECT_EQ(0, KnobItem(kPhaserStages, 0.0));
  EXPECT_EQ(2, KnobItem(kPhaserStages, 0.75));
  EXPECT_EQ(3, KnobItem(kPhaserStages, 1.0));
  EXPECT_EQ(kNoteDivisionCount - 1, KnobItem(kDelayDivision, 1.0));
}

} // namespace
