// Numbers as the instrument writes and reads them, whatever the process's
// locale: "%e" layout out, a C-style decimal prefix in.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace brisolt::fake::detail {

// "%e": 1.000000e+01.
inline std::string Sci(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
  return std::string(buf, r.ptr);
}

// "%.3e": 2.500e+05 (nine characters for a positive value below 1e100).
inline std::string Sci3(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 3);
  return std::string(buf, r.ptr);
}

// The longest decimal prefix after leading blanks, as strtod reads it;
// `ok` false (and 0) when there is none or it is not finite.
inline double ParseNumber(std::string_view s, bool* ok = nullptr) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  double v = 0.0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  const bool good = r.ec == std::errc() && std::isfinite(v);
  if (ok) *ok = good;
  return good ? v : 0.0;
}

// Like ParseNumber, but the whole text must be the number.
inline bool ParseWholeNumber(std::string_view s, double* out) {
  size_t i = 0;
  if (i < s.size() && s[i] == '+') ++i;
  double v = 0.0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// A command field without the blanks and carriage return around it.
inline std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

}  // namespace brisolt::fake::detail
