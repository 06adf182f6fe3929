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
// The peer only sends: every packet of a transfer is made before the
// timing starts (the screen packets by the fake itself, the full memory's
// by the fake's own packet code, then served from that list in turn), so
// neither side's time holds the making of samples.
//
// Reported: each benchmark takes a raw-socket turn, a device turn and a
// transfer turn in turn against one peer; "ratio" is the median of the
// turns' transfer time divided by the raw-socket time of the same turn
// (targets: the full-memory
// transfer at most 1.5 at every memory depth the four-channel dialog
// offers, 8K to 16M samples per channel; the screen transfer the same at a
// memory depth of 16M as at 4000), "device_ratio" the device turn's. Its
// time per iteration is the three turns together. "raw_cpu_us" and
// "transfer_cpu_us" are the processor time of the calling thread in the
// raw-socket and the transfer turn (medians): on a loaded machine the
// waits for the peer vary, these much less. "transfer_faults" counts the
// minor page faults of a transfer turn (fresh memory touched).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
    ++posted;
    mask = static_cast<uint32_t>(msg.wParam);
    last_ = std::move(msg);
    return true;
  }
  bool PostToFrame(plat::Message) override { return true; }
  void SendToFrame(plat::Message) override {}
  bool PostToWindow(plat::WindowId, plat::Message) override { return true; }

  // Sets posted so far, and the channel mask of the last one.
  size_t posted = 0;
  uint32_t mask = 0;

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

// Four channels of `depth` samples each, 2500 samples of each per packet
// (128 + 4 x 2500 bytes and its line end: one reply buffer). The samples
// are the fake's synthetic signals, whose periods all divide 3200: made
// from one period each, so that a deep memory is quick to make.
FakeWaveConfig Memory4(int64_t depth) {
  constexpr int64_t kPeriod = 3200;
  FakeWaveConfig c;
  c.present = {1, 1, 1, 1, 0, 0, 0, 0};
  c.memorySamples = depth;
  c.memoryBlock = 2500;
  auto period = std::make_shared<std::array<std::vector<uint8_t>, 4>>();
  for (int k = 0; k < 4; ++k)
    for (int64_t i = 0; i < kPeriod; ++i)
      (*period)[static_cast<size_t>(k)].push_back(static_cast<uint8_t>(brisolt::fake::SyntheticAnalog(k, i)));
  c.memorySource = [period](int channel, int64_t first, int64_t count, uint8_t* out) {
    const auto& one = (*period)[static_cast<size_t>(channel & 3)];
    for (int64_t j = 0; j < count; ++j) out[j] = one[static_cast<size_t>((first + j) % kPeriod)];
  };
  return c;
}

// The full-memory packets, made once by the fake's own code before any
// timing and then sent one per query, in turn, from the fake's thread.
void ServePrepared(FakeInstrument& fake, std::vector<std::string> packets) {
  struct Prepared {
    std::vector<std::string> packets;
    size_t next = 0;
  };
  auto prepared = std::make_shared<Prepared>();
  prepared->packets = std::move(packets);
  fake.On("PRIVate:WAVeform:DATA:ALL?", [prepared](const std::string&) {
    brisolt::fake::FakeReply reply;
    reply.bytes = prepared->packets[prepared->next];
    prepared->next = (prepared->next + 1) % prepared->packets.size();
    return std::optional<brisolt::fake::FakeReply>(std::move(reply));
  });
}

// The calling thread's processor time, seconds: what a side costs the
// machine besides waiting for the peer.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Minor page faults of the process so far: fresh memory being touched.
double MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_minflt);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each iteration times one turn of the floor and one of the product's
// transfer on the same link, one after the other, so both see the same load
// of a shared machine; the counters are the medians of each side and of
// the ratios of the turns.
void RunPaired(benchmark::State& state, const char* address, FakeWaveConfig cfg, int depth, bool memory,
               int depthValue = 0) {
  Rig rig(address, cfg, depth);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  if (depthValue > 0) rig.product->GetHorizontal()->SetMemoryDepth(depthValue);
  RawSocket raw(address);
  if (!raw.Ok()) {
    state.SkipWithError("no plain socket to the fake instrument");
    return;
  }
  std::vector<char> buffer(kReplyBufferSize + 1);
  std::vector<size_t> sizes;
  {
    std::vector<std::string> made = memory ? rig.waves.MemoryPackets() : rig.waves.ScreenPackets();
    for (const std::string& p : made) sizes.push_back(p.size());
    if (memory) ServePrepared(rig.fake, std::move(made));
  }
  const size_t packets = sizes.size();
  const char* query = memory ? "PRIVate:WAVeform:DATA:ALL?" : "PRIVate:WAVeform:DATA:DISP?";
  const std::string line = std::string(query) + "\n";
  constexpr uint32_t kChannels = 0x0Fu;  // CH1-CH4, both transfers
  std::vector<double> floors, devices, transfers, floorCpu, transferCpu, faults, ratios, deviceRatios;
  for (auto _ : state) {
    const size_t posted = rig.link.posted;
    const double c0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (!raw.Turn(line, sizes, buffer)) {
      state.SkipWithError("the plain socket's turn failed");
      return;
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = ThreadCpuSeconds();
    rig.DeviceTurn(query, packets, buffer);
    const double c2 = ThreadCpuSeconds();
    const auto t2 = std::chrono::steady_clock::now();
    if (memory) rig.product->m_nSinglePending = SingleCapture::Pending;
    const double f0 = MinorFaults();
    rig.product->ReadWaveform();
    faults.push_back(MinorFaults() - f0);
    const auto t3 = std::chrono::steady_clock::now();
    const double c3 = ThreadCpuSeconds();
    // A transfer that ended early would be timed short, and the peer's
    // packets would be out of turn from then on.
    if (rig.link.posted != posted + 1 || rig.link.mask != kChannels) {
      state.SkipWithError("the transfer brought no records of the four channels");
      return;
    }
    floors.push_back(std::chrono::duration<double>(t1 - t0).count());
    if (floors.back() > 0) {
      ratios.push_back(std::chrono::duration<double>(t3 - t2).count() / floors.back());
      deviceRatios.push_back(std::chrono::duration<double>(t2 - t1).count() / floors.back());
    }
    devices.push_back(std::chrono::duration<double>(t2 - t1).count());
    transfers.push_back(std::chrono::duration<double>(t3 - t2).count());
    floorCpu.push_back(c1 - c0);
    transferCpu.push_back(c3 - c2);
    rig.fake.ClearRecord();  // the fake's record of the queries stays small
  }
  const double floor = Median(floors), device = Median(devices), transfer = Median(transfers);
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["raw_us"] = floor * 1e6;
  state.counters["device_us"] = device * 1e6;
  state.counters["transfer_us"] = transfer * 1e6;
  state.counters["raw_cpu_us"] = Median(floorCpu) * 1e6;
  state.counters["transfer_cpu_us"] = Median(transferCpu) * 1e6;
  state.counters["transfer_faults"] = Median(faults);
  state.counters["ratio"] = Median(ratios);
  state.counters["device_ratio"] = Median(deviceRatios);
}

void BM_ScreenTransfer(benchmark::State& s) { RunPaired(s, "127.0.9.201", Screen4(), 0, false); }
// The same screen transfer with a memory depth of 16M samples: a screen
// record holds at most 2500 samples, so the depth must not cost anything.
void BM_ScreenTransferDeep(benchmark::State& s) { RunPaired(s, "127.0.9.204", Screen4(), 0, false, 16000000); }

// The full memory at the depths of the four-channel dialog, each on an
// address of its own.
constexpr int64_t kMemoryDepths[] = {8000, 80000, 800000, 8000000, 16000000};

void BM_MemoryTransfer(benchmark::State& s, int slot, int64_t depth) {
  const std::string address = "127.0.106." + std::to_string(slot);
  RunPaired(s, address.c_str(), Memory4(depth), 0, true, static_cast<int>(depth));
}

BENCHMARK(BM_ScreenTransfer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenTransferDeep)->Unit(benchmark::kMicrosecond);

// Bounded in time: about 20000 packets of each depth's turns (at least 11
// turns, at most 200).
const bool kMemoryRegistered = [] {
  int slot = 0;
  for (int64_t depth : kMemoryDepths) {
    const int64_t packets = (depth + 2499) / 2500;
    benchmark::RegisterBenchmark(("BM_MemoryTransfer/" + std::to_string(depth)).c_str(), BM_MemoryTransfer, ++slot,
                                 depth)
        ->Iterations(std::clamp<int64_t>(20000 / packets, 11, 200))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
