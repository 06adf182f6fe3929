/*
 * Drives the main frame's waveform download command from end to end. Each test installs a
 * download_dialog_ callback that fills, changes or rejects the CDlgDownload the frame opens, then
 * runs cmd::kDownload through Execute. Afterwards it checks the boxes captured by the fixture's
 * message hook, the product's stored position, channel, connection type and link flag, and the
 * commands a fake instrument or loopback listener received. The slow and hanging cases run a
 * QTimer during Execute to show that the user-interface thread keeps going and to cancel or close
 * at a chosen moment, and they time how quickly Execute then returns.
 */
#include <chrono>
#include <thread>

#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include "../core/loopback_listener.h"
#include "common/appui/address_field.h"
#include "common/transport/device.h"
#include "fake/fake_instrument.h"
#include "frame_fixture.h"

namespace quennet::app::testing {
namespace {

using brisolt::fake::FakeInstrument;

// Fills the dialog as a user would: LAN, the address typed, Arb3, WaveGen 2.
bool FillAndDownload(CDlgDownload& d, const QString& address, bool* was_disabled) {
  // Radio 1 is the LAN choice, the only one that enables the address field, as the dialog test
  // below checks.
  d.Radio(1)->click();
  d.AddressEdit()->clear();
  // Typing all but the last character first lets the test read the button state while the address
  // is incomplete; the final insert completes it.
  d.AddressEdit()->insert(address.left(address.size() - 1));
  *was_disabled = !d.DownloadButton()->isEnabled();
  d.AddressEdit()->insert(address.right(1));
  d.PositionList()->setCurrentIndex(2);
  d.ChannelList()->setCurrentIndex(1);
  // The function returns false without clicking if the filled dialog still keeps Download
  // disabled.
  if (!d.DownloadButton()->isEnabled()) return false;
  d.DownloadButton()->click();
  return d.result() == QDialog::Accepted;
}

// Waits up to 3000 ms for n commands, then returns whatever arrived, so a short list fails the
// size check instead of hanging.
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
  // A square waveform is made first so that the product has data to send.
  f.Execute(cmd::kSquare);
  ASSERT_TRUE(f.Execute(cmd::kDownload));
  EXPECT_TRUE(was_disabled) << "Download waits for a whole LAN address";
  EXPECT_FALSE(f.DownloadRunning());
  EXPECT_EQ(messages_, (std::vector<std::string>{"Download the waveform data successfully!"}));
  EXPECT_EQ(Product().downloadPosition, 2);
  EXPECT_EQ(Product().downloadChannel, 1);
  EXPECT_EQ(Product().GetDeviceIPAddress(), "127.0.32.1");
  EXPECT_FALSE(Product().linked) << "the link is closed after the download";
  // The fake's first command is the identity query; the next two must equal the product's two
  // download blocks, in order.
  const auto expected = Product().DownloadBlocks();
  const auto got = WaitForCommands(fake, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], expected[0]);
  EXPECT_EQ(got[2], expected[1]);
  // The zero-based dialog choices appear one-based in the command: position 2 gives TRACe3 and
  // channel 1 gives CHANnel2.
  EXPECT_EQ(got[1].substr(0, 34), "TRACe3:DATA:DAC16 CHANnel2,#508192");
  fake.Stop();
}

TEST_F(FrameTest, DownloadWithoutAnInstrument) {
  bool was_disabled = false;
  download_dialog_ = [&](CDlgDownload& d) { return FillAndDownload(d, "127.0.32.2", &was_disabled); };
  CMainFrame& f = Make();
  ASSERT_TRUE(f.Execute(cmd::kDownload));
  // Nothing listens at this address, so the only box is the not-connected message and the link
  // stays down.
  EXPECT_EQ(messages_, (std::vector<std::string>{"The device is not connected!"}));
  EXPECT_FALSE(Product().linked);
}

TEST_F(FrameTest, CancelledDownloadChangesNothing) {
  download_dialog_ = [](CDlgDownload& d) {
    // The dialog changes its controls and then rejects, so the product's stored position and
    // connection type must keep their earlier values.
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
    // A partial address disables Download; radio 0 needs no address, so switching to it enables
    // the button again.
    d.AddressEdit()->setText("10.0");
    EXPECT_FALSE(d.DownloadButton()->isEnabled());
    d.Radio(0)->click();
    EXPECT_TRUE(d.DownloadButton()->isEnabled());
    d.reject();
    return false;
  };
  CMainFrame& f = Make();
  // Stored before Execute so the dialog must open on position 3 with radio 2 checked and the
  // address field disabled.
  Product().downloadPosition = 3;
  Product().Device()->m_connectionType = 2;
  ASSERT_TRUE(f.Execute(cmd::kDownload));
}

TEST_F(FrameTest, TheWindowKeepsRunningDuringADownloadAndACloseEndsItAtOnce) {
  constexpr int kReplyDelayMs = 4000;  // a very slow identity reply
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.32.3"));
  // The delay holds up the identity reply, so the download thread is still waiting when the close
  // arrives.
  fake.SetReplyDelayMs(kReplyDelayMs);
  fake.Start();
  bool was_disabled = false;
  int ticks = 0;
  download_dialog_ = [&](CDlgDownload& d) { return FillAndDownload(d, "127.0.32.3", &was_disabled); };
  CMainFrame& f = Make();
  QTimer ticker;
  // The ticker fires every 20 ms while Execute runs. Its sixth tick, about 120 ms in, asks the
  // frame to close: the close is refused while the thread runs, but it cuts the link, so Execute
  // returns in under half the delay and the frame hides afterwards.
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
  // At most the identity query reached the fake.
  EXPECT_LE(fake.Commands().size(), 1u) << "nothing is written after the identity query";
}

// A LAN instrument that takes the connection and never answers: the user
// ends the wait from the progress box, or by closing the window (through
// the window system, as the close box does).
TEST_F(FrameTest, ADownloadThatHangsIsEndedByCancelOrByTheWindowsClose) {
  enum class How { CancelButton, CloseProgressBox, CloseWindow };
  const struct {
    How how;
    const char* address;
  } kCases[] = {
      {How::CancelButton, "127.0.32.4"}, {How::CloseProgressBox, "127.0.32.5"}, {How::CloseWindow, "127.0.32.6"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    FakeInstrument fake;
    ASSERT_TRUE(fake.ListenTcp(c.address));
    // The identity handler returns no reply, so the connection stays open with the query
    // unanswered.
    fake.On("*IDN?", [](const std::string&) { return std::optional<brisolt::fake::FakeReply>(); });
    fake.Start();
    bool was_disabled = false;
    download_dialog_ = [&](CDlgDownload& d) { return FillAndDownload(d, c.address, &was_disabled); };
    messages_.clear();
    CMainFrame& f = Make();
    QElapsedTimer clock;
    bool acted = false, blocked = true, controls_off = false, title_whole = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      QProgressDialog* box = f.DownloadProgress();
      // The handler acts only once, and only after the progress box exists and the fake has
      // received the identity query, that is, while discovery is waiting.
      if (acted || box == nullptr || fake.Commands().empty()) return;  // discovery is waiting now
      acted = true;
      // Before acting, the handler records three facts: no modal window is open, the toolbar and
      // view are disabled, and the box is at least 100 pixels wider than its title text.
      blocked = QGuiApplication::modalWindow() != nullptr;
      controls_off = !f.ToolBar()->isEnabled() && !f.View()->isEnabled();
      title_whole = box->width() >= box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100;
      // The clock starts at the action, so took measures how long the wait lasts after a cancel or
      // close; it stays -1 if the action never ran.
      clock.start();
      switch (c.how) {
        case How::CancelButton: {
          auto* button = box->findChild<QPushButton*>();
          ASSERT_NE(button, nullptr);
          EXPECT_EQ(button->text(), "Cancel");
          button->click();
          break;
        }
        case How::CloseProgressBox:
          box->windowHandle()->close();
          break;
        case How::CloseWindow:
          f.windowHandle()->close();
          break;
      }
    });
    ticker.start(10);
    ASSERT_TRUE(f.Execute(cmd::kDownload));
    const qint64 took = clock.isValid() ? clock.elapsed() : -1;
    ticker.stop();
    ASSERT_TRUE(acted) << "the progress box showed while discovery waited";
    EXPECT_FALSE(blocked) << "no modal box keeps the window's close away";
    EXPECT_TRUE(controls_off) << "the window's controls rest during the download";
    EXPECT_TRUE(title_whole) << "the box is wide enough for its title";
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 1000) << "the wait ends at once";
    EXPECT_FALSE(f.DownloadRunning());
    EXPECT_TRUE(messages_.empty()) << "nothing is reported as downloaded";
    EXPECT_FALSE(Product().linked);
    QApplication::processEvents();
    if (c.how == How::CloseWindow) {
      EXPECT_FALSE(f.isVisible()) << "the window closes after the download ended";
    } else {
      EXPECT_TRUE(f.isVisible());
      EXPECT_TRUE(f.ToolBar()->isEnabled());
      EXPECT_TRUE(f.View()->isEnabled());
      // LAN, type 1, and the typed address stay stored for the next download.
      EXPECT_EQ(Product().Device()->m_connectionType, 1) << "the choices stay for the next download";
      EXPECT_EQ(Product().GetDeviceIPAddress(), c.address);
    }
    fake.Stop();
    EXPECT_EQ(fake.Commands().size(), 1u) << "nothing is written after the identity query";
    // The frame is destroyed before the next case makes a new one.
    frame_.reset();
  }
}

// An instrument that takes the connection and never answers the identity:
// when "The device is not connected!" comes up, the connection is closed
// already (the instrument's end reads its end), not kept until the next
// download. The identity wait is short here; the program's is 20 s.
TEST_F(FrameTest, ADownloadThatTimesOutLeavesNoConnection) {
  // The listener accepts the connection but is given no replies.
  quennet::testing::LoopbackListener listener("127.0.202.10", {});
  ASSERT_TRUE(listener.Ok());
  bool was_disabled = false;
  download_dialog_ = [&](CDlgDownload& d) { return FillAndDownload(d, "127.0.202.10", &was_disabled); };
  bool closed_at_box = false;
  FrameOptions o = Options();
  // The hook runs when the result box comes up and waits up to 2000 ms for the client end to
  // close, recording whether it had closed by then.
  o.message_hook = [&](const QString& text, bool) {
    messages_.push_back(text.toStdString());
    closed_at_box = listener.WaitForClientClose(2000);
    return true;
  };
  frame_ = std::make_unique<CMainFrame>(o);
  frame_->show();
  frame_->InitAfterShow();
  CMainFrame& f = *frame_;
  brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Editor();
  // The 300 ms open time-out, and the device built from it that replaces the product's, keep the
  // identity wait short before Execute runs.
  v.openTimeoutMs = 300;
  f.Product().SetDevice(std::make_unique<brisolt::link::CDeviceVisaDSO>(v));
  ASSERT_TRUE(f.Execute(cmd::kDownload));
  EXPECT_EQ(messages_, (std::vector<std::string>{"The device is not connected!"}));
  EXPECT_TRUE(listener.WaitForIdentityQuery(0)) << "the instrument was asked";
  EXPECT_TRUE(closed_at_box) << "the connection stays open after the time-out";
  EXPECT_FALSE(f.Product().linked);
}

}  // namespace
}  // namespace quennet::app::testing
