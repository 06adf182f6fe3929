// Arithmetic shared by the model's sources (not installed).
#pragma once

#include <cstdint>
#include <string>

#include <common/format/numtext.h>

namespace model_math {

// numtext::SaturateToInt32/64 in line, for the per-point paths of the
// trace drawing: truncation toward zero, limited to the type, NaN as 0.
inline int32_t SatToInt32(double v) {
  if (v < 2147483648.0 && v > -2147483649.0) return static_cast<int32_t>(v);
  return numtext::SaturateToInt32(v);  // out of range or NaN
}
inline int64_t SatToInt64(double v) {
  if (v < 9223372036854775808.0 && v >= -9223372036854775808.0) return static_cast<int64_t>(v);
  return numtext::SaturateToInt64(v);
}

// Rounds half away from zero the way the drawing library's UserRound does
// (x + 0.5 or x - 0.5, truncated), but saturating and with NaN as 0.
inline int32_t Round32(double x) { return x >= 0.0 ? SatToInt32(x + 0.5) : SatToInt32(x - 0.5); }
inline int64_t Round64(double x) { return x >= 0.0 ? SatToInt64(x + 0.5) : SatToInt64(x - 0.5); }

template <class T>
inline T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

inline int64_t SatAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}
inline int64_t SatSub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

}  // namespace model_math
