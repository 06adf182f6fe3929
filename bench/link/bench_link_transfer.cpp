// Waveform transfer against the fake instrument over loopback TCP, next to
// the floor a user could have: the same queries and reads of the same
// packets over a plain socket of its own (TCP_NODELAY, each reply received
// by its known size), without the transport, parsing or records. Between
// the two, the same turn through the product's own device, without parsing
// or records, shows the transport's own share. The fixed pauses
// (none for the screen read, 1500 ms before a full-memory read) are the same
// on both sides and are taken on a clock that does not sleep; add them to
// both times to get the ratio as the user sees it.
//
// Reported: each benchmark takes a raw-socket turn, a device turn and a
// transfer turn in turn against one fake; "ratio" is the median transfer
// turn divided by the median raw-socket turn (targets: the full-memory
// transfer at most 1.1, the screen transfer the same at a memory depth of
// 16M as at 4000), "device_ratio" the device turn's. Its time per iteration
// is the three turns together.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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
  // One query and one read per packet of the transfer through the device.
  void DeviceTurn(const char* query, size_t packets, std::vector<char>& buffer) {
    for (size_t i = 0; i < packets; ++i) {
      (void)device->Write(query);
      int length = 0;
      (void)device->Read(buffer.data(), &length);
      benchmark::DoNotOptimize(length);
    }
  }
};

// The floor: a plain socket to the same fake, each packet asked for and
// received by the size it is known to have.
class RawSocket {
 public:
  explicit RawSocket(const std::string& address) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(5025);
    if (fd_ < 0 || inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      Close();
      return;
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~RawSocket() { Close(); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  bool Ok() const { return fd_ >= 0; }

  bool Turn(const std::string& query, const std::vector<size_t>& sizes, std::vector<char>& buffer) {
    for (size_t size : sizes) {
      if (::send(fd_, query.data(), query.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(query.size())) return false;
      size_t got = 0;
      while (got < size) {
        const ssize_t n = ::recv(fd_, buffer.data(), std::min(buffer.size(), size - got), 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
      }
      benchmark::DoNotOptimize(buffer.data());
    }
    return true;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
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
  RawSocket raw(address);
  if (!raw.Ok()) {
    state.SkipWithError("no plain socket to the fake instrument");
    return;
  }
  std::vector<char> buffer(kReplyBufferSize + 1);
  std::vector<size_t> sizes;
  for (const std::string& p : memory ? rig.waves.MemoryPackets() : rig.waves.ScreenPackets()) sizes.push_back(p.size());
  const size_t packets = sizes.size();
  const char* query = memory ? "PRIVate:WAVeform:DATA:ALL?" : "PRIVate:WAVeform:DATA:DISP?";
  const std::string line = std::string(query) + "\n";
  std::vector<double> floors, devices, transfers;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!raw.Turn(line, sizes, buffer)) {
      state.SkipWithError("the plain socket's turn failed");
      return;
    }
    const auto t1 = std::chrono::steady_clock::now();
    rig.DeviceTurn(query, packets, buffer);
    const auto t2 = std::chrono::steady_clock::now();
    if (memory) rig.product->m_nSinglePending = SingleCapture::Pending;
    rig.product->ReadWaveform();
    const auto t3 = std::chrono::steady_clock::now();
    floors.push_back(std::chrono::duration<double>(t1 - t0).count());
    devices.push_back(std::chrono::duration<double>(t2 - t1).count());
    transfers.push_back(std::chrono::duration<double>(t3 - t2).count());
  }
  const double floor = Median(floors), device = Median(devices), transfer = Median(transfers);
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["raw_us"] = floor * 1e6;
  state.counters["device_us"] = device * 1e6;
  state.counters["transfer_us"] = transfer * 1e6;
  if (floor > 0) {
    state.counters["ratio"] = transfer / floor;
    state.counters["device_ratio"] = device / floor;
  }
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
