// Locale-free numbers for everything that crosses a boundary: instrument
// commands and replies, files, text fields.
//
// Qt sets the user's locale at start, so plain snprintf/strtod would write
// and read "2,000000e+02" on a German desktop. Everything here behaves as
// under the "C" locale, whatever setlocale() or uselocale() says, and is
// safe to call from any thread.
//
//   numtext::Printf("%e", 200.0)              -> "2.000000e+02"
//   numtext::ParseDouble(" 1.5e3\n", &d)      -> true, d == 1500
//   numtext::ParseInt32("12x", &i)            -> false, i untouched
//   numtext::SaturateToInt32(1e12)            -> INT32_MAX
//   numtext::RoundToNearestInt64(14999.9999)  -> 15000
//
// Rules: the one module for numbers crossing a boundary: the formatters
// (`common/format/format.h`, global namespace) and `numtext`
// (`common/format/numtext.h`).
// What holds:
//   - The formatters print NaN and infinities as "*****" and are never
//     locale-dependent.
//   - Doubles from outside become integers only through `numtext::Saturate*`,
//     `ToInt*Checked`, `RoundToNearest*` or `TruncateNearWholeToInt64`.
//   - `TruncateNearWholeToInt64` truncates, but takes a value within rounding
//     error of a whole number as that number, for decimal entries; NaN gives 0
//     or false.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace numtext {

// snprintf with the "C" locale (decimal point '.', no grouping). Returns
// the whole text however long; an invalid format gives "".
std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VPrintf(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// Parsing. Every parser below takes the WHOLE text: ASCII white space
// (space, \t, \r, \n, \f, \v) may surround the number, anything else makes
// it fail. On failure the output is left untouched and false is returned.
//
// ParseDouble accepts decimal floating-point text only ("-1.5", "+2e-3",
// ".5", "7.", "9.9E37"); hexadecimal floats, "inf", "nan" and values that
// overflow to infinity are refused, so a true result is always finite.
// A value too small for a double gives the nearest double (possibly 0).
bool ParseDouble(std::string_view text, double* out);

// Like ParseDouble, but reads the longest number at the start of the text
// (after leading white space) and ignores what follows, as strtod does:
// "1.5 kHz" gives 1.5. Returns the count of characters used, including the
// leading white space, or 0 when there is no number there (out untouched).
std::size_t ParseDoublePrefix(std::string_view text, double* out);

// Decimal integers with an optional sign ('+' or '-'); false when the text
// is empty, not a whole number, or outside the type's range.
bool ParseInt32(std::string_view text, int32_t* out);
bool ParseInt64(std::string_view text, int64_t* out);

// The integer at the very start of a text, as the C library's strtoll reads
// it once the caller has skipped what it allows before the number: an
// optional sign ('+' or '-'), then the longest run of digits of the base
// (10, or 16 with 'a'-'f' in either case; no "0x"). `used` counts the
// characters taken, sign included; 0 when no digit follows (value 0). A
// value beyond the int64 range gives INT64_MIN or INT64_MAX with `overflow`
// set; INT64_MIN itself is no overflow. The parser of every integer the
// program reads; each caller keeps its own rules around it (blanks, signs,
// range).
struct IntegerPrefix {
  std::size_t used = 0;
  int64_t value = 0;
  bool overflow = false;
};
IntegerPrefix ParseInt64Prefix(std::string_view text, int base = 10);

// Double to integer, truncating toward zero like a cast, but saturating:
// values beyond the range give the type's minimum or maximum, NaN gives 0.
int32_t SaturateToInt32(double value);
int64_t SaturateToInt64(double value);

// Checked forms: false for NaN, infinities and values whose truncation
// falls outside the range (out untouched); otherwise the truncated value.
bool ToInt32Checked(double value, int32_t* out);
bool ToInt64Checked(double value, int64_t* out);

// Round to nearest, halves away from zero (2.5 -> 3, -2.5 -> -3), then
// saturate like the functions above; NaN gives 0. Use these where an exact
// decimal must arrive exactly ("15 us" -> 15000 ns, never 14999).
int64_t RoundToNearestInt64(double value);
int32_t RoundToNearestInt32(double value);

// Truncates toward zero and saturates like SaturateToInt64, except that a
// value within rounding error of a whole number (1e-6, or 1e-9 of the value
// when larger) is that number: a decimal text names its value exactly, so
// "1.001 kHz" (1000.9999999999999 Hz) is 1001 and "90 ns" never 89, while
// 12.7 still gives 12. NaN gives 0.
int64_t TruncateNearWholeToInt64(double value);

}  // namespace numtext
