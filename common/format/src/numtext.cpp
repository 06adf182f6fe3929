// Locale-free number text; see numtext.h.
#include "common/format/numtext.h"

#include <locale.h>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace numtext {
namespace {

// One "C" locale object for the whole process, made on first use.
locale_t CLocale() {
  // The static local is initialised once even with concurrent first calls; newlocale may fail and
  // give null, which every caller checks.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches the calling thread to the "C" locale for one scope.
class CLocaleScope {
 public:
  // uselocale changes only the calling thread. If the C locale is missing or the switch fails,
  // active_ stays false and the destructor restores nothing.
  CLocaleScope() {
    const locale_t c = CLocale();
    if (c != static_cast<locale_t>(nullptr)) {
      old_ = uselocale(c);
      active_ = old_ != static_cast<locale_t>(nullptr);
    }
  }
  ~CLocaleScope() {
    if (active_) uselocale(old_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_ = static_cast<locale_t>(nullptr);
  bool active_ = false;
};

// ASCII only, so the result never follows the current locale as isspace would.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Length of the longest decimal floating-point number at the start of s
// ([+-] digits [. digits] [(e|E) [+-] digits], at least one mantissa digit),
// or 0 when there is none.
std::size_t ScanDecimal(std::string_view s) {
  // Scan traces: "-.5" gives 3; "." and "e5" give 0 for lack of a mantissa digit; "0x1p3" stops
  // after "0", so hexadecimal, "inf" and "nan" never scan in full.
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only with a digit: in "1.5e" or "2e+" the scan ends before the 'e'.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < n && IsDigit(s[j])) {
      while (j < n && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Converts text that ScanDecimal accepted in full; false when it overflows.
bool ConvertDecimal(std::string_view number, double* out) {
  // strtod reads up to a terminator, which a string_view lacks, so the scanned text is copied and
  // nothing past it is read.
  std::string copy(number);
  double v = 0.0;
  const locale_t c = CLocale();
  if (c != static_cast<locale_t>(nullptr)) {
    v = strtod_l(copy.c_str(), nullptr, c);
  } else {
    CLocaleScope scope;
    v = std::strtod(copy.c_str(), nullptr);
  }
  // Overflow arrives as an infinity and is refused; underflow gives a tiny value or 0 and is
  // accepted.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The value of a digit of base 16 or less, or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The prefix must cover the whole trimmed text and fit T: "3000000000" parses as int64 but exceeds
// int32, so it fails.
template <typename T>
bool ParseInt(std::string_view text, T* out) {
  const std::string_view s = TrimSpace(text);
  const IntegerPrefix r = ParseInt64Prefix(s);
  if (r.used == 0 || r.used != s.size() || r.overflow) return false;
  if (r.value < std::numeric_limits<T>::min() || r.value > std::numeric_limits<T>::max()) return false;
  *out = static_cast<T>(r.value);
  return true;
}

// 2^31 and 2^63 as doubles (both exact).
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo63 = 9223372036854775808.0;

}  // namespace

std::string VPrintf(const char* fmt, va_list args) {
  if (fmt == nullptr) return std::string();
  CLocaleScope scope;
  // A text longer than this stack buffer makes the first vsnprintf return its full length, which
  // sizes a heap string for a second pass.
  char small[256];
  va_list copy;
  // vsnprintf consumes the va_list it gets, so each pass uses a fresh copy and args stays valid
  // for the caller's va_end.
  va_copy(copy, args);
  const int len = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (len < 0) return std::string();
  if (static_cast<std::size_t>(len) < sizeof small) return std::string(small, static_cast<std::size_t>(len));
  // One byte more for the terminator vsnprintf writes; the resize drops it.
  std::string big(static_cast<std::size_t>(len) + 1, '\0');
  va_copy(copy, args);
  const int len2 = std::vsnprintf(big.data(), big.size(), fmt, copy);
  va_end(copy);
  if (len2 < 0) return std::string();
  big.resize(static_cast<std::size_t>(len2) < big.size() ? static_cast<std::size_t>(len2) : big.size() - 1);
  return big;
}

std::string Printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = VPrintf(fmt, args);
  va_end(args);
  return s;
}

bool ParseDouble(std::string_view text, double* out) {
  const std::string_view s = TrimSpace(text);
  const std::size_t len = ScanDecimal(s);
  if (len == 0 || len != s.size()) return false;
  return ConvertDecimal(s, out);
}

// Leading blanks are counted so the result is an offset into the caller's text: "  1.5 kHz" gives
// 2 + 3 = 5.
std::size_t ParseDoublePrefix(std::string_view text, double* out) {
  std::size_t lead = 0;
  while (lead < text.size() && IsSpace(text[lead])) ++lead;
  const std::string_view s = text.substr(lead);
  const std::size_t len = ScanDecimal(s);
  if (len == 0) return 0;
  if (!ConvertDecimal(s.substr(0, len), out)) return 0;
  return lead + len;
}

IntegerPrefix ParseInt64Prefix(std::string_view text, int base) {
  std::size_t i = 0;
  // No white space is skipped; a sign counts only as the first character.
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) ++i;
  // The magnitude the sign allows: 2^63 below zero, 2^63 - 1 above.
  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(std::numeric_limits<int64_t>::max());
  const auto radix = static_cast<std::uint64_t>(base);
  const std::size_t first = i;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i]);
    if (d < 0 || d >= base) break;
    const auto digit = static_cast<std::uint64_t>(d);
    // magnitude * radix + digit exceeds limit exactly when magnitude > (limit - digit) / radix, so
    // the test itself never overflows. "9223372036854775808" trips it against 2^63 - 1 but passes
    // with a leading '-'. The loop keeps reading digits after overflow, so used covers the whole
    // run.
    if (!overflow && magnitude > (limit - digit) / radix) overflow = true;
    if (!overflow) magnitude = magnitude * radix + digit;
  }
  if (i == first) return IntegerPrefix{};
  IntegerPrefix r;
  r.used = i;
  r.overflow = overflow;
  if (overflow) {
    r.value = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  } else if (negative) {
    // 2^63 has no positive int64, so that magnitude is stored as INT64_MIN directly.
    r.value = magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  } else {
    r.value = static_cast<int64_t>(magnitude);
  }
  return r;
}

bool ParseInt32(std::string_view text, int32_t* out) { return ParseInt(text, out); }
bool ParseInt64(std::string_view text, int64_t* out) { return ParseInt(text, out); }

int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kTwo31) return std::numeric_limits<int32_t>::max();
  // Truncation moves toward zero, so -2147483648.9 still gives INT32_MIN; only -2^31 - 1 and below
  // saturate.
  if (value <= -kTwo31 - 1.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t SaturateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kTwo63) return std::numeric_limits<int64_t>::max();
  // The next double below -2^63 is 2048 lower, so -2^63 is the last value cast directly.
  if (value < -kTwo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

bool ToInt32Checked(double value, int32_t* out) {
  if (!(value < kTwo31 && value > -kTwo31 - 1.0)) return false;  // also NaN
  *out = static_cast<int32_t>(value);
  return true;
}

bool ToInt64Checked(double value, int64_t* out) {
  if (!(value < kTwo63 && value >= -kTwo63)) return false;  // also NaN
  *out = static_cast<int64_t>(value);
  return true;
}

int64_t RoundToNearestInt64(double value) {
  if (std::isnan(value)) return 0;
  // std::round takes halves away from zero before the saturating cast: 2.4999 gives 2, 2.5 gives
  // 3.
  return SaturateToInt64(std::round(value));
}

int64_t TruncateNearWholeToInt64(double value) {
  if (std::isnan(value)) return 0;
  // The tolerance is 1e-6 up to a nearest of 1000, then 1e-9 of it: 2499999.998 is 0.002 from
  // 2500000, within 0.0025, so it gives 2500000 where truncation would give 2499999.
  const double nearest = std::nearbyint(value);
  if (std::fabs(value - nearest) <= std::max(1e-6, 1e-9 * std::fabs(nearest))) return SaturateToInt64(nearest);
  return SaturateToInt64(value);
}

int32_t RoundToNearestInt32(double value) {
  if (std::isnan(value)) return 0;
  return SaturateToInt32(std::round(value));
}

}  // namespace numtext
