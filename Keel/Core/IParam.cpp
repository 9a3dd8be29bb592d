// Parameter definition, constraining, normalization, display texts and JSON description.
#include "Keel/Core/IParam.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace keel {

namespace {
void CopyText(char* field, const char* text, size_t maxBytes) {
  // At most maxBytes are copied and a NUL is always written after them, so the field needs
  // maxBytes + 1 bytes. A null text gives an empty field.
  const size_t n = text ? strnlen(text, maxBytes) : 0;
  if (n)
    std::memcpy(field, text, n);
  field[n] = 0;
}

// Clamps to [0, 1]; NaN (a zero-width range) reads as 0.
double ClampUnit(double x) {
  // Written as !(x > 0) so that NaN, which fails every comparison, lands on 0 together with
  // negatives.
  if (!(x > 0.0))
    return 0.0;
  return x < 1.0 ? x : 1.0;
}

const char* TypeName(ParamType type) {
  switch (type) {
  case kTypeBool:
    return "bool";
  case kTypeInt:
    return "int";
  case kTypeEnum:
    return "enum";
  case kTypeDouble:
    // Doubles are reported as "float"; kTypeNone gives null, and GetJSON then leaves the type key
    // out.
    return "float";
  default:
    return nullptr;
  }
}

// Each JSON piece is formatted with this limit.
constexpr int kJsonPieceLimit = 8192;
} // namespace

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const {
  // With min 20 and max 100, a normalized 0.5 gives 20 + 0.5 * 80 = 60.
  return param.GetMin() + normalized * (param.GetMax() - param.GetMin());
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const {
  const double range = param.GetMax() - param.GetMin();
  // A zero range maps every value to 0 rather than dividing by zero.
  return range != 0.0 ? (value - param.GetMin()) / range : 0.0;
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                        const char* label, int flags, const char* group, const Shape& shape, int unit) {
  // InitEnum has already set kTypeEnum before it calls here, so this line leaves it alone.
  if (mType == kTypeNone)
    mType = kTypeDouble;
  CopyText(mName, name, kTextSize); // a name may use all 32 bytes
  CopyText(mLabel, label, kTextSize - 1);
  CopyText(mGroup, group, kTextSize - 1);
  mMin = minValue;
  // The range is never shorter than one step.
  mMax = maxValue < minValue + step ? minValue + step : maxValue;
  mStep = step;
  mDefault = defaultValue;
  mUnit = unit;
  mFlags = flags;
  // Range, step and flags are all assigned above because Constrain reads them; the default is
  // snapped and clamped before it becomes the value.
  mValue.exchange(Constrain(defaultValue));

  int precision = 0;
  // One digit per decimal shift until the step is whole: a step of 0.5 becomes 5 after one shift,
  // giving 1 digit. A step of 0 gives 0, and the cap of 6 stops steps that never come out whole.
  for (double s = step; s != std::floor(s) && precision < 6; s *= 10.0)
    ++precision;
  mDisplayPrecision = precision;

  mShape = shape.Clone();
  mShape->Init(*this);
}

void IParam::InitEnum(const char* name, int defaultValue, int count, const char* label, int flags,
                      const char* group, const char* firstText, ...) {
  if (mType == kTypeNone)
    mType = kTypeEnum;
  // Enums are stepped doubles from 0 to count - 1; with three texts the range is 0..2 and text i
  // belongs to value i.
  InitDouble(name, defaultValue, 0.0, count - 1, 1.0, label, flags | FlagStepped, group, ShapeLinear(),
             kUnitCustom);
  if (!firstText || count <= 0)
    return;
  SetDisplayText(0, firstText);
  va_list args;
  va_start(args, firstText);
  for (int i = 1; i < count; ++i)
    SetDisplayText(i, va_arg(args, const char*));
  va_end(args);
}

void IParam::InitEnum(const char* name, int defaultValue, std::initializer_list<const char*> texts,
                      const char* label, int flags, const char* group) {
  if (mType == kTypeNone)
    mType = kTypeEnum;
  const int count = static_cast<int>(texts.size());
  InitDouble(name, defaultValue, 0.0, count - 1, 1.0, label, flags | FlagStepped, group, ShapeLinear(),
             kUnitCustom);
  int i = 0;
  for (const char* text : texts)
    SetDisplayText(i++, text);
}

void IParam::InitGain(const char* name, double defaultValue, double minValue, double maxValue, double step,
                      int flags, const char* group) {
  InitDouble(name, defaultValue, minValue, maxValue, step, "dB", flags, group, ShapeLinear(), kUnitDB);
}

void IParam::SetDisplayText(double value, const char* text) {
  const int n = mDisplayTexts.GetSize();
  DisplayText* entries = mDisplayTexts.Resize(n + 1, false);
  // When the buffer cannot grow, its size stays n and the text is dropped without notice.
  if (mDisplayTexts.GetSize() != n + 1)
    return;
  entries[n].value = value;
  CopyText(entries[n].text, text, kTextSize - 1);
}

const char* IParam::GetDisplayTextAt(int index, double* value) const {
  const DisplayText& entry = mDisplayTexts.Get()[index];
  if (value)
    *value = entry.value;
  return entry.text;
}

int IParam::GetDisplayTextCount() const {
  return mDisplayTexts.GetSize();
}

const char* IParam::GetLabelForDisplay() const {
  const double truncated = std::trunc(Value());
  const DisplayText* entries = mDisplayTexts.Get();
  for (int i = 0; i < mDisplayTexts.GetSize(); ++i) {
    // The comparison is exact against the truncated value, so 1.7 matches the entry for 1.
    if (entries[i].value == truncated)
      return entries[i].text[0] ? "" : mLabel;
  }
  return mLabel;
}

double IParam::Constrain(double value) const {
  // Snap before clamping, so a stepped range whose min is off the step grid still reaches min and max.
  if ((mFlags & FlagStepped) && mStep > 0.0)
    value = std::round(value / mStep) * mStep;
  // Written so that NaN becomes min: a corrupt value from a host or a chunk must not reach the engine.
  if (!(value >= mMin))
    value = mMin;
  if (value > mMax)
    value = mMax;
  return value;
}

double IParam::FromNormalized(double normalized) const {
  // A NaN has no place on any shape: it gives the minimum, as Constrain reads it.
  if (std::isnan(normalized))
    return Constrain(normalized);
  return Constrain(mShape->NormalizedToValue(normalized, *this));
}

double IParam::ToNormalized(double value) const {
  // The value is constrained before the shape sees it and the result clamped after, so
  // out-of-range values give 0 or 1.
  return ClampUnit(mShape->ValueToNormalized(Constrain(value), *this));
}

void IParam::GetJSON(HeapString& json, int id) const {
  json.AppendFormatted(kJsonPieceLimit, "{");
  json.AppendFormatted(kJsonPieceLimit, "\"id\":%i, ", id);
  json.AppendFormatted(kJsonPieceLimit, "\"name\":\"%s\", ", mName);
  if (const char* type = TypeName(mType))
    json.AppendFormatted(kJsonPieceLimit, "\"type\":\"%s\", ", type);
  json.AppendFormatted(kJsonPieceLimit, "\"min\":%f, ", mMin);
  json.AppendFormatted(kJsonPieceLimit, "\"max\":%f, ", mMax);
  json.AppendFormatted(kJsonPieceLimit, "\"default\":%f, ", mDefault);
  json.AppendFormatted(kJsonPieceLimit, "\"display_type\":%i, ", mShape->GetDisplayType());
  // The rate entry comes last, so it carries no trailing comma before the closing brace.
  json.AppendFormatted(kJsonPieceLimit, "\"rate\":\"control\"");
  json.AppendFormatted(kJsonPieceLimit, "}");
}

} // namespace keel
