#include "editor/core/edit_rules.h"

#include <algorithm>
#include <cmath>

#include "common/format/numtext.h"

namespace quennet {
namespace {

int ClampLong(long long v, int low, int high) { return static_cast<int>(std::clamp<long long>(v, low, high)); }

// The leading number of a typed text (blanks skipped), 0 when there is none.
// A number too large for a double ("1e400") is beyond every range: the
// infinity of its sign, so it becomes the range's end.
double LeadingNumber(std::string_view typed) {
  double v = 0.0;
  if (numtext::ParseDoublePrefix(typed, &v) != 0) return std::isnan(v) ? 0.0 : v;
  std::size_t i = 0;
  while (i < typed.size() && (typed[i] == ' ' || (typed[i] >= '\t' && typed[i] <= '\r'))) ++i;
  const bool negative = i < typed.size() && typed[i] == '-';
  if (i < typed.size() && (typed[i] == '-' || typed[i] == '+')) ++i;
  if (i < typed.size() && typed[i] == '.') ++i;
  // The parser refuses a number that starts with a digit only when it
  // overflows.
  if (i < typed.size() && typed[i] >= '0' && typed[i] <= '9') return negative ? -HUGE_VAL : HUGE_VAL;
  return 0.0;
}

}  // namespace

SpinLimits LimitsOf(SpinField field, const CProduct& product) {
  switch (field) {
    case SpinField::Cycles:
      return {kMinCycles, kMaxCycles};
    case SpinField::Minimum:
      return {-100, product.Maximum()};
    case SpinField::Maximum:
      return {product.Minimum(), 100};
    case SpinField::Duty:
      break;
  }
  return {0, 100};
}

int ValueOf(SpinField field, const CProduct& product) {
  switch (field) {
    case SpinField::Cycles:
      return product.Cycles();
    case SpinField::Minimum:
      return product.Minimum();
    case SpinField::Maximum:
      return product.Maximum();
    case SpinField::Duty:
      break;
  }
  return product.Duty();
}

TypedValue CorrectTyped(SpinField field, std::string_view typed, const CProduct& product) {
  const SpinLimits lim = LimitsOf(field, product);
  double number = LeadingNumber(typed);
  if (field == SpinField::Cycles) {
    // An integer entry: the fraction of "2.7" is not part of it.
    number = std::trunc(number);
  }
  // Truncation toward zero, saturating far outside the range.
  const long long whole = numtext::SaturateToInt64(std::trunc(number));
  TypedValue out;
  out.value = ClampLong(whole, lim.low, lim.high);
  out.text = numtext::Printf("%d", out.value);
  out.rewrite = out.text != typed;
  return out;
}

int CorrectStep(SpinField field, int current, int steps, const CProduct& product) {
  const SpinLimits lim = LimitsOf(field, product);
  return ClampLong(static_cast<long long>(current) + steps, lim.low, lim.high);
}

bool ApplySpinValue(SpinField field, int value, CProduct& product) {
  const SpinLimits lim = LimitsOf(field, product);
  value = std::clamp(value, lim.low, lim.high);
  if (value == ValueOf(field, product)) return false;
  switch (field) {
    case SpinField::Cycles:
      product.SetCycles(value);
      break;
    case SpinField::Minimum:
      product.SetMinimum(value);
      break;
    case SpinField::Maximum:
      product.SetMaximum(value);
      break;
    case SpinField::Duty:
      product.SetDuty(value);
      break;
  }
  return true;
}

bool SpinEnabled(SpinField field, int waveType) {
  if (field == SpinField::Duty) return waveType == kWaveSquare || waveType == kWaveTriangle;
  return waveType != kWaveCustom;
}

EditorSettings ValidateSettings(const StoredSettings& stored) {
  EditorSettings s;
  if (stored.duty) s.duty = ClampLong(*stored.duty, 0, 100);
  if (stored.cycles) s.cycles = ClampLong(*stored.cycles, kMinCycles, kMaxCycles);
  if (stored.minimum) s.minimum = ClampLong(*stored.minimum, -100, 100);
  if (stored.maximum) s.maximum = ClampLong(*stored.maximum, -100, 100);
  if (s.minimum > s.maximum) std::swap(s.minimum, s.maximum);
  if (stored.waveType && *stored.waveType >= kWaveCustom && *stored.waveType <= kWaveExpFall)
    s.waveType = static_cast<int>(*stored.waveType);
  // The Samples list holds 8192 only; any other stored count is that one.
  s.samples = kMaxSamples;
  return s;
}

void ApplySettings(const EditorSettings& settings, CProduct& product) {
  product.drawMode = 0;
  // The type first: a custom type keeps the samples from now on, so the
  // parameters below change none of them.
  product.SetWaveType(kWaveCustom);
  product.SetCycles(settings.cycles);
  product.SetDuty(settings.duty);
  product.SetRange(settings.minimum, settings.maximum);
  const int countBefore = product.SampleCount();
  product.SetSampleCount(settings.samples);
  product.SetWaveType(settings.waveType);
  // A changed count has already shown the whole record.
  if (product.SampleCount() == countBefore) product.ShowWholeRecord();
}

EditorSettings SettingsOf(const CProduct& product) {
  EditorSettings s;
  s.duty = product.Duty();
  s.maximum = product.Maximum();
  s.minimum = product.Minimum();
  s.cycles = product.Cycles();
  s.waveType = product.WaveTypeCode();
  s.samples = product.SampleCount();
  return s;
}

}  // namespace quennet
