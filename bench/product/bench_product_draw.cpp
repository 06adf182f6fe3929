// CProduct::Draw of a 1920 x 1080 screen with CH1-CH4 and L1-L4 on and
// carrying records, the math FFT on and twenty measurements shown, against
// one memcpy of the frame's pixels in the same run. Goal: at most 3x. The
// case reports its ratio as the counter "x_memcpy" and a final line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <common/screen/screen.h>
#include <platform/gdi/cdc.h>
#include <platform/gdi/gdi_bits.h>
#include <scope/instrument/math_calculate.h>
#include <scope/instrument/measure.h>
#include <scope/instrument/product_klx300.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/horizontal.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double g_medianDraw = 0.0;
double g_medianCopy = 0.0;
double g_withoutTraces = 0.0;

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The reference: the median time of one copy of the frame's pixels.
double MedianCopy(const GdiPixels& px) {
  std::vector<uint32_t> copy(static_cast<size_t>(px.width) * static_cast<size_t>(px.height));
  std::vector<double> copies;
  for (int r = 0; r < 200; ++r) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), px.bits, copy.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(copies);
}

// 16000 samples per channel at 8 MS/s on 200 us/div: the 2 ms screen holds
// all of them, decimated to the display size.
std::unique_ptr<CDataDSO> Wave(CHorizontal* h, int channel, bool logic) {
  std::vector<int16_t> s(16000);
  for (size_t i = 0; i < s.size(); ++i) {
    if (logic)
      s[i] = static_cast<int16_t>((i / (40 + 10 * channel)) & 0xF);
    else
      s[i] = static_cast<int16_t>(std::lround(60.0 * std::sin(2 * M_PI * (i + 100.0 * channel) / 800.0)));
  }
  return CDataDSO::Create(h, 2, std::move(s), 16000, 8e6, 500.0, 0, CDataDSO::Snapshot{}, 1.0, 0);
}

struct Scene {
  std::unique_ptr<CProductKLX300> product = CProductKLX300::Create();
  HDC window = GdiCreateMemoryDC(1, 1);
  CDC windowDC;

  Scene() {
    windowDC.Attach(window);
    product->Layout(RECT{0, 0, kWidth, kHeight});
    product->CreateScreenDC(&windowDC);
    product->GetMath()->SetOperator(CMathCalculate::kFFT);
    CMeasure& m = *product->GetMeasure();
    for (int c = 0; c < 4; ++c) {
      m.SetSource(c);
      for (int i = 0; i < 5; ++i) m.SetItem(c * 5 + i, c * 5 + i);
    }
    // Installing the records computes the spectrum and the texts.
    auto set = std::make_unique<WaveformSet>();
    set->mask = 0xFF;
    for (int i = 0; i < 8; ++i) set->records[i] = Wave(product->GetHorizontal(), i, i >= 4);
    product->SetWaveforms(std::move(set));
  }
  ~Scene() {
    product.reset();
    windowDC.Detach();
    DeleteDC(window);
  }
};

// Argument 1: the channel traces are off, so the rest of the frame (graticule,
// markers, spectrum, texts) is measured alone.
void BM_ProductDraw(benchmark::State& state) {
  Scene scene;
  const bool tracesOff = state.range(0) != 0;
  if (tracesOff)
    for (int i = 0; i < 8; ++i) scene.product->GetChannel(i)->SetEnabled(0);
  CDC* dc = scene.product->GetScreen()->GetMemoryDC();
  if (dc == nullptr || scene.product->GetMeasure()->GetDisplayList().size() != 20) {
    state.SkipWithError("scene not built");
    return;
  }
  std::vector<double> draws;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    scene.product->Draw(dc);
    draws.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  GdiPixels px{};
  GdiGetDCPixels(dc->GetSafeHdc(), &px);
  const double draw = Median(draws);
  const double copyTime = MedianCopy(px);
  state.counters["median_ms"] = draw * 1e3;
  state.counters["x_memcpy"] = copyTime > 0 ? draw / copyTime : 0.0;
  if (!tracesOff) {
    g_medianDraw = draw;
    g_medianCopy = copyTime;
  } else {
    g_withoutTraces = draw;
  }
}
BENCHMARK(BM_ProductDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The streaming frame of the scope: a 1400 x 800 screen with CH1-CH4 on,
// each carrying a 2500-sample screen record that spans the grid, nothing
// else shown. Reported as "median_ms" and against one memcpy of the frame.
void BM_FrameScene(benchmark::State& state) {
  constexpr int kW = 1400, kH = 800;
  auto product = CProductKLX300::Create();
  HDC window = GdiCreateMemoryDC(1, 1);
  CDC windowDC;
  windowDC.Attach(window);
  product->Layout(RECT{0, 0, kW, kH});
  product->CreateScreenDC(&windowDC);
  CHorizontal* h = product->GetHorizontal();
  // 2500 samples across the 10 divisions of the timebase (ns per division).
  const double rate = 2500.0 / (10.0 * static_cast<double>(h->GetTimebase()) * 1e-9);
  auto set = std::make_unique<WaveformSet>();
  set->mask = 0x0F;
  for (int c = 0; c < 4; ++c) {
    product->GetChannel(c)->SetEnabled(1);
    std::vector<int16_t> v(2500);
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<int16_t>(std::lround(60.0 * std::sin(2 * M_PI * (static_cast<double>(i) + 90.0 * c) / 500.0)));
    set->records[c] = CDataDSO::Create(h, 2, std::move(v), 2500, rate, 1000.0, 0, CDataDSO::Snapshot{}, 1.0, 0);
  }
  product->SetWaveforms(std::move(set));
  CDC* dc = product->GetScreen()->GetMemoryDC();
  GdiPixels px{};
  if (dc == nullptr || !GdiGetDCPixels(dc->GetSafeHdc(), &px)) {
    state.SkipWithError("scene not built");
    windowDC.Detach();
    DeleteDC(window);
    return;
  }
  std::vector<double> draws;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    product->Draw(dc);
    draws.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double draw = Median(draws), copyTime = MedianCopy(px);
  state.counters["median_ms"] = draw * 1e3;
  state.counters["x_memcpy"] = copyTime > 0 ? draw / copyTime : 0.0;
  product.reset();
  windowDC.Detach();
  DeleteDC(window);
}
BENCHMARK(BM_FrameScene)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("CProduct::Draw 1920x1080: median %.3f ms, %.2f x one memcpy of the frame (%.3f ms) (goal: at most 3x)\n",
              g_medianDraw * 1e3, g_medianCopy > 0 ? g_medianDraw / g_medianCopy : 0.0, g_medianCopy * 1e3);
  if (g_medianCopy > 0)
    std::printf("  of which without the eight channel traces: %.3f ms, %.2f x\n", g_withoutTraces * 1e3,
                g_withoutTraces / g_medianCopy);
  return 0;
}
