// Every close of the scope application ends: a close while an export waits
// for its full-memory read (in the pause before it or in the read), and a
// close while the not-connected box of a failed connect is up, each asked
// for as the window system's close, as a quit request and as SIGTERM. The
// frame runs with the real product and its worker threads; each test has
// its own loopback address 127.0.96.<n>.
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <common/appui/close_signals.h>
#include <fake/fake_instrument.h>
#include <fake/fake_scope.h>

#include "end_to_end_support.h"
#include "frame_fixture.h"
#include "scope/instrument/product.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/product_model.h"

namespace scope::ui::testing {
namespace {

enum class Ask { WindowClose, QuitRequest, Sigterm };

const char* Name(Ask a) {
  switch (a) {
    case Ask::WindowClose:
      return "the window's close";
    case Ask::QuitRequest:
      return "a quit request";
    case Ask::Sigterm:
      return "SIGTERM";
  }
  return "";
}

// Asks the program to end the way `how` does, then lets the event loop
// deliver it for a moment (as the loop that is running would).
void AskToEnd(CMainFrame& frame, Ask how) {
  switch (how) {
    case Ask::WindowClose: {
      // What the window system sends when the close box is clicked.
      ASSERT_NE(frame.windowHandle(), nullptr);
      QCloseEvent e;
      QCoreApplication::sendEvent(frame.windowHandle(), &e);
      break;
    }
    case Ask::QuitRequest: {
      // The application's quit (a session's end, the platform's Quit): every
      // window is asked to close.
      QEvent quit(QEvent::Quit);
      QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
      break;
    }
    case Ask::Sigterm:
      ASSERT_TRUE(appui::CloseOnTerminationSignals(&frame));
      ASSERT_TRUE(appui::TerminationSignals::Instance().Handles(SIGTERM)) << "the test runs with SIGTERM ignored";
      ASSERT_EQ(::raise(SIGTERM), 0);
      break;
  }
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class CloseTest : public EndToEndFrameTest {
 protected:
  void TearDown() override {
    appui::CloseOnTerminationSignals(nullptr);
    EndToEndFrameTest::TearDown();
    ClearTheQuit();
  }

  // A quit request that closes every window calls QCoreApplication::quit();
  // with no application loop running (the tests run the loop by hand), Qt
  // then ends every later local loop at once (a modal dialog's, a menu's)
  // until an application loop has run. One short application loop clears it,
  // so the suites that run after this one in the same process see a fresh
  // program.
  static void ClearTheQuit() {
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  // The frame with the real product and its threads, a LAN connect to
  // `address` asked for; boxes go to `box`.
  void Show(const std::string& address, std::function<bool(const QString&)> box) {
    product = CreateProductModel();
    ASSERT_NE(product, nullptr);
    FrameOptions o = TestOptions();
    o.start_timers = true;
    o.start_device_threads = true;
    o.message = [this, box](const QString& text, bool) {
      messages.push_back(text.toStdString());
      return box(text);
    };
    ASSERT_TRUE(ShowAndConnect(frame, o, product.get(), address));
  }

  bool Closed() const { return frame->CloseProgress() == CMainFrame::CloseState::Closed && !frame->isVisible(); }
};

// An export waits for its full-memory read: in the 1.5 s pause before it, or
// in the read itself (the instrument does not answer it). However the end is
// asked for, the frame closes within a second, the workers are stopped, and
// the export the close cut short opens no box.
TEST_F(CloseTest, DuringAPendingExportEndsWithinASecond) {
  struct Case {
    Ask how;
    bool in_read;  // the read under way (else the pause before it)
    const char* address;
  };
  const Case cases[] = {{Ask::WindowClose, false, "127.0.96.1"}, {Ask::QuitRequest, false, "127.0.96.2"},
                        {Ask::Sigterm, false, "127.0.96.3"},     {Ask::WindowClose, true, "127.0.96.4"},
                        {Ask::QuitRequest, true, "127.0.96.5"},  {Ask::Sigterm, true, "127.0.96.6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.how)) + (c.in_read ? ", in the read" : ", in the pause"));
    brisolt::fake::FakeInstrument instrument;
    ASSERT_TRUE(instrument.ListenTcp(c.address));
    brisolt::fake::FakeScope scope(instrument);
    if (c.in_read)
      instrument.On("PRIVate:WAVeform:DATA:ALL?",
                    [](const std::string&) { return std::optional<brisolt::fake::FakeReply>(); });
    instrument.Start();
    messages.clear();
    Show(c.address, [](const QString&) { return true; });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([this] { return product->Connected(); })) << "no connect";
    const size_t at_connect = messages.size();

    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/export.txt";
    ASSERT_TRUE(
        frame->PostToDataThread(plat::Message(ToUint(ScopeMessageId::RequestExport), 1, plat::MakePayload(path))));
    CProduct* p = ProductOf(product.get());
    ASSERT_TRUE(WaitFor([p] { return p->m_nExportState.load() == ExportState::Requested; }, 5000));
    if (c.in_read) {
      ASSERT_TRUE(WaitFor(
          [&] {
            for (const std::string& line : instrument.Commands())
              if (line == "PRIVate:WAVeform:DATA:ALL?") return true;
            return false;
          },
          5000))
          << "the full-memory read was not asked for";
    }
    WaitFor([] { return false; }, 200);  // well inside the pause or the read

    QElapsedTimer t;
    t.start();
    {
      Watchdog dog("the close during a pending export", 30);
      AskToEnd(*frame, c.how);
      if (HasFatalFailure()) return;
      EXPECT_TRUE(WaitFor([this] { return Closed(); }, 5000));
    }
    EXPECT_LT(t.elapsed(), 1000) << "the close waited for the export";
    EXPECT_FALSE(frame->PostToCommThread(plat::Message(1278, 1, 0))) << "the communication thread still runs";
    EXPECT_EQ(messages.size(), at_connect) << ::testing::PrintToString(messages);
    frame.reset();
    product.reset();
    instrument.Stop();
  }
}

// A failed connect's box is up when the end is asked for (the communication
// thread waits for the box's answer): the frame stays until the box is
// answered, and then closes at once.
TEST_F(CloseTest, WhileTheNotConnectedBoxIsUpEndsOnceItIsAnswered) {
  struct Case {
    Ask how;
    const char* address;  // nothing listens there
  };
  for (const Case& c : {Case{Ask::WindowClose, "127.0.96.11"}, Case{Ask::QuitRequest, "127.0.96.12"},
                        Case{Ask::Sigterm, "127.0.96.13"}}) {
    SCOPED_TRACE(Name(c.how));
    messages.clear();
    bool asked = false, open_while_up = false;
    Show(c.address, [&](const QString& text) {
      if (text != QStringLiteral("The device is not connected!") || asked) return true;
      asked = true;
      // The box is up: its loop runs while the user has not answered.
      AskToEnd(*frame, c.how);
      WaitFor([] { return false; }, 300);
      open_while_up = frame->CloseProgress() == CMainFrame::CloseState::Open && frame->ClosePending();
      return true;  // answered
    });
    if (HasFatalFailure()) return;
    {
      Watchdog dog("the close asked for while the not-connected box was up", 30);
      ASSERT_TRUE(WaitFor([&] { return asked; }, 10000)) << "the connect did not fail";
      EXPECT_TRUE(open_while_up) << "the close went ahead under the box";
      EXPECT_TRUE(WaitFor([this] { return Closed(); }, 5000)) << "the close did not follow the answer";
    }
    EXPECT_FALSE(frame->PostToCommThread(plat::Message(1278, 1, 0))) << "the communication thread still runs";
    // The box again for the connect asked for after the start's one is the
    // close's own (its wait lets it through); nothing else is shown.
    for (const std::string& m : messages) EXPECT_EQ(m, "The device is not connected!");
    frame.reset();
    product.reset();
  }
}

}  // namespace
}  // namespace scope::ui::testing
