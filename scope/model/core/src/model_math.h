// Arithmetic shared by the model's sources (not installed).
#pragma once

#include <cstdint>
#include <string>

#include <scope/numtext.h>

namespace model_math {

// Rounds half away from zero the way the drawing library's UserRound does
// (x + 0.5 or x - 0.5, truncated), but saturating and with NaN as 0.
inline int32_t Round32(double x) {
  return x >= 0.0 ? numtext::SaturateToInt32(x + 0.5) : numtext::SaturateToInt32(x - 0.5);
}
inline int64_t Round64(double x) {
  return x >= 0.0 ? numtext::SaturateToInt64(x + 0.5) : numtext::SaturateToInt64(x - 0.5);
}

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

// ASCII/UTF-8 text to the wide strings of the text calls (wchar_t holds a
// code point here). Invalid sequences become U+FFFD.
std::wstring Widen(const std::string& utf8);

}  // namespace model_math
