// The 24 curve shapes. Forward: the engine curve with the parameter's own range. Reverse: one of seven rules
// chosen per shape so that a value the host or page sets lands on the knob position the engine would use.
#include "processor/params/ParamShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "processor/params/ParamHold.h"

namespace vlm {
namespace {

// Used as oneAtOrAbove so that the early "return 1" never fires. For such rules only a v past the
// last table value (k < 0) gives 1.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A position on the table's axis as a normalized value.
double ToNormalizedPosition(const CurveTable& table, double position) {
  // Tables with percentPositions store knob positions as 0..100, so 37.5 becomes 0.375. Other
  // tables already hold 0..1.
  return table.percentPositions ? position / 100.0 : position;
}

// Needs k >= 1. Interpolates between the positions of points k-1 and k, so t = 0 gives
// positions[k-1] and t = 1 gives positions[k].
double PositionBetween(const CurveTable& table, int k, double t) {
  const double a = table.positions[k - 1];
  return a + t * (table.positions[k] - a);
}

// How a search rule measures t inside the segment it found.
enum class SegmentT {
  Linear,               // (v - a) / (b - a) when b > a, else 0
  GeometricWhereRising, // ln(v / a) / ln(b / a) when b > a > 0, else 0
  GeometricByRatio,     // logarithmic when b / a > 1, else linear
};

// Returns 0 at a and 1 at b. For example, Linear with a=2, b=6, v=3 gives 0.25, and
// GeometricWhereRising with a=100, b=400, v=200 gives ln2/ln4 = 0.5. The linear value is computed
// first because GeometricByRatio falls back to it. Any flat or falling segment gives t = 0, the
// left point.
double TInSegment(SegmentT kind, double v, double a, double b) {
  const double linear = b > a ? (v - a) / (b - a) : 0.0;
  switch (kind) {
  case SegmentT::GeometricWhereRising:
    return (b > a && a > 0.0) ? std::log(v / a) / std::log(b / a) : 0.0;
  case SegmentT::GeometricByRatio:
    return b / a > 1.0 ? std::log(v / a) / std::log(b / a) : linear;
  case SegmentT::Linear:
    break;
  }
  return linear;
}

// What the incoming value is held to before the search: nothing, 0..1, the parameter's own
// min..max, or the rule's holdLo..holdHi.
enum class ValueHold { None, ZeroToOne, ParamRange, Fixed };

// The monotone-search reverse rules: limits, then the first point whose value is not below v.
struct SearchRule {
  const CurveTable* table;
  ValueHold hold;
  double holdLo, holdHi; // for ValueHold::Fixed
  // A v at or below this returns 0 without searching. It is tested before oneAtOrAbove, so it wins
  // if the two overlap.
  double zeroAtOrBelow;
  double oneAtOrAbove; // +inf where only "above the last value" gives 1
  SegmentT t;
  // holdResult passes the final position through Hold01. bisect chooses BisectFirstNotBelow over
  // ScanFirstNotBelow; the scan is the form for value columns that may hold equal neighbours.
  bool holdResult;
  bool bisect;
};

// Runs in a fixed order: hold v, test the two ends, find the first point not below v, measure t
// inside that segment, then map to a knob position. A NaN v never arrives here, because
// ValueToNormalized swaps it for the parameter's minimum.
double ReverseSearch(const SearchRule& rule, double v, const keel::IParam& param) {
  switch (rule.hold) {
  case ValueHold::ZeroToOne:
    v = Hold01(v);
    break;
  case ValueHold::ParamRange:
    v = HoldInRange(v, param.GetMin(), param.GetMax());
    break;
  case ValueHold::Fixed:
    v = HoldInRange(v, rule.holdLo, rule.holdHi);
    break;
  case ValueHold::None:
    break;
  }
  if (v <= rule.zeroAtOrBelow)
    return 0.0;
  if (v >= rule.oneAtOrAbove)
    return 1.0;
  const CurveTable& table = *rule.table;
  const int k = rule.bisect ? BisectFirstNotBelow(table.values, v) : ScanFirstNotBelow(table.values, v);
  // k is negative only when v is above the last table value, which means the top of the knob.
  if (k < 0)
    return 1.0;
  // values[k] >= v by the search, and values[k-1] < v unless k is the first point. So t normally
  // lies in 0..1.
  const double t = TInSegment(rule.t, v, table.values[k - 1], table.values[k]);
  const double result = ToNormalizedPosition(table, PositionBetween(table, k, t));
  return rule.holdResult ? Hold01(result) : result;
}

// A rule with linear t, a forward scan, and no fixed hold limits (holdLo and holdHi are unused
// unless the hold is Fixed).
constexpr SearchRule Linear(const CurveTable& table, ValueHold hold, double zeroAtOrBelow,
                            double oneAtOrAbove, bool holdResult = true) {
  return {&table, hold, 0.0, 0.0, zeroAtOrBelow, oneAtOrAbove, SegmentT::Linear, holdResult, false};
}

// R1, Balance: positions are already normalized and the values rise strictly, so no flat-segment guard.
double ReverseBalance(double v) {
  // Hold01 turns NaN and negatives into 0, which the next test returns as 0.
  v = Hold01(v);
  if (v <= 0.0)
    return 0.0;
  if (v >= 1.0)
    return 1.0;
  const CurveTable& table = kBalanceCurve;
  const int k = ScanFirstNotBelow(table.values, v);
  if (k < 0)
    return 1.0;
  const double a = table.values[k - 1];
  // Strictly rising values mean the denominator is never 0. A v halfway between two values lands
  // halfway between their positions.
  return PositionBetween(table, k, (v - a) / (table.values[k] - a));
}

// R3, envelope times: the first segment that contains v; else the position of the nearest point.
double ReverseEnvelopeTime(const CurveTable& table, double v, const keel::IParam& param) {
  // Held to the parameter's range first, so a value outside it reverses to the nearest in-range
  // value's position.
  v = HoldInRange(v, param.GetMin(), param.GetMax());
  // Fallback when no segment contains v: the point whose value is closest, starting from point 0.
  int nearest = 0;
  double nearestDistance = std::fabs(v - table.values[0]);
  for (size_t k = 1; k < table.values.size(); ++k) {
    const double a = table.values[k - 1];
    const double b = table.values[k];
    // Both directions are accepted, so falling segments also match. Flat segments (a == b) are
    // skipped because they would divide by zero. The first containing segment wins even if a later
    // one also contains v.
    if (std::min(a, b) <= v && v <= std::max(a, b) && a != b) {
      const double position = PositionBetween(table, static_cast<int>(k), (v - a) / (b - a));
      return Hold01(ToNormalizedPosition(table, position));
    }
    // Only b is measured, because each a was the previous b or point 0, which was already
    // measured.
    const double distance = std::fabs(v - b);
    if (distance < nearestDistance) {
      nearest = static_cast<int>(k);
      nearestDistance = distance;
    }
  }
  return Hold01(ToNormalizedPosition(table, table.positions[nearest]));
}

// R5, VCF Cutoff: log2-linear inside the segment found by bisection; not held.
double ReverseVcfCutoff(double v) {
  // No hold. Values at or below the first table value map to 0, at or above the last to 1.
  const CurveTable& table = kVcfCutoffCurve;
  if (v <= table.values.front())
    return 0.0;
  if (v >= table.values.back())
    return 1.0;
  const int k = BisectFirstNotBelow(table.values, v);
  if (k < 0)
    return 1.0;
  // The log column is indexed with the same k as the table's values.
  const auto& logs = dsp::CutoffLog2Table();
  // Interpolates in log2 space. If the log column holds log2 of each value, a segment from 1000 to
  // 4000 Hz puts v = 2000 at t = 0.5. When the logs are not rising, it falls back to linear t on
  // the raw values.
  const double t = logs[k - 1] < logs[k]
                       ? (std::log2(v) - logs[k - 1]) / (logs[k] - logs[k - 1])
                       : (v - table.values[k - 1]) / (table.values[k] - table.values[k - 1]);
  return ToNormalizedPosition(table, PositionBetween(table, k, t));
}

// R6, LFO2 Rate: undoes min x (max / min)^(x^0.33).
double ReverseLfo2Rate(double v, const keel::IParam& param) {
  // Forward is min × (max/min)^(x^0.33). So r = ln(v/min)/ln(max/min) recovers x^0.33, and
  // r^(1/0.33) = r^3.0303… recovers x. With the range 0.016..16 (ratio 1000), v = 0.16 gives r =
  // 1/3 and x ≈ 0.0358. A non-positive minimum or an empty range returns 0.
  const double minValue = param.GetMin();
  const double maxValue = param.GetMax();
  if (!(minValue > 0.0) || !(minValue < maxValue) || v <= minValue)
    return 0.0;
  if (v >= maxValue)
    return 1.0;
  const double r = Hold01(std::log(v / minValue) / std::log(maxValue / minValue));
  return std::pow(r, 3.0303030303030303);
}

// R7, Pulse Width in percent.
double ReversePulseWidth(double v) {
  // 50% maps to 0 and 0% maps to 1, so 25% gives 0.5. Values outside 0..50 are clamped first.
  return 1.0 - std::clamp(v, 0.0, 50.0) / 50.0;
}

// Common bodies of every shape: clone, display type, the forward curve over the parameter's range, and the
// reverse rule of the derived class (its static Reverse). A NaN is the parameter's minimum both ways.
template <class Derived, CurveFn Curve, int DisplayType> class CurveShape : public keel::IParam::Shape {
public:
  // Shapes carry no data of their own, so a default-constructed Derived is a full copy.
  std::unique_ptr<keel::IParam::Shape> Clone() const override { return std::make_unique<Derived>(); }
  int GetDisplayType() const override { return DisplayType; }
  // NaN handling is left to the curve, which gives its value at the minimum.
  double NormalizedToValue(double x, const keel::IParam& param) const override {
    return Curve(x, param.GetMin(), param.GetMax());
  }
  // final, and the call goes to Derived's static Reverse at compile time. A shape picks its
  // reverse rule only by that static function.
  double ValueToNormalized(double v, const keel::IParam& param) const final {
    return Derived::Reverse(std::isnan(v) ? param.GetMin() : v, param);
  }
};

constexpr int kDisplayLinear = 0;
constexpr int kDisplayLog = 1;
constexpr int kDisplayCubeRoot = 6;

// A shape whose reverse is one of the search rules.
template <class Derived, CurveFn Curve, int DisplayType, const SearchRule& Rule>
class SearchShape : public CurveShape<Derived, Curve, DisplayType> {
public:
  // Rule is a reference template argument, so each rule must have static storage, as the
  // namespace-scope constexpr rules below do.
  static double Reverse(double v, const keel::IParam& param) { return ReverseSearch(Rule, v, param); }
};

// A shape whose reverse is the envelope segment scan.
template <class Derived, CurveFn Curve, const CurveTable& Table>
class EnvelopeTimeShape : public CurveShape<Derived, Curve, kDisplayCubeRoot> {
public:
  static double Reverse(double v, const keel::IParam& param) { return ReverseEnvelopeTime(Table, v, param); }
};

// Held to the parameter's own range. With the range 0..2645 from the table rows, only the maximum
// reaches 1 through the early test.
constexpr SearchRule kGlideTimeRule = Linear(kPortamentoCurve, ValueHold::ParamRange, 0.0, 2645.0);
// Held to ±49.862823, and the low limit itself returns 0. So the parameter's −50 minimum lands on
// 0, while the top end is left to the table search.
constexpr SearchRule kVco2FineRule = {&kVco2FineCurve,
                                      ValueHold::Fixed,
                                      -49.862823,
                                      49.862823,
                                      -49.862823,
                                      kInf,
                                      SegmentT::Linear,
                                      true,
                                      false};
// No hold, but 20 and 1550 match the parameter's range, so values outside it still land at 0 or 1.
// Geometric t is used inside rising segments.
constexpr SearchRule kHpfCutoffRule = {
    &kHpfCutoffCurve, ValueHold::None, 0.0, 0.0, 20.0, 1550.0, SegmentT::GeometricWhereRising, true, false};
constexpr SearchRule kVcfEnvAmountRule = Linear(kVcfEnvAmountCurve, ValueHold::None, 0.0, 9.1168);
// holdResult is false, so the position is returned without Hold01.
constexpr SearchRule kVcfLfoAmountRule = Linear(kVcfLfoAmountCurve, ValueHold::None, 0.0, 5.73, false);
// Every level from 0 to 0.039865 reverses to knob position 0.
constexpr SearchRule kVcaLevelRule = Linear(kVcaLevelCurve, ValueHold::ZeroToOne, 0.039865, kInf);
constexpr SearchRule kVcaLfoAmountRule = Linear(kVcaLfoAmountCurve, ValueHold::ZeroToOne, 0.0, kInf);
// The only search rule that bisects.
constexpr SearchRule kEnvSustainRule = {
    &kEnvSustainCurve, ValueHold::ZeroToOne, 0.0, 0.0, 0.0, kInf, SegmentT::Linear, true, true};
// The top test is 65.1064 while the parameter's maximum is 65.11, so the last few hundredths all
// give 1. The result is not held.
constexpr SearchRule kLfo1RateRule = {
    &kLfoRateCurve, ValueHold::None, 0.0, 0.0, 0.02, 65.1064, SegmentT::GeometricByRatio, false, false};
constexpr SearchRule kLfo1DelayRule = Linear(kLfoDelayCurve, ValueHold::None, 0.0, 3955.0, false);
// The test at 60.9951 sits just under the parameter's maximum of 61, so values from there to 61
// all give 1.
constexpr SearchRule kVcoModLfoRule = Linear(kVcoModLfoCurve, ValueHold::None, 0.0, 60.9951);
// The test at 24.0573 sits just under the parameter's maximum of 24.06, so values from there to
// 24.06 all give 1.
constexpr SearchRule kVcoModEnvRule = Linear(kVcoModEnv1Curve, ValueHold::None, 0.0, 24.0573);
constexpr SearchRule kPwmAmountRule = Linear(kPwmAmountCurve, ValueHold::ZeroToOne, 0.0, kInf);
constexpr SearchRule kDynamicsTimeRule = Linear(kDynamicsTimeCurve, ValueHold::ZeroToOne, 0.0, kInf);

// Reverse ignores the parameter's range and works on the table alone.
class BalanceShape final : public CurveShape<BalanceShape, BalanceCurve, kDisplayLinear> {
public:
  static double Reverse(double v, const keel::IParam&) { return ReverseBalance(v); }
};

class GlideTimeShape final
    : public SearchShape<GlideTimeShape, PortamentoCurve, kDisplayLinear, kGlideTimeRule> {};

// Both directions use the parameter's own min and max, so they stay inverse to each other for any
// range.
class Lfo2RateShape final : public CurveShape<Lfo2RateShape, Lfo2RateCurve, kDisplayLog> {
public:
  static double Reverse(double v, const keel::IParam& param) { return ReverseLfo2Rate(v, param); }
};

class Vco2FineShape final : public SearchShape<Vco2FineShape, Vco2FineCurve, kDisplayLinear, kVco2FineRule> {
};
class HpfCutoffShape final : public SearchShape<HpfCutoffShape, HpfCutoffCurve, kDisplayLog, kHpfCutoffRule> {
};

// The reverse uses only the table's end values, not the parameter's range.
class VcfCutoffShape final : public CurveShape<VcfCutoffShape, CutoffCurveLookup, kDisplayLog> {
public:
  static double Reverse(double v, const keel::IParam&) { return ReverseVcfCutoff(v); }
};

class VcfEnvAmountShape final
    : public SearchShape<VcfEnvAmountShape, VcfEnvAmountCurve, kDisplayLinear, kVcfEnvAmountRule> {};
class VcfLfoAmountShape final
    : public SearchShape<VcfLfoAmountShape, VcfLfoAmountCurve, kDisplayLinear, kVcfLfoAmountRule> {};
class VcaLevelShape final : public SearchShape<VcaLevelShape, VcaLevelCurve, kDisplayLinear, kVcaLevelRule> {
};
class VcaLfoAmountShape final
    : public SearchShape<VcaLfoAmountShape, VcaLfoAmountCurve, kDisplayLinear, kVcaLfoAmountRule> {};
// Attack for both envelopes shares one curve and one table. Each still has its own class, so each
// ParamShapeKind builds a distinct type.
class Env1AttackShape final : public EnvelopeTimeShape<Env1AttackShape, EnvAttackCurve, kEnvAttackCurve> {};
class Env1DecayShape final : public EnvelopeTimeShape<Env1DecayShape, Env1DecayCurve, kEnv1DecayCurve> {};
class EnvSustainShape final
    : public SearchShape<EnvSustainShape, EnvSustainCurve, kDisplayLinear, kEnvSustainRule> {};
class Env1ReleaseShape final
    : public EnvelopeTimeShape<Env1ReleaseShape, Env1ReleaseCurve, kEnv1ReleaseCurve> {};
class Env2AttackShape final : public EnvelopeTimeShape<Env2AttackShape, EnvAttackCurve, kEnvAttackCurve> {};
class Env2DecayShape final : public EnvelopeTimeShape<Env2DecayShape, Env2DecayCurve, kEnv2DecayCurve> {};
class Env2ReleaseShape final
    : public EnvelopeTimeShape<Env2ReleaseShape, Env2ReleaseCurve, kEnv2ReleaseCurve> {};
class Lfo1RateShape final : public SearchShape<Lfo1RateShape, LfoRateCurve, kDisplayLog, kLfo1RateRule> {};
class Lfo1DelayShape final
    : public SearchShape<Lfo1DelayShape, LfoDelayCurve, kDisplayLinear, kLfo1DelayRule> {};
class VcoModLfoShape final
    : public SearchShape<VcoModLfoShape, VcoModLfoCurve, kDisplayLinear, kVcoModLfoRule> {};
class VcoModEnvShape final
    : public SearchShape<VcoModEnvShape, VcoModEnv1Curve, kDisplayLinear, kVcoModEnvRule> {};

class PulseWidthShape final : public CurveShape<PulseWidthShape, PulseWidthCurve, kDisplayLinear> {
public:
  static double Reverse(double v, const keel::IParam&) { return ReversePulseWidth(v); }
};

class PwmAmountShape final
    : public SearchShape<PwmAmountShape, PwmAmountCurve, kDisplayLinear, kPwmAmountRule> {};
class DynamicsTimeShape final
    : public SearchShape<DynamicsTimeShape, DynamicsTimeCurve, kDisplayLinear, kDynamicsTimeRule> {};

// make builds the host-side shape. curve is the engine function that ParamSpec stores for
// ToEngineValue. The linear entry's null curve sends ToEngineValue to its own enum, exponential or
// linear path.
struct ShapeEntry {
  std::unique_ptr<keel::IParam::Shape> (*make)();
  CurveFn curve;
};

// A plain function pointer target per shape type, so the table can stay constexpr.
template <class T> std::unique_ptr<keel::IParam::Shape> Make() {
  return std::make_unique<T>();
}

// Indexed by ParamShapeKind.
constexpr ShapeEntry kShapes[] = {
    {Make<keel::IParam::ShapeLinear>, nullptr},   {Make<BalanceShape>, BalanceCurve},
    {Make<GlideTimeShape>, PortamentoCurve},      {Make<Lfo2RateShape>, Lfo2RateCurve},
    {Make<Vco2FineShape>, Vco2FineCurve},         {Make<HpfCutoffShape>, HpfCutoffCurve},
    {Make<VcfCutoffShape>, CutoffCurveLookup},    {Make<VcfEnvAmountShape>, VcfEnvAmountCurve},
    {Make<VcfLfoAmountShape>, VcfLfoAmountCurve}, {Make<VcaLevelShape>, VcaLevelCurve},
    {Make<VcaLfoAmountShape>, VcaLfoAmountCurve}, {Make<Env1AttackShape>, EnvAttackCurve},
    {Make<Env1DecayShape>, Env1DecayCurve},       {Make<EnvSustainShape>, EnvSustainCurve},
    {Make<Env1ReleaseShape>, Env1ReleaseCurve},   {Make<Env2AttackShape>, EnvAttackCurve},
    {Make<Env2DecayShape>, Env2DecayCurve},       {Make<Env2ReleaseShape>, Env2ReleaseCurve},
    {Make<Lfo1RateShape>, LfoRateCurve},          {Make<Lfo1DelayShape>, LfoDelayCurve},
    {Make<VcoModLfoShape>, VcoModLfoCurve},       {Make<VcoModEnvShape>, VcoModEnv1Curve},
    {Make<PulseWidthShape>, PulseWidthCurve},     {Make<PwmAmountShape>, PwmAmountCurve},
    {Make<DynamicsTimeShape>, DynamicsTimeCurve},
};
// This checks the count only; rows must still follow ParamShapeKind's order by hand.
static_assert(std::size(kShapes) == static_cast<size_t>(ParamShapeKind::Count));

// An out-of-range kind falls back to entry 0, the linear shape with no curve.
const ShapeEntry& EntryFor(ParamShapeKind kind) {
  const int i = static_cast<int>(kind);
  return kShapes[(i >= 0 && i < static_cast<int>(ParamShapeKind::Count)) ? i : 0];
}

} // namespace

// Returns a new shape each call; the caller owns it.
std::unique_ptr<keel::IParam::Shape> MakeParamShape(ParamShapeKind kind) {
  return EntryFor(kind).make();
}

// Can be null, for the linear kind and for any unknown kind.
CurveFn CurveForShape(ParamShapeKind kind) {
  return EntryFor(kind).curve;
}

} // namespace vlm
