// Waveform transfer against the fake instrument over loopback TCP, next to
// the protocol's floor: the same queries and reads of the same packets
// through the same device, without parsing or records. The fixed pauses
// (none for the screen read, 1500 ms before a full-memory read) are the same
// on both sides and are taken on a clock that does not sleep; add them to
// both times to get the ratio as the user sees it.
//
// Reported: the "ratio" counter of each Transfer benchmark is its time per
// turn divided by the floor's, measured in the same run (targets: the
// full-memory transfer at most 1.1, the screen transfer the same at a
// memory depth of 16M as at 4000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "platform/visa_test.h"
#include "scope/frame_link.h"
#include "scope/horizontal.h"
#include "scope/link/device.h"
#include "scope/link/link_clock.h"
#include "scope/link/protocol.h"
#include "scope/product_klx300.h"

using namespace brisolt::link;
using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;

namespace {

// Holds the last record set posted to the data thread until the next one
// comes, as the model holds the installed records, and drops everything
// else. (Freeing each set at once would hand its memory back to the system
// at every turn, which the application does not do.)
class KeepLastSetLink final : public scope::IFrameLink {
 public:
  bool PostToCommThread(plat::Message) override { return true; }
  bool PostToDataThread(plat::Message msg) override {
    last_ = std::move(msg);
    return true;
  }
  bool PostToFrame(plat::Message) override { return true; }
  void SendToFrame(plat::Message) override {}
  bool PostToWindow(plat::WindowId, plat::Message) override { return true; }

 private:
  plat::Message last_;
};

struct Rig {
  FakeInstrument fake;
  FakeWaveforms waves{fake};
  FakeLinkClock clock;
  KeepLastSetLink link;  // the data thread's installation is not measured
  std::unique_ptr<CProductKLX300> product;
  CDevice* device = nullptr;
  bool ok = false;

  Rig(const std::string& address, const FakeWaveConfig& cfg, int depthIndex) {
    if (!fake.ListenTcp(address)) return;
    waves.SetConfig(cfg);
    brisoltVisaSetTestResources("", VI_FALSE);
    fake.Start();
    product = CProductKLX300::Create(clock);
    product->GetHorizontal()->SetMemoryDepthIndex(depthIndex);
    TransportVariant v = TransportVariant::Scope();
    v.openTimeoutMs = 2000;
    v.trace = [](const std::string&) {};
    auto dev = std::make_unique<CDeviceVisaDSO>(v, &clock);
    dev->m_connectionType = kConnectLan;
    dev->m_lanAddress = address;
    ok = dev->Find() >= 1 && dev->Open() == 1;
    device = dev.get();
    product->SetDevice(std::move(dev));
    scope::SetAppFrameLink(&link);
  }
  ~Rig() {
    scope::SetAppFrameLink(nullptr);
    fake.Stop();
  }
  // The floor: one query and one read per packet of the transfer.
  void RawTurn(const char* query, size_t packets, std::vector<char>& buffer) {
    for (size_t i = 0; i < packets; ++i) {
      device->Write(query);
      int length = 0;
      device->Read(buffer.data(), &length);
      benchmark::DoNotOptimize(length);
    }
  }
};

FakeWaveConfig Screen4() {
  FakeWaveConfig c;
  c.present = {1, 1, 1, 1, 0, 0, 0, 0};
  c.screenSamples = 2500;  // 10 divisions of 250 points
  c.screenPacketBytes = 10000;
  return c;
}

FakeWaveConfig Memory4x64000() {
  FakeWaveConfig c;
  c.present = {1, 1, 1, 1, 0, 0, 0, 0};
  c.memorySamples = 64000;
  c.memoryBlock = 2500;  // 128 + 4 x 2500 bytes per packet
  return c;
}

double g_screenFloor = 0, g_memoryFloor = 0;

void RunFloor(benchmark::State& state, const char* address, FakeWaveConfig cfg, int depth, bool memory, double* floor) {
  Rig rig(address, cfg, depth);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  std::vector<char> buffer(kReplyBufferSize + 1);
  const size_t packets = memory ? rig.waves.MemoryPackets().size() : rig.waves.ScreenPackets().size();
  const char* query = memory ? "PRIVate:WAVeform:DATA:ALL?" : "PRIVate:WAVeform:DATA:DISP?";
  auto start = std::chrono::steady_clock::now();
  int64_t turns = 0;
  for (auto _ : state) {
    rig.RawTurn(query, packets, buffer);
    ++turns;
  }
  *floor = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(turns);
  state.counters["packets"] = static_cast<double>(packets);
}

void RunTransfer(benchmark::State& state, const char* address, FakeWaveConfig cfg, int depth, bool memory,
                 const double* floor, int depthValue = 0) {
  Rig rig(address, cfg, depth);
  if (depthValue > 0) rig.product->GetHorizontal()->SetMemoryDepth(depthValue);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  auto start = std::chrono::steady_clock::now();
  int64_t turns = 0;
  for (auto _ : state) {
    if (memory) rig.product->m_nSinglePending = 1;
    rig.product->ReadWaveform();
    ++turns;
  }
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(turns);
  if (*floor > 0) state.counters["ratio"] = t / *floor;
}

void BM_ScreenFloor(benchmark::State& s) { RunFloor(s, "127.0.9.200", Screen4(), 0, false, &g_screenFloor); }
void BM_ScreenTransfer(benchmark::State& s) { RunTransfer(s, "127.0.9.201", Screen4(), 0, false, &g_screenFloor); }
// The same screen transfer with a memory depth of 16M samples: a screen
// record holds at most 2500 samples, so the depth must not cost anything.
void BM_ScreenTransferDeep(benchmark::State& s) {
  RunTransfer(s, "127.0.9.204", Screen4(), 0, false, &g_screenFloor, 16000000);
}
void BM_MemoryFloor(benchmark::State& s) { RunFloor(s, "127.0.9.202", Memory4x64000(), 3, true, &g_memoryFloor); }
void BM_MemoryTransfer(benchmark::State& s) { RunTransfer(s, "127.0.9.203", Memory4x64000(), 3, true, &g_memoryFloor); }

BENCHMARK(BM_ScreenFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenTransfer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenTransferDeep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryTransfer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
