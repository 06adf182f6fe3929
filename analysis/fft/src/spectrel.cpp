// Magnitude spectrum: windowed radix-2 decimation-in-frequency FFT.
//
// Every arithmetic step follows a fixed order in double precision, so the
// result is the same to the last bit on every build (no FMA contraction, no
// fast-math). For speed the work array is kept as separate real and
// imaginary arrays (each table and part starting at its own place within a
// page, so strided streams do not crowd the same cache sets), the input is
// windowed while the first stages (up to three) read it, pairs of stages
// share one pass, large transforms finish each block that fits the cache
// before the next one, depth first, and the bit reversal is applied while
// reading the magnitudes (entry k after the reversal is entry BitReverse(k)
// before it; up to 8192 samples the last pass writes them itself, above it
// the last pass leaves the even entries' squares in order). None of
// this changes a single operation or its operands: within a stage the
// butterflies are independent, so only their order in time differs. What is
// left out is only what no bin sees: the terms of the first stages that add
// a product of a zero imaginary part, and the odd entries' last butterflies
// where no bin comes from them. The tests hold the result to a plain
// step-by-step version of the algorithm, bit for bit.
//
// What depends only on the size and the window (the window coefficients
// and their sum, the twiddle table, each pass's twiddles, the bit-reversal
// table) is built once and kept in a small shared cache: a scope that
// transforms 2048 samples many times a second would otherwise spend most of
// each call on cosines. Cached tables are immutable and handed out as
// reference-counted snapshots under a mutex, so concurrent calls stay safe;
// they are built by the very arithmetic a call without them would use, so
// no result depends on what the cache holds. The cache is small: each of
// the two caches (windows, transform plans) keeps at most 8 tables within
// 1.5 MB, those of up to 2^16 samples, dropping the least recently used;
// larger tables are built for the call alone. The bit reversal is computed
// as the magnitudes are read, so a plan holds only twiddles (16 bytes a
// sample). The work array of the largest recent call up to 2^16 samples is
// kept for the next call too. Everything else a call takes goes back before
// it returns: large arrays are mapped pages of their own, unmapped at the
// end of the call, so a process keeps at most about 4 MB after any call.
#include "spectrel/spectrel.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The butterfly loops also come in variants for wider vector units (AVX2,
// and the AVX-512 level of x86-64-v4), picked at run time. Contraction
// stays off there too (no fused multiply-add), so every lane computes what
// the plain loop computes, bit for bit. Sanitizer builds keep the plain
// loops alone: the run-time choice is made while the library is relocated,
// before a sanitizer's runtime is ready for it. The tests build the library
// once more with each variant alone (SPECTREL_PLAIN_LOOPS_ONLY,
// SPECTREL_WIDE_LOOPS_ONLY, SPECTREL_WIDER_LOOPS_ONLY) to hold each to the
// same bits whatever the machine would pick.
#if defined(SPECTREL_PLAIN_LOOPS_ONLY)
#define SPECTREL_WIDE_VARIANTS
#elif defined(SPECTREL_WIDE_LOOPS_ONLY)
#define SPECTREL_WIDE_VARIANTS __attribute__((target("avx2")))
#elif defined(SPECTREL_WIDER_LOOPS_ONLY)
#define SPECTREL_WIDE_VARIANTS __attribute__((target("arch=x86-64-v4")))
#elif defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define SPECTREL_WIDE_VARIANTS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define SPECTREL_WIDE_VARIANTS
#endif

// Before a loop whose iterations read and write no entry another one
// writes, where the compiler cannot prove it (entries at a run-time
// distance through one pointer), so that it may use vector registers.
#if defined(__clang__)
// Instrumented for the sanitizers, clang may keep such a loop scalar and
// says so; the hint is an offer, not a requirement.
#pragma clang diagnostic ignored "-Wpass-failed"
#define SPECTREL_INDEPENDENT_ITERATIONS _Pragma("clang loop vectorize(assume_safety)")
#else
#define SPECTREL_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#endif

// Window coefficients w[0..n-1], n >= 2; any window above 5 is rectangular.
void BuildWindow(uint32_t n, uint16_t window, double* w) {
  const double a = 8.0 * std::atan(1.0) / static_cast<double>(n - 1);
  const double last = static_cast<double>(n - 1);
  const uint32_t half = n / 2;
  switch (window) {
    case 1:  // Hanning
      for (uint32_t i = 0; i < n; ++i) w[i] = 0.5 - 0.5 * std::cos(a * static_cast<double>(i));
      break;
    case 2:  // Hamming
      for (uint32_t i = 0; i < n; ++i) w[i] = 0.54 - 0.46 * std::cos(a * static_cast<double>(i));
      break;
    case 3:  // Blackman
      for (uint32_t i = 0; i < n; ++i) {
        const double di = static_cast<double>(i);
        w[i] = 0.42 - 0.5 * std::cos(a * di) + 0.08 * std::cos(2.0 * a * di);
      }
      break;
    case 4:  // triangle
      for (uint32_t i = 0; i < n; ++i) {
        const double di = static_cast<double>(i);
        w[i] = i < half ? 2.0 * di / last : 2.0 - 2.0 * di / last;
      }
      break;
    case 5:  // flat top
      for (uint32_t i = 0; i < n; ++i) {
        const double di = static_cast<double>(i);
        w[i] = (1.0 - 1.93 * std::cos(a * di) + 1.29 * std::cos(2.0 * a * di) - 0.388 * std::cos(3.0 * a * di) +
                0.0322 * std::cos(4.0 * a * di)) /
               2.0;
      }
      break;
    default:  // rectangular
      for (uint32_t i = 0; i < n; ++i) w[i] = 1.0;
      break;
  }
}

// Mode 1 loads the windowed real input (imaginary parts 0); any other mode
// multiplies both parts by the window.
void ApplyWindow(double* re, double* im, int mode, uint32_t n, const double* w) {
  if (mode == 1) {
    for (uint32_t i = 0; i < n; ++i) {
      re[i] = re[i] * w[i];
      im[i] = 0.0;
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      re[i] = re[i] * w[i];
      im[i] = im[i] * w[i];
    }
  }
}

// index with its low `bits` bits reversed.
uint32_t BitReverse(uint32_t index, int bits) {
  uint32_t v = index;
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  v = (v >> 16) | (v << 16);
  return bits == 0 ? 0u : v >> (32 - bits);
}

// One run of butterflies a = a + b, b = (a - b) * t over `count` pairs.
SPECTREL_WIDE_VARIANTS void Butterflies(double* __restrict ar, double* __restrict ai, double* __restrict br,
                                        double* __restrict bi, const double* __restrict tr, const double* __restrict ti,
                                        std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const double a_r = ar[k], a_i = ai[k], b_r = br[k], b_i = bi[k];
    ar[k] = a_r + b_r;
    ai[k] = a_i + b_i;
    const double d_r = a_r - b_r, d_i = a_i - b_i;
    br[k] = d_r * tr[k] - d_i * ti[k];
    bi[k] = d_i * tr[k] + d_r * ti[k];
  }
}

// Four entries through two radix-2 stages: the span-4q butterflies (0, 2)
// with twiddle A0 and (1, 3) with A1, then the span-2q ones (0, 1) and (2, 3)
// with B, each butterfly with the operands the stage-by-stage order gives it.
struct Quad {
  double r0, i0, r1, i1, r2, i2, r3, i3;
};
inline Quad TwoStageKernel(const Quad& x, double a0r, double a0i, double a1r, double a1i, double b_r, double b_i) {
  const double s02r = x.r0 + x.r2, s02i = x.i0 + x.i2;
  const double e02r = x.r0 - x.r2, e02i = x.i0 - x.i2;
  const double d02r = e02r * a0r - e02i * a0i, d02i = e02i * a0r + e02r * a0i;
  const double s13r = x.r1 + x.r3, s13i = x.i1 + x.i3;
  const double e13r = x.r1 - x.r3, e13i = x.i1 - x.i3;
  const double d13r = e13r * a1r - e13i * a1i, d13i = e13i * a1r + e13r * a1i;
  const double f01r = s02r - s13r, f01i = s02i - s13i;
  const double f23r = d02r - d13r, f23i = d02i - d13i;
  return Quad{s02r + s13r, s02i + s13i, f01r * b_r - f01i * b_i, f01i * b_r + f01r * b_i,
              d02r + d13r, d02i + d13i, f23r * b_r - f23i * b_i, f23i * b_r + f23r * b_i};
}

// Two stages in one pass over a block of span 4q, pj = block + j q + k.
inline void TwoStagesBlock(double* __restrict p0r, double* __restrict p0i, double* __restrict p1r,
                           double* __restrict p1i, double* __restrict p2r, double* __restrict p2i,
                           double* __restrict p3r, double* __restrict p3i, const double* __restrict a0r,
                           const double* __restrict a0i, const double* __restrict a1r, const double* __restrict a1i,
                           const double* __restrict b_r, const double* __restrict b_i, std::size_t q) {
  for (std::size_t k = 0; k < q; ++k) {
    const Quad y = TwoStageKernel(Quad{p0r[k], p0i[k], p1r[k], p1i[k], p2r[k], p2i[k], p3r[k], p3i[k]}, a0r[k], a0i[k],
                                  a1r[k], a1i[k], b_r[k], b_i[k]);
    p0r[k] = y.r0;
    p0i[k] = y.i0;
    p1r[k] = y.r1;
    p1i[k] = y.i1;
    p2r[k] = y.r2;
    p2i[k] = y.i2;
    p3r[k] = y.r3;
    p3i[k] = y.i3;
  }
}

// TwoStagesBlock over the blocks of span 4q in the `count` entries at re /
// im, g_r / g_i holding the span-4q twiddles of pairs k and q + k, then the
// span-2q ones. One call covers a whole run of small blocks.
template <std::size_t kQ>
[[gnu::always_inline]] inline void TwoStagesOf(double* re, double* im, const double* g_r, const double* g_i,
                                               std::size_t q, std::size_t count) {
  const std::size_t qq = kQ != 0 ? kQ : q;
  for (std::size_t base = 0; base < count; base += 4 * qq) {
    double* const r = re + base;
    double* const i = im + base;
    TwoStagesBlock(r, i, r + qq, i + qq, r + 2 * qq, i + 2 * qq, r + 3 * qq, i + 3 * qq, g_r, g_i, g_r + qq, g_i + qq,
                   g_r + 2 * qq, g_i + 2 * qq, qq);
  }
}

SPECTREL_WIDE_VARIANTS void TwoStages(double* re, double* im, const double* g_r, const double* g_i, std::size_t q,
                                      std::size_t count) {
  // The smallest blocks with their length known, so that the compiler lays
  // their few entries straight into vector registers.
  if (q == 4) {
    TwoStagesOf<4>(re, im, g_r, g_i, q, count);
  } else if (q == 16) {
    TwoStagesOf<16>(re, im, g_r, g_i, q, count);
  } else {
    TwoStagesOf<0>(re, im, g_r, g_i, q, count);
  }
}

// One butterfly on entries p and q with twiddle (t_r, t_i).
inline void Butterfly(double& p_r, double& p_i, double& q_r, double& q_i, double t_r, double t_i) {
  const double a_r = p_r, a_i = p_i, b_r = q_r, b_i = q_i;
  p_r = a_r + b_r;
  p_i = a_i + b_i;
  const double d_r = a_r - b_r, d_i = a_i - b_i;
  q_r = d_r * t_r - d_i * t_i;
  q_i = d_i * t_r + d_r * t_i;
}

#if defined(__SSE2__)
// The span-4 butterflies of the block at re / im, lanes (0, 1) against
// (2, 3) with twiddles (u, v) in t4; their results regrouped as entries
// x = (0, 2) and y = (1, 3) for the span-2 ones.
struct SpanFour {
  __m128d x_r, x_i, y_r, y_i;
};
inline SpanFour SpanFourButterflies(const double* re, const double* im, __m128d t4_r, __m128d t4_i) {
  const __m128d a_r = _mm_loadu_pd(re), a_i = _mm_loadu_pd(im);
  const __m128d b_r = _mm_loadu_pd(re + 2), b_i = _mm_loadu_pd(im + 2);
  const __m128d s_r = _mm_add_pd(a_r, b_r), s_i = _mm_add_pd(a_i, b_i);
  const __m128d d_r = _mm_sub_pd(a_r, b_r), d_i = _mm_sub_pd(a_i, b_i);
  const __m128d q_r = _mm_sub_pd(_mm_mul_pd(d_r, t4_r), _mm_mul_pd(d_i, t4_i));
  const __m128d q_i = _mm_add_pd(_mm_mul_pd(d_i, t4_r), _mm_mul_pd(d_r, t4_i));
  // s = entries (0, 1), q = entries (2, 3).
  return SpanFour{_mm_unpacklo_pd(s_r, q_r), _mm_unpacklo_pd(s_i, q_i), _mm_unpackhi_pd(s_r, q_r),
                  _mm_unpackhi_pd(s_i, q_i)};
}
#endif

// The last two stages (spans 4 and 2) block by block: within a block of four
// entries the span-4 butterflies (twiddles u and v) come first, then the
// span-2 ones (twiddle z), exactly the operands the stage-by-stage order
// gives them. Written entry by entry; the compiler works on several blocks
// at once in vector registers, regrouping their entries.
SPECTREL_WIDE_VARIANTS void LastTwoStages(double* __restrict re, double* __restrict im, double u_r, double u_i,
                                          double v_r, double v_i, double z_r, double z_i, std::size_t length) {
  for (std::size_t i = 0; i < length; i += 4) {
    double r0 = re[i], r1 = re[i + 1], r2 = re[i + 2], r3 = re[i + 3];
    double m0 = im[i], m1 = im[i + 1], m2 = im[i + 2], m3 = im[i + 3];
    Butterfly(r0, m0, r2, m2, u_r, u_i);
    Butterfly(r1, m1, r3, m3, v_r, v_i);
    Butterfly(r0, m0, r1, m1, z_r, z_i);
    Butterfly(r2, m2, r3, m3, z_r, z_i);
    re[i] = r0;
    re[i + 1] = r1;
    re[i + 2] = r2;
    re[i + 3] = r3;
    im[i] = m0;
    im[i + 1] = m1;
    im[i + 2] = m2;
    im[i + 3] = m3;
  }
}

// The last two stages of a transform whose odd entries are never read (n a
// power of two: the bins below length/2 are the even entries): as
// LastTwoStages over the entries [begin, begin + count), but the span-2
// butterflies compute only their sums, and the squared magnitude of each
// even entry i goes straight to out[BitReverse(i, s)] instead of back into
// the arrays. Entry i + 2 of a block lands length/4 bins after entry i.
void LastTwoStagesToSquares(const double* __restrict re, const double* __restrict im, double u_r, double u_i,
                            double v_r, double v_i, std::size_t begin, std::size_t count, int s,
                            double* __restrict out) {
  const std::size_t quarter = (std::size_t{1} << s) / 4;
#if defined(__SSE2__)
  const __m128d t4_r = _mm_set_pd(v_r, u_r), t4_i = _mm_set_pd(v_i, u_i);
  for (std::size_t i = begin; i < begin + count; i += 4) {
    const SpanFour x = SpanFourButterflies(re + i, im + i, t4_r, t4_i);
    const __m128d e_r = _mm_add_pd(x.x_r, x.y_r), e_i = _mm_add_pd(x.x_i, x.y_i);
    const __m128d m = _mm_add_pd(_mm_mul_pd(e_r, e_r), _mm_mul_pd(e_i, e_i));
    const std::size_t bin = BitReverse(static_cast<uint32_t>(i), s);
    _mm_storel_pd(out + bin, m);
    _mm_storeh_pd(out + bin + quarter, m);
  }
#else
  for (std::size_t i = begin; i < begin + count; i += 4) {
    double r[4] = {re[i], re[i + 1], re[i + 2], re[i + 3]};
    double m[4] = {im[i], im[i + 1], im[i + 2], im[i + 3]};
    Butterfly(r[0], m[0], r[2], m[2], u_r, u_i);
    Butterfly(r[1], m[1], r[3], m[3], v_r, v_i);
    const double e0r = r[0] + r[1], e0i = m[0] + m[1];
    const double e2r = r[2] + r[3], e2i = m[2] + m[3];
    const std::size_t bin = BitReverse(static_cast<uint32_t>(i), s);
    out[bin] = e0r * e0r + e0i * e0i;
    out[bin + quarter] = e2r * e2r + e2i * e2i;
  }
#endif
}

// As LastTwoStagesToSquares over the `count` entries at re / im, but the
// squares go to squares[0..count/2) in the entries' order (entry 2j's at
// squares[j]).
SPECTREL_WIDE_VARIANTS void LastTwoStagesToSquaresInOrder(const double* __restrict re, const double* __restrict im,
                                                          double u_r, double u_i, double v_r, double v_i,
                                                          std::size_t count, double* __restrict squares) {
  for (std::size_t j = 0; j < count / 4; ++j) {
    const std::size_t i = 4 * j;
    double r0 = re[i], r1 = re[i + 1], r2 = re[i + 2], r3 = re[i + 3];
    double m0 = im[i], m1 = im[i + 1], m2 = im[i + 2], m3 = im[i + 3];
    Butterfly(r0, m0, r2, m2, u_r, u_i);
    Butterfly(r1, m1, r3, m3, v_r, v_i);
    const double e0r = r0 + r1, e0i = m0 + m1;
    const double e2r = r2 + r3, e2i = m2 + m3;
    squares[2 * j] = e0r * e0r + e0i * e0i;
    squares[2 * j + 1] = e2r * e2r + e2i * e2i;
  }
}

// The last stage alone (span 2), when the transform has one stage.
void LastStage(double* __restrict re, double* __restrict im, double t_r, double t_i, std::size_t length) {
  for (std::size_t i = 0; i < length; i += 2) Butterfly(re[i], im[i], re[i + 1], im[i + 1], t_r, t_i);
}

// The first stages read real input: every imaginary part is exactly 0.0
// there. A butterfly then leaves out the terms that only add or subtract a
// product of such a zero (0.0 times a twiddle, which is finite, is a zero):
// x + 0 and x - 0 are x itself for every x but a zero, whose sign they may
// change. Such signs never reach a magnitude (every later operation turns
// equal operands, up to the sign of a zero, into equal results, and a square
// is +0 either way), so the spectrum keeps every bit, NaN and infinity too.

// The first stage (span = length >= 8, twiddle entry k for pair k), reading
// the input straight from x: entry i is x[i] times w[i] (x[i] alone for the
// rectangular window, whose coefficients are all 1.0), imaginary part 0.
template <bool kWindowed>
inline void FirstStageBody(const double* __restrict x, const double* __restrict w, double* __restrict re,
                           double* __restrict im, const double* __restrict tr, const double* __restrict ti,
                           std::size_t half) {
  // Entries k and k + half never overlap.
  SPECTREL_INDEPENDENT_ITERATIONS
  for (std::size_t k = 0; k < half; ++k) {
    double a_r = x[k];
    double b_r = x[k + half];
    if constexpr (kWindowed) {
      a_r = a_r * w[k];
      b_r = b_r * w[k + half];
    }
    re[k] = a_r + b_r;
    im[k] = 0.0;                   // 0 + 0
    const double d_r = a_r - b_r;  // d_i = 0 - 0
    re[k + half] = d_r * tr[k];    // - d_i ti left out
    im[k + half] = d_r * ti[k];    // d_i tr + left out
  }
}

SPECTREL_WIDE_VARIANTS void FirstStage(const double* __restrict x, const double* __restrict w, double* __restrict re,
                                       double* __restrict im, const double* __restrict tr, const double* __restrict ti,
                                       std::size_t half) {
  if (w == nullptr) {
    FirstStageBody<false>(x, nullptr, re, im, tr, ti, half);
  } else {
    FirstStageBody<true>(x, w, re, im, tr, ti, half);
  }
}

// TwoStageKernel on four entries whose imaginary parts are 0, less the terms
// of those zeros.
inline Quad RealTwoStageKernel(double x0, double x1, double x2, double x3, double a0r, double a0i, double a1r,
                               double a1i, double b_r, double b_i) {
  // Span 4q: (0, 2) with A0 and (1, 3) with A1; s.i = e.i = 0.
  const double s02r = x0 + x2, e02r = x0 - x2;
  const double d02r = e02r * a0r, d02i = e02r * a0i;
  const double s13r = x1 + x3, e13r = x1 - x3;
  const double d13r = e13r * a1r, d13i = e13r * a1i;
  // Span 2q: (0, 1) with B, whose imaginary parts are still 0, and (2, 3).
  const double f01r = s02r - s13r;
  const double f23r = d02r - d13r, f23i = d02i - d13i;
  return Quad{s02r + s13r,
              0.0,
              f01r * b_r,
              f01r * b_i,
              d02r + d13r,
              d02i + d13i,
              f23r * b_r - f23i * b_i,
              f23i * b_r + f23r * b_i};
}

// Entries j q of re / im (j = 0..3) from y.
inline void StoreQuad(const Quad& y, double* __restrict re, double* __restrict im, std::size_t q) {
  re[0] = y.r0;
  im[0] = y.i0;
  re[q] = y.r1;
  im[q] = y.i1;
  re[2 * q] = y.r2;
  im[2 * q] = y.i2;
  re[3 * q] = y.r3;
  im[3 * q] = y.i3;
}

// The first two stages in one pass (length = 4q >= 16), reading the input
// straight from x as FirstStage does: TwoStageKernel on entries loaded from
// x (times w) with imaginary parts 0, less the terms of those zeros.
template <bool kWindowed>
inline void FirstTwoStagesBody(const double* __restrict x, const double* __restrict w, double* __restrict re,
                               double* __restrict im, const double* __restrict a0r, const double* __restrict a0i,
                               const double* __restrict a1r, const double* __restrict a1i, const double* __restrict b_r,
                               const double* __restrict b_i, std::size_t q) {
  // The entries j q + k of different j never overlap.
  SPECTREL_INDEPENDENT_ITERATIONS
  for (std::size_t k = 0; k < q; ++k) {
    double x0 = x[k], x1 = x[q + k], x2 = x[2 * q + k], x3 = x[3 * q + k];
    if constexpr (kWindowed) {
      x0 = x0 * w[k];
      x1 = x1 * w[q + k];
      x2 = x2 * w[2 * q + k];
      x3 = x3 * w[3 * q + k];
    }
    StoreQuad(RealTwoStageKernel(x0, x1, x2, x3, a0r[k], a0i[k], a1r[k], a1i[k], b_r[k], b_i[k]), re + k, im + k, q);
  }
}

SPECTREL_WIDE_VARIANTS void FirstTwoStages(const double* __restrict x, const double* __restrict w,
                                           double* __restrict re, double* __restrict im, const double* __restrict gr,
                                           const double* __restrict gi, std::size_t q) {
  if (w == nullptr) {
    FirstTwoStagesBody<false>(x, nullptr, re, im, gr, gi, gr + q, gi + q, gr + 2 * q, gi + 2 * q, q);
  } else {
    FirstTwoStagesBody<true>(x, w, re, im, gr, gi, gr + q, gi + q, gr + 2 * q, gi + 2 * q, q);
  }
}

// The first three stages in one pass (length = 8e >= 32, an odd number of
// stages), reading the input straight from x as FirstStage does: the first
// stage as there (twiddle entry j e + k for pair (j e + k, (j + 4) e + k)),
// then the next two as TwoStagesBlock does for q = e in either half (with
// g as it reads them), the half of the first stage's sums without the
// terms of their zero imaginary parts.
template <bool kWindowed>
[[gnu::always_inline]] inline void FirstThreeStagesBody(const double* __restrict x, const double* __restrict w,
                                                        double* __restrict re, double* __restrict im,
                                                        const double* __restrict tr, const double* __restrict ti,
                                                        const double* __restrict g_r, const double* __restrict g_i,
                                                        std::size_t e) {
  // The entries j e + k of different j never overlap.
  SPECTREL_INDEPENDENT_ITERATIONS
  for (std::size_t k = 0; k < e; ++k) {
    double v[8];
    for (std::size_t j = 0; j < 8; ++j) {
      v[j] = x[j * e + k];
      if constexpr (kWindowed) v[j] = v[j] * w[j * e + k];
    }
    double s[4], c_r[4], c_i[4];
    for (std::size_t j = 0; j < 4; ++j) {
      s[j] = v[j] + v[j + 4];
      const double d_r = v[j] - v[j + 4];
      c_r[j] = d_r * tr[j * e + k];
      c_i[j] = d_r * ti[j * e + k];
    }
    const double a0r = g_r[k], a0i = g_i[k], a1r = g_r[e + k], a1i = g_i[e + k];
    const double b_r = g_r[2 * e + k], b_i = g_i[2 * e + k];
    StoreQuad(RealTwoStageKernel(s[0], s[1], s[2], s[3], a0r, a0i, a1r, a1i, b_r, b_i), re + k, im + k, e);
    StoreQuad(TwoStageKernel(Quad{c_r[0], c_i[0], c_r[1], c_i[1], c_r[2], c_i[2], c_r[3], c_i[3]}, a0r, a0i, a1r, a1i,
                             b_r, b_i),
              re + 4 * e + k, im + 4 * e + k, e);
  }
}

SPECTREL_WIDE_VARIANTS void FirstThreeStages(const double* __restrict x, const double* __restrict w,
                                             double* __restrict re, double* __restrict im, const double* __restrict tr,
                                             const double* __restrict ti, const double* __restrict g_r,
                                             const double* __restrict g_i, std::size_t e) {
  if (w == nullptr) {
    FirstThreeStagesBody<false>(x, nullptr, re, im, tr, ti, g_r, g_i, e);
  } else {
    FirstThreeStagesBody<true>(x, w, re, im, tr, ti, g_r, g_i, e);
  }
}

// ---------------------------------------------------------------------------
// Tables that depend only on the size and the window.

// An immutable table shared by the cache and the calls using it, freed with
// its last holder. (Reference counted by hand: std::shared_ptr would make the
// library export the type information of its control blocks.)
template <class T>
class SharedTable {
 public:
  SharedTable() noexcept = default;
  explicit SharedTable(T&& table) : node_(new Node(std::move(table))) {}
  SharedTable(const SharedTable& other) noexcept : node_(other.node_) {
    if (node_ != nullptr) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedTable(SharedTable&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  SharedTable& operator=(SharedTable other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~SharedTable() {
    if (node_ != nullptr && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
  }

  explicit operator bool() const noexcept { return node_ != nullptr; }
  const T& operator*() const noexcept { return node_->table; }
  const T* operator->() const noexcept { return &node_->table; }

 private:
  struct Node {
    explicit Node(T&& built) : table(std::move(built)) {}
    const T table;
    std::atomic<std::size_t> refs{1};
  };
  Node* node_ = nullptr;
};

// Where an array starts within a 4 KB page decides the first-level cache
// sets its entries use. The passes read and write many arrays at a stride
// of a power of two (the quarters of the work array, of the input, of the
// window, of the twiddles), so arrays that all began at the same place in
// their pages would pile every stream of a loop onto the same few sets,
// more than the cache keeps at once. Each array a pass reads therefore
// starts at its own place: these are the cache lines into a page
// (64 a page) at which they start. The caller's input usually starts near
// the beginning of a page; nothing else is put there.
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kSlackEntries = kPageBytes / sizeof(double);
enum PagePlace : std::size_t {
  kWindowLine = 8,
  kTwiddleReLine = 16,
  kTwiddleImLine = 24,
  kWorkReLine = 32,
  kWorkImLine = 48,
};

// Entries to skip from p so that what follows starts `line` cache lines into
// a page (p is aligned to a double, as every allocation is).
std::size_t SkipTo(const double* p, std::size_t line) {
  const std::size_t at = reinterpret_cast<std::uintptr_t>(p) % kPageBytes;
  return (line * kLineBytes + kPageBytes - at) % kPageBytes / sizeof(double);
}

// Room for `count` doubles (not cleared). A small block comes from the
// heap. A large one has pages of its own, mapped for it and unmapped when it
// goes, so that what a large call used is back with the system when the
// call returns. Through the heap it might stay: glibc raises its mapping
// threshold to the size of a mapped block once that is freed, and later
// blocks of that size then come from its heap, which keeps them after their
// free. Under AddressSanitizer every block comes from the heap, where the
// sanitizer sees each access.
#if defined(__SANITIZE_ADDRESS__)
#define SPECTREL_HEAP_BLOCKS_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPECTREL_HEAP_BLOCKS_ONLY 1
#endif
#endif
class Block {
 public:
  // From this size on a block is mapped (glibc's own first threshold).
  static constexpr std::size_t kMapBytes = std::size_t{128} << 10;
  // From this size on its pages may be huge ones: far fewer page faults.
  static constexpr std::size_t kHugePageBytes = std::size_t{4} << 20;

  Block() noexcept = default;
  explicit Block(std::size_t count) : count_(count) {
    const std::size_t bytes = count * sizeof(double);
#if defined(SPECTREL_HEAP_BLOCKS_ONLY)
    const bool mapped = false;
#else
    const bool mapped = bytes >= kMapBytes;
#endif
    if (!mapped) {
      data_ = new double[count == 0 ? 1 : count];
      return;
    }
    const std::size_t map_bytes = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
    void* const pages = mmap(nullptr, map_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    if (map_bytes >= kHugePageBytes) (void)madvise(pages, map_bytes, MADV_HUGEPAGE);  // only a hint
#endif
    data_ = static_cast<double*>(pages);
    map_bytes_ = map_bytes;
  }
  Block(Block&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        count_(std::exchange(other.count_, 0)),
        map_bytes_(std::exchange(other.map_bytes_, 0)) {}
  Block& operator=(Block&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      count_ = std::exchange(other.count_, 0);
      map_bytes_ = std::exchange(other.map_bytes_, 0);
    }
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { Release(); }

  double* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return count_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }

 private:
  void Release() noexcept {
    if (map_bytes_ != 0) {
      (void)munmap(data_, map_bytes_);
    } else {
      delete[] data_;
    }
    data_ = nullptr;
    count_ = 0;
    map_bytes_ = 0;
  }

  double* data_ = nullptr;
  std::size_t count_ = 0;
  std::size_t map_bytes_ = 0;  // 0: from the heap
};

// A table of doubles placed at its own line of a page.
class PlacedArray {
 public:
  PlacedArray() = default;
  PlacedArray(std::size_t size, std::size_t line) : storage_(size + kSlackEntries) {
    skip_ = SkipTo(storage_.data(), line);
    size_ = size;
  }
  double* data() { return storage_.data() + skip_; }
  const double* data() const { return storage_.data() + skip_; }
  std::size_t size() const { return size_; }
  double& operator[](std::size_t i) { return data()[i]; }
  const double& operator[](std::size_t i) const { return data()[i]; }
  std::size_t capacity() const { return storage_.size(); }

 private:
  // A moved block keeps its pages, so skip_ stays right.
  Block storage_;
  std::size_t skip_ = 0;
  std::size_t size_ = 0;
};

// A window's coefficients and their sum, added in index order.
struct WindowTable {
  PlacedArray w;
  double sum = 0.0;

  std::size_t Bytes() const { return sizeof(*this) + w.capacity() * sizeof(double); }
};

SharedTable<WindowTable> BuildWindowTable(uint32_t n, uint16_t window) {
  WindowTable table;
  table.w = PlacedArray(n, kWindowLine);
  BuildWindow(n, window, table.w.data());
  double sum = 0.0;
  for (uint32_t i = 0; i < n; ++i) sum += table.w[i];
  table.sum = sum;
  return SharedTable<WindowTable>(std::move(table));
}

enum class PassKind : uint8_t { kOne, kTwo, kLastTwo, kLast };

// One pass over the entries after the first stage: one stage (kOne, kLast)
// or two (kTwo, kLastTwo), starting at blocks of `span` entries.
struct Pass {
  PassKind kind = PassKind::kOne;
  std::size_t span = 0;
  std::size_t offset = 0;  // kOne, kTwo: its twiddles in Plan::pass_re / pass_im
  // kLastTwo: span-4 twiddles u and v, span-2 twiddle z; kLast: z.
  double u_r = 0, u_i = 0, v_r = 0, v_i = 0, z_r = 0, z_i = 0;
};

// Everything a transform of length 2^s needs besides its data.
struct Plan {
  int s = 0;
  std::size_t length = 0;
  // The twiddle table, length/2 entries; kept only where the first stage
  // reads it in place (an odd number of stages from length 8 on).
  PlacedArray tw_re, tw_im;
  PlacedArray pass_re, pass_im;  // each pass's twiddles in the order it reads them
  // From length 16 on with an even number of stages the first two run in
  // one pass as the input is read (their twiddles at the start of pass_re /
  // pass_im); otherwise from length 8 on the first stage does.
  bool first_two = false;
  std::vector<Pass> passes;  // after those (all stages below length 8)

  std::size_t Bytes() const {
    const std::size_t doubles = tw_re.capacity() + tw_im.capacity() + pass_re.capacity() + pass_im.capacity();
    return sizeof(*this) + doubles * sizeof(double) + passes.capacity() * sizeof(Pass);
  }
};

SharedTable<Plan> BuildPlan(int s) {
  Plan built;
  Plan* const plan = &built;
  const std::size_t length = std::size_t{1} << s;
  const std::size_t half_length = length / 2;
  plan->s = s;
  plan->length = length;

  // Twiddles by recurrence from entry 1, as the scope always built them:
  // entry k = entry k-1 times (c + i d).
  PlacedArray& tw_re = plan->tw_re;
  PlacedArray& tw_im = plan->tw_im;
  tw_re = PlacedArray(half_length, kTwiddleReLine);
  tw_im = PlacedArray(half_length, kTwiddleImLine);
  if (half_length > 0) {
    tw_re[0] = 1.0;
    tw_im[0] = 0.0;
  }
  if (half_length > 1) {
    const double theta = 4.0 * std::atan(1.0) / static_cast<double>(half_length);
    const double c = std::cos(theta);
    const double d = -std::sin(theta);
    tw_re[1] = c;
    tw_im[1] = d;
    for (std::size_t k = 2; k < half_length; ++k) {
      const double pr = tw_re[k - 1], pi = tw_im[k - 1];
      tw_re[k] = pr * c - pi * d;
      tw_im[k] = pi * c + pr * d;
    }
  }

  // The passes. The first stage or two run while the input is read (with an
  // odd number of stages from length 32 on, the call runs the first pass
  // below there too); then stage by stage with the stride doubling, two
  // stages per pass where an even number of them is left. The passes read
  // at most `length` twiddles between them.
  plan->pass_re = PlacedArray(length, kTwiddleReLine);
  plan->pass_im = PlacedArray(length, kTwiddleImLine);
  double* const g_re = plan->pass_re.data();
  double* const g_im = plan->pass_im.data();
  std::size_t g_size = 0;
  const auto push = [&](std::size_t t) {
    g_re[g_size] = tw_re[t];
    g_im[g_size] = tw_im[t];
    ++g_size;
  };
  plan->passes.reserve(static_cast<std::size_t>(s));
  std::size_t span = length;
  std::size_t stride = 1;
  int stage = 0;
  if (length >= 16 && s % 2 == 0) {
    // Span length (stride 1), pairs k and q + k; then span length/2 (stride 2).
    const std::size_t q = length / 4;
    plan->first_two = true;
    for (std::size_t k = 0; k < q; ++k) {
      push(k);
    }
    for (std::size_t k = 0; k < q; ++k) {
      push(q + k);
    }
    for (std::size_t k = 0; k < q; ++k) {
      push(2 * k);
    }
    stage = 2;
    stride = 4;
    span = q;
  } else if (length >= 8) {
    stage = 1;
    stride = 2;
    span = half_length;
  }
  while (stage < s) {
    const std::size_t half = span / 2;
    Pass pass;
    pass.span = span;
    if (half == 1) {
      pass.kind = PassKind::kLast;
      pass.z_r = tw_re[0];
      pass.z_i = tw_im[0];
      plan->passes.push_back(pass);
      break;
    }
    if (half == 2) {
      // Span 4 takes twiddle entries 0 and stride, span 2 entry 0.
      pass.kind = PassKind::kLastTwo;
      pass.u_r = tw_re[0];
      pass.u_i = tw_im[0];
      pass.v_r = tw_re[stride];
      pass.v_i = tw_im[stride];
      pass.z_r = tw_re[0];
      pass.z_i = tw_im[0];
      plan->passes.push_back(pass);
      break;
    }
    pass.offset = g_size;
    if (half >= 8 && (s - stage) % 2 == 0) {
      // This stage and the next one together (stride and 2 stride): the
      // span-4q twiddles of pairs k and q + k, then the span-2q ones.
      const std::size_t q = span / 4;
      pass.kind = PassKind::kTwo;
      for (std::size_t k = 0; k < q; ++k) {
        push(k * stride);
      }
      for (std::size_t k = 0; k < q; ++k) {
        push((q + k) * stride);
      }
      for (std::size_t k = 0; k < q; ++k) {
        push(k * 2 * stride);
      }
      plan->passes.push_back(pass);
      stage += 2;
      stride *= 4;
      span = q;
      continue;
    }
    pass.kind = PassKind::kOne;
    for (std::size_t k = 0; k < half; ++k) {
      push(k * stride);
    }
    plan->passes.push_back(pass);
    ++stage;
    stride *= 2;
    span = half;
  }

  // Only an odd number of stages reads the table itself afterwards.
  if (plan->first_two || length < 8) {
    tw_re = PlacedArray();
    tw_im = PlacedArray();
  }
  return SharedTable<Plan>(std::move(built));
}

// Runs one pass over the entries [begin, end), a whole number of its blocks.
void RunPass(const Plan& plan, const Pass& pass, double* re, double* im, std::size_t begin, std::size_t end) {
  switch (pass.kind) {
    case PassKind::kOne: {
      const std::size_t half = pass.span / 2;
      const double* const tr = plan.pass_re.data() + pass.offset;
      const double* const ti = plan.pass_im.data() + pass.offset;
      for (std::size_t base = begin; base < end; base += pass.span) {
        Butterflies(re + base, im + base, re + base + half, im + base + half, tr, ti, half);
      }
      break;
    }
    case PassKind::kTwo: {
      const std::size_t q = pass.span / 4;
      const double* const gr = plan.pass_re.data() + pass.offset;
      const double* const gi = plan.pass_im.data() + pass.offset;
      TwoStages(re + begin, im + begin, gr, gi, q, end - begin);
      break;
    }
    case PassKind::kLastTwo:
      LastTwoStages(re + begin, im + begin, pass.u_r, pass.u_i, pass.v_r, pass.v_i, pass.z_r, pass.z_i, end - begin);
      break;
    case PassKind::kLast:
      LastStage(re + begin, im + begin, pass.z_r, pass.z_i, end - begin);
      break;
  }
}

// Entries per block that the passes finish before moving to the next one:
// its real and imaginary parts (64 KB) stay in the first- or second-level
// cache while the later stages run over it.
constexpr std::size_t kBlockEntries = 4096;

// What the last pass (the last two stages) of a transform writes: its
// results into the work array (neither field set); the squared magnitudes
// of the even entries to squares[BitReverse(i, s)] (`squares`); or those
// squares in the entries' order to the real part's first half, entry 2j's
// at re[j] (`in_order`), each block's once the blocks before it are done.
struct LastPass {
  double* squares = nullptr;
  bool in_order = false;
};

// The passes from p on over the block [base, base + span of pass p), those
// with blocks up to kBlockEntries block by block (a block's later stages
// need nothing outside it). With `squares`, the last pass (the last two
// stages) writes the squared magnitudes of the even entries there,
// bit-reversed, instead of its results.
void RunSmallPasses(const Plan& plan, std::size_t p, double* re, double* im, std::size_t begin, std::size_t end,
                    const LastPass& last_pass) {
  const std::size_t count = plan.passes.size();
  const std::size_t block = plan.passes[p].span;
  const std::size_t last = last_pass.squares != nullptr || last_pass.in_order ? count - 1 : count;
  for (std::size_t base = begin; base < end; base += block) {
    for (std::size_t k = p; k < last; ++k) RunPass(plan, plan.passes[k], re, im, base, base + block);
    if (last == count) continue;
    const Pass& pass = plan.passes[last];
    if (!last_pass.in_order) {
      LastTwoStagesToSquares(re, im, pass.u_r, pass.u_i, pass.v_r, pass.v_i, base, block, plan.s, last_pass.squares);
    } else if (base >= block) {
      // Entries [base/2, base/2 + block/2) are finished with by now.
      LastTwoStagesToSquaresInOrder(re + base, im + base, pass.u_r, pass.u_i, pass.v_r, pass.v_i, block, re + base / 2);
    } else {
      // The first block's squares would land on its own entries.
      std::array<double, kBlockEntries / 2> first{};
      LastTwoStagesToSquaresInOrder(re, im, pass.u_r, pass.u_i, pass.v_r, pass.v_i, block, first.data());
      std::copy(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(block / 2), re);
    }
  }
}

// Pass p (blocks above kBlockEntries) over one of its blocks, then the later
// passes over each of the smaller blocks it leaves, one after the other:
// depth first, so each block is finished while it is still in a cache
// rather than every pass running over the whole array in turn.
void RunLargePass(const Plan& plan, std::size_t p, double* re, double* im, std::size_t begin, const LastPass& squares) {
  const std::size_t end = begin + plan.passes[p].span;
  RunPass(plan, plan.passes[p], re, im, begin, end);
  const std::size_t next = p + 1;
  if (next == plan.passes.size()) return;
  if (plan.passes[next].span <= kBlockEntries) {
    RunSmallPasses(plan, next, re, im, begin, end, squares);
    return;
  }
  for (std::size_t base = begin; base < end; base += plan.passes[next].span) {
    RunLargePass(plan, next, re, im, base, squares);
  }
}

// The passes from `first` on, over the whole array.
void RunPasses(const Plan& plan, std::size_t first, double* re, double* im, const LastPass& squares) {
  if (first >= plan.passes.size()) return;
  if (plan.passes[first].span <= kBlockEntries) {
    RunSmallPasses(plan, first, re, im, 0, plan.length, squares);
    return;
  }
  for (std::size_t base = 0; base < plan.length; base += plan.passes[first].span) {
    RunLargePass(plan, first, re, im, base, squares);
  }
}

// From this length on, a transform with an odd number of stages runs its
// first three in one pass (the plan's first pass then spans two stages).
constexpr std::size_t kMinFirstThree = 32;

// Up to this length the last pass writes the squared magnitudes itself: its
// scattered writes then stay within the cache, alongside the work array and
// whatever else the caller keeps there. Beyond it the writes would spread
// over more lines than the cache holds and a pass of their own is faster.
constexpr std::size_t kMaxSquaresInLastPass = std::size_t{1} << 13;

// A small cache of immutable tables, most recently used first. Lookups and
// insertions take the mutex; a table that is dropped stays alive for the
// calls still holding it, and goes with the last of them.
template <class Table>
class TableCache {
 public:
  static constexpr std::size_t kMaxEntries = 8;
  // A transform of up to 2^16 samples: its plan takes 16 bytes a sample.
  static constexpr std::size_t kMaxTableBytes = std::size_t{1280} << 10;
  static constexpr std::size_t kBudgetBytes = std::size_t{1536} << 10;

  SharedTable<Table> Find(uint64_t key) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < count_; ++i) {
      if (entries_[i].key == key) {
        Entry hit = std::move(entries_[i]);
        for (std::size_t j = i; j > 0; --j) entries_[j] = std::move(entries_[j - 1]);
        entries_[0] = std::move(hit);
        return entries_[0].table;
      }
    }
    return {};
  }

  // Keeps `table`, dropping the least recently used entries to make room.
  // Tables above kMaxTableBytes are not kept: they go with the call that
  // built them. Never allocates.
  void Insert(uint64_t key, SharedTable<Table> table, std::size_t bytes) noexcept {
    if (bytes > kMaxTableBytes) return;
    std::array<SharedTable<Table>, kMaxEntries> dropped;  // released after the mutex
    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < count_; ++i) {
      if (entries_[i].key == key) return;  // another call built it meanwhile
    }
    while (count_ > 0 && (count_ == kMaxEntries || bytes_ + bytes > kBudgetBytes)) {
      --count_;
      bytes_ -= entries_[count_].bytes;
      dropped[count_] = std::move(entries_[count_].table);
      entries_[count_] = Entry{};
    }
    for (std::size_t j = count_; j > 0; --j) entries_[j] = std::move(entries_[j - 1]);
    entries_[0] = Entry{key, bytes, std::move(table)};
    ++count_;
    bytes_ += bytes;
  }

 private:
  struct Entry {
    uint64_t key = 0;
    std::size_t bytes = 0;
    SharedTable<Table> table;
  };

  std::mutex mutex_;
  std::array<Entry, kMaxEntries> entries_{};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

// Entries a work array holds beyond its real and imaginary parts: room to
// start each part at its own place in a page.
constexpr std::size_t kWorkSlack = 2 * kSlackEntries;

// The entries of a work array for a transform of `length` samples.
constexpr std::size_t WorkDoubles(std::size_t length) { return 2 * length + kWorkSlack; }

// The longest transform whose tables and work array are kept between calls.
// What a longer one takes goes back when it returns.
constexpr std::size_t kLargestKeptLength = std::size_t{1} << 16;
// Its plan (twiddles for the passes, placed) and window fit a cache's
// largest table; a slip here would rebuild them on every call.
static_assert(2 * (kLargestKeptLength + kSlackEntries) * sizeof(double) + sizeof(Plan) + 64 * sizeof(Pass) <=
                  TableCache<Plan>::kMaxTableBytes,
              "the largest plan kept must fit the cache");
static_assert((kLargestKeptLength + kSlackEntries) * sizeof(double) + sizeof(WindowTable) <=
                  TableCache<WindowTable>::kMaxTableBytes,
              "the largest window kept must fit the cache");

// The work array of the largest recent call up to kLargestKeptLength, kept
// for the next one: a scope that transforms the same size many times a
// second would otherwise pay for a fresh one every time. Whoever takes it
// owns it alone until it comes back.
class WorkArrays {
 public:
  static constexpr std::size_t kMaxKeptDoubles = WorkDoubles(kLargestKeptLength);

  // At least `doubles` entries.
  Block Take(std::size_t doubles) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (kept_ && kept_.size() >= doubles) return std::move(kept_);
    }
    return Block(doubles);
  }

  void Give(Block block) noexcept {
    if (block.size() > kMaxKeptDoubles) return;  // unmapped right here
    Block dropped;                               // freed after the mutex
    const std::lock_guard<std::mutex> lock(mutex_);
    if (kept_ && kept_.size() >= block.size()) {
      dropped = std::move(block);
      return;
    }
    dropped = std::move(kept_);
    kept_ = std::move(block);
  }

 private:
  std::mutex mutex_;
  Block kept_;
};

WorkArrays& Work() {
  static WorkArrays* const work = new WorkArrays();
  return *work;
}

// The caches live as long as the process: never destroyed, so a call made
// while the process exits still finds them intact.
template <class Table>
TableCache<Table>& Cache() {
  static TableCache<Table>* const cache = new TableCache<Table>();
  return *cache;
}

template <class Table, class Build>
SharedTable<Table> Acquire(uint64_t key, Build build) {
  TableCache<Table>& cache = Cache<Table>();
  SharedTable<Table> table = cache.Find(key);
  if (!table) {
    table = build();
    cache.Insert(key, table, table->Bytes());
  }
  return table;
}

// The tiles of SquaredMagnitudes: for each mid, hi and lo, bin
// hi << (m - 4) | mid << 4 | lo from entry rev_hi[hi] | rev_mid | rev_lo[lo]
// (the parts' bits never overlap, so | is +). With kRoots each bin becomes
// sqrt(square) / g as Normalise makes it, while it is still in a register.
template <bool kRoots, bool kSquares>
inline void MagnitudeTilesBody(const double* __restrict re, const double* __restrict im,
                               const uint32_t* __restrict rev_hi, const uint32_t* __restrict rev_lo, int m, double g,
                               double* __restrict out) {
  const uint32_t mids = uint32_t{1} << (m - 8);
  const int s = m + 1;
  for (uint32_t mid = 0; mid < mids; ++mid) {
    const uint32_t rev_mid = BitReverse(mid << 4, kSquares ? m : s);
    for (uint32_t hi = 0; hi < 16; ++hi) {
      double* const row = out + (std::size_t{hi} << (m - 4)) + (std::size_t{mid} << 4);
      const uint32_t rev_base = rev_hi[hi] + rev_mid;
      for (uint32_t lo = 0; lo < 16; ++lo) {
        const uint32_t r = rev_base + rev_lo[lo];
        double v;
        if constexpr (kSquares) {
          v = re[r];
        } else {
          v = re[r] * re[r] + im[r] * im[r];
        }
        if constexpr (kRoots) {
          row[lo] = std::sqrt(v) / g;
        } else {
          row[lo] = v;
        }
      }
    }
  }
}

SPECTREL_WIDE_VARIANTS void MagnitudeTiles(const double* __restrict re, const double* __restrict im,
                                           const uint32_t* __restrict rev_hi, const uint32_t* __restrict rev_lo, int m,
                                           bool roots, double g, double* __restrict out) {
  if (roots) {
    MagnitudeTilesBody<true, false>(re, im, rev_hi, rev_lo, m, g, out);
  } else {
    MagnitudeTilesBody<false, false>(re, im, rev_hi, rev_lo, m, g, out);
  }
}

// The same tiles from the squares of the even entries in order (entry 2j's
// at squares[j]), whose index is the bin's reversed over m = s - 1 bits.
SPECTREL_WIDE_VARIANTS void SquareTiles(const double* __restrict squares, const uint32_t* __restrict rev_hi,
                                        const uint32_t* __restrict rev_lo, int m, bool roots, double g,
                                        double* __restrict out) {
  if (roots) {
    MagnitudeTilesBody<true, true>(squares, nullptr, rev_hi, rev_lo, m, g, out);
  } else {
    MagnitudeTilesBody<false, true>(squares, nullptr, rev_hi, rev_lo, m, g, out);
  }
}

// out[k] = squares[BitReverse(k, m)] for the 2^m bins of a transform of
// 2^(m+1) samples (m >= 8), in tiles as SquaredMagnitudes goes; with `roots`
// each becomes sqrt(square) / g.
void BinsFromSquares(const double* squares, int m, bool roots, double g, double* out) {
  std::array<uint32_t, 16> rev_hi{}, rev_lo{};
  for (uint32_t i = 0; i < 16; ++i) {
    rev_hi[i] = BitReverse(i << (m - 4), m);
    rev_lo[i] = BitReverse(i, m);
  }
  SquareTiles(squares, rev_hi.data(), rev_lo.data(), m, roots, g, out);
}

// out[k] = |entry BitReverse(k, s)|^2 for k < bins. Below length/2 the bins
// go in tiles of 16 x 16: k = hi | mid | lo with 4-bit hi and lo, whose
// reversal takes lo to the top and hi to the bottom, so both the bins
// written and the entries read stay within a few cache lines for a while.
// The reversal of k is the OR of its parts' reversals. Returns whether the
// tiles already hold sqrt(square) / g (asked for with `roots`; the bins
// from length/2 on never do).
bool SquaredMagnitudes(const double* re, const double* im, int s, uint32_t bins, bool roots, double g, double* out) {
  const std::size_t half_length = (std::size_t{1} << s) / 2;
  const int m = s - 1;
  auto put = [&](uint32_t k, uint32_t r) { out[k] = re[r] * re[r] + im[r] * im[r]; };
  bool rooted = false;
  if (m >= 8) {
    std::array<uint32_t, 16> rev_hi{}, rev_lo{};
    for (uint32_t i = 0; i < 16; ++i) {
      rev_hi[i] = BitReverse(i << (m - 4), s);
      rev_lo[i] = BitReverse(i, s);
    }
    rooted = roots && bins <= half_length;
    MagnitudeTiles(re, im, rev_hi.data(), rev_lo.data(), m, rooted, g, out);
  } else {
    for (uint32_t k = 0; k < half_length; ++k) put(k, BitReverse(k, s));
  }
  // Bins from length/2 on exist only when n is not a power of two.
  for (uint32_t k = static_cast<uint32_t>(half_length); k < bins; ++k) put(k, BitReverse(k, s));
  return rooted;
}

// out[k] = sqrt(out[k]) / g.
SPECTREL_WIDE_VARIANTS void Normalise(double* __restrict out, uint32_t bins, double g) {
  for (uint32_t k = 0; k < bins; ++k) out[k] = std::sqrt(out[k]) / g;
}

void Spectrum(const double* x, uint32_t n, uint16_t window, double* out, int16_t dB) {
  // Stage count from the logarithm as the scope always computed it, held to
  // 2^s <= n: just below a power of two (n = 2047) the rounding allowance
  // would otherwise name a transform longer than the input.
  int s = static_cast<int>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.001);
  while (s > 0 && (uint64_t{1} << s) > n) --s;
  const std::size_t length = std::size_t{1} << s;
  const std::size_t half_length = length / 2;

  // Every table and work array is in place before anything is written to
  // out, so a failed allocation leaves it untouched.
  const bool rectangular = window < 1 || window > 5;
  SharedTable<WindowTable> window_table;
  if (!rectangular) {
    window_table = Acquire<WindowTable>((uint64_t{n} << 16) | window, [&] { return BuildWindowTable(n, window); });
  }
  const SharedTable<Plan> plan = Acquire<Plan>(static_cast<uint64_t>(s), [&] { return BuildPlan(s); });
  // Only the first `length` entries ever take part (no zero fill); the
  // array goes back for the next call however this one ends.
  struct Lease {
    WorkArrays& work;
    Block block;
    ~Lease() { work.Give(std::move(block)); }
  };
  Lease lease{Work(), Block()};
  lease.block = lease.work.Take(WorkDoubles(length));
  double* const re = lease.block.data() + SkipTo(lease.block.data(), kWorkReLine);
  double* const im = re + length + SkipTo(re + length, kWorkImLine);
  const double* const w = rectangular ? nullptr : window_table->w.data();

  // Load: the windowed real input, imaginary parts 0. The rectangular
  // window's coefficients are all 1.0: multiplying by them changes no
  // value, and n of them add up to n exactly.
  std::size_t first_pass = 0;
  if (plan->first_two) {
    FirstTwoStages(x, w, re, im, plan->pass_re.data(), plan->pass_im.data(), length / 4);
  } else if (length >= kMinFirstThree && plan->passes[0].kind == PassKind::kTwo &&
             plan->passes[0].span == half_length) {
    // The plan's first pass (spans length/2 and length/4) with the first stage.
    const Pass& pass = plan->passes[0];
    FirstThreeStages(x, w, re, im, plan->tw_re.data(), plan->tw_im.data(), plan->pass_re.data() + pass.offset,
                     plan->pass_im.data() + pass.offset, length / 8);
    first_pass = 1;
  } else if (length >= 8) {
    FirstStage(x, w, re, im, plan->tw_re.data(), plan->tw_im.data(), half_length);
  } else {
    for (std::size_t i = 0; i < length; ++i) re[i] = x[i];
    if (rectangular) {
      for (std::size_t i = 0; i < length; ++i) im[i] = 0.0;
    } else {
      ApplyWindow(re, im, 1, static_cast<uint32_t>(length), w);
    }
  }
  // Where only even entries become bins (n a power of two), the last pass
  // writes their squares: straight to the bins where those stay in the
  // cache, otherwise in order for the tiles below, so that these read
  // one array of length/2 rather than the whole work array.
  const uint32_t bins = n / 2;
  const bool even_bins_only = s >= 2 && bins <= half_length;
  const bool squares_in_last_pass = even_bins_only && length <= kMaxSquaresInLastPass;
  const bool squares_in_order = even_bins_only && !squares_in_last_pass && s - 1 >= 8;
  LastPass last_pass;
  if (squares_in_last_pass) last_pass.squares = out;
  last_pass.in_order = squares_in_order;
  RunPasses(*plan, first_pass, re, im, last_pass);

  const double sum = rectangular ? static_cast<double>(n) : window_table->sum;
  const double g = sum / 2.0;

  // The bit-reversed entries' squared magnitudes, then the roots in one
  // straight run. A square as pow(v, 2.0) gives it: exactly v * v.
  bool rooted = false;
  if (squares_in_order) {
    BinsFromSquares(re, s - 1, g != 0.0, g, out);
    rooted = g != 0.0;
  } else if (!squares_in_last_pass) {
    rooted = SquaredMagnitudes(re, im, s, bins, g != 0.0, g, out);
  }
  if (rooted) {
    // Done with the squares.
  } else if (g != 0.0) {
    Normalise(out, bins, g);
  } else {
    // Only windows whose coefficients are all zero (n = 2) give g = 0; their
    // spectrum is zero too, so 0 rather than 0/0.
    for (uint32_t k = 0; k < bins; ++k) out[k] = 0.0;
  }

  if (dB == 1) {
    for (uint32_t k = 0; k < bins; ++k) {
      if (out[k] != 0.0) {
        out[k] = 20.0 * std::log(out[k]) / std::log(10.0);
      } else if (k > 0) {
        out[k] = out[k - 1];
      }
    }
  }
}

}  // namespace

SPECTREL_API int32_t WINAPI dsoVXFFT(const double* x, uint32_t n, uint16_t window, double* out, int16_t dB) {
  if (x == nullptr || out == nullptr || n < 2) return 0;
  try {
    Spectrum(x, n, window, out, dB);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}
