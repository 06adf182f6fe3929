// The waveform transfer's bounds against a fake instrument that repeats
// itself, the screen packets told apart by their fields at every last-packet
// length, the sample buffers' bounds, and how a failed full-memory read ends
// a single capture and an export. Loopback addresses 127.0.43.n.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/horizontal.h"

#include "transfer_fixture.h"

using brisolt::fake::FakeReply;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;
using brisolt::fake::SyntheticAnalog;
using namespace brisolt::link;

namespace {

using protocol_test::kMemoryQuery;
using protocol_test::kScreenQuery;

class Bounds : public protocol_test::TransferRig {
 protected:
  // One address per test: every test is a process of its own under ctest.
  std::string Address() override {
    static const std::map<std::string, int> kHost = {
        {"EveryLastScreenPacketLengthIsData", 1},       {"RepeatedHeaderEndsTheScreenFetch", 2},
        {"RepeatedPacketEndsTheMemoryFetch", 3},        {"RepeatedDataPacketEndsTheScreenFetch", 4},
        {"TricklingPacketsHitThePacketBound", 5},       {"SlowPacketsHitTheTimeBound", 6},
        {"SamplesStayInsideTheirBuffers", 7},           {"ScreenRecordIsCutTo2500SamplesAtAnyDepth", 8},
        {"FailedFullReadEndsTheExportWithoutAFile", 9}, {"SingleCaptureReportsItsOutcomeInTheStatusBar", 10},
        {"OnlyRecordsClearTheBoundedCount", 11},
    };
    static const std::map<std::string, int> kHost61 = {{"SamplesNotSentStayZero", 1}};
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (auto own = kHost61.find(name); own != kHost61.end()) return "127.0.61." + std::to_string(own->second);
    auto it = kHost.find(name);
    return "127.0.43." + std::to_string(it == kHost.end() ? 254 : it->second);
  }
  // A good screen transfer first, so there are records to keep.
  const CDataDSO* GoodScreenFirst() {
    FakeWaveConfig c;
    c.present = {1, 0, 0, 0, 0, 0, 0, 0};
    c.screenSamples = 500;
    c.screenPacketBytes = 200;
    waves.SetConfig(c);
    product->ReadWaveform();
    EXPECT_EQ(link->sets, 1);
    link->sets = 0;
    fake.ClearRecord();
    return Record(0);
  }
  std::vector<std::string> FrameTexts(uint64_t wParam) {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(link->mu);
    for (const auto& m : link->kept)
      if (m.id == scope::ToUint(scope::ScopeMessageId::ShowMessageText) && m.wParam == wParam)
        out.push_back(m.PayloadAs<std::string>() ? *m.PayloadAs<std::string>() : "<none>");
    return out;
  }
};

std::string DataPacket(int64_t total, int64_t at, const std::string& bytes) {
  char head[64];
  std::snprintf(head, sizeof head, "#9%09lld%09lld%09lld", static_cast<long long>(29 + bytes.size()),
                static_cast<long long>(total + 99), static_cast<long long>(at + 99));
  return std::string(head, 29) + bytes + "\n";
}

// The last data packet of a screen transfer holding 98 or 99 bytes is as
// long as a header, and one with fewer is shorter than a header: each is
// still data.
TEST_F(Bounds, EveryLastScreenPacketLengthIsData) {
  FakeWaveConfig c;
  c.present = {0, 1, 0, 0, 0, 0, 0, 0};
  c.screenPacketBytes = 200;
  for (int64_t last = 1; last <= 130; ++last) {
    SCOPED_TRACE(last);
    c.screenSamples = 200 + last;
    waves.SetConfig(c);
    ASSERT_EQ(waves.ScreenPackets().size(), 3u);
    ASSERT_EQ(waves.ScreenPackets().back().size(), static_cast<size_t>(29 + last + 1));
    link->sets = 0;
    product->ReadWaveform();
    ASSERT_EQ(link->sets, 1);
    const auto s = Samples(1);
    ASSERT_EQ(s.size(), static_cast<size_t>(200 + last));
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], SyntheticAnalog(1, static_cast<int64_t>(i))) << i;
  }
  EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
  // A transfer whose only data packet is 98 or 99 bytes long.
  for (int64_t only : {98, 99}) {
    c.screenSamples = only;
    waves.SetConfig(c);
    link->sets = 0;
    product->ReadWaveform();
    ASSERT_EQ(link->sets, 1) << only;
    EXPECT_EQ(Samples(1).size(), static_cast<size_t>(only));
  }
}

// A stuck instrument answers every screen query with the header packet.
TEST_F(Bounds, RepeatedHeaderEndsTheScreenFetch) {
  const CDataDSO* before = GoodScreenFirst();
  FakeWaveConfig c = waves.Config();
  const std::string header = FakeWaveforms::HeaderPacket(c, 128, 500 + 99, 0) + "\n";
  fake.On(kScreenQuery, [header](const std::string&) { return std::optional<FakeReply>(FakeReply{header}); });
  for (int read = 1; read <= 3; ++read) {
    fake.ClearRecord();
    const auto start = std::chrono::steady_clock::now();
    product->ReadWaveform();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Queries(kScreenQuery), static_cast<size_t>(kMaxScreenHeaders + 1));
    EXPECT_EQ(link->sets, 0);
    EXPECT_EQ(Record(0), before);  // the previous records are kept
    EXPECT_EQ(product->m_nBoundedFetches.load(), read);
  }
}

// Every full-memory query answered with the first packet again: each
// repeat is asked for again, until the fetch's packet bound (twice the 8
// packets the target needs, plus the slack).
TEST_F(Bounds, RepeatedPacketEndsTheMemoryFetch) {
  FakeWaveConfig c;
  c.present = {1, 1, 0, 0, 0, 0, 0, 0};
  c.memorySamples = 4000;
  c.memoryBlock = 500;
  waves.SetConfig(c);
  const std::string first = waves.MemoryPackets().front();
  fake.On(kMemoryQuery, [first](const std::string&) { return std::optional<FakeReply>(FakeReply{first}); });
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  EXPECT_EQ(Queries(kMemoryQuery), static_cast<size_t>(2 * 8 + kFetchPacketSlack));
  EXPECT_EQ(link->sets, 0);
  EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::None);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 1);
}

// The header once, then the same data packet for every query (asked for
// again until the packet bound: twice the 5 packets the target needs at
// its size, plus the slack); and a data packet for every query with never
// a header.
TEST_F(Bounds, RepeatedDataPacketEndsTheScreenFetch) {
  const CDataDSO* before = GoodScreenFirst();
  FakeWaveConfig c = waves.Config();
  const std::string header = FakeWaveforms::HeaderPacket(c, 128, 500 + 99, 0) + "\n";
  const std::string data = DataPacket(500, 0, std::string(100, '\x80'));
  auto served = std::make_shared<int>(0);
  fake.On(kScreenQuery,
          [=](const std::string&) { return std::optional<FakeReply>(FakeReply{(*served)++ == 0 ? header : data}); });
  product->ReadWaveform();
  EXPECT_EQ(Queries(kScreenQuery), static_cast<size_t>(2 * 5 + kFetchPacketSlack));
  EXPECT_EQ(Record(0), before);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 1);

  fake.ClearRecord();
  fake.On(kScreenQuery, [=](const std::string&) { return std::optional<FakeReply>(FakeReply{data}); });
  product->ReadWaveform();
  EXPECT_EQ(Queries(kScreenQuery), static_cast<size_t>(kMaxStalePackets + 1));
  EXPECT_EQ(Record(0), before);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 2);
}

// Packets that move on by one byte after a first one of 100: the fetch
// ends after twice the packets the target needs at the first size.
TEST_F(Bounds, TricklingPacketsHitThePacketBound) {
  GoodScreenFirst();
  FakeWaveConfig c = waves.Config();
  c.screenSamples = 2500;
  const std::string header = FakeWaveforms::HeaderPacket(c, 128, 2500 + 99, 0) + "\n";
  auto at = std::make_shared<int64_t>(-1);
  fake.On(kScreenQuery, [=](const std::string&) {
    std::string p;
    if (*at < 0) {
      p = header;
      *at = 0;
    } else {
      const int64_t n = *at == 0 ? 100 : 1;
      p = DataPacket(2500, *at, std::string(static_cast<size_t>(n), '\x81'));
      *at += n;
    }
    return std::optional<FakeReply>(FakeReply{p});
  });
  product->ReadWaveform();
  const size_t limit = static_cast<size_t>(2 * (2500 / 100) + kFetchPacketSlack) + 1;  // + the header
  EXPECT_LE(Queries(kScreenQuery), limit + 1);
  EXPECT_GE(Queries(kScreenQuery), limit - 1);
  EXPECT_EQ(link->sets, 0);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 1);
}

// Each packet takes the instrument 400 ms of the link clock.
TEST_F(Bounds, SlowPacketsHitTheTimeBound) {
  GoodScreenFirst();
  FakeWaveConfig c = waves.Config();
  c.screenSamples = 2500;
  const std::string header = FakeWaveforms::HeaderPacket(c, 128, 2500 + 99, 0) + "\n";
  auto at = std::make_shared<int64_t>(-1);
  FakeLinkClock* link_clock = &clock;
  fake.On(kScreenQuery, [=](const std::string&) {
    link_clock->Advance(400);
    std::string p = header;
    if (*at >= 0) p = DataPacket(2500, *at, std::string(10, '\x81'));
    *at += *at < 0 ? 1 : 10;
    return std::optional<FakeReply>(FakeReply{p});
  });
  product->ReadWaveform();
  // 2000 ms plus 1 ms per 10 bytes announced plus 2 ms per allowed packet:
  // about 3000 ms, 8 packets of 400 ms.
  EXPECT_LE(Queries(kScreenQuery), 10u);
  EXPECT_GE(Queries(kScreenQuery), 6u);
  EXPECT_EQ(link->sets, 0);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 1);
}

// An instrument that sends more than the buffers hold: the screen more than
// 2500 samples per channel, the full memory more than the memory depth and
// packets that point beyond it. The records stop at the buffers' ends.
TEST_F(Bounds, SamplesStayInsideTheirBuffers) {
  FakeWaveConfig c;
  c.present = {1, 0, 0, 0, 0, 1, 0, 0};
  c.screenSamples = 40000;
  c.screenPacketBytes = 10000;
  c.memorySamples = 64000;
  c.memoryBlock = 4000;
  waves.SetConfig(c);
  ASSERT_EQ(product->GetHorizontal()->GetMemoryDepth(), 4000);
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 1);
  EXPECT_EQ(Samples(0).size(), 2500u);
  EXPECT_EQ(Samples(5).size(), 2500u);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 2);
  const auto s = Samples(0);
  ASSERT_EQ(s.size(), 4000u);
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], SyntheticAnalog(0, static_cast<int64_t>(i)));
  // A packet whose samples start past the depth.
  const std::string far =
      FakeWaveforms::HeaderPacket(c, 128 + 2 * 4000, 2 * 64000, 2 * 60000) + std::string(2 * 4000, '\x11') + "\n";
  fake.On(kMemoryQuery, [far](const std::string&) { return std::optional<FakeReply>(FakeReply{far}); });
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  EXPECT_EQ(link->sets, 2);
}

// A deep memory does not make the screen fetch make room for it.
TEST_F(Bounds, ScreenRecordIsCutTo2500SamplesAtAnyDepth) {
  FakeWaveConfig c;
  c.present = {1, 1, 1, 1, 0, 0, 0, 0};
  c.screenSamples = 2500;
  c.screenPacketBytes = 10000;
  waves.SetConfig(c);
  for (int depth : {4000, 64000, 16000000}) {
    ASSERT_TRUE(product->GetHorizontal()->SetMemoryDepth(depth));
    link->sets = 0;
    product->ReadWaveform();
    ASSERT_EQ(link->sets, 1) << depth;
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(Samples(ch).size(), 2500u) << depth;
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The export's full read fails: the export ends with the failure text, no
// file is written and an older file stays as it was.
TEST_F(Bounds, FailedFullReadEndsTheExportWithoutAFile) {
  char dir[] = "/tmp/brisolt-export-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fresh = std::string(dir) + "/new.txt";
  const std::string old = std::string(dir) + "/old.txt";
  { std::ofstream(old) << "older export\n"; }
  GoodScreenFirst();  // records the export must not write
  product->GetChannel(0)->SetEnabled(1);
  fake.On(kMemoryQuery, [](const std::string&) { return std::optional<FakeReply>(FakeReply{"ERROR\n"}); });
  for (const std::string& path : {fresh, old}) {
    SCOPED_TRACE(path);
    {
      std::lock_guard<std::mutex> lock(link->mu);
      link->kept.clear();
    }
    product->SetExportPath(path);
    product->m_nExportState = ExportState::Requested;
    product->ReadWaveform();
    EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
    EXPECT_EQ(FrameTexts(0), std::vector<std::string>{"The Data saved failed!"});
  }
  struct stat st {};
  EXPECT_NE(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(ReadAll(old), "older export\n");
  EXPECT_EQ(clock.Sleeps(), (std::vector<int>{1500, 1500}));  // no 2000 ms wait for a file
  std::remove(old.c_str());
  EXPECT_EQ(rmdir(dir), 0) << "files left behind";
}

TEST_F(Bounds, SingleCaptureReportsItsOutcomeInTheStatusBar) {
  FakeWaveConfig c;
  c.present = {1, 0, 0, 0, 0, 0, 0, 0};
  c.memorySamples = 1000;
  c.memoryBlock = 500;
  waves.SetConfig(c);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  EXPECT_EQ(FrameTexts(scope::kMessageTextToStatusBar), std::vector<std::string>{""});
  waves.SetFault(brisolt::fake::WaveFault::NoMark, 1);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  EXPECT_EQ(FrameTexts(scope::kMessageTextToStatusBar), (std::vector<std::string>{"", kSingleCaptureFailedText}));
  EXPECT_TRUE(FrameTexts(0).empty());  // no message box
  // Screen reads say nothing.
  product->ReadWaveform();
  EXPECT_EQ(FrameTexts(scope::kMessageTextToStatusBar).size(), 2u);
}

// A read without records but without a bound (the instrument not ready)
// leaves the count; records clear it.
// The sample buffers are reused from fetch to fetch: samples a screen
// transfer never brought (before the first data byte, or after data packets
// that announce less than the header) are 0 in the record, never samples of
// an earlier one.
TEST_F(Bounds, SamplesNotSentStayZero) {
  FakeWaveConfig c;
  c.present = {1, 1, 0, 0, 0, 0, 0, 0};
  c.screenSamples = 500;
  c.screenPacketBytes = 200;
  c.memorySamples = 4000;
  c.memoryBlock = 500;
  waves.SetConfig(c);
  // Earlier records fill the buffers with samples that are not 0.
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 2);
  ASSERT_NE(Samples(1).at(100), 0);
  link->sets = 0;

  struct Case {
    int64_t headerAlready;  // the header's already-sent field
    int64_t dataFrom;       // first transfer position the data packet brings
    int64_t dataTarget;     // the target the data packet announces
  };
  for (const Case& k : {Case{10, 10, 500}, Case{0, 0, 300}, Case{40, 60, 1000}}) {
    SCOPED_TRACE(k.headerAlready);
    const std::string header = FakeWaveforms::HeaderPacket(c, 128, 1000 + 99, k.headerAlready) + "\n";
    const int64_t end = std::min<int64_t>(k.dataTarget, 500);
    // Byte 0x85 is sample 5 at a zero offset of 0.
    const std::string data = DataPacket(k.dataTarget, k.dataFrom, std::string(end - k.dataFrom, '\x85'));
    const std::string rest = DataPacket(k.dataTarget, end, std::string(k.dataTarget - end, '\x86'));
    auto served = std::make_shared<int>(0);
    fake.On(kScreenQuery, [=](const std::string&) {
      const int n = (*served)++;
      return std::optional<FakeReply>(FakeReply{n == 0 ? header : n == 1 ? data : rest});
    });
    product->ReadWaveform();
    ASSERT_EQ(link->sets, 1);
    link->sets = 0;
    const auto first = Samples(0), second = Samples(1);
    ASSERT_EQ(first.size(), 500u);
    ASSERT_EQ(second.size(), 500u);
    for (int64_t i = 0; i < 500; ++i) ASSERT_EQ(first[i], i >= k.dataFrom && i < end ? 5 : 0) << i;
    for (int64_t i = 0; i < 500; ++i) ASSERT_EQ(second[i], i < k.dataTarget - 500 ? 6 : 0) << i;
  }
}

TEST_F(Bounds, OnlyRecordsClearTheBoundedCount) {
  GoodScreenFirst();
  FakeWaveConfig c = waves.Config();
  const std::string header = FakeWaveforms::HeaderPacket(c, 128, 500 + 99, 0) + "\n";
  fake.On(kScreenQuery, [header](const std::string&) { return std::optional<FakeReply>(FakeReply{header}); });
  product->ReadWaveform();
  fake.On(kScreenQuery, [](const std::string&) { return std::optional<FakeReply>(FakeReply{"#9000000060\n"}); });
  product->ReadWaveform();
  EXPECT_EQ(product->m_nBoundedFetches.load(), 1);
  FakeWaveforms again(fake);  // the good transfer's handlers once more
  again.SetConfig(c);
  product->ReadWaveform();
  EXPECT_EQ(link->sets, 1);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
}

}  // namespace
