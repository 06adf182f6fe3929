// The waveform transfer against an instrument that repeats itself now and
// then but moves on: every second reply stale, one stale packet in a single
// capture, packets exactly one sample behind or ahead of the transfer, and a
// data packet shorter than it announces. Loopback addresses 127.0.43.40-59.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/message_ids.h"

#include "transfer_fixture.h"

using brisolt::fake::FakeReply;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;
using brisolt::fake::SyntheticAnalog;
using brisolt::fake::WaveFault;
using namespace brisolt::link;

namespace {

using protocol_test::kMemoryQuery;
using protocol_test::kScreenQuery;

class Progress : public protocol_test::TransferRig {
 protected:
  // One address per test: every test is a process of its own under ctest.
  std::string Address() override {
    static const std::map<std::string, int> kHost = {
        {"EverySecondReplyStaleStillBringsEveryRecord", 40},
        {"OneStalePacketInASingleCaptureIsAskedForAgain", 41},
        {"MemoryPacketOneSampleBehindOrAheadOfTheTransfer", 42},
        {"ScreenPacketOneByteBehindOrAheadOfTheTransfer", 43},
        {"AShortDataPacketCostsOneTimeOutAndTheNextFetchIsKept", 44},
        {"TheTimeBoundCountsFromTheFetchsFirstQuery", 45},
    };
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    auto it = kHost.find(name);
    return "127.0.43." + std::to_string(it == kHost.end() ? 59 : it->second);
  }
  std::vector<std::string> StatusTexts() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(link->mu);
    for (const auto& m : link->kept)
      if (m.id == scope::ToUint(scope::ScopeMessageId::ShowMessageText) && m.wParam == scope::kMessageTextToStatusBar)
        out.push_back(m.PayloadAs<std::string>() ? *m.PayloadAs<std::string>() : "<none>");
    return out;
  }
  // Every sample of the channels present is the synthetic signal's.
  void ExpectSynthetic(const FakeWaveConfig& c, size_t count) {
    for (int ch = 0; ch < 4; ++ch) {
      if (!c.present[static_cast<size_t>(ch)]) continue;
      const auto s = Samples(ch);
      ASSERT_EQ(s.size(), count) << ch;
      for (size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ(s[i], SyntheticAnalog(ch, static_cast<int64_t>(i))) << ch << "/" << i;
    }
  }
};

FakeWaveConfig TwoChannelsInSmallPackets() {
  FakeWaveConfig c;
  c.present = {1, 1, 0, 0, 0, 0, 0, 0};
  c.screenSamples = 500;
  c.screenPacketBytes = 200;  // a header and 5 data packets
  c.memorySamples = 1000;
  c.memoryBlock = 250;  // 4 packets
  return c;
}

// A flaky instrument answers every second waveform query with the packet
// it sent before: every fetch still completes, the records are exact and
// nothing counts towards a lost link.
TEST_F(Progress, EverySecondReplyStaleStillBringsEveryRecord) {
  const FakeWaveConfig c = TwoChannelsInSmallPackets();
  waves.SetConfig(c);
  waves.SetRepeatEvery(2);
  for (int read = 1; read <= 6; ++read) {
    SCOPED_TRACE(read);
    product->ReadWaveform();
    ASSERT_EQ(link->sets, read);
    ExpectSynthetic(c, 500);
    EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
  }
  // Single captures too, whichever packet the stale answers fall on.
  for (int capture = 1; capture <= 3; ++capture) {
    SCOPED_TRACE(capture);
    product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    ASSERT_EQ(link->sets, 6 + capture);
    ExpectSynthetic(c, 1000);
    EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
  }
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"", "", ""}));
}

// One stale packet (the previous one again) anywhere in a single capture's
// full read, the first included (then the previous capture's last packet):
// the packet due is asked for again and the capture completes.
TEST_F(Progress, OneStalePacketInASingleCaptureIsAskedForAgain) {
  const FakeWaveConfig c = TwoChannelsInSmallPackets();
  waves.SetConfig(c);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();  // a capture before, so there is a previous packet
  ASSERT_EQ(link->sets, 1);
  for (int packet = 0; packet < 4; ++packet) {
    SCOPED_TRACE(packet);
    fake.ClearRecord();
    waves.SetFault(WaveFault::Repeat, packet);
    product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    ASSERT_EQ(link->sets, 2 + packet);
    ExpectSynthetic(c, 1000);
    EXPECT_EQ(Queries(kMemoryQuery), 5u);  // the 4 packets and the stale one
    EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::None);
  }
  for (const std::string& text : StatusTexts()) EXPECT_EQ(text, "");
}

// Full-memory packets of one channel, 250 samples each; sample i of a
// good packet is i % 100, a stray packet's samples are all 127.
std::string MemoryPacket(const FakeWaveConfig& c, int64_t at, bool stray) {
  std::string bytes;
  for (int64_t j = 0; j < 250; ++j) bytes.push_back(static_cast<char>(stray ? 127 : (at + j) % 100));
  return FakeWaveforms::HeaderPacket(c, 128 + 250, 1000, at) + bytes + "\n";
}

// The repeat and skip checks at their edges: a packet that starts one
// sample before the transfer's position goes back over a sample already
// taken (asked for again, its samples never stored); one that starts one
// sample after it leaves a sample never sent (the fetch ends, counted as a
// bound); one exactly at it is taken. Before any packet was taken, one
// that does not start the transfer belongs to an earlier transfer.
TEST_F(Progress, MemoryPacketOneSampleBehindOrAheadOfTheTransfer) {
  FakeWaveConfig c;
  c.present = {1, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    int64_t strayAt;     // where the stray packet starts
    size_t strayBefore;  // it comes in place of this good packet (0..3)
    bool completes;
    size_t queries;
  };
  const Case cases[] = {
      {"one sample back", 249, 1, true, 5},
      {"one sample ahead", 251, 1, false, 2},
      {"one sample back, last packet", 749, 3, true, 5},
      {"one sample ahead, last packet", 751, 3, false, 4},
      {"at the position", 250, 1, true, 4},  // then it is the packet due
      {"one sample ahead of the start", 1, 0, true, 5},
  };
  int sets = 0;
  int bounded = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> script;
    for (size_t p = 0; p < 4; ++p) {
      if (p == k.strayBefore) script.push_back(MemoryPacket(c, k.strayAt, k.strayAt != static_cast<int64_t>(p) * 250));
      if (p != k.strayBefore || k.strayAt != static_cast<int64_t>(p) * 250)
        script.push_back(MemoryPacket(c, static_cast<int64_t>(p) * 250, false));
    }
    auto served = std::make_shared<size_t>(0);
    fake.On(kMemoryQuery, [script, served](const std::string&) {
      const size_t n = (*served)++;
      return std::optional<FakeReply>(FakeReply{script[std::min(n, script.size() - 1)]});
    });
    fake.ClearRecord();
    product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    EXPECT_EQ(Queries(kMemoryQuery), k.queries);
    if (k.completes) {
      ASSERT_EQ(link->sets, ++sets);
      const auto s = Samples(0);
      ASSERT_EQ(s.size(), 1000u);
      for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], static_cast<int16_t>(i % 100)) << i;
    } else {
      EXPECT_EQ(link->sets, sets);
      ++bounded;
    }
    EXPECT_EQ(product->m_nBoundedFetches.load(), k.completes ? 0 : bounded) << k.name;
    if (k.completes) bounded = 0;
  }
}

std::string ScreenData(int64_t total, int64_t at, int64_t n, bool stray) {
  char head[64];
  std::snprintf(head, sizeof head, "#9%09lld%09lld%09lld", static_cast<long long>(29 + n),
                static_cast<long long>(total + 99), static_cast<long long>(at + 99));
  std::string p(head, 29);
  for (int64_t j = 0; j < n; ++j) p.push_back(static_cast<char>(stray ? 0 : 128 + (at + j) % 100));
  return p + "\n";
}

// The screen transfer's repeat check at its edges: a data packet one byte
// behind the transfer's position is asked for again; one a byte ahead is
// taken and the byte never sent stays 0.
TEST_F(Progress, ScreenPacketOneByteBehindOrAheadOfTheTransfer) {
  FakeWaveConfig c;
  c.present = {1, 0, 0, 0, 0, 0, 0, 0};
  const std::string header = FakeWaveforms::HeaderPacket(c, 128, 1000 + 99, 0) + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> script;
    int64_t gap;  // the sample that stays 0; -1: none
    size_t queries;
  };
  const Case cases[] = {
      {"one byte back",
       {header, ScreenData(1000, 0, 250, false), ScreenData(1000, 249, 250, true), ScreenData(1000, 250, 250, false),
        ScreenData(1000, 500, 500, false)},
       -1,
       5},
      {"one byte ahead",
       {header, ScreenData(1000, 0, 250, false), ScreenData(1000, 251, 249, false), ScreenData(1000, 500, 500, false)},
       250,
       4},
      {"at the position",
       {header, ScreenData(1000, 0, 250, false), ScreenData(1000, 250, 250, false), ScreenData(1000, 500, 500, false)},
       -1,
       4},
  };
  int sets = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto served = std::make_shared<size_t>(0);
    const std::vector<std::string> script = k.script;
    fake.On(kScreenQuery, [script, served](const std::string&) {
      const size_t n = (*served)++;
      return std::optional<FakeReply>(FakeReply{script[std::min(n, script.size() - 1)]});
    });
    fake.ClearRecord();
    product->ReadWaveform();
    EXPECT_EQ(Queries(kScreenQuery), k.queries);
    ASSERT_EQ(link->sets, ++sets);
    const auto s = Samples(0);
    ASSERT_EQ(s.size(), 1000u);
    for (size_t i = 0; i < s.size(); ++i)
      ASSERT_EQ(s[i], static_cast<int64_t>(i) == k.gap ? 0 : static_cast<int16_t>(i % 100)) << i;
    EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
  }
}

// A data packet whose size field announces 4000 bytes more than it brings
// (then its line end and silence): its fetch waits one time-out (300 ms)
// and brings nothing, and the next fetch, right after it, is whole. The two
// together take less than two time-outs.
TEST_F(Progress, AShortDataPacketCostsOneTimeOutAndTheNextFetchIsKept) {
  const FakeWaveConfig c = TwoChannelsInSmallPackets();
  waves.SetConfig(c);
  for (const bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "memory" : "screen");
    link->sets = 0;
    waves.SetFault(WaveFault::LieSize, memory ? 1 : 2);
    const auto start = std::chrono::steady_clock::now();
    if (memory) product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    EXPECT_EQ(link->sets, 0);
    if (memory) product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(link->sets, 1);
    ExpectSynthetic(c, memory ? 1000 : 500);
    EXPECT_LT(took, std::chrono::milliseconds(540));
    EXPECT_GE(took, std::chrono::milliseconds(290));  // the one time-out
    EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
    EXPECT_FALSE(product->GetDevice()->LinkLost());
  }
}

// A transport that serves scripted packets; its first write takes 10 s of
// the product's clock, as a write does that first drops the late rest of an
// earlier reply.
class SlowFirstWrite : public CDevice {
 public:
  SlowFirstWrite(FakeLinkClock& clock, std::vector<std::string> replies) : clock_(clock), replies_(std::move(replies)) {
    m_connectionType = kConnectUsb;
  }
  bool Write(std::string) override {
    if (writes_++ == 0) clock_.Advance(10000);
    return true;
  }
  bool Read(char* buffer, int* length) override {
    const std::string& r = replies_[std::min(next_++, replies_.size() - 1)];
    const size_t n = std::min<size_t>(r.size(), kReplyBufferSize);
    std::copy(r.data(), r.data() + n, buffer);
    buffer[n] = 0;
    *length = static_cast<int>(n);
    return true;
  }

 private:
  FakeLinkClock& clock_;
  std::vector<std::string> replies_;
  size_t next_ = 0;
  int writes_ = 0;
};

// The time bound of a fetch counts from its first query on the wire, not
// from before what the transport did before sending it.
TEST_F(Progress, TheTimeBoundCountsFromTheFetchsFirstQuery) {
  const FakeWaveConfig c = TwoChannelsInSmallPackets();
  waves.SetConfig(c);
  product->SetDevice(std::make_unique<SlowFirstWrite>(clock, waves.ScreenPackets()));
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 1);
  ExpectSynthetic(c, 500);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
  product->SetDevice(std::make_unique<SlowFirstWrite>(clock, waves.MemoryPackets()));
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 2);
  ExpectSynthetic(c, 1000);
}

}  // namespace
