// The instrument transport against the fake instrument: LAN on loopback TCP
// (addresses 127.0.2.<n>), COM on a pseudo-terminal, USB through a test alias.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/transport/device.h"
#include "fake/fake_instrument.h"
#include "platform/visa/visa_test.h"
#include "testsupport/trace_capture.h"

using namespace brisolt::link;
using brisolt::fake::Block9;
using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeReply;
using brisolt::fake::Line;

namespace {

TransportVariant Quick(TransportVariant v) {
  v.openTimeoutMs = 400;
  v.discoveryTimeoutMs = 400;
  return v;
}

int64_t MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// A fake instrument reachable on one connection type, and a device on it.
struct Bench {
  FakeInstrument fake;
  FakeLinkClock clock;
  std::unique_ptr<CDeviceVisaDSO> dev;
  int type;

  Bench(int connectionType, const std::string& address, TransportVariant v = Quick(TransportVariant::Scope()))
      : type(connectionType) {
    std::string resources;
    if (type == kConnectLan) {
      EXPECT_TRUE(fake.ListenTcp(address));
    } else if (type == kConnectCom) {
      resources = "ASRL" + fake.OpenPty() + "::INSTR";
    } else {
      EXPECT_TRUE(fake.ListenTcp(address));
      resources = "USB0::0x1209::0x0001::SN1::INSTR=TCPIP0::" + address + "::5025::SOCKET";
    }
    brisoltVisaSetTestResources(resources.c_str(), VI_FALSE);
    v.usbVendorId = 0x1209;
    v.usbProductId = 0x0001;
    fake.Start();
    dev = std::make_unique<CDeviceVisaDSO>(v, &clock);
    dev->m_connectionType = type;
    dev->m_lanAddress = address;
  }
  bool Connect() { return dev->Find() >= 1 && dev->Open() == 1; }
  // Sends a query and reads the reply into `buffer` (kReplyBufferSize + 1).
  int Query(const std::string& command, std::vector<char>& buffer) {
    buffer.assign(kReplyBufferSize + 1, '\x55');
    int length = -1;
    (void)dev->Write(command);                // a failed write shows in the read
    (void)dev->Read(buffer.data(), &length);  // a failed read leaves length 0
    return length;
  }
};

const char* TypeName(int type) { return type == kConnectLan ? "LAN" : type == kConnectCom ? "COM" : "USB"; }

TEST(Transport, LanFindAlwaysYieldsTheConfiguredAddress) {
  CDeviceVisaDSO dev(Quick(TransportVariant::Scope()));
  EXPECT_EQ(dev.m_lanAddress, DefaultLanAddress());
  dev.m_connectionType = kConnectLan;
  dev.m_lanAddress = "127.0.2.250";  // nothing listens here
  EXPECT_EQ(dev.Find(), 1);
  EXPECT_EQ(dev.Find(), 1);
  EXPECT_EQ(dev.m_lanResources, std::vector<std::string>{"TCPIP0::127.0.2.250::5025::SOCKET"});
  EXPECT_EQ(dev.GetLanResourceCount(), 1);
  EXPECT_EQ(dev.Open(), 0);
  EXPECT_EQ(dev.m_currentResource, "TCPIP0::127.0.2.250::5025::SOCKET");
}

TEST(Transport, OpenReadsTheIdentityOnEveryConnectionType) {
  const std::pair<int, const char*> peers[] = {
      {kConnectLan, "127.0.2.1"}, {kConnectCom, ""}, {kConnectUsb, "127.0.2.2"}};
  for (auto [type, address] : peers) {
    Bench b(type, address);
    b.fake.SetIdentity("Maker,KLP300,SN0042,FW 1.2");
    ASSERT_TRUE(b.Connect()) << TypeName(type);
    if (type == kConnectCom) {
      // The serial line itself runs at the instrument's speed.
      EXPECT_EQ(b.fake.PtyLineSpeed().output, 115200u);
      EXPECT_EQ(b.fake.PtyLineSpeed().input, 115200u);
    }
    const CVisaSession& s = b.dev->session();
    EXPECT_EQ(s.Identity().manufacturer, "Maker");
    EXPECT_EQ(s.Identity().model, "KLP300");
    EXPECT_EQ(s.Identity().serialNumber, "SN0042");
    EXPECT_EQ(s.Identity().firmwareVersion, "FW 1.2\n");
    // Discovery asked once (not on LAN), the open asked once more.
    auto commands = b.fake.Commands();
    EXPECT_EQ(commands.size(), type == kConnectLan ? 1u : 2u) << TypeName(type);
    for (const auto& c : commands) EXPECT_EQ(c, "*IDN?");
    b.dev->Close();
    EXPECT_EQ(s.Instrument(), 0u);
    EXPECT_EQ(s.ResourceManager(), 0u);
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(Transport, IdentityWithTwoCommasFailsTheOpenAndTheNextOpenClosesItFirst) {
  Bench b(kConnectLan, "127.0.2.3");
  b.fake.SetIdentity("MAKER,KLP300,SN1");
  EXPECT_FALSE(b.Connect());
  const CVisaSession& s = b.dev->session();
  ViSession stale = s.Instrument();
  EXPECT_NE(stale, 0u) << "the failed open leaves its session open";
  EXPECT_EQ(s.Identity().model, "KLP300");  // fields taken so far stay set

  b.fake.SetIdentity("MAKER,KLP300,SN1,1.0");
  EXPECT_TRUE(b.Connect());
  ViUInt32 tmo = 0;
  EXPECT_EQ(viGetAttribute(stale, VI_ATTR_TMO_VALUE, &tmo), VI_ERROR_INV_OBJECT) << "stale session closed";
  EXPECT_EQ(b.fake.ConnectionsAccepted(), 2);

  for (const char* bad : {"", "NO COMMAS AT ALL", "A,B"}) {
    b.fake.SetIdentity(bad);
    EXPECT_FALSE(b.Connect()) << bad;
  }
}

TEST(Transport, ACommandGoesOutAsItsBytesAndOneNewline) {
  Bench b(kConnectLan, "127.0.2.4");
  ASSERT_TRUE(b.Connect());
  b.fake.ClearRecord();
  (void)b.dev->Write("A");
  (void)b.dev->Write("CH1:SCALe 2.000000e+02");
  (void)b.dev->Write("\xC2\xB5s");  // "µs": one Latin-1 byte on the wire
  ASSERT_TRUE(b.fake.WaitForCommands(3, 2000));
  EXPECT_EQ(b.fake.Received(), "A\nCH1:SCALe 2.000000e+02\n\xB5s\n");
}

// A block reply: "#9", nine digits of N, then N - 11 bytes, so the block is
// N bytes counted from its mark.
std::string Block(size_t n, char fill, size_t lineFeedEvery) {
  std::string data(n - 11, fill);
  if (lineFeedEvery)
    for (size_t i = lineFeedEvery - 1; i < data.size(); i += lineFeedEvery) data[i] = '\n';
  char head[16];
  std::snprintf(head, sizeof head, "#9%09zu", n);
  return head + data;
}

// On a byte stream a block is read by its announced length, whatever bytes
// its samples hold; a USB name standing for a socket (the try script's and
// the tests' stand-in for a USB instrument) is such a stream too.
TEST(Transport, BlockReadsFollowTheAnnouncedLengthAcrossLineFeeds) {
  const std::pair<int, const char*> peers[] = {
      {kConnectLan, "127.0.2.5"}, {kConnectCom, ""}, {kConnectUsb, "127.0.2.6"}};
  for (auto [type, address] : peers) {
    Bench b(type, address);
    ASSERT_TRUE(b.Connect());
    std::vector<char> buf;
    // Many line feeds inside the binary data; the instrument ends with one more.
    std::string block = Block(5000, 'x', 37) + "\n";
    FakeReply split{block, 0, 700, 1, false, false};
    b.fake.On("DATA?", [split](const std::string&) { return std::optional<FakeReply>(split); });
    int length = b.Query("DATA?", buf);
    ASSERT_EQ(length, 5001) << TypeName(type);
    EXPECT_EQ(std::string(buf.data(), 5001), block) << TypeName(type);
    EXPECT_EQ(buf[5001], 0);

    // N = 100 with a line feed as the block's last byte: the line end after
    // the block is read too (by count on COM, where the announced length
    // does not hold it), and the next reply is the next query's.
    std::string hundred = Block(100, 'y', 0);
    hundred.back() = '\n';
    b.fake.Reply("H?", hundred);
    EXPECT_EQ(b.Query("H?", buf), 101) << TypeName(type);
    EXPECT_EQ(std::string(buf.data(), 101), hundred + "\n");
    b.fake.Reply("SETUp:ALL?", "1;2;3;");
    EXPECT_EQ(b.Query("SETUp:ALL?", buf), 7) << TypeName(type);
    EXPECT_STREQ(buf.data(), "1;2;3;\n") << TypeName(type);
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

// A block that comes in pieces: its count split between two receives, its
// line end alone in the last one, or its rest read straight into the reply
// buffer over several short receives. The next reply stays in step.
TEST(TransportBlock, ABlockInPiecesIsReadWhole) {
  struct Case {
    const char* address;
    size_t n;
    size_t chunk;
  } cases[] = {{"127.0.67.10", 100, 5}, {"127.0.67.11", 6000, 2500}, {"127.0.67.12", 10001, 3000}};
  for (const auto& c : cases) {
    Bench b(kConnectLan, c.address);
    ASSERT_TRUE(b.Connect()) << c.address;
    const std::string block = Block(c.n, 'x', 13) + "\n";
    FakeReply split{block, 0, c.chunk, 2, false, false};
    b.fake.On("DATA?", [split](const std::string&) { return std::optional<FakeReply>(split); });
    std::vector<char> buf;
    const int length = b.Query("DATA?", buf);
    ASSERT_EQ(length, static_cast<int>(c.n + 1)) << c.address;
    EXPECT_TRUE(std::string(buf.data(), c.n + 1) == block) << c.address;
    b.fake.Reply("SETUp:ALL?", "1;2;3;");
    EXPECT_EQ(b.Query("SETUp:ALL?", buf), 7) << c.address;
    EXPECT_STREQ(buf.data(), "1;2;3;\n") << c.address;
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(Transport, BlockOfTheWholeBufferOrMoreFailsAndIsDropped) {
  struct Case {
    int type;
    const char* address;
    size_t n;
    int want;  // length, 0 = failed
  };
  const Case cases[] = {
      {kConnectLan, "127.0.2.7", 10240, 0},     {kConnectLan, "127.0.2.8", 10239, 0},  // 10239 + line end = 10240
      {kConnectLan, "127.0.2.9", 10238, 10239},                                        // the largest that fits
      {kConnectLan, "127.0.2.10", 50000, 0},    {kConnectCom, "", 10240, 0},
  };
  for (const auto& c : cases) {
    Bench b(c.type, c.address);
    ASSERT_TRUE(b.Connect());
    std::vector<char> buf;
    b.fake.Reply("BIG?", Block(c.n, 'b', 1000));
    int length = b.Query("BIG?", buf);
    EXPECT_EQ(length, c.want) << TypeName(c.type) << " " << c.n;
    if (c.want == 0) {
      EXPECT_EQ(buf[0], 0) << c.n;
    }
    // The link stays usable: the next reply is the next reply.
    b.fake.Reply("NEXT?", "fresh");
    EXPECT_EQ(b.Query("NEXT?", buf), 6) << c.n;
    EXPECT_STREQ(buf.data(), "fresh\n") << c.n;
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(Transport, AFailedReadHandsOverNothingAndReturnsInTime) {
  Bench b(kConnectLan, "127.0.2.11");
  ASSERT_TRUE(b.Connect());
  std::vector<char> buf;
  b.fake.Reply("Q?", "hello");
  ASSERT_EQ(b.Query("Q?", buf), 6);
  auto t0 = std::chrono::steady_clock::now();
  int length = b.Query("SILENT", buf);  // no reply: the read times out
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_GE(ms, 350);
  EXPECT_LT(ms, 5000);

  // A block whose rest never comes fails the same way.
  b.fake.Reply("PART?", "#9000000500abc");
  EXPECT_EQ(b.Query("PART?", buf), 0);
  EXPECT_EQ(buf[0], 0);

  // A lost link as well.
  b.fake.DisconnectClients();
  EXPECT_EQ(b.Query("Q?", buf), 0);
}

// Every way a read fails reports false, with nothing handed over, and a
// write that cannot go out reports false too; a reply reports true.
TEST(Transport, AReadReportsWhetherAReplyCame) {
  struct Case {
    const char* name;
    const char* address;
    std::function<void(Bench&)> before;
    const char* command;
    std::optional<bool> written;  // unset: the write's fate is the socket's
    bool replied;
  };
  const Case cases[] = {
      {"a reply", "127.0.2.76", [](Bench&) {}, "Q?", true, true},
      {"time-out", "127.0.2.70", [](Bench&) {}, "SILENT", true, false},
      {"block longer than the reply buffer", "127.0.2.71",
       [](Bench& b) { b.fake.Reply("BIG?", Block(kReplyBufferSize + 100, 'b', 0)); }, "BIG?", true, false},
      {"block whose rest never comes", "127.0.2.72", [](Bench& b) { b.fake.Reply("PART?", "#9000000500abc"); }, "PART?",
       true, false},
      {"lost link", "127.0.2.73", [](Bench& b) { b.fake.DisconnectClients(); }, "Q?", std::nullopt, false},
      {"interrupted", "127.0.2.74", [](Bench& b) { b.dev->Interrupt(); }, "Q?", false, false},
      {"closed", "127.0.2.75", [](Bench& b) { b.dev->Close(); }, "Q?", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(kConnectLan, c.address);
    ASSERT_TRUE(b.Connect());
    b.fake.Reply("Q?", "hello");
    c.before(b);
    const bool written = b.dev->Write(c.command);
    if (c.written) {
      EXPECT_EQ(written, *c.written);
    }
    std::vector<char> buf(kReplyBufferSize + 1, '\x55');
    int length = -1;
    EXPECT_EQ(b.dev->Read(buf.data(), &length), c.replied);
    if (c.replied) {
      EXPECT_STREQ(buf.data(), "hello\n");
    } else {
      EXPECT_EQ(length, 0);
      EXPECT_EQ(buf[0], 0);
    }
  }
}

// Only a broken link counts as lost, not a silent instrument; closing (and
// so every new open) clears it.
TEST(Transport, ABrokenLinkIsReportedUntilTheDeviceIsClosed) {
  const std::pair<int, const char*> peers[] = {{kConnectLan, "127.0.94.20"}, {kConnectUsb, "127.0.94.21"}};
  for (const auto& [type, address] : peers) {
    SCOPED_TRACE(TypeName(type));
    Bench b(type, address);
    EXPECT_FALSE(b.dev->LinkLost());
    ASSERT_TRUE(b.Connect());
    std::vector<char> buf;
    b.fake.Reply("Q?", "hello");
    EXPECT_EQ(b.Query("SILENT", buf), 0);  // a time-out
    EXPECT_FALSE(b.dev->LinkLost());
    b.fake.DisconnectClients();
    EXPECT_EQ(b.Query("Q?", buf), 0);
    EXPECT_TRUE(b.dev->LinkLost());
    EXPECT_EQ(b.Query("Q?", buf), 0);
    EXPECT_TRUE(b.dev->LinkLost());
    b.dev->Close();
    EXPECT_FALSE(b.dev->LinkLost());
    ASSERT_TRUE(b.Connect());
    EXPECT_EQ(b.Query("Q?", buf), 6);
    EXPECT_FALSE(b.dev->LinkLost());
  }
  EXPECT_FALSE(CDevice().LinkLost());
}

TEST(Transport, ClosedDeviceRefusesQuietly) {
  CDeviceVisaDSO scope(Quick(TransportVariant::Scope()));
  CDeviceVisaDSO editor(Quick(TransportVariant::Editor()));
  char buf[kReplyBufferSize + 1] = "stale";
  int length = 5;
  EXPECT_FALSE(scope.Write("X"));
  EXPECT_FALSE(editor.Write("X"));
  EXPECT_EQ(scope.Open(), 0);  // no find yet: empty list
  (void)scope.Read(buf, &length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_FALSE(scope.Read(nullptr, nullptr));
  EXPECT_FALSE(editor.WriteBlock("ab", 2));
  EXPECT_EQ(scope.Close(), 0);
  CDevice base;
  EXPECT_EQ(base.Find(), 0);
  EXPECT_EQ(base.Open(), 0);
  EXPECT_FALSE(base.Write("X"));
  EXPECT_FALSE(base.WriteBlock("X", 1));
}

// Every variant reports a write that went out as true (the scope's used to
// report nothing); the pauses and the trace still differ.
TEST(Transport, WritePausesAndResultsDifferByVariantAndType) {
  struct Case {
    const char* name;
    bool editor;
    int type;
    const char* address;
    std::vector<int> pauses;
    bool written;
  };
  const Case cases[] = {
      {"scope COM", false, kConnectCom, "", {20, 15}, true},
      {"scope LAN", false, kConnectLan, "127.0.2.12", {15}, true},
      {"scope USB", false, kConnectUsb, "127.0.2.13", {}, true},
      {"editor COM", true, kConnectCom, "", {15}, true},
      {"editor LAN", true, kConnectLan, "127.0.2.14", {15}, true},
  };
  for (const auto& c : cases) {
    const testsupport::TraceCapture trace;
    TransportVariant v = Quick(c.editor ? TransportVariant::Editor() : TransportVariant::Scope());
    Bench b(c.type, c.address, v);
    if (c.editor) b.fake.SetIdentity("MAKER,KLX2000,SN,1.0");
    ASSERT_TRUE(b.Connect()) << c.name;
    b.clock.ClearSleeps();
    EXPECT_EQ(b.dev->Write("X"), c.written) << c.name;
    EXPECT_EQ(b.clock.Sleeps(), c.pauses) << c.name;
    if (c.editor) {
      EXPECT_TRUE(trace.Lines().empty()) << c.name;
    } else {
      EXPECT_EQ(trace.Lines(), std::vector<std::string>{"Write\tX\n"}) << c.name;
    }
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(Transport, EditorBlockWriteIsRawAndEditorReadLeavesTheBufferAsIs) {
  TransportVariant v = Quick(TransportVariant::Editor());
  Bench b(kConnectLan, "127.0.2.15", v);
  b.fake.SetIdentity("MAKER,KLX2000,SN,1.0");
  ASSERT_TRUE(b.Connect());
  EXPECT_EQ(b.dev->session().Identity().model, "KLX2000");
  b.fake.ClearRecord();
  std::string samples(8192, '\0');  // every byte value, line feeds and zeros included
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 37);
  std::string block = "TRACe1:DATA:DAC16 CHANnel1,#508192" + samples;
  ASSERT_EQ(block.size(), 34u + 8192u);
  b.clock.ClearSleeps();
  EXPECT_TRUE(b.dev->WriteBlock(block.data(), static_cast<int>(block.size())));
  EXPECT_EQ(b.clock.Sleeps(), std::vector<int>{15});
  ASSERT_TRUE(b.fake.WaitForCommands(1, 2000));
  EXPECT_EQ(b.fake.Received(), block) << "raw: no line end added";
  EXPECT_EQ(b.fake.Commands(), std::vector<std::string>{block});

  b.fake.Reply("Q?", "ab");
  std::vector<char> buf;
  EXPECT_EQ(b.Query("Q?", buf), 3);
  EXPECT_EQ(buf[3], '\x55') << "the editor's read does not terminate the reply";
}

// A peer that stalls past the read time-out inside a reply (or before it)
// and then sends the rest: the rest is dropped before the next command, so
// the next query gets its own reply, on LAN and on COM.
TEST(TransportResync, ALateRestOfAFailedReplyNeverBecomesTheNextReply) {
  struct Case {
    const char* name;
    std::string reply;
    size_t firstPart;  // bytes sent before the stall; 0: the whole reply is late
  };
  std::string block = Block(3000, 'k', 29) + "\n";  // line feeds inside the samples
  const Case cases[] = {
      {"mid-line", "0;1;2;3;4;5;6;7;8;9;\n", 6},  {"mid-block, inside the data", block, 1700},
      {"mid-block, inside the length", block, 6}, {"after the block, before its line end", block, block.size() - 1},
      {"whole reply late", "late answer\n", 0},
  };
  int n = 1;
  for (int type : {kConnectLan, kConnectCom}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(TypeName(type)) + ": " + c.name);
      Bench b(type, "127.0.44." + std::to_string(n++));
      ASSERT_TRUE(b.Connect());
      FakeReply stalled;
      stalled.bytes = c.reply;
      if (c.firstPart == 0) {
        stalled.delayMs = 700;  // the read times out after 400 ms
      } else {
        stalled.chunkSize = c.firstPart;
        stalled.chunkPauseMs = 700;
        if (c.reply.size() - c.firstPart > c.firstPart) stalled.bytes.resize(2 * c.firstPart);  // two pieces only
      }
      const std::string sent = stalled.bytes;
      b.fake.On("SLOW?", [stalled](const std::string&) { return std::optional<FakeReply>(stalled); });
      b.fake.Reply("NEXT?", "fresh");
      std::vector<char> buf;
      // A whole block whose line end is late is handed over on COM, where the
      // line end is not in the announced length; every other case fails.
      const bool whole = type == kConnectCom && c.firstPart == block.size() - 1;
      EXPECT_EQ(b.Query("SLOW?", buf), whole ? static_cast<int>(block.size()) - 1 : 0);
      EXPECT_EQ(buf[0], whole ? '#' : 0);
      EXPECT_TRUE(b.dev->session().ResyncPending());
      EXPECT_EQ(b.Query("NEXT?", buf), 6);
      EXPECT_STREQ(buf.data(), "fresh\n");
      EXPECT_FALSE(b.dev->session().ResyncPending());
      // And the one after that too.
      b.fake.Reply("THIRD?", "third");
      EXPECT_EQ(b.Query("THIRD?", buf), 6);
      EXPECT_STREQ(buf.data(), "third\n");
      EXPECT_EQ(b.fake.Commands().back(), "THIRD?");
    }
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

// A reply that stalls past the read time-out and the next command's wait
// for it (2.5 and 6 time-outs of 200 ms, as 25 s and 60 s are against the
// instrument's 10 s): the session is out of step. It reports the link lost,
// sends nothing more and reads nothing; a new connect, on a fresh socket or
// a flushed serial port, is in step again.
TEST(TransportResync, AReplyLateBeyondTheResyncLosesTheLinkAndNothingGoesOutOfStep) {
  TransportVariant v = Quick(TransportVariant::Scope());
  v.openTimeoutMs = 200;
  int n = 80;
  for (int type : {kConnectLan, kConnectCom}) {
    for (const int stallMs : {500, 1200}) {
      for (const bool block : {false, true}) {
        if (stallMs == 1200 && block) continue;  // the block's case is the shorter stall's
        SCOPED_TRACE(std::string(TypeName(type)) + " " + std::to_string(stallMs) + " ms" +
                     (block ? " block" : " line"));
        Bench b(type, "127.0.44." + std::to_string(n++), v);
        ASSERT_TRUE(b.Connect());
        FakeReply late;
        late.bytes = block ? Block(600, 'w', 50) + "\n" : "late answer\n";
        late.delayMs = stallMs;
        b.fake.On("SLOW?", [late](const std::string&) { return std::optional<FakeReply>(late); });
        b.fake.Reply("NEXT?", "fresh");
        std::vector<char> buf;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(b.Query("SLOW?", buf), 0);
        EXPECT_FALSE(b.dev->LinkLost()) << "a time-out alone is not a lost link";
        EXPECT_EQ(b.Query("NEXT?", buf), 0);
        EXPECT_EQ(buf[0], 0);
        EXPECT_LT(MsSince(start), stallMs);
        EXPECT_TRUE(b.dev->LinkLost());
        // Nothing goes out on a session out of step, however long it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(stallMs + 50 - MsSince(start)));
        EXPECT_EQ(b.Query("NEXT?", buf), 0);
        EXPECT_EQ(b.fake.Commands().back(), "SLOW?");
        // The reconnect is in step.
        b.dev->Close();
        EXPECT_FALSE(b.dev->LinkLost());
        ASSERT_TRUE(b.Connect());
        EXPECT_EQ(b.Query("NEXT?", buf), 6);
        EXPECT_STREQ(buf.data(), "fresh\n");
        b.fake.Reply("THIRD?", "third");
        EXPECT_EQ(b.Query("THIRD?", buf), 6);
        EXPECT_STREQ(buf.data(), "third\n");
      }
    }
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

// A block that announces more bytes than it brings, then its line end and
// silence: the read fails after one time-out, and the next command goes out
// without a second wait and gets its own reply.
TEST(TransportResync, AShortBlockCostsOneTimeOut) {
  for (int type : {kConnectLan, kConnectCom}) {
    SCOPED_TRACE(TypeName(type));
    Bench b(type, "127.0.44.90");
    ASSERT_TRUE(b.Connect());
    std::string shortBlock = Block(1500, 'q', 0);
    shortBlock.replace(2, 9, "000005500");  // 4000 more than it brings
    b.fake.Reply("SHORT?", shortBlock);
    b.fake.Reply("NEXT?", "fresh");
    std::vector<char> buf;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.Query("SHORT?", buf), 0);
    EXPECT_EQ(b.Query("NEXT?", buf), 6);
    EXPECT_STREQ(buf.data(), "fresh\n");
    const int64_t took = MsSince(start);
    EXPECT_GE(took, 390);
    EXPECT_LT(took, 700);  // one time-out of 400 ms, not two
    EXPECT_FALSE(b.dev->LinkLost());
  }
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

// A line longer than the reply buffer hands over the buffer's worth; the
// rest of the line is not the next reply.
TEST(TransportResync, TheRestOfAnOverlongLineIsDropped) {
  Bench b(kConnectLan, "127.0.44.20");
  ASSERT_TRUE(b.Connect());
  b.fake.Reply("LONG?", std::string(kReplyBufferSize + 3000, 'L'));
  b.fake.Reply("NEXT?", "fresh");
  std::vector<char> buf;
  EXPECT_EQ(b.Query("LONG?", buf), kReplyBufferSize);
  EXPECT_EQ(b.Query("NEXT?", buf), 6);
  EXPECT_STREQ(buf.data(), "fresh\n");
}

// A COM packet whose last sample byte is 0x0A: its line end is read with it,
// so the setup query after it gets the setup reply, not that line end.
TEST(TransportResync, ComPacketEndingInALineFeedSampleKeepsTheNextReplyInStep) {
  Bench b(kConnectCom, "");
  ASSERT_TRUE(b.Connect());
  std::string packet = Block(1511, '\0', 0);  // 1500 sample bytes after the 11 of "#9" and the length
  for (size_t i = 11; i < packet.size(); ++i) packet[i] = static_cast<char>(i * 7);
  packet.back() = '\x0A';
  b.fake.Reply("PRIVate:WAVeform:DATA:DISP?", packet);  // the packet, then its line end
  b.fake.Reply("SETUp:ALL?", "ON;DC;20M;");
  std::vector<char> buf;
  ASSERT_EQ(b.Query("PRIVate:WAVeform:DATA:DISP?", buf), static_cast<int>(packet.size()) + 1);
  EXPECT_EQ(std::string(buf.data(), packet.size()), packet);
  EXPECT_EQ(b.Query("SETUp:ALL?", buf), 11);
  EXPECT_STREQ(buf.data(), "ON;DC;20M;\n");
  EXPECT_FALSE(b.dev->session().ResyncPending());
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

// A close interrupts a read that waits on a silent instrument: the read ends
// at once, not after its 20 s time-out, and the device stays refused.
TEST(TransportInterrupt, AnInterruptEndsAStalledReadAtOnce) {
  struct Case {
    int type;
    const char* address;
    const char* query;
  };
  const Case cases[] = {
      {kConnectLan, "127.0.44.30", "SILENT"},
      {kConnectLan, "127.0.44.31", "PART?"},
      {kConnectCom, "", "SILENT"},
      {kConnectCom, "", "PART?"},
      {kConnectUsb, "127.0.44.32", "SILENT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(TypeName(c.type)) + " " + c.query);
    TransportVariant v = Quick(TransportVariant::Scope());
    v.openTimeoutMs = 20000;
    Bench b(c.type, c.address, v);
    ASSERT_TRUE(b.Connect());
    b.fake.Reply("PART?", "#9000005000abc");  // stalls inside a block
    const size_t before = b.fake.Commands().size();
    const std::string query = c.query;
    auto t0 = std::chrono::steady_clock::now();
    auto reader = std::async(std::launch::async, [&b, query] {
      std::vector<char> buf;
      return b.Query(query, buf);
    });
    ASSERT_TRUE(b.fake.WaitForCommands(before + 1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the read waits";
    b.dev->Interrupt();
    EXPECT_EQ(reader.get(), 0);
    EXPECT_LT(MsSince(t0), 1500);
    b.dev->Interrupt();  // twice is harmless
    // From now on everything fails at once.
    auto t1 = std::chrono::steady_clock::now();
    std::vector<char> buf;
    b.fake.Reply("Q?", "hello");
    EXPECT_EQ(b.Query("Q?", buf), 0);
    EXPECT_EQ(b.dev->Open(), 0);
    EXPECT_LT(MsSince(t1), 1000);
    EXPECT_FALSE(b.dev->LinkLost()) << "an interrupt is no lost link";
    b.dev->Close();
  }
  CDevice().Interrupt();  // the base has nothing to end
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

// A discovery asking a silent instrument is interrupted as well.
TEST(TransportInterrupt, AnInterruptEndsADiscovery) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.44.40"));
  fake.On("*IDN?", [](const std::string&) { return std::optional<FakeReply>(); });  // never answers
  fake.Start();
  brisoltVisaSetTestResources(
      "USB0::0x1209::0x0001::S1::INSTR=TCPIP0::127.0.44.40::5025::SOCKET;"
      "USB0::0x1209::0x0001::S2::INSTR=TCPIP0::127.0.44.40::5025::SOCKET",
      VI_FALSE);
  TransportVariant v = Quick(TransportVariant::Scope());
  v.discoveryTimeoutMs = 20000;
  v.usbVendorId = 0x1209;
  v.usbProductId = 0x0001;
  CDeviceVisaDSO dev(v);
  dev.m_connectionType = kConnectUsb;
  auto t0 = std::chrono::steady_clock::now();
  auto finder = std::async(std::launch::async, [&dev] { return dev.Find(); });
  ASSERT_TRUE(fake.WaitForCommands(1, 2000));
  dev.Interrupt();
  EXPECT_EQ(finder.get(), 0);
  EXPECT_LT(MsSince(t0), 1500);
  EXPECT_EQ(fake.Commands().size(), 1u) << "the second resource is not asked";
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(TransportAddress, OnlyADottedIPv4AddressBecomesALanResource) {
  const std::pair<const char*, bool> cases[] = {
      {"192.168.1.100", true},   {"0.0.0.0", true},
      {"255.255.255.255", true}, {"010.1.1.1", true},
      {"127.0.44.50", true},     {"", false},
      {"1.2.3", false},          {"1.2.3.4.5", false},
      {"256.1.1.1", false},      {"1..2.3", false},
      {".1.2.3", false},         {"1.2.3.", false},
      {"a.b.c.d", false},        {" 1.2.3.4", false},
      {"1.2.3.4 ", false},       {"1234.1.1.1", false},
      {"1.2.3.-4", false},       {"host.example", false},
      {"1.2.3.4::INSTR", false}, {"1.2.3.4::5025::SOCKET;USB0::1::2::X::INSTR", false},
  };
  for (auto [text, ok] : cases) {
    EXPECT_EQ(IsDottedIPv4(text), ok) << text;
    CDeviceVisaDSO dev(Quick(TransportVariant::Editor()));
    dev.m_connectionType = kConnectLan;
    dev.SetIPAddress(text);
    EXPECT_EQ(dev.Find(), ok ? 1 : 0) << text;
    EXPECT_EQ(dev.GetLanResourceCount(), ok ? 1 : 0) << text;
    if (!ok) {
      EXPECT_EQ(dev.Open(), 0) << text;
      EXPECT_TRUE(dev.m_currentResource.empty()) << text;
    }
  }
  EXPECT_FALSE(IsDottedIPv4(std::string("1.2.3.4\0", 8)));
}

struct Identity {
  const char* reply;
  bool listed;
};

// Discovery over USB aliases, one fake per resource (127.0.2.20 ...).
void Discover(const TransportVariant& variant, const std::vector<Identity>& ids, const char* firstAddress) {
  std::vector<std::unique_ptr<FakeInstrument>> fakes;
  std::string resources;
  std::vector<std::string> want, wantDisplay;
  int base = std::atoi(std::strrchr(firstAddress, '.') + 1);
  for (size_t i = 0; i < ids.size(); ++i) {
    std::string address = "127.0.2." + std::to_string(base + static_cast<int>(i));
    auto f = std::make_unique<FakeInstrument>();
    ASSERT_TRUE(f->ListenTcp(address));
    if (ids[i].reply) {
      f->SetIdentity(ids[i].reply);
    } else {
      f->On("*IDN?", [](const std::string&) { return std::optional<FakeReply>(); });
    }
    f->Start();
    char name[96];
    std::snprintf(name, sizeof name, "USB0::0x1209::0x0001::SN%zu::INSTR", i);
    resources += std::string(name) + "=TCPIP0::" + address + "::5025::SOCKET;";
    if (ids[i].listed) {
      want.push_back(name);
      std::string upper = UpperInstrumentText(std::string(ids[i].reply) + "\n");
      size_t c1 = upper.find(','), c2 = upper.find(',', c1 + 1);
      wantDisplay.push_back(upper.substr(c1 + 1, c2 - c1 - 1) + " (" + name + ");" + upper);
    }
    fakes.push_back(std::move(f));
  }
  // One more device with another product id is not searched for.
  resources += "USB0::0x1209::0x0002::OTHER::INSTR=TCPIP0::" + std::string(firstAddress) + "::5025::SOCKET";
  brisoltVisaSetTestResources(resources.c_str(), VI_FALSE);
  TransportVariant v = variant;
  v.usbVendorId = 0x1209;
  v.usbProductId = 0x0001;
  FakeLinkClock clock;
  CDeviceVisaDSO dev(v, &clock);
  dev.m_connectionType = kConnectUsb;
  EXPECT_EQ(dev.Find(), static_cast<int>(want.size()));
  EXPECT_EQ(dev.m_usbResources, want);
  EXPECT_EQ(dev.session().UsbDisplayList(), wantDisplay);
  EXPECT_EQ(fakes[0]->Commands(), std::vector<std::string>{"*IDN?"});
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(Transport, ScopeDiscoveryAcceptsByFilterOrTheKnownMarks) {
  Discover(Quick(TransportVariant::Scope()),
           {
               {"maker,klp300,sn,1.0", true},  // lower case, upper-cased in the entry
               {"ACME,CN-100,S,V", true},      // "CN"
               {"ACME,X,1.1.1", true},         // "1.1.1", two commas are enough
               {"UNDEFINED,Y,S,V", true},      // "UNDEFINED"
               {"KLP300 ONE,COMMA", false},    // accepted, but one comma adds nothing
               {"ACME,OTHER,S,V", false},      // no filter, no mark
               {nullptr, false},               // no answer within the time-out
               {"acme,klx2000,s,v", false},    // the editor's instrument
           },
           "127.0.2.20");
}

TEST(Transport, EditorDiscoverySearchesHexIdentifiersWithItsOwnFilter) {
  Discover(Quick(TransportVariant::Editor()),
           {
               {"acme,klx2000,s,v", true},
               {"maker,klp300,sn,1.0", false},
           },
           "127.0.2.40");
}

TEST(Transport, ComDiscoveryFindsAPseudoTerminalAndWaitsBrieflyBeforeReading) {
  Bench b(kConnectCom, "");
  EXPECT_EQ(b.dev->Find(), 1);
  EXPECT_EQ(b.dev->GetComResourceCount(), 1);
  EXPECT_EQ(b.dev->m_comResources[0], "ASRL" + b.fake.ptyPath() + "::INSTR");
  EXPECT_EQ(b.clock.Sleeps(), std::vector<int>{5});
  ASSERT_EQ(b.dev->session().ComDisplayList().size(), 1u);
  EXPECT_EQ(b.dev->session().ComDisplayList()[0].rfind("KLP300 (ASRL", 0), 0u);
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(TransportBlock, ExpectedTotalStaysInsideTheReceivedBytes) {
  struct Case {
    std::string data;
    size_t count;
    bool lan;
    int64_t want;
  };
  const Case cases[] = {
      {"#9000000100", 11, true, 101},
      {"#9000000100", 11, false, 100},
      {"ab#9000000100", 13, false, 102},
      {"#9000000100", 5, false, 0},                       // the digits have not arrived: only "#9" and three zeros
      {"#9000000100", 1, true, -1},                       // "#9" itself not yet received
      {"abc#9000000100", 3, true, -1},                    // bytes beyond the count are not looked at
      {std::string("x\0#9000000100", 13), 13, true, -1},  // as a zero-terminated search
      {"#9abc", 5, false, 0},
      {"#9999999999", 11, true, 999999999 + 1},
      {"no block", 8, true, -1},
      {"", 0, true, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(BlockExpectedTotal(c.data.data(), c.count, c.lan), c.want) << c.data;
}

TEST(TransportText, InstrumentTextIsLatin1AtTheBoundary) {
  EXPECT_EQ(ToInstrumentText("A\xC2\xB5"
                             "B"),
            "A\xB5"
            "B");
  EXPECT_EQ(ToInstrumentText("\xE2\x82\xAC"), "?");  // euro sign: not in Latin-1
  EXPECT_EQ(ToInstrumentText("\xC3"), "?");          // cut sequence
  EXPECT_EQ(ToInstrumentText("A\xC0\x80"), "A??");   // an overlong NUL never reaches a command
  EXPECT_EQ(FromInstrumentText("\xB5\xE9", 2), "\xC2\xB5\xC3\xA9");
  EXPECT_EQ(UpperInstrumentText("klp\xC3\xA9\xC3\xB7x"), "KLP\xC3\x89\xC3\xB7X");
}

// The transport's lines go to the one debug-trace sink, each as it is.
TEST(Transport, TheTraceIsTheOneDebugSink) {
  const testsupport::TraceCapture trace;
  CDeviceVisaDSO dev(Quick(TransportVariant::Scope()));
  dev.m_connectionType = kConnectLan;
  dev.SetIPAddress("not-an-address");
  EXPECT_EQ(dev.Find(), 0);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"Transport: LAN address is not a dotted IPv4 address\n"});
}

}  // namespace
