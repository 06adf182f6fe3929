// One freehand repaint of the editor's 1248 x 650 view (background and
// graticule, the 8192-point anti-aliased curve laid on with the keyed blit,
// the labels) against one memcpy of the same frame, measured in the same
// run; and the start-up from the frame's construction to its first painted
// frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "editor/app/document.h"
#include "editor/app/main_frame.h"
#include "editor/app/view.h"

namespace {

constexpr int kWidth = 1248, kHeight = 650;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;

// Nanoseconds of one memcpy of the frame, the best of several rounds.
double MemcpyNs() {
  std::vector<unsigned char> a(kFrameBytes, 1), b(kFrameBytes, 2);
  double best = 1e18;
  for (int round = 0; round < 7; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    constexpr int kReps = 20;
    for (int r = 0; r < kReps; ++r) {
      std::memcpy(b.data(), a.data(), kFrameBytes);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / kReps);
  }
  return best;
}

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<unsigned char> a(kFrameBytes, 1), b(kFrameBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kFrameBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFrameBytes));
}
BENCHMARK(BM_FrameMemcpy);

// A freehand stroke step writes one sample, then the view repaints.
void BM_FreehandRepaint(benchmark::State& state) {
  quennet::app::CQuennetDoc doc;
  quennet::CProduct& p = doc.Product();
  p.drawingEnabled = true;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  const QRect client(0, 0, kWidth, kHeight);
  {
    QPainter painter(&target);
    doc.DrawView(painter, client);  // lays out and makes the screen bitmap
  }
  p.SetDrawMode(1);
  const RECT g = p.Screen()->GetGridRect();
  int x = g.left + 1;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    p.OnMouseMove(x, (g.top + g.bottom) / 2 + (x % 40) - 20);
    QPainter painter(&target);
    doc.DrawView(painter, client);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    if (++x >= g.right) x = g.left + 1;
  }
  const double repaint = total / static_cast<double>(state.iterations());
  const double reference = MemcpyNs();
  state.counters["repaint_us"] = repaint / 1000.0;
  state.counters["memcpy_us"] = reference / 1000.0;
  state.counters["ratio_to_memcpy"] = repaint / reference;
  state.counters["goal_ratio_max"] = 4.0;
}
BENCHMARK(BM_FreehandRepaint)->Unit(benchmark::kMicrosecond);

// From the frame's construction to its view's first painted frame.
void BM_StartupToFirstPaint(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    quennet::app::FrameOptions options;
    options.message_hook = [](const QString&, bool) { return true; };
    options.language_folder = dir.path();
    quennet::app::CMainFrame frame(options);
    frame.resize(1248, 700);
    frame.show();
    frame.InitAfterShow();
    while (frame.Document().ScreenRebuilds() == 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
