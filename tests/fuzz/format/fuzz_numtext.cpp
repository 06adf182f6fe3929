// The number parsers on arbitrary text: no crash, and their documented
// promises hold (a true ParseDouble is finite; a prefix never runs past the
// text; a parsed integer prints back to the same value).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/format/format.h"
#include "common/format/numtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  double d = 0.0;
  if (numtext::ParseDouble(text, &d) && !std::isfinite(d)) __builtin_trap();
  if (numtext::ParseDoublePrefix(text, &d) > size) __builtin_trap();
  int32_t i32 = 0;
  if (numtext::ParseInt32(text, &i32)) {
    int32_t back = 0;
    if (!numtext::ParseInt32(numtext::Printf("%d", i32), &back) || back != i32) __builtin_trap();
  }
  int64_t i64 = 0;
  if (numtext::ParseInt64(text, &i64)) {
    int64_t back = 0;
    if (!numtext::ParseInt64(numtext::Printf("%lld", static_cast<long long>(i64)), &back) || back != i64) {
      __builtin_trap();
    }
  }
  // Whatever parsed feeds the conversions and the formatters.
  (void)numtext::SaturateToInt32(d);
  (void)numtext::RoundToNearestInt64(d);
  (void)FormatVoltage(d);
  (void)FormatFrequency(d);
  (void)FormatTimeNsCaps(d);
  (void)FormatTimeNs(i64);
  (void)SIPrefixFactor(text);
  return 0;
}
