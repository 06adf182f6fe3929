// Soak: the scope streams four channels from the fake instrument (in this
// process, over loopback TCP) for a fixed number of frames, each frame read,
// installed and painted on the screen's memory bitmap with every drawer on
// (traces, math, all twenty measurements, cursors). After a warm-up, the
// growth of resident memory and of the heap in use is divided by the frames
// (the fake instrument's log of commands and the test clock's log of pauses
// are emptied every frame).
//
// Reported counters: "rss_B_per_frame" and "heap_B_per_frame" (goal 0),
// "gdi_objects_per_frame" (goal 0), and "ratio": the heap growth per frame
// as a fraction of one frame's bitmap (width x height x 4 bytes), the
// reference measured in the same run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "benchsupport/fake_lan_rig.h"
#include "common/screen/screen.h"
#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi_bits.h"
#include "platform/visa/visa_test.h"
#include "scope/engine/device_threads.h"
#include "scope/instrument/math_calculate.h"
#include "scope/instrument/measure.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/model/core/horizontal.h"
#include "scope/model/trigger/cursor_meas.h"

using namespace brisolt::link;
using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;

namespace {

constexpr int kWarmupFrames = 200;
constexpr int kFrames = 8000;
constexpr int kWidth = 1248, kHeight = 650;

// Keeps what the workers post to the data thread, so that the bench can hand
// it to the data thread's handler itself; everything else is dropped.
class CollectingLink final : public scope::IFrameLink {
 public:
  bool PostToCommThread(plat::Message) override { return true; }
  bool PostToDataThread(plat::Message msg) override {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_data.push_back(std::move(msg));
    return true;
  }
  bool PostToFrame(plat::Message) override { return true; }
  void SendToFrame(plat::Message) override {}
  bool PostToWindow(plat::WindowId, plat::Message) override { return true; }
  std::vector<plat::Message> Take() {
    const std::lock_guard<std::mutex> lock(m_lock);
    std::vector<plat::Message> out;
    out.swap(m_data);
    return out;
  }

 private:
  std::mutex m_lock;
  std::vector<plat::Message> m_data;
};

long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

struct Rig : benchsupport::FakeLanRig<CollectingLink> {
  CDC window;
  bool ok = false;

  explicit Rig(const std::string& address) {
    FakeWaveConfig c;
    c.present = {1, 1, 1, 1, 0, 0, 0, 0};
    c.screenSamples = 2500;
    c.screenPacketBytes = 10000;
    if (!Open(address, c) || !window.Attach(GdiCreateMemoryDC(1, 1))) return;
    product->Layout(RECT{0, 0, kWidth, kHeight});
    if (!product->CreateScreenDC(&window)) return;
    product->GetMath()->SetOperator(CMathCalculate::kSum);
    product->GetMeasure()->SetSource(0);
    product->GetMeasure()->SetAll(true);
    product->GetCursorMeas()->SetMode(1);
    ok = true;
  }
  ~Rig() {
    product.reset();
    if (window.GetSafeHdc() != nullptr) DeleteDC(window.Detach());
  }

  // One streamed frame: the transfer, the data thread's installation and
  // readouts, and the paint.
  bool Frame() {
    product->ReadWaveform();
    // The fake's log of commands and the test clock's log of pauses are not
    // the scope's memory.
    fake.ClearRecord();
    clock.ClearSleeps();
    bool installed = false;
    for (plat::Message& m : link.Take()) installed |= HandleDataMessage(*product, link, std::move(m));
    product->GetMeasure()->MeasureAll();
    product->GetCursorMeas()->FormatReadout();
    CDC* screen = product->GetScreen()->GetMemoryDC();
    if (screen == nullptr) return false;
    product->Draw(screen);
    return installed;
  }
};

void BM_SoakStream(benchmark::State& state) {
  Rig rig("127.0.9.240");
  if (!rig.ok) {
    state.SkipWithError("no fake instrument on 127.0.9.240:5025");
    return;
  }
  for (int i = 0; i < kWarmupFrames; ++i)
    if (!rig.Frame() && i == kWarmupFrames - 1) {
      state.SkipWithError("frames are not installed");
      return;
    }
  malloc_trim(0);
  const long rss0 = ResidentBytes();
  const size_t heap0 = HeapInUse();
  const size_t gdi0 = GdiLiveObjectCount();
  int64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    ++frames;
  }
  malloc_trim(0);
  const double n = static_cast<double>(frames);
  const double heapPerFrame = (static_cast<double>(HeapInUse()) - static_cast<double>(heap0)) / n;
  state.counters["rss_B_per_frame"] = static_cast<double>(ResidentBytes() - rss0) / n;
  state.counters["heap_B_per_frame"] = heapPerFrame;
  state.counters["gdi_objects_per_frame"] = (static_cast<double>(GdiLiveObjectCount()) - static_cast<double>(gdi0)) / n;
  state.counters["ratio"] = heapPerFrame / (static_cast<double>(kWidth) * kHeight * 4);
}

BENCHMARK(BM_SoakStream)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
