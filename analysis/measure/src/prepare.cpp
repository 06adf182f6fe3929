// PreMeas and FindPeriod: the two passes every measurement starts from.
#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "internal.h"
#include "tolvarin/tolvarin.h"

namespace {

constexpr int kSlots = 5;
constexpr int kMaxStart = -32767;  // symmetric start values, not -32768
constexpr int kMinStart = 32767;
constexpr int kHysteresis = 6;

// Whether any of count samples (a multiple of 8) lies above hi or below lo.
bool AnyOutside(const int16_t* s, uint32_t count, int hi, int lo) {
#ifdef __SSE2__
  const __m128i vhi = _mm_set1_epi16(static_cast<int16_t>(hi));
  const __m128i vlo = _mm_set1_epi16(static_cast<int16_t>(lo));
  __m128i outside = _mm_setzero_si128();
  for (uint32_t j = 0; j < count; j += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi16(v, vhi), _mm_cmplt_epi16(v, vlo)));
  }
  return _mm_movemask_epi8(outside) != 0;
#else
  bool any = false;
  for (uint32_t j = 0; j < count; ++j) any |= (s[j] > hi) | (s[j] < lo);
  return any;
#endif
}

}  // namespace

TOLVARIN_API void PreMeas(int16_t* maxOut, int16_t* minOut, const int16_t* s, uint32_t n) {
  int mx[kSlots];
  int mn[kSlots];
  std::fill(mx, mx + kSlots, kMaxStart);
  std::fill(mn, mn + kSlots, kMinStart);

  // A sample at or below every maximum slot and at or above every minimum
  // slot changes nothing; once the slots have filled that is nearly every
  // sample. Whole blocks of such samples are skipped after one vector test,
  // the others go through the cascade sample by sample.
  int lowestMax = kMaxStart;
  int highestMin = kMinStart;
  auto cascade = [&](int v) {
    if (v <= lowestMax && v >= highestMin) return;
    // Only the first slot that the sample beats takes it.
    bool placed = false;
    for (int k = 0; k < kSlots; ++k) {
      if (v > mx[k]) {
        mx[k] = v;
        placed = true;
        break;
      }
    }
    if (!placed) {
      for (int k = 0; k < kSlots; ++k) {
        if (v < mn[k]) {
          mn[k] = v;
          break;
        }
      }
    }
    lowestMax = *std::min_element(mx, mx + kSlots);
    highestMin = *std::max_element(mn, mn + kSlots);
  };

  constexpr uint32_t kBlock = 64;
  uint32_t i = 0;
  for (; n - i >= kBlock; i += kBlock) {
    if (!AnyOutside(s + i, kBlock, lowestMax, highestMin)) continue;
    for (uint32_t j = 0; j < kBlock; ++j) cascade(s[i + j]);
  }
  for (; i < n; ++i) cascade(s[i]);

  for (int k = 0; k < kSlots; ++k) {
    maxOut[k] = static_cast<int16_t>(mx[k]);
    minOut[k] = static_cast<int16_t>(mn[k]);
  }
}

TOLVARIN_API void FindPeriod(uint32_t* idxOut, const int16_t* max, const int16_t* min, const int16_t* s, uint32_t n) {
  idxOut[0] = idxOut[1] = idxOut[2] = 0;
  if (n == 0) return;  // no sample 0 to start the state from

  const int mid = tolvarin::MiddleLevel(max, min);
  bool high = s[0] > mid;
  bool previous = high;
  int phase = 0;
  uint32_t found[2] = {0, 0};

  // Every second sample from index 1; within the hysteresis band neither
  // flag changes, so a band sample never makes an edge of its own.
  for (uint64_t i = 1; i < n; i += 2) {
    const int v = s[i];
    if (v + kHysteresis < mid) {
      previous = high;
      high = false;
    } else if (v - kHysteresis > mid) {
      previous = high;
      high = true;
    }

    const bool rose = !previous && high;
    const bool fell = previous && !high;
    if (phase == 0) {
      if (rose) {
        found[0] = static_cast<uint32_t>(i);
        phase = 1;
      }
    } else if (phase == 1) {
      if (fell) {
        found[1] = static_cast<uint32_t>(i);
        phase = 2;
      }
    } else if (rose) {
      // A full period: only now publish the triple, so a partial period
      // never leaves partial indexes.
      idxOut[0] = found[0];
      idxOut[1] = found[1];
      idxOut[2] = static_cast<uint32_t>(i);
      return;
    }
  }
}
