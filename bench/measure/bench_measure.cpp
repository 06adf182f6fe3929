// CalRMS and PreMeas on a 64000-sample record against a plain summation loop
// over the same array (each sample added to a double in index order, the
// accumulation every measurement pass needs). Prints each ratio at the end;
// the goal is at most 2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tolvarin/tolvarin.h"

namespace {

constexpr uint32_t kSamples = 64000;

// A noisy sine of 4 divisions amplitude, 20 periods in the record.
const std::vector<int16_t>& Record() {
  static const std::vector<int16_t> record = [] {
    std::vector<int16_t> s(kSamples);
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (uint32_t i = 0; i < kSamples; ++i) {
      const double phase = 2.0 * M_PI * 20.0 * i / kSamples;
      s[i] = static_cast<int16_t>(std::lround(100.0 * std::sin(phase)) + noise(rng));
    }
    return s;
  }();
  return record;
}

void BM_PlainSum(benchmark::State& state) {
  const std::vector<int16_t>& s = Record();
  for (auto _ : state) {
    const int16_t* p = s.data();
    benchmark::DoNotOptimize(p);
    double sum = 0.0;
    for (uint32_t i = 0; i < kSamples; ++i) sum += p[i];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_CalRMS(benchmark::State& state) {
  const std::vector<int16_t>& s = Record();
  for (auto _ : state) {
    const int16_t* p = s.data();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(CalRMS(p, kSamples, 500.0, 200));
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_PreMeas(benchmark::State& state) {
  const std::vector<int16_t>& s = Record();
  int16_t mx[5];
  int16_t mn[5];
  for (auto _ : state) {
    const int16_t* p = s.data();
    benchmark::DoNotOptimize(p);
    PreMeas(mx, mn, p, kSamples);
    benchmark::DoNotOptimize(mx);
    benchmark::DoNotOptimize(mn);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(BM_PlainSum);
BENCHMARK(BM_CalRMS);
BENCHMARK(BM_PreMeas);

// Keeps the time per iteration of every run for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const auto ref = times_.find("BM_PlainSum");
    if (ref == times_.end() || ref->second <= 0) return;
    for (const char* name : {"BM_CalRMS", "BM_PreMeas"}) {
      const auto it = times_.find(name);
      if (it == times_.end()) continue;
      std::printf("%s / plain summation loop = %.2f (goal <= 2.00)\n", name + 3, it->second / ref->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.PrintRatios();
  return 0;
}
