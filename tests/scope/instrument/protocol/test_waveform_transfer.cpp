// The waveform block transfer against the fake instrument over loopback
// (127.0.41.n): both queries, both sample encodings, presence flags, the
// single-capture and export sequence, and every misbehaviour ending the
// fetch with the previous records kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "platform/trace/trace.h"
#include "platform/visa/visa_test.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/data_dso.h"
#include "scope/model/core/horizontal.h"

#include "transfer_fixture.h"

using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;
using brisolt::fake::SyntheticAnalog;
using brisolt::fake::SyntheticLogic;
using brisolt::fake::WaveFault;
using namespace brisolt::link;
using protocol_test::InstallingFrameLink;

namespace {

// Each test runs in a process of its own next to the others, so its address
// comes from its name, not from a counter that starts afresh in every process.
std::string AddressOfThisTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  uint32_t h = 2166136261u;
  for (const char* c = info->name(); *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
  return "127.41." + std::to_string((h >> 8) & 0xFF) + "." + std::to_string(1 + (h & 0xFF) % 254);
}

class Transfer : public protocol_test::TransferRig {
 protected:
  std::string Address() override { return AddressOfThisTest(); }
};

FakeWaveConfig TwoChannels() {
  FakeWaveConfig c;
  c.present = {1, 1, 0, 0, 0, 0, 0, 0};
  c.memorySamples = 1000;
  c.memoryBlock = 500;  // 128 + 2 x 500 = 1128-byte packets
  c.screenSamples = 500;
  c.screenPacketBytes = 400;
  return c;
}

TEST_F(Transfer, FullMemoryOfTwoChannelsIn1128BytePackets) {
  waves.SetConfig(TwoChannels());
  ASSERT_EQ(waves.MemoryPackets().size(), 2u);
  EXPECT_EQ(waves.MemoryPackets()[0].size(), 1128u + 1);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  EXPECT_EQ(link->sets, 1);
  EXPECT_EQ(link->lastMask, 3u);
  EXPECT_EQ(product->m_nChannelsPresent.load(), 2);
  EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::None);
  EXPECT_EQ(clock.Sleeps(), std::vector<int>{1500});
  for (int ch = 0; ch < 2; ++ch) {
    auto s = Samples(ch);
    ASSERT_EQ(s.size(), 1000u);
    for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(s[i], SyntheticAnalog(ch, i)) << ch << " " << i;
    EXPECT_DOUBLE_EQ(Record(ch)->GetCaptureScale(), 1000.0);
    EXPECT_DOUBLE_EQ(Record(ch)->GetSampleRate(), 1e8);
  }
  EXPECT_EQ(Record(2), nullptr);
}

TEST_F(Transfer, ScreenDataIsSpreadChannelAfterChannel) {
  auto c = TwoChannels();
  c.present = {1, 0, 1, 1, 0, 0, 0, 0};
  c.zeroOffset = {0, 0, 3, -4};
  c.voltsPerDiv = {"0.50000", "1.00000", "0.02000", "5.0e+00"};
  waves.SetConfig(c);
  product->ReadWaveform();
  EXPECT_TRUE(clock.Sleeps().empty());  // the screen read has no pause
  EXPECT_EQ(link->lastMask, 0b1101u);
  for (int ch : {0, 2, 3}) {
    auto s = Samples(ch);
    ASSERT_EQ(s.size(), 500u);
    for (int64_t i = 0; i < 500; ++i) ASSERT_EQ(s[i], SyntheticAnalog(ch, i)) << ch << " " << i;
  }
  EXPECT_DOUBLE_EQ(Record(0)->GetCaptureScale(), 500.0);
  EXPECT_DOUBLE_EQ(Record(2)->GetCaptureScale(), 20.0);
  EXPECT_DOUBLE_EQ(Record(3)->GetCaptureScale(), 5000.0);
}

TEST_F(Transfer, BothByteEncodingsRemoveTheZeroOffset) {
  auto c = TwoChannels();
  c.zeroOffset = {2, 0, 0, 0};
  c.memoryBytes[0] = {0xFF, 0x80, 0x7F};
  c.screenBytes[0] = {0xFF, 0x00, 0x80};
  waves.SetConfig(c);
  product->ReadWaveform();
  auto s = Samples(0);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0], 125);
  EXPECT_EQ(s[1], -130);
  EXPECT_EQ(s[2], -2);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  s = Samples(0);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0], -3);
  EXPECT_EQ(s[1], -130);
  EXPECT_EQ(s[2], 125);
}

TEST_F(Transfer, LogicPodsGetTheirBytesLineMasksAndRows) {
  auto c = TwoChannels();
  c.present = {1, 0, 0, 0, 0, 1, 0, 1};
  waves.SetConfig(c);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  EXPECT_EQ(link->lastMask, 0b10100001u);
  for (int pod : {1, 3}) {
    auto s = Samples(4 + pod);
    ASSERT_EQ(s.size(), 1000u);
    for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(s[i], SyntheticLogic(pod, i));
    EXPECT_DOUBLE_EQ(Record(4 + pod)->GetCaptureScale(), 1000.0);
  }
  const int masks[] = {0, 15, 0, 15};
  const int rows[] = {0, 0, -1, 4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(product->GetChannel(4 + k)->GetLineMask(), masks[k]) << k;
    if (rows[k] >= 0) {
      EXPECT_EQ(product->GetChannel(4 + k)->GetFirstRow(), rows[k]) << k;
    }
  }
}

TEST_F(Transfer, NothingUsableBuildsNoRecord) {
  struct Case {
    const char* what;
    void (*change)(FakeWaveConfig&);
    bool memory;
  };
  const Case cases[] = {
      {"screen target of 99", [](FakeWaveConfig& c) { c.screenSamples = 0; }, false},
      {"no channel present", [](FakeWaveConfig& c) { c.present = {}; }, false},
      {"no channel present (memory)", [](FakeWaveConfig& c) { c.present = {}; }, true},
      {"sample rate 0", [](FakeWaveConfig& c) { c.sampleRate = "0"; }, true},
      {"sample rate not a number", [](FakeWaveConfig& c) { c.sampleRate = "fast"; }, false},
      {"time per division 0", [](FakeWaveConfig& c) { c.timePerDivision = 0; }, false},
      {"negative time per division", [](FakeWaveConfig& c) { c.timePerDivision = -5; }, true},
      {"one sample", [](FakeWaveConfig& c) { c.screenSamples = 1; }, false},
  };
  for (const Case& k : cases) {
    auto c = TwoChannels();
    k.change(c);
    waves.SetConfig(c);
    if (k.memory) product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    EXPECT_EQ(link->sets, 0) << k.what;
  }
}

TEST_F(Transfer, StaleDataPacketBeforeTheHeaderIsIgnored) {
  waves.SetConfig(TwoChannels());
  waves.SetFault(WaveFault::Stale, 0);
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 1);
  auto s = Samples(1);
  ASSERT_EQ(s.size(), 500u);
  for (int64_t i = 0; i < 500; ++i) ASSERT_EQ(s[i], SyntheticAnalog(1, i));
}

TEST_F(Transfer, SingleCaptureThenExport) {
  char dir[] = "/tmp/brisolt-export-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/wave.csv";
  auto c = TwoChannels();
  c.sampleRate = "1.000e+06";
  waves.SetConfig(c);
  product->GetChannel(0)->SetEnabled(1);
  for (int i = 1; i < 4; ++i) product->GetChannel(i)->SetEnabled(0);
  product->SetExportPath(path);
  product->m_nSinglePending = SingleCapture::Pending;
  product->m_nExportState = ExportState::Requested;
  product->ReadWaveform();
  EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::None);
  EXPECT_EQ(product->m_nExportState.load(), ExportState::Requested);
  EXPECT_FALSE(std::ifstream(path).good());
  product->ReadWaveform();
  EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
  EXPECT_EQ(clock.Sleeps(), (std::vector<int>{1500, 1500, 2000}));
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  EXPECT_EQ(body.rfind("#CHANNEL:CH1\r\n#SIZE=1000\r\nIndex,Time(s),Volt(V)\r\n1,0.000000e+00,0.000000e+00\r\n"
                       "2,1.000000e-06,2.400000e-01\r\n",
                       0),
            0u)
      << body.substr(0, 200);
  EXPECT_NE(body.find("\r\n\r\nCH2 OFF\r\n\r\nCH3 OFF\r\n\r\nCH4 OFF\r\n\r\n"), std::string::npos);
  std::lock_guard<std::mutex> lock(link->mu);
  ASSERT_FALSE(link->kept.empty());
  const auto& note = link->kept.back();
  EXPECT_EQ(note.id, static_cast<uint32_t>(scope::ScopeMessageId::ShowMessageText));
  ASSERT_NE(note.PayloadAs<std::string>(), nullptr);
  if (const auto* v = note.PayloadAs<std::string>()) {
    EXPECT_EQ(*v, "The Data saved successfully!");
  }
  std::remove(path.c_str());
  rmdir(dir);
}

// Each fault hits the second packet of a transfer that had worked before.
TEST_F(Transfer, MisbehaviourEndsTheFetchAndKeepsThePreviousRecords) {
  struct Case {
    WaveFault fault;
    bool memory;
    int packet;
  };
  const Case cases[] = {
      {WaveFault::Truncate, true, 1}, {WaveFault::Truncate, false, 2}, {WaveFault::NoMark, true, 1},
      {WaveFault::NoMark, false, 1},  {WaveFault::LieSize, true, 1},   {WaveFault::LieSize, false, 2},
      {WaveFault::Drop, false, 1},    {WaveFault::Stall, true, 1},
  };
  waves.SetConfig(TwoChannels());
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.fault));
    SCOPED_TRACE(k.memory ? "memory" : "screen");
    if (k.memory) product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();  // a good transfer first
    ASSERT_EQ(link->sets, 1);
    const CDataDSO* before = Record(0);
    ASSERT_NE(before, nullptr);
    waves.SetFault(k.fault, k.packet);
    if (k.memory) product->m_nSinglePending = SingleCapture::Pending;
    const auto start = std::chrono::steady_clock::now();
    product->ReadWaveform();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(link->sets, 1);
    EXPECT_EQ(Record(0), before);
    EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::None);
    link->sets = 0;
    if (k.fault == WaveFault::Stall || k.fault == WaveFault::Drop) break;  // the link is out of step now
  }
}

TEST_F(Transfer, DroppedConnectionEndsTheMemoryFetch) {
  waves.SetConfig(TwoChannels());
  waves.SetFault(WaveFault::Drop, 1);
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  EXPECT_EQ(link->sets, 0);
  EXPECT_EQ(Record(0), nullptr);
}

// The text fields of a header (volts per division, sample rate) are read
// once per transfer while they stay the same; a packet that brings other
// text is read anew, and a packet whose digit fields are broken is refused
// as before, whatever the packets before it held.
TEST_F(Transfer, HeaderTextsAreReadAnewWhenAPacketChangesThem) {
  struct Case {
    const char* what;
    const char* volts1;  // CH1's 7 characters in the second packet
    const char* volts2;  // CH2's
    const char* rate;    // the sample rate's 9 characters
    bool refused;        // the second packet's already-sent field broken
    double scale1, scale2, sampleRate;
  };
  const Case cases[] = {
      {"the same texts", "1.00000", "1.00000", "1.000e+08", false, 1000.0, 1000.0, 1e8},
      {"CH1 changes", "0.20000", "1.00000", "1.000e+08", false, 200.0, 1000.0, 1e8},
      {"CH2 changes", "1.00000", "5.0e-01", "1.000e+08", false, 1000.0, 500.0, 1e8},
      {"the sample rate changes", "1.00000", "1.00000", "2.000e+08", false, 1000.0, 1000.0, 2e8},
      {"a blank field", "       ", "1.00000", "1.000e+08", false, 0.0, 1000.0, 1e8},
      {"the same texts back", "1.00000", "1.00000", "1.000e+08", false, 1000.0, 1000.0, 1e8},
      {"broken digits after good packets", "1.00000", "1.00000", "1.000e+08", true, 0, 0, 0},
  };
  waves.SetConfig(TwoChannels());
  const std::vector<std::string> made = waves.MemoryPackets();
  ASSERT_EQ(made.size(), 2u);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::string> packets = made;
    packets[1].replace(47, 7, k.volts1);
    packets[1].replace(54, 7, k.volts2);
    packets[1].replace(79, 9, k.rate);
    if (k.refused) packets[1][25] = 'x';
    auto next = std::make_shared<size_t>(0);
    fake.On(protocol_test::kMemoryQuery, [packets, next](const std::string&) {
      brisolt::fake::FakeReply reply;
      reply.bytes = packets[*next % packets.size()];
      ++*next;
      return std::optional<brisolt::fake::FakeReply>(reply);
    });
    const int sets = link->sets;
    product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    if (k.refused) {
      EXPECT_EQ(link->sets, sets);
      continue;
    }
    ASSERT_EQ(link->sets, sets + 1);
    EXPECT_DOUBLE_EQ(Record(0)->GetCaptureScale(), k.scale1);
    EXPECT_DOUBLE_EQ(Record(1)->GetCaptureScale(), k.scale2);
    EXPECT_DOUBLE_EQ(Record(0)->GetSampleRate(), k.sampleRate);
    auto s = Samples(1);
    ASSERT_EQ(s.size(), 1000u);
    for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(s[i], SyntheticAnalog(1, i)) << i;
  }
}

// A full memory deeper than the caches goes to memory another way; its
// samples are the same as a shallow one's, byte for byte: at every offset
// of a block (blocks of an odd size) and with zero offsets whose removal
// wraps around the 16 bits.
TEST_F(Transfer, DeepFullMemoryIsStoredAsAShallowOneIs) {
  constexpr int64_t kDeep = 8500000;  // two channels: 34 MB of samples
  FakeWaveConfig c;
  c.present = {1, 1, 0, 0, 0, 0, 0, 0};
  c.memorySamples = kDeep;
  c.memoryBlock = 4999;  // 128 + 2 x 4999 bytes per packet
  c.zeroOffset = {32767, -5, 0, 0};
  auto wire = [](int channel, int64_t i) { return static_cast<uint8_t>((i * 37 + channel * 101 + (i >> 9)) & 0xFF); };
  c.memorySource = [wire](int channel, int64_t first, int64_t count, uint8_t* out) {
    for (int64_t j = 0; j < count; ++j) out[j] = wire(channel, first + j);
  };
  waves.SetConfig(c);
  ASSERT_TRUE(product->GetHorizontal()->SetMemoryDepth(static_cast<int>(kDeep)));
  product->m_nSinglePending = SingleCapture::Pending;
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 1);
  for (int ch = 0; ch < 2; ++ch) {
    const CDataDSO* r = Record(ch);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetSampleCount(), kDeep);
    const int16_t* s = r->GetSamples();
    for (int64_t i = 0; i < kDeep; ++i) {
      const auto want = static_cast<int16_t>(static_cast<int8_t>(wire(ch, i)) - c.zeroOffset[static_cast<size_t>(ch)]);
      ASSERT_EQ(s[i], want) << ch << " " << i;
    }
  }
}

// A deep full memory's sample buffers are kept for the next read of that
// depth (no fresh memory to touch at every read), and let go once the
// depth goes down or the link closes.
TEST_F(Transfer, DeepSampleMemoryIsKeptBetweenReadsAndLetGoOnClose) {
  constexpr int64_t kDeep = 2000000;  // above what is always kept
  static_assert(kDeep > static_cast<int64_t>(CDataDSO::kRecycledSamples));
  CDataDSO::TrimRecycled(0);
  FakeWaveConfig c;
  c.present = {1, 0, 0, 0, 0, 0, 0, 0};
  c.memorySamples = kDeep;
  c.memoryBlock = 10000;  // 128 + 10000 bytes per packet
  c.memorySource = [](int, int64_t first, int64_t count, uint8_t* out) {
    for (int64_t j = 0; j < count; ++j) out[j] = static_cast<uint8_t>((first + j) * 7);
  };
  waves.SetConfig(c);
  ASSERT_TRUE(product->GetHorizontal()->SetMemoryDepth(static_cast<int>(kDeep)));
  for (int read = 0; read < 3; ++read) {
    product->m_nSinglePending = SingleCapture::Pending;
    product->ReadWaveform();
    ASSERT_EQ(link->sets, read + 1);
  }
  // The first two records are gone: their memory waits for the next read.
  EXPECT_GE(CDataDSO::RecycledRoom(), static_cast<size_t>(kDeep));
  auto s = Samples(0);
  ASSERT_EQ(s.size(), static_cast<size_t>(kDeep));
  for (int64_t i = 0; i < kDeep; i += 9973) ASSERT_EQ(s[i], static_cast<int8_t>(static_cast<uint8_t>(i * 7))) << i;

  // A smaller depth keeps no buffer beyond what it needs: the next read
  // lets the kept ones go, the one after it the last deep record's.
  ASSERT_TRUE(product->GetHorizontal()->SetMemoryDepthIndex(0));
  product->ReadWaveform();  // screen reads
  product->ReadWaveform();
  ASSERT_EQ(link->sets, 5);
  EXPECT_LT(CDataDSO::RecycledRoom(), static_cast<size_t>(kDeep));

  // Without a link, no deep memory is held for reads that cannot come.
  std::vector<int16_t> deep;
  deep.reserve(static_cast<size_t>(kDeep));
  CDataDSO::RecycleSamples(std::move(deep));
  EXPECT_GE(CDataDSO::RecycledRoom(), static_cast<size_t>(kDeep));
  product->CloseDevice();
  EXPECT_LT(CDataDSO::RecycledRoom(), static_cast<size_t>(kDeep));
}

}  // namespace
