// Spectrel: magnitude spectrum of a block of real samples.
//
// One export, dsoVXFFT. Each call takes its work arrays and frees them
// before it returns; only what a transform of up to 2^16 samples needs (its
// window coefficients, twiddles and work array) is kept for the next call,
// in a small bounded cache of immutable tables shared under a lock. No
// result depends on it, and concurrent calls on distinct output arrays are
// safe.
//
// Export names. The 32-bit build used the stdcall convention without a
// decorated name; on 64-bit targets it carries none either, so the export
// keeps its plain name:
//
//   dsoVXFFT   ->   dsoVXFFT
//
// Rules: exports only `dsoVXFFT` (`spectrel_exports_only` checks the export
// list).
// What holds:
//   - It returns 0 for n < 2, null arrays or allocation failure.
//   - The transform length is the largest power of two <= n.
//   - Results are bit-identical to the step-by-step algorithm (built `-O3
//     -fno-math-errno`, contraction still off).
//   - Between calls it keeps a bounded cache of immutable tables: windows by
//     size and window, transform plans by length; at most 8 tables and 1.5 MB
//     per cache (sizes up to 2^16 samples), larger ones built per call. The
//     largest recent work array up to 2^16 samples (1 MB) is kept too.
//   - What a larger call takes is back with the system when it returns (its
//     arrays are mapped pages of their own): after any call the process
//     keeps at most about 4 MB more than before the first one.
//   - Tables are looked up under a mutex and shared with a hand-made reference
//     count (`std::shared_ptr` would export type information).
#pragma once

#include <stdint.h>

#ifndef WINAPI
#define WINAPI
#endif

#ifdef __cplusplus
#define SPECTREL_API extern "C" __attribute__((visibility("default")))
#else
#define SPECTREL_API __attribute__((visibility("default")))
#endif

// Analysis windows (any other value of window counts as rectangular).
enum {
  SPECTREL_WINDOW_RECTANGULAR = 0,
  SPECTREL_WINDOW_HANNING = 1,
  SPECTREL_WINDOW_HAMMING = 2,
  SPECTREL_WINDOW_BLACKMAN = 3,
  SPECTREL_WINDOW_TRIANGLE = 4,
  SPECTREL_WINDOW_FLAT_TOP = 5,
};

// Magnitude spectrum of n real samples x[0..n-1] under the given window,
// written to out[0..n/2-1]; bin k is k * (sample rate / n). A sine of peak
// amplitude A on an exact bin gives A with the rectangular window; the DC
// bin is not halved (a constant c gives 2|c| at bin 0).
//
// dB == 1 converts each magnitude to 20 log10(m); a zero magnitude copies
// the bin before it (bin 0 stays 0.0). Any other dB value keeps them linear.
//
// n should be a power of two (the scope passes 2048). Otherwise the
// transform covers the first 2^floor(log2 n) samples only, while the
// normalisation still sums all n window coefficients.
//
// Returns 1 on success. Returns 0 and writes nothing when n < 2, when x or
// out is null, or when the work arrays cannot be allocated.
SPECTREL_API int32_t WINAPI dsoVXFFT(const double* x, uint32_t n, uint16_t window, double* out, int16_t dB);
