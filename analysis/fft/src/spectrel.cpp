// Magnitude spectrum: windowed radix-2 decimation-in-frequency FFT.
//
// Every arithmetic step follows a fixed order in double precision, so the
// result is the same to the last bit on every build (no FMA contraction, no
// fast-math). For speed the work array is kept as separate real and
// imaginary arrays, the first stage runs while the twiddle recurrence is
// built, pairs of stages share one pass, and the bit reversal is applied
// while reading the magnitudes (entry k after the reversal is entry
// BitReverse(k) before it). None of this changes a single operation or its
// operands: within a stage the butterflies are independent, so only their
// order in time differs. The tests hold the result to a plain step-by-step
// version of the algorithm, bit for bit.
#include "spectrel/spectrel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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
void Butterflies(double* __restrict ar, double* __restrict ai, double* __restrict br, double* __restrict bi,
                 const double* __restrict tr, const double* __restrict ti, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const double a_r = ar[k], a_i = ai[k], b_r = br[k], b_i = bi[k];
    ar[k] = a_r + b_r;
    ai[k] = a_i + b_i;
    const double d_r = a_r - b_r, d_i = a_i - b_i;
    br[k] = d_r * tr[k] - d_i * ti[k];
    bi[k] = d_i * tr[k] + d_r * ti[k];
  }
}

// Two stages in one pass over a block of span 4q: the span-4q butterflies
// (p0, p2) with twiddle A0 and (p1, p3) with A1, then the span-2q ones
// (p0, p1) and (p2, p3) with B, where pj = block + j q + k. Each butterfly
// gets the operands the stage-by-stage order gives it.
void TwoStages(double* __restrict p0r, double* __restrict p0i, double* __restrict p1r, double* __restrict p1i,
               double* __restrict p2r, double* __restrict p2i, double* __restrict p3r, double* __restrict p3i,
               const double* __restrict a0r, const double* __restrict a0i, const double* __restrict a1r,
               const double* __restrict a1i, const double* __restrict b_r, const double* __restrict b_i,
               std::size_t q) {
  for (std::size_t k = 0; k < q; ++k) {
    const double x0r = p0r[k], x0i = p0i[k], x1r = p1r[k], x1i = p1i[k];
    const double x2r = p2r[k], x2i = p2i[k], x3r = p3r[k], x3i = p3i[k];
    const double s02r = x0r + x2r, s02i = x0i + x2i;
    const double e02r = x0r - x2r, e02i = x0i - x2i;
    const double d02r = e02r * a0r[k] - e02i * a0i[k], d02i = e02i * a0r[k] + e02r * a0i[k];
    const double s13r = x1r + x3r, s13i = x1i + x3i;
    const double e13r = x1r - x3r, e13i = x1i - x3i;
    const double d13r = e13r * a1r[k] - e13i * a1i[k], d13i = e13i * a1r[k] + e13r * a1i[k];
    p0r[k] = s02r + s13r;
    p0i[k] = s02i + s13i;
    const double f01r = s02r - s13r, f01i = s02i - s13i;
    p1r[k] = f01r * b_r[k] - f01i * b_i[k];
    p1i[k] = f01i * b_r[k] + f01r * b_i[k];
    p2r[k] = d02r + d13r;
    p2i[k] = d02i + d13i;
    const double f23r = d02r - d13r, f23i = d02i - d13i;
    p3r[k] = f23r * b_r[k] - f23i * b_i[k];
    p3i[k] = f23i * b_r[k] + f23r * b_i[k];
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

// The last two stages (spans 4 and 2) block by block: within a block of four
// entries the span-4 butterflies (twiddles u and v) come first, then the
// span-2 ones (twiddle z), exactly the operands the stage-by-stage order
// gives them.
void LastTwoStages(double* __restrict re, double* __restrict im, double u_r, double u_i, double v_r, double v_i,
                   double z_r, double z_i, std::size_t length) {
#if defined(__SSE2__)
  // Lanes: entries (i, i+1) against (i+2, i+3) with twiddles (u, v); then,
  // regrouped, (i, i+2) against (i+1, i+3) with twiddle z in both lanes.
  const __m128d t4_r = _mm_set_pd(v_r, u_r), t4_i = _mm_set_pd(v_i, u_i);
  const __m128d t2_r = _mm_set1_pd(z_r), t2_i = _mm_set1_pd(z_i);
  for (std::size_t i = 0; i < length; i += 4) {
    const __m128d a_r = _mm_loadu_pd(re + i), a_i = _mm_loadu_pd(im + i);
    const __m128d b_r = _mm_loadu_pd(re + i + 2), b_i = _mm_loadu_pd(im + i + 2);
    const __m128d s_r = _mm_add_pd(a_r, b_r), s_i = _mm_add_pd(a_i, b_i);
    const __m128d d_r = _mm_sub_pd(a_r, b_r), d_i = _mm_sub_pd(a_i, b_i);
    const __m128d q_r = _mm_sub_pd(_mm_mul_pd(d_r, t4_r), _mm_mul_pd(d_i, t4_i));
    const __m128d q_i = _mm_add_pd(_mm_mul_pd(d_i, t4_r), _mm_mul_pd(d_r, t4_i));
    // s = entries (i, i+1), q = entries (i+2, i+3).
    const __m128d x_r = _mm_unpacklo_pd(s_r, q_r), x_i = _mm_unpacklo_pd(s_i, q_i);  // i, i+2
    const __m128d y_r = _mm_unpackhi_pd(s_r, q_r), y_i = _mm_unpackhi_pd(s_i, q_i);  // i+1, i+3
    const __m128d xs_r = _mm_add_pd(x_r, y_r), xs_i = _mm_add_pd(x_i, y_i);
    const __m128d e_r = _mm_sub_pd(x_r, y_r), e_i = _mm_sub_pd(x_i, y_i);
    const __m128d yq_r = _mm_sub_pd(_mm_mul_pd(e_r, t2_r), _mm_mul_pd(e_i, t2_i));
    const __m128d yq_i = _mm_add_pd(_mm_mul_pd(e_i, t2_r), _mm_mul_pd(e_r, t2_i));
    // xs = new (i, i+2), yq = new (i+1, i+3).
    _mm_storeu_pd(re + i, _mm_unpacklo_pd(xs_r, yq_r));
    _mm_storeu_pd(im + i, _mm_unpacklo_pd(xs_i, yq_i));
    _mm_storeu_pd(re + i + 2, _mm_unpackhi_pd(xs_r, yq_r));
    _mm_storeu_pd(im + i + 2, _mm_unpackhi_pd(xs_i, yq_i));
  }
#else
  for (std::size_t i = 0; i < length; i += 4) {
    Butterfly(re[i], im[i], re[i + 2], im[i + 2], u_r, u_i);
    Butterfly(re[i + 1], im[i + 1], re[i + 3], im[i + 3], v_r, v_i);
    Butterfly(re[i], im[i], re[i + 1], im[i + 1], z_r, z_i);
    Butterfly(re[i + 2], im[i + 2], re[i + 3], im[i + 3], z_r, z_i);
  }
#endif
}

// The first stage (span = length >= 8, twiddle entry k for pair k) while the
// twiddle table is built by its recurrence: the recurrence is one long chain
// of dependent products, and the butterflies fill the time it waits.
void FirstStageWithTwiddles(double* __restrict re, double* __restrict im, double* __restrict tw_re,
                            double* __restrict tw_im, double c, double d, std::size_t half) {
  double p_r = c, p_i = d;  // entry 1
  tw_re[0] = 1.0;
  tw_im[0] = 0.0;
  tw_re[1] = c;
  tw_im[1] = d;
  for (std::size_t k = 0; k < half; k += 2) {
    if (k >= 2) {
      const double r0 = p_r * c - p_i * d;
      const double i0 = p_i * c + p_r * d;
      const double r1 = r0 * c - i0 * d;
      const double i1 = i0 * c + r0 * d;
      tw_re[k] = r0;
      tw_im[k] = i0;
      tw_re[k + 1] = r1;
      tw_im[k + 1] = i1;
      p_r = r1;
      p_i = i1;
    }
#if defined(__SSE2__)
    const __m128d t_r = _mm_loadu_pd(tw_re + k), t_i = _mm_loadu_pd(tw_im + k);
    const __m128d a_r = _mm_loadu_pd(re + k), a_i = _mm_loadu_pd(im + k);
    const __m128d b_r = _mm_loadu_pd(re + k + half), b_i = _mm_loadu_pd(im + k + half);
    _mm_storeu_pd(re + k, _mm_add_pd(a_r, b_r));
    _mm_storeu_pd(im + k, _mm_add_pd(a_i, b_i));
    const __m128d d_r = _mm_sub_pd(a_r, b_r), d_i = _mm_sub_pd(a_i, b_i);
    _mm_storeu_pd(re + k + half, _mm_sub_pd(_mm_mul_pd(d_r, t_r), _mm_mul_pd(d_i, t_i)));
    _mm_storeu_pd(im + k + half, _mm_add_pd(_mm_mul_pd(d_i, t_r), _mm_mul_pd(d_r, t_i)));
#else
    Butterfly(re[k], im[k], re[k + half], im[k + half], tw_re[k], tw_im[k]);
    Butterfly(re[k + 1], im[k + 1], re[k + 1 + half], im[k + 1 + half], tw_re[k + 1], tw_im[k + 1]);
#endif
  }
}

// The last stage alone (span 2), when the transform has one stage.
void LastStage(double* __restrict re, double* __restrict im, double t_r, double t_i, std::size_t length) {
  for (std::size_t i = 0; i < length; i += 2) Butterfly(re[i], im[i], re[i + 1], im[i + 1], t_r, t_i);
}

void Spectrum(const double* x, uint32_t n, uint16_t window, double* out, int16_t dB) {
  // Stage count from the logarithm as the scope always computed it, held to
  // 2^s <= n: just below a power of two (n = 2047) the rounding allowance
  // would otherwise name a transform longer than the input.
  int s = static_cast<int>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.001);
  while (s > 0 && (uint64_t{1} << s) > n) --s;
  const std::size_t length = std::size_t{1} << s;
  const std::size_t half_length = length / 2;

  // One block for every work array (no zero fill): the window (n), the real
  // and imaginary parts of the transformed entries (only the first `length`
  // entries ever take part), the twiddle table and one stage's twiddles.
  const std::size_t total = std::size_t{n} + length * 2 + half_length * 2 + length;
  const std::unique_ptr<double[]> block(new double[total]);
  double* const w = block.get();
  double* const re = w + n;
  double* const im = re + length;
  double* const tw_re = im + length;
  double* const tw_im = tw_re + half_length;
  double* const sr = tw_im + half_length;
  double* const si = sr + half_length;

  // The rectangular window's coefficients are all 1.0: multiplying by them
  // changes no value, and n of them add up to n exactly.
  const bool rectangular = window < 1 || window > 5;
  for (std::size_t i = 0; i < length; ++i) re[i] = x[i];
  double sum = 0.0;
  if (rectangular) {
    for (std::size_t i = 0; i < length; ++i) im[i] = 0.0;
    sum = static_cast<double>(n);
  } else {
    BuildWindow(n, window, w);
    ApplyWindow(re, im, 1, static_cast<uint32_t>(length), w);
    for (uint32_t i = 0; i < n; ++i) sum += w[i];  // in index order
  }

  // Twiddles by recurrence from entry 1, as the scope always built them:
  // entry k = entry k-1 times (c + i d).
  std::size_t span = length;
  std::size_t stride = 1;
  int stage = 0;
  tw_re[0] = 1.0;
  tw_im[0] = 0.0;
  if (half_length > 1) {
    const double theta = 4.0 * std::atan(1.0) / static_cast<double>(half_length);
    const double c = std::cos(theta);
    const double d = -std::sin(theta);
    if (length >= 8) {
      FirstStageWithTwiddles(re, im, tw_re, tw_im, c, d, half_length);
      stage = 1;
      stride = 2;
      span = half_length;
    } else {
      tw_re[1] = c;
      tw_im[1] = d;
      for (std::size_t k = 2; k < half_length; ++k) {
        const double pr = tw_re[k - 1], pi = tw_im[k - 1];
        tw_re[k] = pr * c - pi * d;
        tw_im[k] = pi * c + pr * d;
      }
    }
  }

  while (stage < s) {
    const std::size_t half = span / 2;
    if (half == 1) {
      LastStage(re, im, tw_re[0], tw_im[0], length);
      break;
    }
    if (half == 2) {
      // Span 4 takes twiddle entries 0 and stride, span 2 entry 0.
      LastTwoStages(re, im, tw_re[0], tw_im[0], tw_re[stride], tw_im[stride], tw_re[0], tw_im[0], length);
      break;
    }
    if (half >= 8 && (s - stage) % 2 == 0) {
      // This stage and the next one together (stride and 2 stride).
      const std::size_t q = span / 4;
      double* const a0r = sr;
      double* const a0i = sr + q;
      double* const a1r = sr + 2 * q;
      double* const a1i = si;
      double* const b_r = si + q;
      double* const b_i = si + 2 * q;
      for (std::size_t k = 0; k < q; ++k) {
        a0r[k] = tw_re[k * stride];
        a0i[k] = tw_im[k * stride];
        a1r[k] = tw_re[(q + k) * stride];
        a1i[k] = tw_im[(q + k) * stride];
        b_r[k] = tw_re[k * 2 * stride];
        b_i[k] = tw_im[k * 2 * stride];
      }
      for (std::size_t base = 0; base < length; base += span) {
        double* const r = re + base;
        double* const i = im + base;
        TwoStages(r, i, r + q, i + q, r + 2 * q, i + 2 * q, r + 3 * q, i + 3 * q, a0r, a0i, a1r, a1i, b_r, b_i, q);
      }
      stage += 2;
      stride *= 4;
      span = q;
      continue;
    }
    const double* tr = tw_re;
    const double* ti = tw_im;
    if (stride != 1) {
      for (std::size_t k = 0; k < half; ++k) {
        sr[k] = tw_re[k * stride];
        si[k] = tw_im[k * stride];
      }
      tr = sr;
      ti = si;
    }
    for (std::size_t base = 0; base < length; base += span) {
      Butterflies(re + base, im + base, re + base + half, im + base + half, tr, ti, half);
    }
    ++stage;
    stride *= 2;
    span = half;
  }

  const double g = sum / 2.0;

  // Gather the bit-reversed entries, then the magnitudes in one straight
  // run. A square as pow(v, 2.0) gives it: exactly v * v.
  const uint32_t bins = n / 2;
  double* const mr = w;  // the window is summed and no longer needed
  double* const mi = w + bins;
  for (uint32_t k = 0; k < bins; ++k) {
    const uint32_t r = BitReverse(k, s);
    mr[k] = re[r];
    mi[k] = im[r];
  }
  if (g != 0.0) {
    for (uint32_t k = 0; k < bins; ++k) out[k] = std::sqrt(mr[k] * mr[k] + mi[k] * mi[k]) / g;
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
