// Number and unit formatters; see format.h.
#include "common/format/format.h"

#include <cinttypes>
#include <cmath>

#include "common/format/numtext.h"

namespace {

// NaN and both infinities count as invalid; each double formatter that tests this does so first,
// so no non-finite value reaches numtext::Printf.
bool Invalid(double v) { return !std::isfinite(v); }

// The sign goes on the finished text, so the magnitude alone picks the decimals: -1.5 through
// FormatSig3 becomes "1.50" and then "-1.50". The double callers pass value < 0.0, which is false
// for -0.0, so that value gets no sign.
std::string Signed(bool negative, std::string text) {
  if (negative) text.insert(text.begin(), '-');
  return text;
}

// Magnitude of an int64 without overflow (INT64_MIN has none as int64).
uint64_t Magnitude(int64_t v) { return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// A time number in units of divisor: a whole number when exact, else three
// decimals (trimmed by the caller).
std::string TimeNumber(uint64_t a, uint64_t divisor) {
  std::string text;
  // Exact multiples print as integers: 2000 over 1000 is "2". Otherwise three decimals are printed
  // through double division: 1234567 over 1000000 gives "1.235".
  if (a % divisor == 0) {
    text = numtext::Printf("%" PRIu64, a / divisor);
  } else {
    text = numtext::Printf("%.3lf", static_cast<double>(a) / static_cast<double>(divisor));
  }
  return text;
}

// Shared by FormatTimeNs and FormatTimePs. units[0] is the unit below
// 1000, units[1..steps] the units of each further factor 1000 (printed
// with TimeNumber), and units[steps + 1] the top unit, printed as a whole
// number of its size. zero_number is the number text printed for 0.
std::string FormatTime(int64_t value, const char* const* units, int steps, const char* zero_number) {
  const uint64_t a = Magnitude(value);
  std::string number;
  const char* unit = nullptr;
  // Zero is shown in seconds whatever the scale; the "0.0" of the picosecond form loses its
  // decimals in the trim below, so both callers give "0 s".
  if (a == 0) {
    number = zero_number;
    unit = " s";
  } else if (a < 1000u) {
    number = numtext::Printf("%" PRIu64, a);
    unit = units[0];
  } else {
    // The divisor grows by 1000 while the value reaches the next unit: 1234567 ns passes 1e6 but
    // not 1e9, so step 2 picks " ms". The largest product tested is 1e15, well inside uint64.
    uint64_t divisor = 1000u;
    int step = 1;
    while (step <= steps && a >= divisor * 1000u) {
      divisor *= 1000u;
      ++step;
    }
    unit = units[step];
    // Past the last decimal step the divisor has grown to the top unit's.
    number = step <= steps ? TimeNumber(a, divisor) : numtext::Printf("%" PRIu64, a / divisor);
  }
  // Only text with a decimal point is trimmed, so whole numbers such as "100" keep their zeros,
  // while "1.500" becomes "1.5".
  if (number.find('.') != std::string::npos) {
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (!number.empty() && number.back() == '.') number.pop_back();
  }
  return Signed(value < 0, number + unit);
}

}  // namespace

// The decimals are chosen on the unrounded magnitude, so a value just under a boundary prints one
// digit longer: 99.96 gives "100.0".
std::string FormatSig3(double value) {
  if (Invalid(value)) return kInvalidNumberText;
  const double a = std::fabs(value);
  std::string text;
  if (a < 10.0) {
    text = numtext::Printf("%.2lf", a);
  } else if (a < 100.0) {
    text = numtext::Printf("%.1lf", a);
  } else {
    text = numtext::Printf("%.0lf", a);
  }
  return Signed(value < 0.0, text);
}

std::string FormatSig4(double value) {
  if (Invalid(value)) return kInvalidNumberText;
  const double a = std::fabs(value);
  std::string text;
  if (a < 10.0) {
    text = numtext::Printf("%.*lf", 3, a);
  } else if (a < 100.0) {
    text = numtext::Printf("%.*lf", 2, a);
  } else if (a < 1000.0) {
    text = numtext::Printf("%.*lf", 1, a);
  } else {
    text = numtext::Printf("%.0lf", a);
  }
  return Signed(value < 0.0, text);
}

// The argument is in milli-units and each band divides it into its prefix: 0.5 is below 1, so 500
// prints as "500u", and 1500 prints 1.5 as "1.50" with no letter. The "%d" bands truncate through
// int instead of rounding, so 999.9 gives "999m"; every quotient there stays below 1000.
std::string FormatMilliSI(double v) {
  if (Invalid(v)) return kInvalidNumberText;
  if (v < 0.01) return numtext::Printf("%.2fu", v * 1000.0);
  if (v < 0.1) return numtext::Printf("%.1fu", v * 1000.0);
  if (v < 1.0) return numtext::Printf("%du", static_cast<int>(v * 1000.0));
  if (v < 10.0) return numtext::Printf("%.2fm", v);
  if (v < 100.0) return numtext::Printf("%.1fm", v);
  if (v < 1000.0) return numtext::Printf("%dm", static_cast<int>(v));
  if (v < 1e4) return numtext::Printf("%.2f", v / 1000.0);
  if (v < 1e5) return numtext::Printf("%.1f", v / 1000.0);
  if (v < 1e6) return numtext::Printf("%d", static_cast<int>(v / 1000.0));
  if (v < 1e7) return numtext::Printf("%.2fk", v / 1e6);
  if (v < 1e8) return numtext::Printf("%.1fk", v / 1e6);
  if (v < 1e9) return numtext::Printf("%dk", static_cast<int>(v / 1e6));
  if (v < 1e10) return numtext::Printf("%.2fM", v / 1e9);
  if (v < 1e11) return numtext::Printf("%.1fM", v / 1e9);
  if (v < 1e12) return numtext::Printf("%dM", static_cast<int>(v / 1e9));
  return numtext::Printf("%.2lfG", v / 1e12);
}

// Tested here too, since FormatMilliSI's "*****" would otherwise get a "V" appended.
std::string FormatVoltsPerDiv(double millivolts) {
  if (Invalid(millivolts)) return kInvalidNumberText;
  return FormatMilliSI(millivolts) + "V";
}

// Only a text of exactly one character is looked up, by a linear scan of the table; "mm", "K" and
// "" all give 1.
double SIPrefixFactor(std::string_view prefix) {
  struct Entry {
    char letter;
    double factor;
  };
  static constexpr Entry kTable[] = {
      {'y', 1e-24}, {'z', 1e-21}, {'a', 1e-18}, {'f', 1e-15}, {'p', 1e-12}, {'n', 1e-9}, {'u', 1e-6}, {'m', 1e-3},
      {'k', 1e3},   {'M', 1e6},   {'G', 1e9},   {'T', 1e12},  {'P', 1e15},  {'E', 1e18}, {'Z', 1e21}, {'Y', 1e24},
  };
  if (prefix.size() != 1) return 1.0;
  for (const Entry& e : kTable) {
    if (prefix[0] == e.letter) return e.factor;
  }
  return 1.0;
}

// Bands are tested in order: 0 fails the uHz and mHz tests and lands in Hz. 24414 Hz gives 24.414,
// printed as "24.41 kHz".
std::string FormatFrequency(double x) {
  if (Invalid(x)) return kInvalidNumberText;
  if (x > 0.0 && x < 0.001) return FormatSig4(x * 1e6) + " uHz";
  if (x >= 0.001 && x < 1.0) return FormatSig4(x * 1000.0) + " mHz";
  if (x >= 0.0 && x < 1000.0) return FormatSig4(x) + " Hz";
  if (x >= 1000.0 && x < 1e6) return FormatSig4(x / 1000.0) + " kHz";
  if (x >= 1e6 && x < 1e9) return FormatSig4(x / 1e6) + " MHz";
  return FormatSig4(x / 1e9) + " GHz";
}

// Each band truncates: 2500000 gives "2M"; Magnitude keeps INT64_MIN from overflowing.
std::string FormatCount(int64_t count) {
  const uint64_t a = Magnitude(count);
  if (a < 1000u) return numtext::Printf("%" PRIu64, a);
  if (a < 1000000u) return numtext::Printf("%" PRIu64 "k", a / 1000u);
  if (a < 1000000000u) return numtext::Printf("%" PRIu64 "M", a / 1000000u);
  return numtext::Printf("%" PRIu64 "G", a / 1000000000u);
}

std::string FormatTimeNs(int64_t nanoseconds) {
  static const char* const kUnits[] = {" ns", " us", " ms", " s", " ks"};
  return FormatTime(nanoseconds, kUnits, 3, "0");
}

std::string FormatTimePs(int64_t picoseconds) {
  static const char* const kUnits[] = {" ps", " ns", " us", " ms", " s", " ks"};
  return FormatTime(picoseconds, kUnits, 4, "0.0");
}

// Zero has its own text because the uV band would print "0.00 uV"; 1500 mV gives 1.5 and "1.50 V".
std::string FormatVoltage(double millivolts) {
  if (Invalid(millivolts)) return kInvalidNumberText;
  const double a = std::fabs(millivolts);
  std::string text;
  if (a == 0.0) {
    text = "0.00 V";
  } else if (a < 1.0) {
    text = FormatSig3(a * 1000.0) + " uV";
  } else if (a < 1000.0) {
    text = FormatSig3(a) + " mV";
  } else if (a < 1e6) {
    text = FormatSig3(a / 1000.0) + " V";
  } else {
    text = FormatSig3(a / 1e6) + " kV";
  }
  return Signed(millivolts < 0.0, text);
}

// Each decade gets its own decimals in its unit: 12345 ns is below 1e5, so 12.345 prints with one
// decimal as "12.3uS".
std::string FormatTimeNsCaps(double nanoseconds) {
  if (Invalid(nanoseconds)) return kInvalidNumberText;
  const double a = std::fabs(nanoseconds);
  std::string text;
  if (a < 10.0) {
    text = numtext::Printf("%.2fnS", a);
  } else if (a < 100.0) {
    text = numtext::Printf("%.1fnS", a);
  } else if (a < 1000.0) {
    text = numtext::Printf("%.0fnS", a);
  } else if (a < 1e4) {
    text = numtext::Printf("%.2fuS", a / 1000.0);
  } else if (a < 1e5) {
    text = numtext::Printf("%.1fuS", a / 1000.0);
  } else if (a < 1e6) {
    text = numtext::Printf("%.0fuS", a / 1000.0);
  } else if (a < 1e7) {
    text = numtext::Printf("%.2fmS", a / 1e6);
  } else if (a < 1e8) {
    text = numtext::Printf("%.1fmS", a / 1e6);
  } else if (a < 1e9) {
    text = numtext::Printf("%.0fmS", a / 1e6);
  } else if (a < 1e10) {
    text = numtext::Printf("%.2f S", a / 1e9);
  } else if (a < 1e11) {
    text = numtext::Printf("%.1f S", a / 1e9);
  } else if (a < 1e12) {
    text = numtext::Printf("%.0f S", a / 1e9);
  } else {
    return std::string();  // out of range: empty, without a lone "-"
  }
  return Signed(nanoseconds < 0.0, text);
}
