// Base level, cycle RMS, channel delays, cursor readouts, raw extremes and
// the two automotive analyses.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "internal.h"
#include "tolvarin/tolvarin.h"

namespace {

constexpr double kInvalid = -1.0;

// Raw extremes start at -255 / 255, which also act as floor and ceiling.
constexpr int kRawMaxStart = -255;
constexpr int kRawMinStart = 255;

// Records longer than this skip kRawEdgeSkip samples at each end.
constexpr uint32_t kRawFullScanLimit = 2048;
constexpr uint32_t kRawEdgeSkip = 512;

}  // namespace

int64_t tolvarin::FindCrossing(const int16_t* s, uint32_t n, int level) {
  if (n == 0) return -1;
  if (s[0] >= level) {
    for (uint32_t i = 1; i < n; ++i) {
      if (s[i] <= level) return i;
    }
    return -1;
  }
  // Starting below: wait for the signal to rise to the level, then report
  // where it drops strictly below it again.
  bool high = false;
  bool previous = false;
  bool rose = false;
  for (uint32_t i = 1; i < n; ++i) {
    previous = high;
    high = s[i] >= level;
    if (!rose) {
      rose = !previous && high;
    } else if (previous && !high) {
      return i;
    }
  }
  return -1;
}

TOLVARIN_API double CalBaseVolt(const int16_t* min, double factor, int16_t fullScale) {
  return CalTopVolt(min, factor, fullScale);
}

TOLVARIN_API double CalCRMS(const uint32_t* idx, const int16_t* s, double factor, int16_t fullScale) {
  if (idx[2] == 0) return 0.0;
  if (idx[0] > idx[2] || fullScale == 0) return kInvalid;
  const double sum = tolvarin::SumOfSquaredVolts(s, idx[0], static_cast<uint64_t>(idx[2]) + 1, factor, fullScale);
  return std::sqrt(sum / (static_cast<double>(idx[2] - idx[0]) + 1.0));
}

// ---- Delays -------------------------------------------------------------------

TOLVARIN_API double CalPDelay12(const uint32_t* idx1, const uint32_t* idx2, double dt1, double dt2) {
  return static_cast<double>(idx2[0]) * dt2 - static_cast<double>(idx1[0]) * dt1;
}

TOLVARIN_API double CalNDelay12(const int16_t* max1, const int16_t* min1, const int16_t* max2, const int16_t* min2,
                                const int16_t* s1, uint32_t count1, const int16_t* s2, uint32_t count2, double dt1,
                                double dt2) {
  const int64_t c1 = tolvarin::FindCrossing(s1, count1, tolvarin::MiddleLevel(max1, min1));
  const int64_t c2 = tolvarin::FindCrossing(s2, count2, tolvarin::MiddleLevel(max2, min2));
  if (c1 < 0 || c2 < 0) return kInvalid;
  return static_cast<double>(c2) * dt2 - static_cast<double>(c1) * dt1;
}

// ---- Cursors ---------------------------------------------------------------------
// Differences of two positions are formed in 64 bits: any pair of 32-bit
// positions has an exact difference there.

namespace {

double Difference(int32_t a, int32_t b) {
  return static_cast<double>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
}

}  // namespace

TOLVARIN_API double CursorTime(int32_t x1, int32_t x2, double dt) { return std::fabs(Difference(x1, x2) * dt); }

TOLVARIN_API double CursorFrequency(int32_t x1, int32_t x2, double dt) {
  const double t = CursorTime(x1, x2, dt);
  return t == 0.0 ? 0.0 : 1.0 / t;
}

TOLVARIN_API double CursorFFTFrequency(int32_t x1, int32_t x2, double df) { return std::fabs(Difference(x1, x2) * df); }

TOLVARIN_API double CursorVoltage(int32_t y1, int32_t y2, double factor) { return Difference(y1, y2) * factor; }

TOLVARIN_API double CursorTraceVoltage(int16_t y, double factor) { return static_cast<double>(y) * factor; }

// ---- Raw extremes ------------------------------------------------------------------

TOLVARIN_API int16_t GetMaxMinData(int16_t* maxOut, int16_t* minOut, const int16_t* s, uint32_t n) {
  uint32_t first = 0;
  uint32_t last = n;  // one past
  if (n > kRawFullScanLimit) {
    first = kRawEdgeSkip;
    last = n - kRawEdgeSkip;
  }
  int mx = kRawMaxStart;
  int mn = kRawMinStart;
  for (uint32_t i = first; i < last; ++i) {
    const int v = s[i];
    if (v > mx) {
      mx = v;
    } else if (v < mn) {
      mn = v;
    }
  }
  *maxOut = static_cast<int16_t>(mx);
  *minOut = static_cast<int16_t>(mn);
  // The result is a 16-bit value; a spread above 32767 wraps as it always has.
  return mx > mn ? static_cast<int16_t>(mx - mn) : int16_t{0};
}

TOLVARIN_API int32_t GetAmpData(const int16_t* s, uint32_t n) {
  int mx = kRawMaxStart;
  int mn = kRawMinStart;
  for (uint32_t i = 0; i < n; ++i) {
    const int v = s[i];
    if (v > mx) {
      mx = v;
    } else if (v < mn) {
      mn = v;
    }
  }
  return mx - mn;
}

// ---- Automotive ---------------------------------------------------------------------

namespace {

// Whether a neighbour is far enough from a peak to smooth it: the difference
// truncated towards zero exceeds 16 in magnitude. A NaN difference is not.
bool FarFrom(float extreme, float neighbour) { return std::fabs(std::trunc(extreme - neighbour)) > 16.0f; }

}  // namespace

TOLVARIN_API float GetAutoMotiveMaxMinData(float* maxOut, float* minOut, const float* s, uint32_t n) {
  if (n == 0) return 0.0f;

  // Neighbour distance: 10 for each full 2500 samples, in single precision.
  // It is kept in 32 bits: records beyond 8 million samples would wrap a
  // 16-bit distance.
  const float kf = static_cast<float>(n / 2500u) * 0.2f * 50.0f;
  const int64_t k = static_cast<int64_t>(kf);

  uint64_t first = 0;
  uint64_t last = n;  // one past
  if (n > kRawFullScanLimit) {
    first = kRawEdgeSkip;
    last = n - kRawEdgeSkip;
  } else if (2 * static_cast<uint64_t>(k) < n) {
    first = static_cast<uint64_t>(k);
    last = n - static_cast<uint64_t>(k);
  } else {
    last = 0;
  }

  float mx = -255.0f;
  float mn = 255.0f;
  int64_t imx = 0;
  int64_t imn = 0;
  for (uint64_t i = first; i < last; ++i) {
    const float v = s[i];
    if (v > mx) {
      mx = v;
      imx = static_cast<int64_t>(i);
    } else if (v < mn) {
      mn = v;
      imn = static_cast<int64_t>(i);
    }
  }

  float outMax = mx;
  float outMin = mn;
  const int64_t count = n;
  if (imx - k >= 0 && imx + k < count) {
    const float a = s[imx - k];
    const float b = s[imx + k];
    if (FarFrom(mx, a) && FarFrom(mx, b)) {
      const float larger = a > b ? a : b;
      outMax = static_cast<float>(0.7 * mx + 0.3 * larger);
    }
  }
  if (imn - k >= 0 && imn + k < count) {
    const float a = s[imn - k];
    const float b = s[imn + k];
    if (FarFrom(mn, a) && FarFrom(mn, b)) {
      const float smaller = a < b ? a : b;
      outMin = static_cast<float>(0.3 * mn + 0.7 * smaller);
    }
  }
  if (outMax < 0.0f) outMax = 0.0f;
  if (outMin > 0.0f) outMin = 0.0f;
  *maxOut = outMax;
  *minOut = outMin;
  return outMax > outMin ? outMax - outMin : 0.0f;
}

TOLVARIN_API double AMCalSecondaryIgnitionPlugLead(const int16_t* s, uint32_t n, double dt, double* t1Out,
                                                   int16_t* ampOut, double* t2Out, int16_t* meanOut) {
  if (n == 0) {
    *t1Out = 0.0;
    *ampOut = 0;
    *t2Out = 0.0;
    *meanOut = 0;
    return kInvalid;
  }

  int peak = kRawMaxStart;
  int opposite = kRawMinStart;
  uint32_t peakAt = 0;
  uint32_t oppositeAt = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const int v = s[i];
    if (v > peak) {
      peak = v;
      peakAt = i;
    } else if (v < opposite) {
      opposite = v;
      oppositeAt = i;
    }
  }
  // The peak is the extreme of larger magnitude.
  if (std::abs(peak) < std::abs(opposite)) {
    std::swap(peak, opposite);
    std::swap(peakAt, oppositeAt);
  }
  *ampOut = static_cast<int16_t>(std::abs(peak - opposite));  // 16-bit result

  uint32_t p = oppositeAt;
  *t1Out = 0.0;
  if (peakAt > oppositeAt) {
    *t1Out = static_cast<double>(peakAt - oppositeAt) * dt;
    p = peakAt;
  }

  // Second peak: the largest magnitude from 50 samples after p.
  int best = 0;
  uint32_t j = 0;
  for (uint64_t i = static_cast<uint64_t>(p) + 50; i < n; ++i) {
    const int a = std::abs(static_cast<int>(s[i]));
    if (a > best) {
      best = a;
      j = static_cast<uint32_t>(i);
    }
  }
  *t2Out = 0.0;
  if (j > p) {
    *t2Out = static_cast<double>(j - p) * dt;
  } else {
    j = p;
  }

  // Mean between the peaks, divided by the distance j - p (one more than
  // the number of samples summed). Summed in 64 bits: a long record would
  // overflow 32; the quotient always fits 16 bits.
  int64_t sum = 0;
  for (uint32_t i = p + 1; i < j; ++i) sum += s[i];
  *meanOut = j == p ? int16_t{0} : static_cast<int16_t>(sum / static_cast<int64_t>(j - p));
  return 1.0;
}
