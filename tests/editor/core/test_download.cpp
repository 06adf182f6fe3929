/*
 * Checks the editor product's download path: the dotted IPv4 check on addresses, the two
 * fixed-size binary blocks built from the samples, and their delivery over LAN to a fake
 * instrument after an identity query. The link fixture gives the device and the product one fake
 * clock, so the transport's pauses are recorded as numbers instead of slept. Further tests cover a
 * peer that drops the connection, laying out and releasing the product's parts, and each download
 * call with no device.
 */
#include <gtest/gtest.h>

#include "editor/core/product.h"
#include "fake/fake_instrument.h"

namespace {

using brisolt::fake::FakeInstrument;
using brisolt::link::CDeviceVisaDSO;
using brisolt::link::FakeLinkClock;
using brisolt::link::TransportVariant;
using quennet::CProduct;

// Header for downloadPosition 2 and downloadChannel 1, each shown one higher. Its 34 characters
// end in a definite-length prefix of 8192 data bytes, which is 4096 16-bit samples, so a block is
// 34 + 8192 = 8226 bytes.
constexpr char kHeader[] = "TRACe3:DATA:DAC16 CHANnel2,#508192";

// Reads sample i as a little-endian 16-bit word after the 34-byte header: sample 0 is bytes 34 and
// 35.
std::uint16_t SampleAt(const std::string& block, int i) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(block[34 + 2 * i]) |
                                    (static_cast<unsigned char>(block[35 + 2 * i]) << 8));
}

// Leading zeros in a part are accepted; surrounding spaces, signs, parts above 255 or of four
// digits, empty parts and any count of parts but four are refused.
TEST(EditorDownload, IPv4AddressForm) {
  for (const char* ok : {"192.168.1.100", "0.0.0.0", "255.255.255.255", "127.0.31.1", "010.1.1.1"})
    EXPECT_TRUE(quennet::IsDottedIPv4(ok)) << ok;
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4::INSTR", "1..2.3", "a.b.c.d", " 1.2.3.4",
                          "1.2.3.4 ", "1234.1.1.1", "1.2.3.-4", "host.example"})
    EXPECT_FALSE(quennet::IsDottedIPv4(bad)) << bad;
}

TEST(EditorDownload, BlockLayout) {
  CProduct p;
  p.downloadPosition = 2;  // Arb3
  p.downloadChannel = 1;   // WaveGen 2
  auto& s = p.MutableSamples();
  s[0] = 1.0;
  s[1] = -1.0;
  s[2] = 0.5;
  s[3] = 7.0;
  s[4096] = -0.5;
  auto blocks = p.DownloadBlocks();
  for (const auto& b : blocks) {
    ASSERT_EQ(b.size(), 8226u);
    EXPECT_EQ(b.substr(0, 34), kHeader);
  }
  // Samples scale by 32767 and truncate toward zero: 1.0 gives 0x7FFF, 0.5 gives 16383, and -0.5
  // in the second block gives -16383.
  EXPECT_EQ(SampleAt(blocks[0], 0), 0x7FFF);
  EXPECT_EQ(SampleAt(blocks[0], 1), 0x8001) << "-1.0 becomes -32767, never -32768";
  EXPECT_EQ(SampleAt(blocks[0], 2), 16383);
  EXPECT_EQ(SampleAt(blocks[0], 3), 0x7FFF) << "values beyond 1 are limited";
  // Sample 4096 opens the second block, so each block carries 4096 consecutive samples.
  EXPECT_EQ(static_cast<std::int16_t>(SampleAt(blocks[1], 0)), -16383);

  // After shrinking to 2048 samples, each slot past the count is sent as zero.
  p.SetSampleCount(2048);
  blocks = p.DownloadBlocks();
  for (int i = 2048; i < 4096; ++i) ASSERT_EQ(SampleAt(blocks[0], i), 0) << i;
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(SampleAt(blocks[1], i), 0) << i;
}

class EditorDownloadLink : public ::testing::Test {
 protected:
  void Open(const std::string& address) {
    auto dev = std::make_unique<CDeviceVisaDSO>(TransportVariant::Editor(), &clock_);
    dev->m_connectionType = brisolt::link::kConnectLan;
    dev->SetIPAddress(address);
    product_.SetDevice(std::move(dev));
    product_.downloadPosition = 2;
    product_.downloadChannel = 1;
  }
  // A download to a fake instrument at the address: the identity query,
  // then the two blocks, with the pauses on the product's clock.
  void ExpectTwoBlocksAfterTheIdentityQuery(const std::string& address) {
    FakeInstrument fake;
    ASSERT_TRUE(fake.ListenTcp(address));
    fake.Start();
    ASSERT_EQ(product_.DiscoverDevices(), 1);
    ASSERT_EQ(product_.OpenDevice(), 1);
    // The test marks the link itself, and ClearSleeps drops any pauses from opening so only the
    // download's are compared.
    product_.linked = true;
    clock_.ClearSleeps();
    EXPECT_TRUE(product_.DownloadToDevice());
    product_.CloseDevice();
    EXPECT_FALSE(product_.linked);

    auto expected = product_.DownloadBlocks();
    std::vector<std::string> got;
    // The fake records on its own thread: poll up to 200 times, 10 ms apart.
    for (int tries = 0; tries < 200 && (got = fake.Commands()).size() < 3; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "*IDN?");
    EXPECT_EQ(got[1], expected[0]);
    EXPECT_EQ(got[2], expected[1]);
    // 15 ms after each LAN write, 200 ms between the two.
    EXPECT_EQ(clock_.Sleeps(), (std::vector<int>{15, 200, 15}));
    fake.Stop();
  }
  // Declared before product_, so the clock is constructed before product_ receives it.
  FakeLinkClock clock_;
  CProduct product_{clock_};
};

TEST_F(EditorDownloadLink, TwoBlocksAfterTheIdentityQuery) {
  Open("127.0.31.1");
  ExpectTwoBlocksAfterTheIdentityQuery("127.0.31.1");
}

// The device the product makes for itself runs on the product's clock: the
// transport's pauses after each LAN write land there too.
TEST_F(EditorDownloadLink, TheProductsOwnDeviceRunsOnItsClock) {
  ASSERT_NE(product_.Device(), nullptr);
  product_.Device()->m_connectionType = brisolt::link::kConnectLan;
  product_.Device()->SetIPAddress("127.0.31.4");
  ExpectTwoBlocksAfterTheIdentityQuery("127.0.31.4");
}

TEST_F(EditorDownloadLink, NoListenerMeansNotLinked) {
  Open("127.0.31.2");
  ASSERT_EQ(product_.DiscoverDevices(), 1) << "a LAN address always gives one resource";
  EXPECT_EQ(product_.OpenDevice(), 0);
  EXPECT_FALSE(product_.DownloadToDevice()) << "nothing is sent without a link";
}

TEST_F(EditorDownloadLink, AnAddressThatIsNotIPv4FindsNothing) {
  Open("127.0.0.1::9999::SOCKET");
  EXPECT_EQ(product_.DiscoverDevices(), 0);
}

TEST_F(EditorDownloadLink, APeerThatDropsFailsTheDownload) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.31.3"));
  // Any command starting with TRACe makes the fake close the connection instead of replying, so
  // the first block ends the link.
  fake.OnPrefix("TRACe", [](const std::string&) {
    brisolt::fake::FakeReply r;
    r.closeInstead = true;
    return std::optional<brisolt::fake::FakeReply>(r);
  });
  fake.Start();
  Open("127.0.31.3");
  ASSERT_EQ(product_.DiscoverDevices(), 1);
  ASSERT_EQ(product_.OpenDevice(), 1);
  product_.linked = true;
  product_.DownloadToDevice();  // the fake drops the link on the first block
  for (int tries = 0; tries < 200 && fake.Commands().size() < 2; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(fake.Commands().size(), 2u);
  // Once the peer is gone, a download fails (the first write into the dead
  // socket may still be buffered by the system; the next ones are refused).
  bool ok = true;
  // Up to 50 attempts, 10 ms apart, stopping at the first failed download.
  for (int tries = 0; tries < 50 && ok; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ok = product_.DownloadToDevice();
  }
  EXPECT_FALSE(ok);
  product_.CloseDevice();
  EXPECT_FALSE(product_.linked);
  fake.Stop();
}

TEST(EditorProductParts, ScreenWithOneGridLaidOutByTheProduct) {
  CProduct p;
  ASSERT_NE(p.Screen(), nullptr);
  EXPECT_EQ(p.Screen()->GetSecondGrid(), nullptr);
  p.Layout(RECT{0, 0, 800, 600});
  RECT g = p.Screen()->GetGridRect();
  EXPECT_EQ(g.left, 25);
  EXPECT_EQ(g.bottom, 580);
  // ReleaseAll drops both the screen and the device; the later Layout must cope with no screen.
  p.ReleaseAll();
  EXPECT_EQ(p.Screen(), nullptr);
  EXPECT_EQ(p.Device(), nullptr);
  p.Layout(RECT{0, 0, 10, 10});  // nothing to lay out, no crash
}

TEST(EditorDownloadDevice, WithoutADevice) {
  CProduct p;
  p.ReleaseAll();
  // With no device each call gives its empty result: none found, none opened, no download even
  // with linked set, an empty address.
  EXPECT_EQ(p.DiscoverDevices(), 0);
  EXPECT_EQ(p.OpenDevice(), 0);
  p.linked = true;
  EXPECT_FALSE(p.DownloadToDevice());
  EXPECT_EQ(p.GetDeviceIPAddress(), "");
  p.CloseDevice();
}

}  // namespace
