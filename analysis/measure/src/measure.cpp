// Amplitude, time and ratio measurements over the level arrays, the index
// triple and the samples.
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "internal.h"
#include "tolvarin/tolvarin.h"

using tolvarin::SampleToVolt;

namespace {

constexpr double kInvalid = -1.0;

// Edge level min4 + (max4 - min4) * p, truncated towards zero to 16 bits.
// The product and the sum are exact in double. A fraction outside 0 .. 1 can
// leave the 16-bit range; such levels saturate instead of wrapping. A NaN
// fraction (or an infinite one over a flat signal) has no level.
bool EdgeLevel(const int16_t* max, const int16_t* min, float p, int& level) {
  if (std::isnan(p)) return false;
  const double v =
      static_cast<double>(min[4]) + static_cast<double>(static_cast<int>(max[4]) - min[4]) * static_cast<double>(p);
  if (std::isnan(v)) return false;  // 0 * infinity
  const double t = std::trunc(v);
  if (t >= 32767.0) {
    level = 32767;
  } else if (t <= -32768.0) {
    level = -32768;
  } else {
    level = static_cast<int>(t);
  }
  return true;
}

// Number of samples idx[0] .. idx[2], both included; 0 for a triple whose
// end lies before its start (not one FindPeriod writes).
double PeriodLength(const uint32_t* idx) {
  if (idx[0] > idx[2]) return 0.0;
  return static_cast<double>(idx[2] - idx[0]) + 1.0;
}

// Difference of two indexes as an unsigned 32-bit value.
double IndexSpan(uint32_t from, uint32_t to) { return static_cast<double>(to - from); }

}  // namespace

double tolvarin::SumOfSquaredVolts(const int16_t* s, uint64_t first, uint64_t last, double factor, int16_t fullScale) {
  double sum = 0.0;
  uint64_t i = first;
#ifdef __SSE2__
  // Eight voltages and squares at a time, two per lane pair: each lane does
  // exactly the scalar operations (convert, * factor, * 8, / fullScale,
  // square), and the squares are then added one by one in index order.
  const __m128d vf = _mm_set1_pd(factor);
  const __m128d v8 = _mm_set1_pd(8.0);
  const __m128d vfs = _mm_set1_pd(static_cast<double>(fullScale));
  alignas(16) double sq[8];
  for (; last - i >= 8; i += 8) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i lo32 = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    const __m128i hi32 = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
    const __m128i parts[4] = {lo32, _mm_unpackhi_epi64(lo32, lo32), hi32, _mm_unpackhi_epi64(hi32, hi32)};
    for (int k = 0; k < 4; ++k) {
      __m128d v = _mm_cvtepi32_pd(parts[k]);
      v = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(v, vf), v8), vfs);
      _mm_store_pd(sq + 2 * k, _mm_mul_pd(v, v));
    }
    for (int k = 0; k < 8; ++k) sum += sq[k];
  }
#endif
  for (; i < last; ++i) {
    const double v = SampleToVolt(s[i], factor, fullScale);
    sum += v * v;  // the exact square, as pow(v, 2.0) rounds it
  }
  return sum;
}

// ---- Voltages -------------------------------------------------------------

TOLVARIN_API double CalMaxVolt(const int16_t* max, double factor, int16_t fullScale) {
  if (fullScale == 0) return kInvalid;
  return SampleToVolt(max[0], factor, fullScale);
}

TOLVARIN_API double CalMinVolt(const int16_t* min, double factor, int16_t fullScale) {
  if (fullScale == 0) return kInvalid;
  return SampleToVolt(min[0], factor, fullScale);
}

TOLVARIN_API double CalTopVolt(const int16_t* levels, double factor, int16_t fullScale) {
  if (fullScale == 0) return kInvalid;
  return SampleToVolt(levels[4], factor, fullScale);
}

TOLVARIN_API double CalVpp(const int16_t* max, const int16_t* min, double factor, int16_t fullScale) {
  if (fullScale == 0) return kInvalid;
  return factor * 8.0 / static_cast<double>(fullScale) * static_cast<double>(static_cast<int>(max[0]) - min[0]);
}

TOLVARIN_API double CalAmplitude(const int16_t* max, const int16_t* min, double factor, int16_t fullScale) {
  if (fullScale == 0) return kInvalid;
  return static_cast<double>(static_cast<int>(max[4]) - min[4]) * factor * 8.0 / static_cast<double>(fullScale);
}

TOLVARIN_API double CalMidVolt(const int16_t* max, const int16_t* min, double factor, int16_t fullScale) {
  if (fullScale == 0) return kInvalid;
  const double mid = static_cast<double>(min[4]) + static_cast<double>(static_cast<int>(max[4]) - min[4]) / 2.0;
  return mid * factor * 8.0 / static_cast<double>(fullScale);
}

TOLVARIN_API double CalRMS(const int16_t* s, uint32_t n, double factor, int16_t fullScale) {
  if (n == 0 || fullScale == 0) return kInvalid;
  const double sum = tolvarin::SumOfSquaredVolts(s, 0, n, factor, fullScale);
  return std::sqrt(sum / static_cast<double>(n));
}

TOLVARIN_API double CalAverage(const int16_t* s, uint32_t n) {
  if (n == 0) return kInvalid;
  int64_t sum = 0;
  if (n <= 500) {
    for (uint32_t i = 0; i < n; ++i) sum += s[i];
    return static_cast<double>(sum) / static_cast<double>(n);
  }
  // Longer records skip 16 samples at each end.
  for (uint32_t i = 16; i < n - 16; ++i) sum += s[i];
  return static_cast<double>(sum) / static_cast<double>(n - 32);
}

TOLVARIN_API double CalMean(const int16_t* s, uint32_t n, double factor, int16_t fullScale) {
  if (n == 0 || fullScale == 0) return kInvalid;
  return CalAverage(s, n) * factor * 8.0 / static_cast<double>(fullScale);
}

TOLVARIN_API double CalCMean(const uint32_t* idx, const int16_t* s, double factor, int16_t fullScale) {
  if (idx[2] == 0) return 0.0;
  const double count = PeriodLength(idx);
  if (count == 0.0 || fullScale == 0) return kInvalid;
  double sum = 0.0;
  for (uint64_t i = idx[0]; i <= idx[2]; ++i) sum += static_cast<double>(s[i]);
  return sum / count * factor * 8.0 / static_cast<double>(fullScale);
}

// ---- Aberrations ------------------------------------------------------------

TOLVARIN_API double CalPreShoot(const int16_t* max, const int16_t* min) {
  const int amplitude = static_cast<int>(max[4]) - min[4];
  if (amplitude == 0) return kInvalid;
  return static_cast<double>(static_cast<int>(min[4]) - min[0]) / static_cast<double>(amplitude);
}

TOLVARIN_API double CalOverShoot(const int16_t* max, const int16_t* min) {
  const int amplitude = static_cast<int>(max[4]) - min[4];
  if (amplitude == 0) return kInvalid;
  return static_cast<double>(static_cast<int>(max[0]) - max[4]) / static_cast<double>(amplitude);
}

// ---- Period-based -------------------------------------------------------------

namespace {

double PeriodTime(const uint32_t* idx, double dt) {
  if (dt == 0.0 || idx[2] == 0) return 0.0;
  return IndexSpan(idx[0], idx[2]) * dt;
}

double PositiveOr(double v) { return v > 0.0 ? v : kInvalid; }

double DutyCycle(uint32_t part, uint32_t period) {
  if (part == 0 || period == 0) return kInvalid;
  return static_cast<double>(part) / static_cast<double>(period);
}

}  // namespace

TOLVARIN_API double CalPeriod(const uint32_t* idx, double dt) { return PositiveOr(PeriodTime(idx, dt)); }

TOLVARIN_API double CalFrequency(const uint32_t* idx, double dt) {
  const double t = PeriodTime(idx, dt);
  return t > 0.0 ? 1.0 / t : kInvalid;
}

TOLVARIN_API double CalPPulseWidth(const uint32_t* idx, double dt) {
  return PositiveOr(IndexSpan(idx[0], idx[1]) * dt);
}

TOLVARIN_API double CalNPulseWidth(const uint32_t* idx, double dt) {
  return PositiveOr(IndexSpan(idx[1], idx[2]) * dt);
}

TOLVARIN_API double CalPDutyCycle(const uint32_t* idx) { return DutyCycle(idx[1] - idx[0], idx[2] - idx[0]); }

TOLVARIN_API double CalNDutyCycle(const uint32_t* idx) { return DutyCycle(idx[2] - idx[1], idx[2] - idx[0]); }

// ---- Edge times -----------------------------------------------------------------
//
// The first sample counts as high only when strictly above the level, later
// samples when at or above it.

namespace {

// The time from the first crossing of `first` to the next crossing of
// `second` in the edge's direction (upwards when rising).
template <bool Rising>
double EdgeTime(const int16_t* s, uint32_t n, double dt, int first, int second) {
  uint32_t start = 0;
  uint32_t end = 0;
  bool found = false;
  int level = first;
  bool high = s[0] > level;
  bool previous = high;
  for (uint32_t i = 1; i < n; ++i) {
    previous = high;
    high = s[i] >= level;
    const bool crossed = Rising ? (!previous && high) : (previous && !high);
    if (!crossed) continue;
    if (found) {
      end = i;
      break;
    }
    start = i;
    found = true;
    level = second;
    if (Rising ? s[i] >= second : s[i] <= second) {  // faster than one sample
      end = i;
      break;
    }
    high = !Rising;
  }
  if (end < start) return kInvalid;  // started but never reached the other level
  return static_cast<double>(end - start) * dt;
}

}  // namespace

TOLVARIN_API double CalRiseTime(const int16_t* max, const int16_t* min, const int16_t* s, uint32_t n, double dt,
                                float hi, float lo) {
  int levelHi = 0;
  int levelLo = 0;
  if (n == 0 || !EdgeLevel(max, min, hi, levelHi) || !EdgeLevel(max, min, lo, levelLo)) {
    return kInvalid;
  }
  return EdgeTime<true>(s, n, dt, levelLo, levelHi);
}

TOLVARIN_API double CalFallTime(const int16_t* max, const int16_t* min, const int16_t* s, uint32_t n, double dt,
                                float hi, float lo) {
  int levelHi = 0;
  int levelLo = 0;
  if (n == 0 || !EdgeLevel(max, min, hi, levelHi) || !EdgeLevel(max, min, lo, levelLo)) {
    return kInvalid;
  }
  return EdgeTime<false>(s, n, dt, levelHi, levelLo);
}
