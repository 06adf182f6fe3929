// USBTMC framing, the message link and its recoveries, against a fake device
// behind a pair of bulk endpoints and a control endpoint that follows the
// class's requests (capabilities, clear, abort of a bulk-in or bulk-out
// transfer) and halts its endpoints where a device does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/visa/usbtmc.h"
#include "testsupport/trace_capture.h"

using namespace brisolt::usbtmc;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A USBTMC device: collects DEV_DEP_MSG_OUT messages and answers
// REQUEST_DEV_DEP_MSG_IN from `reply`. The bulk-in side behaves like a USB
// bulk transfer: In() returns queued bytes up to the end of the device's
// current transfer (a short packet) or maxLength.
class FakeDevice : public BulkEndpoints {
 public:
  size_t maxPacket = 64;
  std::string reply;                // what the device has to say
  size_t maxPerRequest = 1u << 30;  // the device answers at most this many bytes per request
  size_t splitAfter = 0;            // > 0: the response's first transfer ends after this many bytes
  bool wrongTag = false, oversize = false, zeroNoEom = false, silent = false, garbage = false;
  // A reply to an earlier request that timed out, sent before the first
  // answer: its payload, whether its last packet is short (else it fills
  // whole packets and runs on into the next reply), and a zero-length
  // packet after it.
  std::string stale;
  bool staleRunsOn = false, staleZlp = false;

  std::vector<uint8_t> tagsSeen;
  std::vector<Bytes> outTransfers;
  std::string message;  // payload of the DEV_DEP_MSG_OUT transfers so far
  bool lastEom = false;
  std::vector<std::string> messages;  // whole messages (up to an EOM) as the device took them
  std::string partial;                // the message being received

  // The control endpoint. Without one every request fails.
  bool controlEndpoint = true;
  uint8_t capsStatus = kStatusSuccess;
  bool capsTermChar = true;
  int pendingChecks = 0;  // "pending" answers before a check succeeds
  bool abortPendingForever = false;
  uint8_t abortInStatus = 0;  // != 0: the answer to every INITIATE_ABORT_BULK_IN
  // A response stops after this many bytes (header included) and the rest
  // is held back; without an abort the device sends it before its next response.
  size_t stallAfter = 0;
  Bytes held;
  size_t failOutAt = 0;  // the n-th DEV_DEP_MSG_OUT transfer (from 1) times out half taken
  bool inHalted = false, outHalted = false;

  struct ControlCall {
    uint8_t request;
    uint16_t value, index;
  };
  std::vector<ControlCall> controls;
  std::vector<uint8_t> requests() const {
    std::vector<uint8_t> r;
    for (const auto& c : controls) r.push_back(c.request);
    return r;
  }
  int pauses = 0;
  std::vector<bool> haltsCleared;  // true: bulk-in

  uint8_t inProgressTag = 0;  // tag of the response not yet wholly sent
  bool silentPending = false;
  uint8_t lastOutTag = 0;
  bool outFailed = false, clearing = false, abortingIn = false, abortingOut = false;
  int checksLeft = 0;
  size_t outCount = 0;

  bool InProgress() const { return inProgressTag != 0 && (!transfers.empty() || !held.empty() || silentPending); }

  void Pause(unsigned) override { ++pauses; }
  int ClearHalt(bool in) override {
    haltsCleared.push_back(in);
    (in ? inHalted : outHalted) = false;
    return 0;
  }

  int Control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint16_t length,
              unsigned) override {
    controls.push_back({request, value, index});
    if (!controlEndpoint) return kIoError;
    EXPECT_EQ(type, request <= kCheckAbortBulkInStatus ? kToEndpoint : kToInterface) << int(request);
    std::memset(data, 0, length);
    auto answer = [&](uint8_t status, int size) {
      data[0] = status;
      EXPECT_GE(length, size) << int(request);
      return size;
    };
    auto check = [&](bool& active, int size) {
      if (!active) return answer(kStatusFailed, size);
      if (abortPendingForever || checksLeft > 0) {
        --checksLeft;
        return answer(kStatusPending, size);
      }
      active = false;
      return answer(kStatusSuccess, size);
    };
    switch (request) {
      case kGetCapabilities:
        EXPECT_EQ(length, kCapabilitiesLength);
        data[2] = 0x00;
        data[3] = 0x01;  // USBTMC 1.00
        data[5] = capsTermChar ? 1 : 0;
        return answer(capsStatus, kCapabilitiesLength);
      case kInitiateClear:
        // Everything of the session before is dropped; what is already in
        // the bulk-in FIFO is for the host to read out.
        partial.clear();
        held.clear();
        silentPending = false;
        clearing = true;
        checksLeft = pendingChecks;
        outHalted = true;
        return answer(kStatusSuccess, 1);
      case kCheckClearStatus:
        if (clearing && !transfers.empty()) {
          data[1] = 1;  // bmClear.D0: data to read out first
          return answer(kStatusPending, 2);
        }
        return check(clearing, 2);
      case kInitiateAbortBulkIn:
        EXPECT_EQ(index, InEndpoint());
        data[1] = static_cast<uint8_t>(value);
        if (abortInStatus) return answer(abortInStatus, 2);
        if (!InProgress() || value != inProgressTag) return answer(kStatusFailed, 2);
        held.clear();
        silentPending = false;
        transfers.emplace_back();  // a short packet ends the aborted transfer
        abortingIn = true;
        checksLeft = pendingChecks;
        return answer(kStatusSuccess, 2);
      case kCheckAbortBulkInStatus:
        EXPECT_EQ(index, InEndpoint());
        if (abortingIn && !transfers.empty()) {
          data[1] = 1;  // bmAbortBulkIn.D0: queued data to read
          return answer(kStatusPending, 8);
        }
        return check(abortingIn, 8);
      case kInitiateAbortBulkOut:
        EXPECT_EQ(index, OutEndpoint());
        data[1] = static_cast<uint8_t>(value);
        if (!outFailed || value != lastOutTag) return answer(kStatusFailed, 2);
        partial.clear();
        outFailed = false;
        outHalted = true;  // the device halts bulk-out after an abort
        abortingOut = true;
        checksLeft = pendingChecks;
        return answer(kStatusSuccess, 2);
      case kCheckAbortBulkOutStatus:
        EXPECT_EQ(index, OutEndpoint());
        return check(abortingOut, 8);
      default:
        ADD_FAILURE() << "unexpected request " << int(request);
        return kIoError;
    }
  }

  int Out(const uint8_t* data, size_t length, unsigned) override {
    if (outHalted) return kIoError;  // a halted endpoint answers with STALL
    outTransfers.emplace_back(data, data + length);
    EXPECT_EQ(length % 4, 0u) << "bulk-out transfers are padded to 4 bytes";
    EXPECT_GE(length, kHeaderSize);
    EXPECT_EQ(data[2], static_cast<uint8_t>(~data[1]));
    EXPECT_NE(data[1], 0) << "tag 0 is never used";
    tagsSeen.push_back(data[1]);
    uint32_t size = data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24;
    if (data[0] == kDevDepMsgOut) {
      EXPECT_EQ(length, PaddedLength(kHeaderSize + size));
      lastOutTag = data[1];
      if (++outCount == failOutAt) {
        partial.append(reinterpret_cast<const char*>(data) + kHeaderSize, size / 2);
        outFailed = true;
        return kTimeout;
      }
      message.append(reinterpret_cast<const char*>(data) + kHeaderSize, size);
      partial.append(reinterpret_cast<const char*>(data) + kHeaderSize, size);
      lastEom = data[8] & 1;
      if (lastEom) {
        messages.push_back(partial);
        partial.clear();
      }
    } else if (data[0] == kRequestDevDepMsgIn) {
      lastTermCharFlag = data[8];
      if (!held.empty()) {  // the device first finishes the response it had begun
        transfers.push_back(held);
        held.clear();
      }
      inProgressTag = data[1];
      if (silent) {
        silentPending = true;
        return static_cast<int>(length);
      }
      bool termEn = data[8] & 2;
      uint8_t term = data[9];
      size_t n = std::min<size_t>({size, reply.size(), maxPerRequest});
      if (oversize) n = size + 4;
      if (zeroNoEom) n = 0;
      std::string part = reply.substr(0, std::min(n, reply.size()));
      part.resize(n, 'x');
      reply.erase(0, std::min(n, reply.size()));
      bool eom = reply.empty() && !zeroNoEom;
      Bytes t(std::max(kHeaderSize + n, kHeaderSize), 0);
      t[0] = kDevDepMsgIn;
      t[1] = wrongTag ? static_cast<uint8_t>(data[1] + 1) : data[1];
      t[2] = static_cast<uint8_t>(garbage ? t[1] : ~t[1]);
      t[4] = static_cast<uint8_t>(n);
      t[5] = static_cast<uint8_t>(n >> 8);
      t[6] = static_cast<uint8_t>(n >> 16);
      t[8] = (eom ? 1 : 0) | (termEn && !part.empty() && static_cast<uint8_t>(part.back()) == term ? 2 : 0);
      if (n) std::memcpy(t.data() + kHeaderSize, part.data(), n);
      t.resize(PaddedLength(t.size()), 0);
      if (!stale.empty()) {
        Bytes o(std::max(kHeaderSize + stale.size(), kHeaderSize), 0);
        o[0] = kDevDepMsgIn;
        o[1] = static_cast<uint8_t>(data[1] == 1 ? 255 : data[1] - 1);
        o[2] = static_cast<uint8_t>(~o[1]);
        o[4] = static_cast<uint8_t>(stale.size());
        o[5] = static_cast<uint8_t>(stale.size() >> 8);
        o[8] = 1;
        std::memcpy(o.data() + kHeaderSize, stale.data(), stale.size());
        o.resize(PaddedLength(o.size()), 0);
        stale.clear();
        if (staleRunsOn) {
          EXPECT_EQ(o.size() % maxPacket, 0u) << "fixture: a run-on reply fills whole packets";
          o.insert(o.end(), t.begin(), t.end());
          t.swap(o);
        } else {
          // Delivered in pieces of whole packets, the last one short.
          for (size_t off = 0; off < o.size(); off += 2 * maxPacket)
            transfers.emplace_back(o.begin() + static_cast<long>(off),
                                   o.begin() + static_cast<long>(std::min(o.size(), off + 2 * maxPacket)));
          if (staleZlp) transfers.emplace_back();
        }
      }
      if (stallAfter && stallAfter < t.size()) {
        transfers.emplace_back(t.begin(), t.begin() + static_cast<long>(stallAfter));
        held.assign(t.begin() + static_cast<long>(stallAfter), t.end());
        stallAfter = 0;  // once
      } else if (splitAfter && splitAfter < t.size()) {
        transfers.emplace_back(t.begin(), t.begin() + static_cast<long>(splitAfter));
        transfers.emplace_back(t.begin() + static_cast<long>(splitAfter), t.end());
      } else {
        transfers.push_back(t);
      }
    }
    return static_cast<int>(length);
  }

  int In(uint8_t* data, size_t maxLength, unsigned) override {
    EXPECT_EQ(maxLength % maxPacket, 0u) << "bulk-in buffers hold whole packets";
    if (inHalted) return kIoError;
    if (transfers.empty()) return kTimeout;
    Bytes& t = transfers.front();
    if (t.empty()) {  // a zero-length packet
      transfers.pop_front();
      return 0;
    }
    size_t n = std::min(maxLength, t.size());
    std::memcpy(data, t.data(), n);
    t.erase(t.begin(), t.begin() + static_cast<long>(n));
    if (t.empty()) transfers.pop_front();
    return static_cast<int>(n);
  }

  size_t MaxPacketSize() const override { return maxPacket; }

  std::deque<Bytes> transfers;
  uint8_t lastTermCharFlag = 0;
};

// A link whose trace lines are kept (collected from the debug-trace sink).
struct TracedLink {
  explicit TracedLink(FakeDevice& dev) : link(dev) {}
  std::string lines() const { return testsupport::TraceCapture::Text(); }
  testsupport::TraceCapture capture;
  Link link;
};

std::string ReadAll(Link& link, ViStatus* status, size_t count = 256) {
  std::vector<uint8_t> buf(count);
  size_t got = 0;
  *status = link.Read(buf.data(), buf.size(), false, '\n', 1000, &got);
  return std::string(buf.begin(), buf.begin() + static_cast<long>(got));
}

TEST(UsbtmcFraming, MessageOutHeaderAndPaddingToFourBytes) {
  auto t = BuildDevDepMsgOut(1, reinterpret_cast<const uint8_t*>("*IDN?\n"), 6, true);
  Bytes want = {1, 1, 0xFE, 0, 6, 0, 0, 0, 1, 0, 0, 0, '*', 'I', 'D', 'N', '?', '\n', 0, 0};
  EXPECT_EQ(t, want);
  const std::pair<size_t, size_t> sizes[] = {{0, 12}, {1, 16}, {3, 16}, {4, 16}, {5, 20}, {8, 20}, {9, 24}};
  for (auto [payload, total] : sizes) {
    Bytes data(payload, 0xAA);
    auto m = BuildDevDepMsgOut(7, data.data(), payload, false);
    EXPECT_EQ(m.size(), total) << payload;
    EXPECT_EQ(m[8], 0) << "no EOM";
    for (size_t i = kHeaderSize + payload; i < m.size(); ++i) EXPECT_EQ(m[i], 0) << "padding is zero";
  }
}

TEST(UsbtmcFraming, RequestInHeaderCarriesSizeAndTermChar) {
  auto r = BuildRequestDevDepMsgIn(0x42, 10240, true, '\n');
  Bytes want = {2, 0x42, 0xBD, 0, 0x00, 0x28, 0, 0, 2, '\n', 0, 0};
  EXPECT_EQ(Bytes(r.begin(), r.end()), want);
  auto plain = BuildRequestDevDepMsgIn(3, 0x01020304, false, '\n');
  EXPECT_EQ(plain[4], 4);
  EXPECT_EQ(plain[7], 1);
  EXPECT_EQ(plain[8], 0);
  EXPECT_EQ(plain[9], 0);
}

TEST(UsbtmcFraming, ParsesOnlyAMatchingMessageInHeader) {
  Bytes ok = {2, 5, 0xFA, 0, 3, 0, 0, 0, 3, 0, 0, 0};
  auto h = ParseDevDepMsgIn(ok.data(), ok.size(), 5);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->transferSize, 3u);
  EXPECT_TRUE(h->eom);
  EXPECT_TRUE(h->termChar);
  EXPECT_FALSE(ParseDevDepMsgIn(ok.data(), 11, 5));         // short
  EXPECT_FALSE(ParseDevDepMsgIn(ok.data(), ok.size(), 6));  // another tag
  Bytes badInverse = ok;
  badInverse[2] = 0xFB;
  EXPECT_FALSE(ParseDevDepMsgIn(badInverse.data(), badInverse.size(), 5));
  Bytes otherId = ok;
  otherId[0] = 1;
  EXPECT_FALSE(ParseDevDepMsgIn(otherId.data(), otherId.size(), 5));
}

TEST(UsbtmcFraming, TagRunsFromOneTo255AndWrapsPastZero) {
  EXPECT_EQ(NextTag(0), 1);
  EXPECT_EQ(NextTag(1), 2);
  EXPECT_EQ(NextTag(254), 255);
  EXPECT_EQ(NextTag(255), 1);

  FakeDevice dev;
  Link link(dev);
  size_t written = 0;
  for (int i = 0; i < 300; ++i) ASSERT_EQ(link.Write(B("X").data(), 1, 1000, &written), VI_SUCCESS);
  ASSERT_EQ(dev.tagsSeen.size(), 300u);
  EXPECT_EQ(dev.tagsSeen[0], 1);
  EXPECT_EQ(dev.tagsSeen[254], 255);
  EXPECT_EQ(dev.tagsSeen[255], 1);
  EXPECT_EQ(dev.tagsSeen[299], 45);
}

TEST(UsbtmcLink, WriteSendsOneMessageWithEom) {
  FakeDevice dev;
  Link link(dev);
  size_t written = 0;
  ASSERT_EQ(link.Write(B("*IDN?\n").data(), 6, 1000, &written), VI_SUCCESS);
  EXPECT_EQ(written, 6u);
  EXPECT_EQ(dev.message, "*IDN?\n");
  EXPECT_TRUE(dev.lastEom);
  ASSERT_EQ(dev.outTransfers.size(), 1u);

  // A message longer than one transfer: EOM only on the last.
  dev = FakeDevice();
  Link big(dev);
  Bytes data(kMaxTransferSize + 10, 'a');
  ASSERT_EQ(big.Write(data.data(), data.size(), 1000, &written), VI_SUCCESS);
  ASSERT_EQ(dev.outTransfers.size(), 2u);
  EXPECT_EQ(dev.outTransfers[0][8], 0);
  EXPECT_EQ(dev.outTransfers[1][8], 1);
  EXPECT_EQ(dev.message.size(), data.size());
}

struct ReadCase {
  const char* name;
  size_t maxPacket;
  size_t maxPerRequest;
  size_t splitAfter;
};

TEST(UsbtmcLink, ReadReturnsOneWholeMessage) {
  std::string reply = "#9000000100" + std::string(89, '\n') + "\n";  // line feeds do not end a message
  const ReadCase cases[] = {
      {"one transfer", 64, 1u << 30, 0},
      {"device answers in pieces without EOM", 64, 17, 0},
      {"short packet inside the response", 64, 1u << 30, 20},
      {"short packet inside the header", 512, 1u << 30, 5},
      {"large packets", 512, 33, 0},
  };
  for (const auto& c : cases) {
    FakeDevice dev;
    dev.maxPacket = c.maxPacket;
    dev.maxPerRequest = c.maxPerRequest;
    dev.splitAfter = c.splitAfter;
    dev.reply = reply;
    Link link(dev);
    std::vector<uint8_t> buf(10240);
    size_t got = 0;
    EXPECT_EQ(link.Read(buf.data(), buf.size(), false, '\n', 1000, &got), VI_SUCCESS) << c.name;
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(got)), reply) << c.name;
  }
}

TEST(UsbtmcLink, ReadStopsAtCountOrTermChar) {
  FakeDevice dev;
  dev.reply = "0123456789";
  Link link(dev);
  uint8_t buf[16];
  size_t got = 0;
  EXPECT_EQ(link.Read(buf, 4, false, '\n', 1000, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(link.Read(buf, 16, false, '\n', 1000, &got), VI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "456789");

  FakeDevice term;
  term.reply = "ab\ncd";
  term.maxPerRequest = 3;
  Link tl(term);
  EXPECT_EQ(tl.Read(buf, 16, true, '\n', 1000, &got), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "ab\n");
}

TEST(UsbtmcLink, AReplyLeftFromATimedOutReadIsDroppedWhole) {
  struct Case {
    const char* name;
    size_t staleLength;
    bool runsOn, zlp;
  };
  const Case cases[] = {
      {"short, padded", 7, false, false},
      {"longer than one chunk", 300, false, false},
      {"ends on a packet boundary with a zero-length packet", 116, false, true},
      {"fills whole packets and runs on into the reply", 116, true, false},
  };
  for (const auto& c : cases) {
    FakeDevice dev;
    dev.reply = "fresh\n";
    dev.stale = std::string(c.staleLength, 's');
    dev.staleRunsOn = c.runsOn;
    dev.staleZlp = c.zlp;
    Link link(dev);
    uint8_t buf[64];
    size_t got = 0;
    EXPECT_EQ(link.Read(buf, sizeof buf, false, '\n', 1000, &got), VI_SUCCESS) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "fresh\n") << c.name;
  }
}

TEST(UsbtmcLink, MisbehavingDeviceFailsTheReadCleanly) {
  struct Bad {
    const char* name;
    void (*setup)(FakeDevice&);
    ViStatus want;
  };
  const Bad cases[] = {
      {"only replies to other requests", [](FakeDevice& d) { d.wrongTag = true; }, VI_ERROR_TMO},
      {"a header that is no header", [](FakeDevice& d) { d.garbage = true; }, VI_ERROR_IO},
      {"more than asked", [](FakeDevice& d) { d.oversize = true; }, VI_ERROR_IO},
      {"empty answers without end", [](FakeDevice& d) { d.zeroNoEom = true; }, VI_ERROR_IO},
      {"no answer", [](FakeDevice& d) { d.silent = true; }, VI_ERROR_TMO},
  };
  for (const auto& c : cases) {
    FakeDevice dev;
    dev.reply = "hello";
    c.setup(dev);
    Link link(dev);
    uint8_t buf[8];
    size_t got = 99;
    EXPECT_EQ(link.Read(buf, sizeof buf, false, '\n', 200, &got), c.want) << c.name;
    EXPECT_LE(got, sizeof buf) << c.name;
  }
}

// What a program that was killed left behind (a response in the bulk-in
// FIFO, half a message, a halted bulk-in endpoint) is cleared at open: the
// first query gets its own reply.
TEST(UsbtmcRecovery, OpenAsksTheCapabilitiesAndClearsWhatAProgramBeforeLeft) {
  for (int pending : {0, 2}) {
    SCOPED_TRACE(pending);
    FakeDevice dev;
    dev.pendingChecks = pending;
    Bytes old(kHeaderSize + 40, 'o');  // an old response (tag 9) and more of it
    old[0] = kDevDepMsgIn;
    old[1] = 9;
    old[2] = static_cast<uint8_t>(~9);
    old[4] = 40;
    dev.transfers.push_back(old);
    dev.transfers.push_back(Bytes(dev.maxPacket * 3, 'j'));
    dev.partial = "CHAN1:SCAL";
    dev.inHalted = true;
    TracedLink t(dev);
    EXPECT_TRUE(t.link.Open());
    std::vector<uint8_t> want = {kGetCapabilities, kInitiateClear};
    // Two checks say there is data to read out, `pending` say wait, one succeeds.
    for (int i = 0; i < 3 + pending; ++i) want.push_back(kCheckClearStatus);
    ASSERT_EQ(dev.requests(), want);
    EXPECT_EQ(dev.controls[0].index, 0);  // the interface
    EXPECT_TRUE(dev.transfers.empty()) << "stale bytes read out";
    // The bulk-in halt first, to read out; both after the clear.
    EXPECT_EQ(dev.haltsCleared, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(dev.inHalted);
    EXPECT_FALSE(dev.outHalted);
    EXPECT_EQ(dev.pauses, pending);
    EXPECT_TRUE(t.link.capabilities().known);
    EXPECT_TRUE(t.link.capabilities().termChar);
    EXPECT_EQ(t.link.capabilities().bcdUsbtmc, 0x0100);
    EXPECT_NE(t.lines().find("USBTMC: device cleared"), std::string::npos) << t.lines();

    size_t written = 0;
    ASSERT_EQ(t.link.Write(B("*IDN?\n").data(), 6, 1000, &written), VI_SUCCESS);
    EXPECT_EQ(dev.messages, std::vector<std::string>{"*IDN?\n"}) << "not appended to the half message";
    dev.reply = "A,B,C,D\n";
    ViStatus st;
    EXPECT_EQ(ReadAll(t.link, &st), "A,B,C,D\n");
    EXPECT_EQ(st, VI_SUCCESS);
  }
}

// A way a device misbehaves, and the trace line that must tell of it.
struct MisbehaviourCase {
  const char* name;
  void (*setup)(FakeDevice&);
  const char* trace;
};

// A device that refuses or does not know the requests still opens; the
// failure is in the trace, and every refusal ends the open in bounded steps.
TEST(UsbtmcRecovery, AClearThatFailsIsTracedAndTheLinkStillWorks) {
  const MisbehaviourCase cases[] = {
      {"no control endpoint", [](FakeDevice& d) { d.controlEndpoint = false; }, "INITIATE_CLEAR failed"},
      {"clear stays pending", [](FakeDevice& d) { d.abortPendingForever = true; },
       "CHECK_CLEAR_STATUS still pending, given up"},
      {"capabilities refused", [](FakeDevice& d) { d.capsStatus = kStatusFailed; }, "GET_CAPABILITIES status 0x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice dev;
    c.setup(dev);
    TracedLink t(dev);
    const bool cleared = t.link.Open();
    EXPECT_EQ(cleared, std::string(c.name) == "capabilities refused");
    EXPECT_NE(t.lines().find(c.trace), std::string::npos) << t.lines();
    EXPECT_LE(dev.controls.size(), static_cast<size_t>(2 + kMaxStatusChecks));
    EXPECT_FALSE(t.link.capabilities().known && std::string(c.name) != "clear stays pending");
    dev.outHalted = false;
    dev.reply = "ok\n";
    ViStatus st;
    EXPECT_EQ(ReadAll(t.link, &st), "ok\n");
  }
}

// A read that times out inside a response aborts that bulk-in transfer and
// reads out what the device still sends; the next read gets the next reply.
TEST(UsbtmcRecovery, ATimedOutReadAbortsItsTransferAndTheNextReplyIsTheNext) {
  struct Case {
    const char* name;
    size_t stallAfter;  // 0: the device answers nothing at all
    int pendingChecks;
  };
  const Case cases[] = {
      {"inside the data", kHeaderSize + 20, 0},
      {"inside the header", 5, 0},
      {"after one packet, pending twice", 64, 2},
      {"nothing answered", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice dev;
    dev.pendingChecks = c.pendingChecks;
    dev.reply = std::string(300, 'a') + "\n";
    if (c.stallAfter) {
      dev.stallAfter = c.stallAfter;
    } else {
      dev.silent = true;
    }
    TracedLink t(dev);
    std::vector<uint8_t> buf(1024);
    size_t got = 0;
    EXPECT_EQ(t.link.Read(buf.data(), buf.size(), false, '\n', 100, &got), VI_ERROR_TMO);
    const uint8_t tag = t.link.lastTag();
    ASSERT_GE(dev.controls.size(), 2u);
    EXPECT_EQ(dev.controls[0].request, kInitiateAbortBulkIn);
    EXPECT_EQ(dev.controls[0].value, tag) << "the tag of the request that timed out";
    EXPECT_EQ(dev.controls[0].index, 0x81);
    EXPECT_EQ(dev.controls.back().request, kCheckAbortBulkInStatus);
    EXPECT_TRUE(dev.transfers.empty()) << "read out";
    EXPECT_NE(t.lines().find("USBTMC: read failed (tag " + std::to_string(tag)), std::string::npos) << t.lines();
    EXPECT_NE(t.lines().find("bulk-in transfer aborted"), std::string::npos) << t.lines();

    dev.silent = false;
    dev.reply = "second\n";
    ViStatus st;
    EXPECT_EQ(ReadAll(t.link, &st), "second\n");
    EXPECT_EQ(st, VI_SUCCESS);
  }
}

// A write that fails half-way through a message longer than one transfer
// (the editor's download) aborts the bulk-out transfer and clears the halt:
// the next command is a message of its own, not the rest of the cut one.
TEST(UsbtmcRecovery, AFailedWriteAbortsItsTransferSoTheNextCommandStandsAlone) {
  for (int pending : {0, 3}) {
    SCOPED_TRACE(pending);
    FakeDevice dev;
    dev.pendingChecks = pending;
    dev.failOutAt = 2;
    TracedLink t(dev);
    Bytes big(kMaxTransferSize + 5000, 'w');
    size_t written = 0;
    EXPECT_EQ(t.link.Write(big.data(), big.size(), 1000, &written), VI_ERROR_TMO);
    EXPECT_EQ(written, kMaxTransferSize);
    std::vector<uint8_t> want = {kInitiateAbortBulkOut};
    for (int i = 0; i <= pending; ++i) want.push_back(kCheckAbortBulkOutStatus);
    ASSERT_EQ(dev.requests(), want);
    EXPECT_EQ(dev.controls[0].value, t.link.lastTag()) << "the tag of the failed transfer";
    EXPECT_EQ(dev.controls[0].index, 0x01);
    EXPECT_EQ(dev.haltsCleared, std::vector<bool>{false});
    EXPECT_EQ(dev.pauses, pending);
    EXPECT_NE(t.lines().find("bulk-out transfer aborted"), std::string::npos) << t.lines();

    ASSERT_EQ(t.link.Write(B("*IDN?\n").data(), 6, 1000, &written), VI_SUCCESS);
    EXPECT_EQ(dev.messages, std::vector<std::string>{"*IDN?\n"});
  }
}

TEST(UsbtmcRecovery, AnAbortTheDeviceRefusesEndsTheReadInBoundedSteps) {
  const MisbehaviourCase cases[] = {
      {"no control endpoint", [](FakeDevice& d) { d.controlEndpoint = false; }, "INITIATE_ABORT_BULK_IN failed"},
      {"refused", [](FakeDevice& d) { d.abortInStatus = kStatusTransferNotInProgress; }, "refused (status 0x81)"},
      {"pending forever", [](FakeDevice& d) { d.abortPendingForever = true; },
       "CHECK_ABORT_BULK_IN_STATUS still pending, given up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice dev;
    dev.reply = "answer\n";
    dev.stallAfter = kHeaderSize + 2;
    c.setup(dev);
    TracedLink t(dev);
    std::vector<uint8_t> buf(64);
    size_t got = 0;
    EXPECT_EQ(t.link.Read(buf.data(), buf.size(), false, '\n', 100, &got), VI_ERROR_TMO);
    EXPECT_LE(dev.controls.size(), static_cast<size_t>(1 + kMaxStatusChecks));
    EXPECT_NE(t.lines().find(c.trace), std::string::npos) << t.lines();
  }
}

TEST(UsbtmcRecovery, TheTermCharIsAskedOnlyOfADeviceThatHasIt) {
  for (bool has : {false, true}) {
    FakeDevice dev;
    dev.capsTermChar = has;
    Link link(dev);
    link.Open();
    dev.outHalted = false;
    dev.reply = "x\n";
    std::vector<uint8_t> buf(16);
    size_t got = 0;
    link.Read(buf.data(), buf.size(), true, '\n', 1000, &got);
    EXPECT_EQ(dev.lastTermCharFlag, has ? 2 : 0) << has;
  }
  // Before the capabilities are known the request says what the caller asked.
  FakeDevice dev;
  Link link(dev);
  dev.reply = "x\n";
  std::vector<uint8_t> buf(16);
  size_t got = 0;
  link.Read(buf.data(), buf.size(), true, '\n', 1000, &got);
  EXPECT_EQ(dev.lastTermCharFlag, 2);
}

}  // namespace

namespace {

// A link without a trace of its own writes through the one debug-trace sink.
TEST(UsbtmcRecovery, ALinkWithoutItsOwnTraceUsesTheOneDebugSink) {
  const testsupport::TraceCapture trace;
  FakeDevice dev;
  dev.controlEndpoint = false;
  Link link(dev);
  link.Open();
  EXPECT_NE(trace.Text().find("USBTMC: INITIATE_CLEAR failed"), std::string::npos) << trace.Text();
}

}  // namespace
