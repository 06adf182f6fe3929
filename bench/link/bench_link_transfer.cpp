// Waveform transfer against the fake instrument over loopback TCP, next to
// the protocol's floor: the same queries and reads of the same packets
// through the same device, without parsing or records. The fixed pauses
// (none for the screen read, 1500 ms before a full-memory read) are the same
// on both sides and are taken on a clock that does not sleep; add them to
// both times to get the ratio as the user sees it.
//
// Reported: each benchmark alternates a floor turn and a transfer turn on
// one link; "ratio" is the median transfer turn divided by the median floor
// turn (targets: the full-memory transfer at most 1.1, the screen transfer
// the same at a memory depth of 16M as at 4000). Its time per iteration is
// the two turns together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport/fake_lan_rig.h"
#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "platform/visa/visa_test.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/model/core/horizontal.h"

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

// The data thread's installation is not measured.
struct Rig : benchsupport::FakeLanRig<KeepLastSetLink> {
  bool ok = false;

  Rig(const std::string& address, const FakeWaveConfig& cfg, int depthIndex) {
    ok = Open(address, cfg);
    if (product) product->GetHorizontal()->SetMemoryDepthIndex(depthIndex);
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

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each iteration times one turn of the floor and one of the product's
// transfer on the same link, one after the other, so both see the same load
// of a shared machine; the counters are the medians of each side and their
// ratio.
void RunPaired(benchmark::State& state, const char* address, FakeWaveConfig cfg, int depth, bool memory,
               int depthValue = 0) {
  Rig rig(address, cfg, depth);
  if (depthValue > 0) rig.product->GetHorizontal()->SetMemoryDepth(depthValue);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  std::vector<char> buffer(kReplyBufferSize + 1);
  const size_t packets = memory ? rig.waves.MemoryPackets().size() : rig.waves.ScreenPackets().size();
  const char* query = memory ? "PRIVate:WAVeform:DATA:ALL?" : "PRIVate:WAVeform:DATA:DISP?";
  std::vector<double> floors, transfers;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    rig.RawTurn(query, packets, buffer);
    const auto t1 = std::chrono::steady_clock::now();
    if (memory) rig.product->m_nSinglePending = 1;
    rig.product->ReadWaveform();
    const auto t2 = std::chrono::steady_clock::now();
    floors.push_back(std::chrono::duration<double>(t1 - t0).count());
    transfers.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  const double floor = Median(floors), transfer = Median(transfers);
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["floor_us"] = floor * 1e6;
  state.counters["transfer_us"] = transfer * 1e6;
  if (floor > 0) state.counters["ratio"] = transfer / floor;
}

void BM_ScreenTransfer(benchmark::State& s) { RunPaired(s, "127.0.9.201", Screen4(), 0, false); }
// The same screen transfer with a memory depth of 16M samples: a screen
// record holds at most 2500 samples, so the depth must not cost anything.
void BM_ScreenTransferDeep(benchmark::State& s) { RunPaired(s, "127.0.9.204", Screen4(), 0, false, 16000000); }
void BM_MemoryTransfer(benchmark::State& s) { RunPaired(s, "127.0.9.203", Memory4x64000(), 3, true); }

BENCHMARK(BM_ScreenTransfer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenTransferDeep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryTransfer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
