// CDataDSO::UpdateView on a 64000-sample record, decimating and
// interpolating, against a plain min/max pass over the same samples in the
// same run. Goal: within 3x of the reference. Each case reports its ratio as
// the counter "x_minmax".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/screen/screen.h"
#include "scope/model/core/data_dso.h"
#include "scope/model/core/horizontal.h"

namespace {

struct Setup {
  CScreen screen;
  CHorizontal horizontal;
  Setup(int timebaseIndex) {
    screen.CreateGrids();
    screen.SetRect(RECT{0, 0, 530, 440});
    horizontal.SetScreen(&screen);
    const int64_t mantissa[] = {2, 5, 10};
    int64_t decade = 1;
    for (int i = 0; i < 33; ++i) {
      horizontal.AddTimebase(mantissa[i % 3] * decade, "");
      if (i % 3 == 2) decade *= 10;
    }
    horizontal.SetTimebaseIndex(timebaseIndex);
  }
};

std::vector<int16_t> Noise(size_t n) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> d(-20000, 20000);
  std::vector<int16_t> v(n);
  for (auto& s : v) s = static_cast<int16_t>(d(rng));
  return v;
}

struct Ratio {
  double ratio;
  int64_t samples;
};
std::map<std::string, Ratio> g_ratios;  // last measurement of each case

// The reference: one min/max pass over the samples that the view covers.
double MinMaxSeconds(const int16_t* data, int64_t count, int repeats) {
  int16_t lo = 0, hi = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) {
    lo = data[0];
    hi = data[0];
    for (int64_t i = 1; i < count; ++i) {
      lo = std::min(lo, data[i]);
      hi = std::max(hi, data[i]);
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
  return t.count() / repeats;
}

void Run(benchmark::State& state, const char* name, std::unique_ptr<CDataDSO> record) {
  if (!record) {
    state.SkipWithError("record refused");
    return;
  }
  record->UpdateView();
  int64_t iterations = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    record->UpdateView();
    benchmark::DoNotOptimize(record->GetDisplayData(1)[0]);
    ++iterations;
  }
  const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
  const double perView = t.count() / static_cast<double>(iterations > 0 ? iterations : 1);
  const double reference = MinMaxSeconds(record->GetRecordData(), record->GetDataCount(), 500);
  state.counters["x_minmax"] = perView / reference;
  state.counters["points"] = static_cast<double>(record->GetDisplayCount(1));
  g_ratios[name] = Ratio{perView / reference, record->GetDataCount()};
}

// Screen record at 4 GS/s on a 2 us/div screen (20 us): all of it is
// visible, one sample more than the display buffer holds, so it is reduced
// by min/max to 4003 points.
void BM_UpdateViewDecimate(benchmark::State& state) {
  Setup setup(9);
  Run(state, "decimate",
      CDataDSO::Create(&setup.horizontal, 2, Noise(64001), 64001, 4e9, 500.0, 0, CDataDSO::Snapshot{}, 1.0, 0));
}
BENCHMARK(BM_UpdateViewDecimate)->Unit(benchmark::kMicrosecond);

// 64000 framed data samples at 125 MS/s on a 1 us/div screen: the 1252
// visible samples are interpolated to 2 display points each.
void BM_UpdateViewInterpolate(benchmark::State& state) {
  Setup setup(8);
  Run(state, "interpolate x2",
      CDataDSO::Create(&setup.horizontal, 0, Noise(64032), 64032, 125e6, 500.0, 0, CDataDSO::Snapshot{}, 2.0, 0));
}
BENCHMARK(BM_UpdateViewInterpolate)->Unit(benchmark::kMicrosecond);

// The same at 25 MS/s: 252 visible samples, 10 display points each.
void BM_UpdateViewInterpolateTenfold(benchmark::State& state) {
  Setup setup(8);
  Run(state, "interpolate x10",
      CDataDSO::Create(&setup.horizontal, 0, Noise(64032), 64032, 25e6, 500.0, 0, CDataDSO::Snapshot{}, 10.0, 0));
}
BENCHMARK(BM_UpdateViewInterpolateTenfold)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, r] : g_ratios)
    std::printf("UpdateView %s: %.2f x a plain min/max pass over the same %lld samples (goal: within 3x)\n",
                name.c_str(), r.ratio, static_cast<long long>(r.samples));
  return 0;
}
