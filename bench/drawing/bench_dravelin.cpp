// Trace drawing and trace-bitmap composition against a memcpy of the pixels
// they cover, measured in the same run.  Each benchmark reports
// ratio_to_memcpy (its time over one memcpy of the area or frame) and its
// goal as goal_ratio_max; a line per benchmark after the run prints both:
// the 64000-sample trace at most 4x a memcpy of its 1000 x 256 area, the
// transparent frame composition at most 1.5x a memcpy of the frame. The
// composition is timed on two sources: a sparse one (a trace-like band on
// black, 99 % black: the blit passes black over) and a dense one (no black
// pixel: every pixel is written).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dravelin/dravelin.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"
#include "scope/model/gdiops/gdiops.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTraceGoal = 4.0;
constexpr double kBlitGoal = 1.5;
double g_traceRatio = 0.0;
double g_blitRatio[2] = {0.0, 0.0};  // sparse, dense

// Nanoseconds of one memcpy of `bytes`, the best of several batches.
double MemcpyNanos(size_t bytes) {
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  double best = 1e300;
  for (int batch = 0; batch < 7; ++batch) {
    const int reps = 20;
    const auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) {
      std::memcpy(b.data(), a.data(), bytes);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
      a[static_cast<size_t>(i) % bytes] ^= 1;
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps;
    if (ns < best) best = ns;
  }
  return best;
}

void BM_WaveInYT64000(benchmark::State& state) {
  const int width = 1000, height = 256;
  HDC hdc = GdiCreateMemoryDC(width, height);
  std::vector<int16_t> samples(64000);
  uint32_t seed = 12345;
  for (size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    samples[i] = static_cast<int16_t>(static_cast<int>((i / 500) % 2 ? 60 : -60) + static_cast<int>(seed >> 27) - 16);
  }
  const double ref = MemcpyNanos(static_cast<size_t>(width) * height * 4);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    VXDrawWaveInYT(hdc, 0, 0, width - 1, height - 1, RGB(255, 255, 0), 0, samples.data(), 64000, 64000, 32000, 128, 1.0,
                   1.0, 0, 0);
    total += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  }
  const double per = total / static_cast<double>(state.iterations());
  state.counters["ratio_to_memcpy"] = per / ref;
  state.counters["goal_ratio_max"] = kTraceGoal;
  state.counters["memcpy_ns"] = ref;
  g_traceRatio = per / ref;
  state.counters["samples_per_s"] =
      benchmark::Counter(64000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  DeleteDC(hdc);
}
BENCHMARK(BM_WaveInYT64000)->Unit(benchmark::kMicrosecond);

void BM_TransparentStretchBltFrame(benchmark::State& state) {
  const bool dense = state.range(0) != 0;
  const int width = 1920, height = 1080;
  HDC src = GdiCreateMemoryDC(width, height);
  HDC dst = GdiCreateMemoryDC(width, height);
  GdiPixels px{};
  GdiGetDCPixels(src, &px);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Sparse: mostly black with a trace-like band. Dense: a colour ramp
      // that is nowhere black.
      const uint32_t ramp = 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) |
                            (static_cast<uint32_t>(y & 0xFF) << 8) | static_cast<uint32_t>(1 + (x + y) % 255);
      px.bits[y * width + x] = dense ? ramp : (std::abs(y - 540 - (x % 200) + 100) < 3) ? 0xFFFFFF00u : 0xFF000000u;
    }
  }
  const double ref = MemcpyNanos(static_cast<size_t>(width) * height * 4);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(TransparentStretchBlt(dst, 0, 0, width, height, src, width, height));
    total += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  }
  const double per = total / static_cast<double>(state.iterations());
  state.counters["ratio_to_memcpy"] = per / ref;
  state.counters["goal_ratio_max"] = kBlitGoal;
  state.counters["memcpy_ns"] = ref;
  g_blitRatio[dense ? 1 : 0] = per / ref;
  DeleteDC(src);
  DeleteDC(dst);
}
BENCHMARK(BM_TransparentStretchBltFrame)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_traceRatio > 0)
    std::printf("VXDrawWaveInYT 64000 samples: %.2fx a memcpy of its 1000 x 256 area (goal: at most %.1fx)\n",
                g_traceRatio, kTraceGoal);
  const char* const kSource[2] = {"sparse source (99 % black)", "dense source (no black)"};
  for (int i = 0; i < 2; ++i)
    if (g_blitRatio[i] > 0)
      std::printf("TransparentStretchBlt 1920 x 1080, %s: %.2fx a memcpy of the frame (goal: at most %.1fx)\n",
                  kSource[i], g_blitRatio[i], kBlitGoal);
  return 0;
}
