// Number and unit formatters for the scope's screen texts, lists and edit
// fields. Every function returns a new UTF-8 string and keeps no state.
//
// The texts never depend on the user's locale: a German desktop still
// shows "1.500 kHz" (all printing goes through numtext).
//
// Values that are not numbers: a NaN or an infinity given to any of the
// double formatters gives kInvalidNumberText ("*****", the text the scope
// shows for an invalid measurement), never a garbage number.
//
// Negative values: unless a function says otherwise, the absolute value is
// formatted and "-" is put in front of the finished text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text for a NaN or infinite argument.
inline constexpr const char kInvalidNumberText[] = "*****";

// About 3 significant digits: "%.2f" below 10, "%.1f" below 100, else "%.0f"
// (chosen on the unrounded value: 9.999 gives "10.00").
std::string FormatSig3(double value);

// About 4 significant digits: 3, 2, 1 or 0 decimals below 10, 100, 1000 and
// above ("999.96" gives "1000.0").
std::string FormatSig4(double value);

// Compact SI text of a value in milli-units, without a unit: "10.0u",
// "1.00m", "500m", "2.00", "100", "1.00k", ..., "1.00G". Signs are not
// handled: every negative value falls into the smallest range ("-5000.00u").
std::string FormatMilliSI(double v);

// Channel volts/div label: FormatMilliSI of millivolts followed by "V".
std::string FormatVoltsPerDiv(double millivolts);

// Factor of one SI prefix letter ("m" 1e-3, "M" 1e6, "y" 1e-24 .. "Y" 1e24,
// case-sensitive, whole text). Anything else, the empty text too, gives 1.
double SIPrefixFactor(std::string_view prefix);

// FormatSig4 of the value in uHz, mHz, Hz, kHz, MHz or GHz, with a space
// before the unit ("24.41 kHz"). No sign is added: every negative value is
// shown in GHz ("-0.000 GHz").
std::string FormatFrequency(double x);

// Integer with k, M or G after integer division ("1500" gives "1k"); the
// absolute value is printed, without sign.
std::string FormatCount(int64_t count);

// Time in ns, us, ms, s or ks with up to 3 decimals, trailing zeros removed
// ("1.5 us", "2 us", "1.235 ms", "-8 ns", "0 s", "1 ks").
std::string FormatTimeNs(int64_t nanoseconds);

// The same one step lower: ps, ns, us, ms, s, ks ("2.5 ns", "0 s").
std::string FormatTimePs(int64_t picoseconds);

// FormatSig3 of millivolts in uV, mV, V or kV ("0.00 V", "500 uV",
// "-1.50 V", "2.00 kV").
std::string FormatVoltage(double millivolts);

// Nanoseconds with a capitalised unit and no space before nS/uS/mS
// ("8.00nS", "12.3uS", "2.50 S"); 1e12 ns and more give an empty text.
std::string FormatTimeNsCaps(double nanoseconds);
