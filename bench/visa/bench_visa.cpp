// Query/reply round trip and a 10 KB "#9" block read through the instrument
// I/O library (and the transport's block read), next to the same exchange
// over a plain socket, against the fake instrument on 127.0.9.220:5025.
// Prints the ratios at the end (goal: round trip <= 1.2x raw, block
// throughput >= 95 % of raw). BM_BlockAlternating times both sides of the
// block in one benchmark, alternating, and is the figure to quote. The transport's fixed pauses are left out
// through a fake clock.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/transport/device.h"
#include "fake/fake_instrument.h"
#include "platform/visa/visa.h"

namespace {

constexpr const char* kAddress = "127.0.9.220";
constexpr size_t kBlockSize = 10000;  // bytes from "#9" to the end of the data

std::string gBlockReply;  // block plus line end

brisolt::fake::FakeInstrument& Fake() {
  static brisolt::fake::FakeInstrument* fake = [] {
    auto* f = new brisolt::fake::FakeInstrument;
    if (!f->ListenTcp(kAddress)) {
      std::perror("listen");
      std::exit(1);
    }
    std::mt19937 rng(7);
    std::string data(kBlockSize - 11, '\0');
    for (auto& c : data) c = static_cast<char>(rng());  // binary, line feeds included
    // As the instrument's packets: the nine digits count from "#9" on.
    char head[16];
    std::snprintf(head, sizeof head, "#9%09zu", kBlockSize);
    gBlockReply = head + data + "\n";
    f->Reply("Q?", "1");
    f->On("BLOCK?", [](const std::string&) {
      brisolt::fake::FakeReply r;
      r.bytes = gBlockReply;
      return std::optional<brisolt::fake::FakeReply>(r);
    });
    f->Start();
    return f;
  }();
  return *fake;
}

int RawConnect() {
  Fake();
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(5025);
  inet_pton(AF_INET, kAddress, &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Reads until `total` bytes (or a line end when total is 0).
size_t RawReceive(int fd, char* buf, size_t cap, size_t total) {
  size_t got = 0;
  while (got < cap) {
    ssize_t n = recv(fd, buf + got, cap - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (total ? got >= total : buf[got - 1] == '\n') break;
  }
  return got;
}

void BM_RawRoundTrip(benchmark::State& state) {
  int fd = RawConnect();
  char buf[64];
  for (auto _ : state) {
    send(fd, "Q?\n", 3, MSG_NOSIGNAL);
    benchmark::DoNotOptimize(RawReceive(fd, buf, sizeof buf, 0));
  }
  close(fd);
}

void BM_VisaRoundTrip(benchmark::State& state) {
  Fake();
  ViSession rm = 0, vi = 0;
  viOpenDefaultRM(&rm);
  std::string rsrc = std::string("TCPIP0::") + kAddress + "::5025::SOCKET";
  if (viOpen(rm, rsrc.c_str(), VI_NULL, VI_NULL, &vi) < 0) {
    state.SkipWithError("open failed");
    return;
  }
  viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  char buf[64];
  for (auto _ : state) {
    ViUInt32 n = 0;
    viWrite(vi, reinterpret_cast<ViConstBuf>("Q?\n"), 3, &n);
    viRead(vi, reinterpret_cast<ViPBuf>(buf), sizeof buf, &n);
    benchmark::DoNotOptimize(n);
  }
  viClose(rm);
}

void BM_RawBlock(benchmark::State& state) {
  int fd = RawConnect();
  std::vector<char> buf(20000);
  for (auto _ : state) {
    send(fd, "BLOCK?\n", 7, MSG_NOSIGNAL);
    benchmark::DoNotOptimize(RawReceive(fd, buf.data(), buf.size(), kBlockSize + 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kBlockSize + 1));
  close(fd);
}

std::unique_ptr<brisolt::link::CDeviceVisaDSO> OpenTransport(brisolt::link::FakeLinkClock* clock) {
  Fake();
  brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
  auto dev = std::make_unique<brisolt::link::CDeviceVisaDSO>(v, clock);
  dev->m_connectionType = brisolt::link::kConnectLan;
  dev->m_lanAddress = kAddress;
  if (dev->Find() != 1 || dev->Open() != 1) return nullptr;
  return dev;
}

void BM_TransportBlock(benchmark::State& state) {
  brisolt::link::FakeLinkClock clock;  // no fixed pauses in the measure
  auto dev = OpenTransport(&clock);
  if (!dev) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<char> buf(brisolt::link::kReplyBufferSize + 1);
  for (auto _ : state) {
    int length = 0;
    (void)dev->Write("BLOCK?");
    (void)dev->Read(buf.data(), &length);  // the length tells
    if (length != static_cast<int>(kBlockSize + 1)) {
      state.SkipWithError("short block");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kBlockSize + 1));
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The two sides in one benchmark: each iteration reads one block over the
// raw socket and one through the transport, in alternating order, so both
// see the same moments of a loaded machine. "of_raw" is the transport's
// throughput in per cent of the raw socket's: the median raw block time over
// the median transport block time.
void BM_BlockAlternating(benchmark::State& state) {
  brisolt::link::FakeLinkClock clock;
  auto dev = OpenTransport(&clock);
  if (!dev) {
    state.SkipWithError("open failed");
    return;
  }
  const int fd = RawConnect();
  std::vector<char> raw(20000), buf(brisolt::link::kReplyBufferSize + 1);
  std::vector<double> rawTimes, transportTimes;
  bool transportFirst = false;
  using Clock = std::chrono::steady_clock;
  auto rawBlock = [&] {
    const auto t = Clock::now();
    send(fd, "BLOCK?\n", 7, MSG_NOSIGNAL);
    const size_t got = RawReceive(fd, raw.data(), raw.size(), kBlockSize + 1);
    rawTimes.push_back(std::chrono::duration<double>(Clock::now() - t).count());
    return got == kBlockSize + 1;
  };
  auto transportBlock = [&] {
    const auto t = Clock::now();
    int length = 0;
    (void)dev->Write("BLOCK?");
    (void)dev->Read(buf.data(), &length);  // the length tells
    transportTimes.push_back(std::chrono::duration<double>(Clock::now() - t).count());
    return length == static_cast<int>(kBlockSize + 1);
  };
  for (auto _ : state) {
    const bool ok = transportFirst ? transportBlock() && rawBlock() : rawBlock() && transportBlock();
    if (!ok) {
      state.SkipWithError("short block");
      break;
    }
    transportFirst = !transportFirst;
  }
  close(fd);
  const double r = Median(rawTimes), t = Median(transportTimes);
  state.counters["raw_us"] = r * 1e6;
  state.counters["transport_us"] = t * 1e6;
  if (t > 0) state.counters["of_raw"] = 100.0 * r / t;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * (kBlockSize + 1));
}

BENCHMARK(BM_RawRoundTrip)->UseRealTime();
BENCHMARK(BM_VisaRoundTrip)->UseRealTime();
BENCHMARK(BM_RawBlock)->UseRealTime();
BENCHMARK(BM_TransportBlock)->UseRealTime();
BENCHMARK(BM_BlockAlternating)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Per benchmark: the median of the repetitions when there is one, else the
  // mean of the runs.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") {
          medians[name] = r.GetAdjustedRealTime();
          auto c = r.counters.find("of_raw");
          if (c != r.counters.end()) blockOfRaw = c->second.value;
        }
      } else {
        sums[name] += r.GetAdjustedRealTime();
        counts[name] += 1;
        auto c = r.counters.find("of_raw");
        if (c != r.counters.end()) lastOfRaw = c->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    auto m = medians.find(name);
    if (m != medians.end()) return m->second;
    auto s = sums.find(name);
    return s == sums.end() ? -1.0 : s->second / counts.at(name);
  }
  std::map<std::string, double> medians, sums;
  std::map<std::string, int> counts;
  double blockOfRaw = -1.0, lastOfRaw = -1.0;  // BM_BlockAlternating
};

}  // namespace

int main(int argc, char** argv) {
  // Loopback timings are noisy on a shared machine: by default, repeat with
  // the runs interleaved and compare medians.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=15", inter = "--benchmark_enable_random_interleaving=true";
  if (argc == 1) {
    args.push_back(reps.data());
    args.push_back(inter.data());
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) {
    double ta = reporter.Time(a), tb = reporter.Time(b);
    return ta <= 0 || tb <= 0 ? -1.0 : ta / tb;
  };
  double rt = ratio("BM_VisaRoundTrip", "BM_RawRoundTrip");
  double bl = ratio("BM_TransportBlock", "BM_RawBlock");
  if (rt > 0) std::printf("round trip: I/O library / raw socket = %.2fx (goal <= 1.20x)\n", rt);
  if (bl > 0) std::printf("10 KB block: throughput = %.0f %% of raw socket (goal >= 95 %%)\n", 100.0 / bl);
  const double alternating = reporter.blockOfRaw > 0 ? reporter.blockOfRaw : reporter.lastOfRaw;
  if (alternating > 0)
    std::printf("10 KB block, sides alternating: throughput = %.1f %% of raw socket (goal >= 95 %%)\n", alternating);
  benchmark::Shutdown();
  return 0;
}
