// USBTMC framing and the message link, against a fake device behind a pair
// of bulk endpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/usbtmc.h"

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
  std::string reply;            // what the device has to say
  size_t maxPerRequest = 1u << 30;  // the device answers at most this many bytes per request
  size_t splitAfter = 0;        // > 0: the response's first transfer ends after this many bytes
  bool wrongTag = false, oversize = false, zeroNoEom = false, silent = false, garbage = false;
  // A reply to an earlier request that timed out, sent before the first
  // answer: its payload, whether its last packet is short (else it fills
  // whole packets and runs on into the next reply), and a zero-length
  // packet after it.
  std::string stale;
  bool staleRunsOn = false, staleZlp = false;

  std::vector<uint8_t> tagsSeen;
  std::vector<Bytes> outTransfers;
  std::string message;       // payload of the DEV_DEP_MSG_OUT transfers so far
  bool lastEom = false;

  int Out(const uint8_t* data, size_t length, unsigned) override {
    outTransfers.emplace_back(data, data + length);
    EXPECT_EQ(length % 4, 0u) << "bulk-out transfers are padded to 4 bytes";
    EXPECT_GE(length, kHeaderSize);
    EXPECT_EQ(data[2], static_cast<uint8_t>(~data[1]));
    EXPECT_NE(data[1], 0) << "tag 0 is never used";
    tagsSeen.push_back(data[1]);
    uint32_t size = data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24;
    if (data[0] == kDevDepMsgOut) {
      EXPECT_EQ(length, PaddedLength(kHeaderSize + size));
      message.append(reinterpret_cast<const char*>(data) + kHeaderSize, size);
      lastEom = data[8] & 1;
    } else if (data[0] == kRequestDevDepMsgIn) {
      if (silent) return static_cast<int>(length);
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
      if (splitAfter && splitAfter < t.size()) {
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
};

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
  EXPECT_FALSE(ParseDevDepMsgIn(ok.data(), 11, 5));           // short
  EXPECT_FALSE(ParseDevDepMsgIn(ok.data(), ok.size(), 6));    // another tag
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

}  // namespace
