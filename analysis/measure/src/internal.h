// Helpers shared by several exports; not exported.
#pragma once

#include <cmath>
#include <cstdint>

namespace tolvarin {

// A sample in 1/25 division as a voltage: s * factor * 8 / fullScale, in
// exactly that order (callers have rejected fullScale = 0).
inline double SampleToVolt(int s, double factor, int16_t fullScale) {
  return static_cast<double>(s) * factor * 8.0 / static_cast<double>(fullScale);
}

// Sum, in index order, of SampleToVolt(s[i])^2 for i in first .. last-1.
double SumOfSquaredVolts(const int16_t* s, uint64_t first, uint64_t last, double factor, int16_t fullScale);

// Middle level of two level arrays: (top + base) / 2, truncating towards
// zero. Always fits 16 bits.
inline int MiddleLevel(const int16_t* max, const int16_t* min) {
  return (static_cast<int>(max[4]) + static_cast<int>(min[4])) / 2;
}

// First falling passage through level; -1 when there is none. Returns a
// 64-bit index so that no record length can overflow it.
int64_t FindCrossing(const int16_t* s, uint32_t n, int level);

}  // namespace tolvarin
