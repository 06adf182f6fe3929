// dsoVXFFT against FFTW on the same real input, magnitude spectrum out.
//
// The FFTW side: a real-to-complex plan made once (FFTW_MEASURE), then per
// iteration the input times a precomputed window, the transform and the
// n/2 magnitudes normalised like dsoVXFFT. dsoVXFFT finds its window and
// twiddles in its own cache after the first call of a size and window.
// BM_FFTW_OwnWindow also builds its window on every call, with the same
// cosine evaluations, as dsoVXFFT would without its cache.
// Every window code the export knows runs (0 rectangular to 5 flat top).
// After the run a line per size and window prints the time ratios; the
// goal is at most 3x BM_FFTW.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "spectrel/spectrel.h"

namespace {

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

void BM_Spectrel(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const uint16_t window = static_cast<uint16_t>(state.range(1));
  const std::vector<double> x = Input(n);
  std::vector<double> out(n / 2);
  for (auto _ : state) {
    dsoVXFFT(x.data(), n, window, out.data(), 0);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void FFTW(benchmark::State& state, bool own_window) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const int window = static_cast<int>(state.range(1));
  const std::vector<double> x = Input(n);
  std::vector<double> w = Window(n, window);
  double sum = 0.0;
  for (double v : w) sum += v;
  double g = sum / 2.0;
  double* in = fftw_alloc_real(n);
  fftw_complex* bins = fftw_alloc_complex(n / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, bins, FFTW_MEASURE);
  std::vector<double> out(n / 2);
  for (auto _ : state) {
    if (own_window) {
      w = Window(n, window);
      sum = 0.0;
      for (double v : w) sum += v;
      g = sum / 2.0;
    }
    for (uint32_t i = 0; i < n; ++i) in[i] = x[i] * w[i];
    fftw_execute(plan);
    for (uint32_t k = 0; k < n / 2; ++k) out[k] = std::sqrt(bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1]) / g;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(bins);
  fftw_free(in);
}

void BM_FFTW(benchmark::State& state) { FFTW(state, false); }
void BM_FFTW_OwnWindow(benchmark::State& state) { FFTW(state, true); }

// Each case runs right after its references, so a change in machine load
// during the run skews the ratios as little as possible.
void RegisterAll() {
  for (int64_t n : {2048, 8192, 65536}) {
    for (int64_t window : {0, 1, 2, 3, 4, 5}) {
      benchmark::RegisterBenchmark("BM_FFTW", BM_FFTW)->Args({n, window});
      benchmark::RegisterBenchmark("BM_FFTW_OwnWindow", BM_FFTW_OwnWindow)->Args({n, window});
      benchmark::RegisterBenchmark("BM_Spectrel", BM_Spectrel)->Args({n, window});
    }
  }
}

// Console output as usual, plus the per-run times for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the median stands for the benchmark.
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        if (!times_.count(name)) order_.push_back(name);
        times_[name] = r.GetAdjustedRealTime();
        medians_[name] = true;
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians_[name]) {
        if (!times_.count(name)) order_.push_back(name);
        times_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const std::string& name : order_) {
      if (name.rfind("BM_Spectrel/", 0) != 0) continue;
      const double t = times_.at(name);
      const std::string args = name.substr(std::string("BM_Spectrel/").size());
      const auto ref = times_.find("BM_FFTW/" + args);
      const auto own = times_.find("BM_FFTW_OwnWindow/" + args);
      if (ref == times_.end() || ref->second <= 0.0) continue;
      std::printf("ratio dsoVXFFT / FFTW  n/window %-10s %6.2fx", args.c_str(), t / ref->second);
      if (own != times_.end() && own->second > 0.0) {
        std::printf("   (FFTW building its window per call: %.2fx)", t / own->second);
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
