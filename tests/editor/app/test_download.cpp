#include <chrono>
#include <thread>

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "appui/address_field.h"
#include "fake/fake_instrument.h"
#include "frame_fixture.h"
#include "scope/link/device.h"

namespace quennet::app::testing {
namespace {

using brisolt::fake::FakeInstrument;

// Fills the dialog as a user would: LAN, the address typed, Arb3, WaveGen 2.
bool FillAndDownload(CDlgDownload& d, const QString& address, bool* was_disabled) {
  d.Radio(1)->click();
  d.AddressEdit()->clear();
  d.AddressEdit()->insert(address.left(address.size() - 1));
  *was_disabled = !d.DownloadButton()->isEnabled();
  d.AddressEdit()->insert(address.right(1));
  d.PositionList()->setCurrentIndex(2);
  d.ChannelList()->setCurrentIndex(1);
  if (!d.DownloadButton()->isEnabled()) return false;
  d.DownloadButton()->click();
  return d.result() == QDialog::Accepted;
}

std::vector<std::string> WaitForCommands(FakeInstrument& fake, std::size_t n) {
  fake.WaitForCommands(n, 3000);
  return fake.Commands();
}

TEST_F(FrameTest, DownloadIntoTheFakeInstrument) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.32.1"));
  fake.Start();
  bool was_disabled = false;
  download_dialog_ = [&](CDlgDownload& d) {
    EXPECT_EQ(d.windowTitle(), "Waveform data Download");
    EXPECT_EQ(d.DownloadButton()->text(), "Download");
    return FillAndDownload(d, "127.0.32.1", &was_disabled);
  };
  CMainFrame& f = Make();
  f.Execute(cmd::kSquare);
  ASSERT_TRUE(f.Execute(cmd::kDownload));
  EXPECT_TRUE(was_disabled) << "Download waits for a whole LAN address";
  EXPECT_FALSE(f.DownloadRunning());
  EXPECT_EQ(messages_, (std::vector<std::string>{"Download the waveform data successfully!"}));
  EXPECT_EQ(Product().downloadPosition, 2);
  EXPECT_EQ(Product().downloadChannel, 1);
  EXPECT_EQ(Product().GetDeviceIPAddress(), "127.0.32.1");
  EXPECT_FALSE(Product().linked) << "the link is closed after the download";
  const auto expected = Product().DownloadBlocks();
  const auto got = WaitForCommands(fake, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], expected[0]);
  EXPECT_EQ(got[2], expected[1]);
  EXPECT_EQ(got[1].substr(0, 34), "TRACe3:DATA:DAC16 CHANnel2,#508192");
  fake.Stop();
}

TEST_F(FrameTest, DownloadWithoutAnInstrument) {
  bool was_disabled = false;
  download_dialog_ = [&](CDlgDownload& d) { return FillAndDownload(d, "127.0.32.2", &was_disabled); };
  CMainFrame& f = Make();
  ASSERT_TRUE(f.Execute(cmd::kDownload));
  EXPECT_EQ(messages_, (std::vector<std::string>{"The device is not connected!"}));
  EXPECT_FALSE(Product().linked);
}

TEST_F(FrameTest, CancelledDownloadChangesNothing) {
  download_dialog_ = [](CDlgDownload& d) {
    d.PositionList()->setCurrentIndex(3);
    d.Radio(2)->click();
    d.reject();
    return false;
  };
  CMainFrame& f = Make();
  const int type = Product().Device()->m_connectionType;
  ASSERT_TRUE(f.Execute(cmd::kDownload));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Product().downloadPosition, 0);
  EXPECT_EQ(Product().Device()->m_connectionType, type);
}

TEST_F(FrameTest, DialogShowsTheStoredChoiceAndTheAddressRule) {
  download_dialog_ = [](CDlgDownload& d) {
    EXPECT_EQ(d.PositionList()->count(), 4);
    EXPECT_EQ(d.ChannelList()->itemText(2), "WaveGen 3");
    EXPECT_EQ(d.PositionList()->currentIndex(), 3);
    EXPECT_TRUE(d.Radio(2)->isChecked());
    EXPECT_FALSE(d.AddressEdit()->isEnabled()) << "the address is for LAN only";
    EXPECT_TRUE(d.DownloadButton()->isEnabled());
    d.Radio(1)->click();
    EXPECT_TRUE(d.AddressEdit()->isEnabled());
    d.AddressEdit()->setText("10.0");
    EXPECT_FALSE(d.DownloadButton()->isEnabled());
    d.Radio(0)->click();
    EXPECT_TRUE(d.DownloadButton()->isEnabled());
    d.reject();
    return false;
  };
  CMainFrame& f = Make();
  Product().downloadPosition = 3;
  Product().Device()->m_connectionType = 2;
  ASSERT_TRUE(f.Execute(cmd::kDownload));
}

TEST_F(FrameTest, TheWindowKeepsRunningDuringADownloadAndACloseEndsItAtOnce) {
  constexpr int kReplyDelayMs = 4000;  // a very slow identity reply
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.32.3"));
  fake.SetReplyDelayMs(kReplyDelayMs);
  fake.Start();
  bool was_disabled = false;
  int ticks = 0;
  download_dialog_ = [&](CDlgDownload& d) { return FillAndDownload(d, "127.0.32.3", &was_disabled); };
  CMainFrame& f = Make();
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    if (ticks == 6) {
      EXPECT_FALSE(f.close()) << "a close waits for the download thread";
    }
  });
  ticker.start(20);
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(f.Execute(cmd::kDownload));
  const qint64 took = clock.elapsed();
  ticker.stop();
  EXPECT_GE(ticks, 5) << "the user-interface thread ran while the download did";
  // Waiting for the reply (or the discovery's time-out) would take the
  // whole delay; the close cut the link.
  EXPECT_LT(took, kReplyDelayMs / 2) << "the close ended the download at once";
  EXPECT_TRUE(messages_.empty()) << "no result box when the window closes";
  QApplication::processEvents();
  EXPECT_FALSE(f.isVisible());
  fake.Stop();
  EXPECT_LE(fake.Commands().size(), 1u) << "nothing is written after the identity query";
}

}  // namespace
}  // namespace quennet::app::testing
