/*
 * Checks the numtext helpers: printf-style formatting, strict and prefix parsing of decimal and
 * integer text, and saturating or rounding conversion from double to integer. Most tests are
 * tables. Each output is seeded with a sentinel such as 42, 77 or -99 so that a refused input can
 * be seen to leave it untouched. One test switches the process to a comma-decimal locale to show
 * that formatting and parsing still use '.', and that the caller's locale is back afterwards. The
 * last test runs formatting and parsing on two threads at once and requires both to agree with
 * integer-built expectations.
 */
#include "common/format/numtext.h"
#include "testsupport/comma_locale.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace {

// Every converter below is expected to map NaN to 0, and the checked ones to refuse it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinities saturate to the matching end of the integer range and are refused by the checked
// converters.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumTextPrintf, FormatsLikeCLocale) {
  // The exponent has a sign and at least two digits, as in C printf output.
  EXPECT_EQ(numtext::Printf("%e", 200.0), "2.000000e+02");
  EXPECT_EQ(numtext::Printf("%.3f %s %d", -1.5, "V", 7), "-1.500 V 7");
  EXPECT_EQ(numtext::Printf("%s", ""), "");
  // Longer than the internal first-pass buffer.
  const std::string long_text(1000, 'x');
  // The whole 1000-character string plus the number must come back, so nothing is cut at the size
  // of the first pass.
  EXPECT_EQ(numtext::Printf("%s%.1f", long_text.c_str(), 2.5), long_text + "2.5");
}

TEST(NumTextLocale, CommaLocaleDoesNotLeakIn) {
  // While this object lives, the process locale uses a comma decimal point. It tests false when
  // the system has no such locale, and then the test is skipped.
  testsupport::ScopedCommaLocale comma;
  if (!comma) GTEST_SKIP() << testsupport::ScopedCommaLocale::kMissing;
  EXPECT_EQ(numtext::Printf("%e", 200.0), "2.000000e+02");
  EXPECT_EQ(numtext::Printf("%.3f", 1.5), "1.500");
  double d = 0.0;
  EXPECT_TRUE(numtext::ParseDouble("1.5", &d));
  EXPECT_EQ(d, 1.5);
  // A comma never counts as a decimal point for ParseDouble, even with the comma locale in force.
  EXPECT_FALSE(numtext::ParseDouble("1,5", &d));
  // The caller's locale is back after the call.
  char buf[16];
  // Plain snprintf follows the process locale, so getting "1,5" shows the comma locale is still
  // set after the numtext calls.
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  EXPECT_STREQ(buf, "1,5");
}

TEST(NumTextParseDouble, AcceptsDecimalText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0.0},      {"-1.5", -1.5},     {"+2e-3", 2e-3},         {".5", 0.5},
      {"7.", 7.0},     {"9.9E37", 9.9e37}, {" 1.5e3\n", 1500.0},    {"\t-0.25\r\n", -0.25},
      {"1e-400", 0.0}, {"15e-6", 15e-6},   {"2.000000e+02", 200.0},
  };
  // Blanks around the number are accepted, and an underflowing "1e-400" yields 0.0 and succeeds,
  // while an overflowing "1e999" is refused (see the next test).
  for (const Case& c : cases) {
    // -99 marks an untouched output, so a parsed 0.0 is told apart from no write.
    double d = -99.0;
    EXPECT_TRUE(numtext::ParseDouble(c.text, &d)) << c.text;
    EXPECT_EQ(d, c.value) << c.text;
  }
}

TEST(NumTextParseDouble, RefusesOtherTextAndLeavesOutputAlone) {
  // Refused inputs: empty or blank text, a lone sign or dot, an incomplete exponent, trailing
  // units, a comma, hex, inf/nan, overflow, doubled dots or signs, and two numbers.
  for (const char* text : {"",    "   ",  "-",   "+",    ".",   "e5",    "1e",     "1e+",  "1.5x", "1.5 kHz",
                           "1,5", "0x10", "inf", "-inf", "nan", "1e999", "-1e999", "1..2", "--1",  "1 2"}) {
    double d = 42.0;
    EXPECT_FALSE(numtext::ParseDouble(text, &d)) << text;
    EXPECT_EQ(d, 42.0) << text;
  }
  // Embedded NUL is not the end of the text.
  double d = 42.0;
  // The explicit length 3 keeps the NUL inside the view. A parser that stopped at the NUL would
  // see "1" and accept it.
  EXPECT_FALSE(numtext::ParseDouble(std::string_view("1\0"
                                                     "5",
                                                     3),
                                    &d));
  EXPECT_EQ(d, 42.0);
}

TEST(NumTextParseDouble, PrefixStopsAtFirstNonNumber) {
  struct Case {
    const char* text;
    std::size_t used;
    double value;
  } cases[] = {
      {"1.5 kHz", 3, 1.5}, {"  -2e3V", 6, -2000.0}, {"1e", 1, 1.0}, {"3.E+x", 2, 3.0}, {"12", 2, 12.0},
  };
  for (const Case& c : cases) {
    double d = -99.0;
    // used counts the leading blanks too: "  -2e3V" takes 2 blanks plus the 4 characters of
    // "-2e3", giving 6. An exponent marker without digits is not consumed, so "1e" uses 1 and
    // "3.E+x" uses only "3.".
    EXPECT_EQ(numtext::ParseDoublePrefix(c.text, &d), c.used) << c.text;
    EXPECT_EQ(d, c.value) << c.text;
  }
  // A return of 0 means nothing was parsed. Overflow ("1e999 V") and words such as "inf" also give
  // 0 and leave d alone.
  for (const char* text : {"", "kHz", " .", "1e999 V", "inf"}) {
    double d = 42.0;
    EXPECT_EQ(numtext::ParseDoublePrefix(text, &d), 0u) << text;
    EXPECT_EQ(d, 42.0) << text;
  }
}

TEST(NumTextParseInt, RangeAndSyntax) {
  int32_t i = 5;
  EXPECT_TRUE(numtext::ParseInt32("2147483647", &i));
  EXPECT_EQ(i, INT32_MAX);
  EXPECT_TRUE(numtext::ParseInt32(" -2147483648\n", &i));
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_TRUE(numtext::ParseInt32("+12", &i));
  EXPECT_EQ(i, 12);
  int64_t l = 5;
  EXPECT_TRUE(numtext::ParseInt64("9223372036854775807", &l));
  EXPECT_EQ(l, INT64_MAX);
  EXPECT_TRUE(numtext::ParseInt64("-9223372036854775808", &l));
  EXPECT_EQ(l, INT64_MIN);

  // Both the strict and the prefix parsers reject anything but an optional sign and decimal
  // digits, with optional surrounding blanks for the strict form; one past either end of the range
  // is refused.
  for (const char* text :
       {"", " ", "+", "-", "2147483648", "-2147483649", "12x", "1.0", "+-1", "0x1A", "1 2", "99999999999999999999"}) {
    int32_t v = 42;
    EXPECT_FALSE(numtext::ParseInt32(text, &v)) << text;
    EXPECT_EQ(v, 42) << text;
  }
  int64_t v = 42;
  EXPECT_FALSE(numtext::ParseInt64("9223372036854775808", &v));
  EXPECT_FALSE(numtext::ParseInt64("-9223372036854775809", &v));
  // Neither of the two refused 64-bit calls wrote v.
  EXPECT_EQ(v, 42);
}

TEST(NumTextParseInt, PrefixTable) {
  struct Case {
    const char* text;
    int base;
    std::size_t used;
    int64_t value;
    bool overflow;
  };
  const Case cases[] = {
      {"", 10, 0, 0, false},
      {"+", 10, 0, 0, false},
      {"-", 10, 0, 0, false},
      {"+-5", 10, 0, 0, false},
      {"-+5", 10, 0, 0, false},
      {" 5", 10, 0, 0, false},  // blanks are the caller's
      {"x1", 10, 0, 0, false},
      {"0", 10, 1, 0, false},
      {"-0", 10, 2, 0, false},
      {"+7 ms", 10, 2, 7, false},
      {"-12abc", 10, 3, -12, false},
      {"007", 10, 3, 7, false},
      {"9223372036854775807", 10, 19, INT64_MAX, false},
      {"-9223372036854775808", 10, 20, INT64_MIN, false},
      {"9223372036854775808", 10, 19, INT64_MAX, true},
      {"-9223372036854775809", 10, 20, INT64_MIN, true},
      {"99999999999999999999999x", 10, 23, INT64_MAX, true},
      {"-99999999999999999999999", 10, 24, INT64_MIN, true},
      {"1a", 10, 1, 1, false},
      {"1aF;", 16, 3, 0x1AF, false},
      {"-ff", 16, 3, -255, false},
      {"0x10", 16, 1, 0, false},  // the caller takes "0x"
      {"7FFFFFFFFFFFFFFF", 16, 16, INT64_MAX, false},
      {"8000000000000000", 16, 16, INT64_MAX, true},
      {"-8000000000000000", 16, 17, INT64_MIN, false},
      {"g", 16, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Unlike ParseDouble, the prefix form skips no blanks. On overflow it still consumes every
    // digit (23 for "99999999999999999999999x") and saturates value to the end matching the sign.
    const numtext::IntegerPrefix r = numtext::ParseInt64Prefix(c.text, c.base);
    EXPECT_EQ(r.used, c.used) << c.text;
    EXPECT_EQ(r.value, c.value) << c.text;
    // In base 16, "0x10" stops after "0" because 'x' is not a digit, and "-8000000000000000" is
    // exactly INT64_MIN, so it is not an overflow.
    EXPECT_EQ(r.overflow, c.overflow) << c.text;
  }
}

// SaturateToInt32 truncates toward zero and clamps. ToInt32Checked succeeds only when the
// truncated value fits: 2147483647.9 truncates to INT32_MAX and passes, while 2147483648.0 is one
// past the end and fails.
TEST(NumTextSaturate, Int32Table) {
  struct Case {
    double in;
    int32_t sat;
    bool ok;
  } cases[] = {
      {0.0, 0, true},
      {1.9, 1, true},
      {-1.9, -1, true},
      {2147483647.0, INT32_MAX, true},
      {2147483647.9, INT32_MAX, true},
      {2147483648.0, INT32_MAX, false},
      {-2147483648.0, INT32_MIN, true},
      {-2147483648.9, INT32_MIN, true},
      {-2147483649.0, INT32_MIN, false},
      {1e300, INT32_MAX, false},
      {-1e300, INT32_MIN, false},
      {kInf, INT32_MAX, false},
      {-kInf, INT32_MIN, false},
      {kNaN, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numtext::SaturateToInt32(c.in), c.sat) << c.in;
    int32_t v = 77;
    EXPECT_EQ(numtext::ToInt32Checked(c.in, &v), c.ok) << c.in;
    // On failure v keeps 77. On success it equals the saturated value, which is then in range.
    EXPECT_EQ(v, c.ok ? c.sat : 77) << c.in;
  }
}

// 2^63 as a double is one past INT64_MAX and fails. -2^63 is exactly INT64_MIN and passes.
TEST(NumTextSaturate, Int64Table) {
  struct Case {
    double in;
    int64_t sat;
    bool ok;
  } cases[] = {
      {-2.5, -2, true},
      {9223372036854774784.0, 9223372036854774784LL, true},  // largest double below 2^63
      {9223372036854775808.0, INT64_MAX, false},
      {-9223372036854775808.0, INT64_MIN, true},
      {-9223372036854777856.0, INT64_MIN, false},  // next double below -2^63
      {kInf, INT64_MAX, false},
      {-kInf, INT64_MIN, false},
      {kNaN, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numtext::SaturateToInt64(c.in), c.sat) << c.in;
    int64_t v = 77;
    EXPECT_EQ(numtext::ToInt64Checked(c.in, &v), c.ok) << c.in;
    EXPECT_EQ(v, c.ok ? c.sat : 77) << c.in;
  }
}

// Truncation toward zero, except that a value a hair below a whole number is taken as that number:
// 0.9999995 gives 1 and 1e12-1e-4 gives 1e12, while 999.99 stays 999. Products such as 1.001 * 1e3
// need not be exact in binary, which is why this tolerance matters.
TEST(NumTextRound, TruncatesButTakesANearWholeNumber) {
  struct Case {
    double in;
    int64_t out;
  } cases[] = {
      {1.001 * 1e3, 1001},          {90e-9 * 1e9, 90}, {12.7, 12},        {-12.7, -12},       {0.9999995, 1},
      {1e12 - 1e-4, 1000000000000}, {999.99, 999},     {1e30, INT64_MAX}, {-1e30, INT64_MIN}, {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(numtext::TruncateNearWholeToInt64(c.in), c.out) << c.in;
}

// Halves round away from zero (2.5 to 3, -2.5 to -3). 14999.9999 rounds to 15000, and out-of-range
// values saturate.
TEST(NumTextRound, NearestHalfAwayFromZeroAndSaturating) {
  struct Case {
    double in;
    int64_t out;
  } cases[] = {
      {2.5, 3},          {-2.5, -3},         {2.4999999, 2}, {-0.4, 0}, {15e-6 * 1e9, 15000}, {14999.9999, 15000},
      {1e30, INT64_MAX}, {-1e30, INT64_MIN}, {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(numtext::RoundToNearestInt64(c.in), c.out) << c.in;
  EXPECT_EQ(numtext::RoundToNearestInt32(2147483647.4), INT32_MAX);
  // 2147483647.5 rounds to 2147483648, one past INT32_MAX, so it clamps.
  EXPECT_EQ(numtext::RoundToNearestInt32(2147483647.5), INT32_MAX);
  // The half rounds away from zero to -2147483649, which clamps to INT32_MIN.
  EXPECT_EQ(numtext::RoundToNearestInt32(-2147483648.5), INT32_MIN);
  EXPECT_EQ(numtext::RoundToNearestInt32(-7.5), -8);
  EXPECT_EQ(numtext::RoundToNearestInt32(kNaN), 0);
}

TEST(NumTextThreads, ConcurrentCallsAgree) {
  auto work = [] {
    for (int i = 0; i < 2000; ++i) {
      double d = 0.0;
      // Both sides must give the same string, e.g. i=3 gives "1.50" from %.2f and "1.50" from
      // "%d.%02d" with 1 and 50.
      ASSERT_EQ(numtext::Printf("%.2f", i * 0.5), numtext::Printf("%d.%02d", i / 2, (i % 2) * 50));
      // %.17g writes enough digits for the parsed double to equal i * 0.1 exactly.
      ASSERT_TRUE(numtext::ParseDouble(numtext::Printf("%.17g", i * 0.1), &d));
      ASSERT_EQ(d, i * 0.1);
    }
  };
  // Two threads run the same loop at once, so any shared locale or buffer state between calls
  // would show up as a mismatch.
  std::thread a(work), b(work);
  a.join();
  b.join();
}

}  // namespace
