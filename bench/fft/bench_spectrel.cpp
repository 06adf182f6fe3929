// dsoVXFFT against FFTW on the same real input, magnitude spectrum out.
//
// The FFTW side is the best a user could have: plans measured once
// (FFTW_MEASURE at every size; the wisdom is kept in bench_spectrel.wisdom
// beside the program, so only the first run of a size pays for measuring:
// about 20 minutes for the whole sweep on a loaded machine, most of it at
// 8M and 16M; later runs take a few minutes),
// then per call the input times a precomputed window, the transform and the
// n/2 magnitudes times the reciprocal of the window's gain, in loops the
// compiler vectorises (this file builds with -O3 -fno-math-errno, so the
// square root is one instruction). Two FFTW references: the real-to-complex
// transform of n samples (the usual choice) and the complex transform of the
// same length, which does the arithmetic dsoVXFFT does. Up to 2^16 samples
// dsoVXFFT finds its window, twiddles and work array kept from the first
// call of a size and window; above that each call builds them and takes
// fresh pages, which it gives back as it returns (a process keeps only a
// few MB of the library's after any call), so from 2^17 samples on the
// ratio holds that cost too.
//
// The three are timed call by call, in turn (one dsoVXFFT, one FFTW real,
// one FFTW complex, ...), so a change in machine load moves all alike; each
// case reports the median time of each side and the ratios. BM_Pair covers
// 2048, 8192 and 65536 samples under every window code the export knows (0
// rectangular to 5 flat top); BM_Sweep the powers of two from 4096 to 16M
// under the Hanning window, reported per n log2 n. After the run one line
// per case prints the ratio to either FFTW transform beside the goal: at
// most 1.25x FFTW's real transform at every size, and the time per n log2 n
// flat over the sweep.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "spectrel/spectrel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalRatio = 1.25;

std::vector<double> Input(uint32_t n) {
  std::mt19937 gen(n);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(n);
  for (uint32_t i = 0; i < n; ++i) x[i] = std::sin(0.01 * i) + 0.1 * dist(gen);
  return x;
}

// The six windows by their formulas (0 and anything above 5: all 1.0).
std::vector<double> Window(uint32_t n, int window) {
  std::vector<double> w(n, 1.0);
  const double a = 8.0 * std::atan(1.0) / (n - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const double t = a * i;
    switch (window) {
      case 1:
        w[i] = 0.5 - 0.5 * std::cos(t);
        break;
      case 2:
        w[i] = 0.54 - 0.46 * std::cos(t);
        break;
      case 3:
        w[i] = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t);
        break;
      case 4:
        w[i] = i < n / 2 ? 2.0 * i / (n - 1) : 2.0 - 2.0 * i / (n - 1);
        break;
      case 5:
        w[i] = (1.0 - 1.93 * std::cos(t) + 1.29 * std::cos(2.0 * t) - 0.388 * std::cos(3.0 * t) +
                0.0322 * std::cos(4.0 * t)) /
               2.0;
        break;
      default:
        break;
    }
  }
  return w;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Result {
  uint32_t n = 0;
  int window = 0;
  double spectrel_ns = 0.0;
  double real_ns = 0.0;     // FFTW's real-to-complex transform
  double complex_ns = 0.0;  // FFTW's complex transform of the same length
  bool sweep = false;
};
std::vector<Result> g_results;

// The wisdom file beside the program: measured plans of earlier runs.
std::string WisdomPath() {
  std::vector<char> self(4096);
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "bench_spectrel.wisdom";
  const std::string path(self.data(), static_cast<size_t>(n));
  return path + ".wisdom";
}
bool g_wisdomLoaded = false;
void LoadWisdom() {
  if (g_wisdomLoaded) return;
  g_wisdomLoaded = true;
  fftw_import_wisdom_from_filename(WisdomPath().c_str());
}
void SaveWisdom() { fftw_export_wisdom_to_filename(WisdomPath().c_str()); }

// The window times the input, and the magnitudes of the first n/2 bins over
// the window's gain: plain loops over unaliased arrays.
void Windowed(const double* __restrict x, const double* __restrict w, double* __restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = x[i] * w[i];
}
void WindowedComplex(const double* __restrict x, const double* __restrict w, double* __restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = x[i] * w[i];
    out[2 * i + 1] = 0.0;
  }
}
void Magnitudes(const double* __restrict bins, double* __restrict out, std::size_t half, double scale) {
  for (std::size_t k = 0; k < half; ++k) {
    const double re = bins[2 * k], im = bins[2 * k + 1];
    out[k] = std::sqrt(re * re + im * im) * scale;
  }
}

// FFTW with its plan and buffers made once: the real transform, or the
// complex one of the same length.
class FftwSide {
 public:
  FftwSide(const std::vector<double>& x, int window, bool complex)
      : x_(x), w_(Window(static_cast<uint32_t>(x.size()), window)), complex_(complex) {
    const auto n = static_cast<uint32_t>(x.size());
    double sum = 0.0;
    for (double v : w_) sum += v;
    scale_ = 2.0 / sum;
    LoadWisdom();
    if (complex_) {
      in_ = fftw_alloc_real(2 * static_cast<std::size_t>(n));
      bins_ = fftw_alloc_complex(n);
      plan_ = fftw_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(in_), bins_, FFTW_FORWARD,
                               FFTW_MEASURE);
    } else {
      in_ = fftw_alloc_real(n);
      bins_ = fftw_alloc_complex(n / 2 + 1);
      plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n), in_, bins_, FFTW_MEASURE);
    }
    SaveWisdom();
    out_.resize(n / 2);
  }
  ~FftwSide() {
    fftw_destroy_plan(plan_);
    fftw_free(bins_);
    fftw_free(in_);
  }
  FftwSide(const FftwSide&) = delete;
  FftwSide& operator=(const FftwSide&) = delete;

  void Call() {
    const std::size_t n = x_.size();
    if (complex_) {
      WindowedComplex(x_.data(), w_.data(), in_, n);
    } else {
      Windowed(x_.data(), w_.data(), in_, n);
    }
    fftw_execute(plan_);
    Magnitudes(&bins_[0][0], out_.data(), n / 2, scale_);
    benchmark::DoNotOptimize(out_.data());
    benchmark::ClobberMemory();
  }

 private:
  const std::vector<double>& x_;
  std::vector<double> w_;
  bool complex_ = false;
  double scale_ = 1.0;
  double* in_ = nullptr;
  fftw_complex* bins_ = nullptr;
  fftw_plan plan_ = nullptr;
  std::vector<double> out_;
};

double Nanos(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

// One iteration = one dsoVXFFT call and one call of either FFTW side, in turn.
void Alternate(benchmark::State& state, bool sweep) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const auto window = static_cast<uint16_t>(state.range(1));
  const std::vector<double> x = Input(n);
  std::vector<double> out(n / 2);
  FftwSide real(x, window, false);
  FftwSide complex(x, window, true);
  dsoVXFFT(x.data(), n, window, out.data(), 0);  // the tables of this size in place
  real.Call();
  complex.Call();
  std::vector<double> ours, reals, complexes;
  for (auto _ : state) {
    auto t0 = Clock::now();
    dsoVXFFT(x.data(), n, window, out.data(), 0);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    ours.push_back(Nanos(t0));
    t0 = Clock::now();
    real.Call();
    reals.push_back(Nanos(t0));
    t0 = Clock::now();
    complex.Call();
    complexes.push_back(Nanos(t0));
  }
  Result r;
  r.n = n;
  r.window = window;
  r.spectrel_ns = Median(ours);
  r.real_ns = Median(reals);
  r.complex_ns = Median(complexes);
  r.sweep = sweep;
  const double nlogn = static_cast<double>(n) * std::log2(static_cast<double>(n));
  state.counters["spectrel_ns"] = r.spectrel_ns;
  state.counters["fftw_real_ns"] = r.real_ns;
  state.counters["fftw_complex_ns"] = r.complex_ns;
  state.counters["ratio_to_real"] = r.real_ns > 0 ? r.spectrel_ns / r.real_ns : 0.0;
  state.counters["ratio_to_complex"] = r.complex_ns > 0 ? r.spectrel_ns / r.complex_ns : 0.0;
  state.counters["ns_per_nlogn"] = r.spectrel_ns / nlogn;
  // The library runs a case more than once while it settles its iteration
  // count; the last run is the one it reports.
  for (Result& old : g_results) {
    if (old.n == r.n && old.window == r.window && old.sweep == r.sweep) {
      old = r;
      return;
    }
  }
  g_results.push_back(r);
}

void BM_Pair(benchmark::State& state) { Alternate(state, false); }
void BM_Sweep(benchmark::State& state) { Alternate(state, true); }

void RegisterAll() {
  for (int64_t n : {2048, 8192, 65536}) {
    for (int64_t window : {0, 1, 2, 3, 4, 5}) {
      benchmark::RegisterBenchmark("BM_Pair", BM_Pair)->Args({n, window})->MinTime(0.3);
    }
  }
  for (int s = 12; s <= 24; ++s) {
    auto* b = benchmark::RegisterBenchmark("BM_Sweep", BM_Sweep)->Args({int64_t{1} << s, 1});
    if (s >= 21) {
      b->Iterations(s >= 23 ? 3 : 6);
    } else {
      b->MinTime(0.3);
    }
  }
}

void PrintSummary() {
  for (const Result& r : g_results) {
    const double real = r.real_ns > 0 ? r.spectrel_ns / r.real_ns : 0.0;
    const double complex = r.complex_ns > 0 ? r.spectrel_ns / r.complex_ns : 0.0;
    const double nlogn = static_cast<double>(r.n) * std::log2(static_cast<double>(r.n));
    std::printf(
        "dsoVXFFT / FFTW  n %-9u window %d  %6.2fx the real transform (goal: at most %.2fx), %6.2fx the complex "
        "one  %.3f ns per n log2 n%s\n",
        r.n, r.window, real, kGoalRatio, complex, r.spectrel_ns / nlogn,
        r.sweep ? "  (goal: flat over the sweep)" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
