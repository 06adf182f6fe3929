// Small helpers for the measurement tests: exact-size heap copies of sample
// arrays (so that the address sanitizer flags any read past the count) and
// the square wave used by several tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

namespace tolvarin_test {

template <typename T>
class Exact {
 public:
  explicit Exact(const std::vector<T>& v) : n_(v.size()), p_(new T[v.size()]) {
    if (n_ != 0) std::memcpy(p_.get(), v.data(), n_ * sizeof(T));
  }
  Exact(std::initializer_list<T> v) : Exact(std::vector<T>(v)) {}
  const T* data() const { return p_.get(); }
  uint32_t size() const { return static_cast<uint32_t>(n_); }

 private:
  size_t n_;
  std::unique_ptr<T[]> p_;
};

using Samples = Exact<int16_t>;

// -50 for 0-99, +50 for 100-199, -50 for 200-299, +50 for 300-399, -50 for
// 400-499.
inline std::vector<int16_t> SquareWave500() {
  std::vector<int16_t> s(500);
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 100) % 2 == 1 ? 50 : -50;
  return s;
}

struct Levels {
  int16_t max[5];
  int16_t min[5];
};

// Level arrays whose slots 0 and 4 are given (the others are never read).
inline Levels MakeLevels(int16_t max0, int16_t top, int16_t min0, int16_t base) {
  return Levels{{max0, top, top, top, top}, {min0, base, base, base, base}};
}

// Levels whose middle crossing is 0 (50 / -50 around it).
inline const Levels kMid0 = MakeLevels(50, 50, -50, -50);

}  // namespace tolvarin_test

namespace tolvarin_test {

// Table cases print as their name (parameter names in test listings).
template <typename T>
requires requires(const T& t) { t.name; }
void PrintTo(const T& c, std::ostream* os) { *os << c.name; }

}  // namespace tolvarin_test
