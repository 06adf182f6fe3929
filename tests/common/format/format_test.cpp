/*
 * Table tests for the text formatters in format.h. Each case pairs an input with the exact text
 * expected, and CheckTable runs a whole table through one formatter. The cases sit on range
 * boundaries, where rounding carries into the next decade, and on negatives, extreme integers, NaN
 * and infinities. The double formatters share one placeholder text for values that are not
 * numbers.
 */
#include "common/format/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DoubleCase {
  double in;
  const char* out;
};
struct IntCase {
  int64_t in;
  const char* out;
};

// The overload is picked by the formatter's parameter type. Failures name the formatter and the
// input, and the remaining cases still run.
void CheckTable(std::string (*fn)(double), const char* name, std::initializer_list<DoubleCase> cases) {
  for (const DoubleCase& c : cases) EXPECT_EQ(fn(c.in), c.out) << name << "(" << c.in << ")";
}
void CheckTable(std::string (*fn)(int64_t), const char* name, std::initializer_list<IntCase> cases) {
  for (const IntCase& c : cases) EXPECT_EQ(fn(c.in), c.out) << name << "(" << c.in << ")";
}

TEST(FormatSig, Sig3) {
  CheckTable(FormatSig3, "FormatSig3",
             {{0.0, "0.00"},
              {9.99, "9.99"},
              {9.999, "10.00"},
              {10.0, "10.0"},
              {99.94, "99.9"},
              {99.99, "100.0"},
              {100.0, "100"},
              {1234.5678, "1235"},
              {-12.34, "-12.3"},
              {-0.001, "-0.00"},
              {-9.999, "-10.00"}});
}

// The same rule with four significant digits. 999.96 is below 1000, so it keeps one decimal and
// gives "1000.0".
TEST(FormatSig, Sig4) {
  CheckTable(FormatSig4, "FormatSig4",
             {{0.0, "0.000"},
              {9.9994, "9.999"},
              {9.9996, "10.000"},
              {10.0, "10.00"},
              {99.996, "100.00"},
              {100.0, "100.0"},
              {999.96, "1000.0"},
              {1000.0, "1000"},
              {1234.6, "1235"},
              {-1.5, "-1.500"}});
}

// The input is in milli units: 1.0 is "1.00m" and 1000 has no suffix. Above the G range nothing
// scales further, so 5e15 / 1e12 = 5000 prints "5000.00G". For -5, -5 / 0.001 = -5000, which gives
// "-5000.00u".
TEST(FormatMilliSI, EveryRangeAndItsBoundary) {
  CheckTable(FormatMilliSI, "FormatMilliSI",
             {{0.0, "0.00u"},
              {0.00999, "9.99u"},
              {0.01, "10.0u"},
              {0.0999, "99.9u"},
              {0.1, "100u"},
              {0.9999, "999u"},
              {1.0, "1.00m"},
              {9.99, "9.99m"},
              {10.0, "10.0m"},
              {99.9, "99.9m"},
              {100.0, "100m"},
              {500.0, "500m"},
              {999.9, "999m"},
              {1000.0, "1.00"},
              {2000.0, "2.00"},
              {9990.0, "9.99"},
              {1e4, "10.0"},
              {99900.0, "99.9"},
              {1e5, "100"},
              {999999.0, "999"},
              {1e6, "1.00k"},
              {1e7, "10.0k"},
              {1e8, "100k"},
              {999999999.0, "999k"},
              {1e9, "1.00M"},
              {1e10, "10.0M"},
              {1e11, "100M"},
              {999999999999.0, "999M"},
              {1e12, "1.00G"},
              {5e15, "5000.00G"},
              // No sign handling: a negative value falls into the smallest range.
              {-5.0, "-5000.00u"}});
}

// Per the cases, the MilliSI text plus "V". For example, 0.5 gives "500uV" and 50000 gives
// "50.0V".
TEST(FormatMilliSI, VoltsPerDiv) {
  CheckTable(FormatVoltsPerDiv, "FormatVoltsPerDiv",
             {{1000.0, "1.00V"}, {2.0, "2.00mV"}, {500.0, "500mV"}, {50000.0, "50.0V"}, {0.5, "500uV"}});
}

// Only a single letter, with exact case, is a prefix. "K" and "g" are not, and any extra
// character, including a space, gives 1.0.
TEST(SIPrefixFactor, LettersAndEverythingElse) {
  const struct {
    const char* text;
    double factor;
  } cases[] = {
      {"y", 1e-24}, {"z", 1e-21}, {"a", 1e-18}, {"f", 1e-15}, {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3},
      {"k", 1e3},   {"M", 1e6},   {"G", 1e9},   {"T", 1e12},  {"P", 1e15},  {"E", 1e18}, {"Z", 1e21}, {"Y", 1e24},
      {"", 1.0},    {"mm", 1.0},  {"K", 1.0},   {"H", 1.0},   {"g", 1.0},   {" m", 1.0}, {"m ", 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(SIPrefixFactor(c.text), c.factor) << "'" << c.text << "'";
  // The view is two characters long, an "m" and a NUL, so it is not the prefix "m".
  EXPECT_EQ(SIPrefixFactor(std::string_view("m\0", 2)), 1.0);
}

TEST(FormatFrequency, RangesAndNegatives) {
  CheckTable(FormatFrequency, "FormatFrequency",
             {{0.0, "0.000 Hz"},
              {0.0000005, "0.500 uHz"},
              {0.000999, "999.0 uHz"},
              {0.001, "1.000 mHz"},
              {0.5, "500.0 mHz"},
              {1.0, "1.000 Hz"},
              {999.9, "999.9 Hz"},
              {1000.0, "1.000 kHz"},
              {24414.0625, "24.41 kHz"},
              {166666.67, "166.7 kHz"},
              {1e6, "1.000 MHz"},
              {999999999.0, "1000.0 MHz"},
              {1e9, "1.000 GHz"},
              {2.5e10, "25.00 GHz"},
              {-5.0, "-0.000 GHz"},
              {-2e10, "-20.00 GHz"}});
}

// Integer division truncates, so 1500 and 999999 give "1k" and "999k". The sign is dropped, so
// both int64 limits give 9223372036G.
TEST(FormatCount, IntegerDivisionAndNoSign) {
  CheckTable(FormatCount, "FormatCount",
             {{0, "0"},
              {999, "999"},
              {1000, "1k"},
              {1500, "1k"},
              {999999, "999k"},
              {1000000, "1M"},
              {20000000, "20M"},
              {999999999, "999M"},
              {1000000000, "1G"},
              {100000000000, "100G"},
              {-1500, "1k"},
              {std::numeric_limits<int64_t>::min(), "9223372036G"},
              {std::numeric_limits<int64_t>::max(), "9223372036G"}});
}

// Trailing zeros and the point are trimmed. 1999999 is 1.999999 ms, rounds to "2.000" and prints
// as "2 ms". ks shows whole units, so 1.5e12 gives "1 ks" and the minimum gives "-9223372 ks".
TEST(FormatTime, Nanoseconds) {
  CheckTable(FormatTimeNs, "FormatTimeNs",
             {{0, "0 s"},
              {1, "1 ns"},
              {999, "999 ns"},
              {-8, "-8 ns"},
              {1000, "1 us"},
              {1500, "1.5 us"},
              {2000, "2 us"},
              {1001, "1.001 us"},
              {1234, "1.234 us"},
              {999999, "999.999 us"},
              {1000000, "1 ms"},
              {1234567, "1.235 ms"},
              {1999999, "2 ms"},  // "2.000" trimmed
              {999999999, "1000 ms"},
              {1000000000, "1 s"},
              {15000000000, "15 s"},
              {999999999999, "1000 s"},
              {1000000000000, "1 ks"},
              {1500000000000, "1 ks"},
              {-1500, "-1.5 us"},
              {std::numeric_limits<int64_t>::min(), "-9223372 ks"},
              {std::numeric_limits<int64_t>::max(), "9223372 ks"}});
}

// The same scheme from picoseconds. 2.5e15 ps is 2.5 ks but prints as "2 ks".
TEST(FormatTime, Picoseconds) {
  CheckTable(FormatTimePs, "FormatTimePs",
             {{0, "0 s"},
              {999, "999 ps"},
              {1000, "1 ns"},
              {2500, "2.5 ns"},
              {1000000, "1 us"},
              {1250000, "1.25 us"},
              {1000000000, "1 ms"},
              {1000000000000, "1 s"},
              {1500000000000, "1.5 s"},
              {999999999999999, "1000 s"},
              {1000000000000000, "1 ks"},
              {2500000000000000, "2 ks"},
              {-2500, "-2.5 ns"},
              {std::numeric_limits<int64_t>::min(), "-9223 ks"}});
}

// The input is in millivolts: 0.5 is "500 uV". Negative zero prints with no sign, and 999999
// rounds within volts to "1000 V".
TEST(FormatVoltage, Ranges) {
  CheckTable(FormatVoltage, "FormatVoltage",
             {{0.0, "0.00 V"},
              {-0.0, "0.00 V"},
              {0.5, "500 uV"},
              {0.0012, "1.20 uV"},
              {0.999, "999 uV"},
              {1.0, "1.00 mV"},
              {999.0, "999 mV"},
              {1000.0, "1.00 V"},
              {-1500.0, "-1.50 V"},
              {999999.0, "1000 V"},
              {1e6, "1.00 kV"},
              {2e6, "2.00 kV"},
              {-0.5, "-500 uV"}});
}

// The seconds range has a space before "S" to keep its width. From 1e12 ns on, the result is
// empty.
TEST(FormatTimeNsCaps, RangesAndOutOfRange) {
  CheckTable(FormatTimeNsCaps, "FormatTimeNsCaps",
             {{0.0, "0.00nS"},
              {8.0, "8.00nS"},
              {10.0, "10.0nS"},
              {100.0, "100nS"},
              {999.4, "999nS"},
              {1000.0, "1.00uS"},
              {12345.0, "12.3uS"},
              {1e5, "100uS"},
              {1e6, "1.00mS"},
              {1e7, "10.0mS"},
              {1e8, "100mS"},
              {1e9, "1.00 S"},
              {2.5e9, "2.50 S"},
              {1e10, "10.0 S"},
              {1e11, "100 S"},
              {999e9, "999 S"},
              {1e12, ""},
              {-8.0, "-8.00nS"},
              {-2.5e9, "-2.50 S"},
              // Out of range stays empty for negatives too (no lone "-").
              {-1e12, ""}});
}

// Every double formatter gives one defined text for values that are no
// numbers, and never a "nan"/"inf" spelling.
TEST(FormatInvalid, NaNAndInfinities) {
  // All seven formatters that take a double.
  std::string (*const fns[])(double) = {FormatSig3,      FormatSig4,    FormatMilliSI,   FormatVoltsPerDiv,
                                        FormatFrequency, FormatVoltage, FormatTimeNsCaps};
  for (auto fn : fns) {
    for (double v : {kNaN, -kNaN, kInf, -kInf}) EXPECT_EQ(fn(v), "*****") << v;
  }
}

// Huge finite values print in full rather than being cut or crashing.
TEST(FormatInvalid, HugeFiniteValues) {
  // Three significant digits with no decimals at this size: 1 followed by 300 zeros, 301
  // characters.
  EXPECT_EQ(FormatSig3(1e300).size(), 301u);
  EXPECT_EQ(FormatVoltage(-1e300).substr(0, 2), "-1");
  EXPECT_EQ(FormatFrequency(std::numeric_limits<double>::max()).substr(0, 3), "179");
}

}  // namespace
