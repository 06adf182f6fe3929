// The hand-over of calls to the window's thread, and SIGTERM and SIGINT as
// a close of the main window.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <common/appui/close_signals.h>
#include <common/appui/ui_thread_calls.h>

namespace {

// A call taken back after a failed hand-over is that call only, whichever
// calls other threads queued before or after it.
TEST(CallQueue, TakingBackACallLeavesEveryOtherCall) {
  struct Case {
    int before, after;  // calls of other threads around the one taken back
  };
  for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{2, 3}}) {
    appui::CallQueue queue;
    std::vector<std::string> ran;
    for (int i = 0; i < c.before; ++i) queue.Push([&ran, i] { ran.push_back("before" + std::to_string(i)); });
    std::uint64_t mine = 0;
    std::thread other([&] { mine = queue.Push([&ran] { ran.push_back("mine"); }); });
    other.join();
    for (int i = 0; i < c.after; ++i) queue.Push([&ran, i] { ran.push_back("after" + std::to_string(i)); });
    EXPECT_TRUE(queue.TakeBack(mine));
    EXPECT_FALSE(queue.TakeBack(mine)) << "taken back once";
    EXPECT_EQ(queue.Size(), static_cast<std::size_t>(c.before + c.after));
    queue.Drain();
    std::vector<std::string> want;
    for (int i = 0; i < c.before; ++i) want.push_back("before" + std::to_string(i));
    for (int i = 0; i < c.after; ++i) want.push_back("after" + std::to_string(i));
    EXPECT_EQ(ran, want) << c.before << " before, " << c.after << " after";
  }
}

TEST(CallQueue, ACallAlreadyRunCannotBeTakenBack) {
  appui::CallQueue queue;
  int runs = 0;
  const std::uint64_t ticket = queue.Push([&runs] { ++runs; });
  queue.Drain();
  EXPECT_FALSE(queue.TakeBack(ticket));
  EXPECT_EQ(runs, 1);
}

class ClosingWindow : public QWidget {
 public:
  int closes = 0;
  bool accept = true;

 protected:
  void closeEvent(QCloseEvent* e) override {
    ++closes;
    if (accept)
      e->accept();
    else
      e->ignore();
  }
};

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Each signal reaches the window as its close, on the window's thread; the
// process goes on running (the window's handler decides what happens).
TEST(TerminationSignals, SigtermAndSigintCloseTheWindow) {
  ClosingWindow window;
  window.show();
  ASSERT_TRUE(appui::CloseOnTerminationSignals(&window));
  auto& watcher = appui::TerminationSignals::Instance();
  int tried = 0;
  for (int sig : {SIGTERM, SIGINT}) {
    if (!watcher.Handles(sig)) continue;  // started with it ignored: it stays ignored
    ++tried;
    const int before = watcher.Received();
    window.show();
    window.closes = 0;
    ASSERT_EQ(::raise(sig), 0);
    EXPECT_TRUE(WaitFor([&] { return window.closes == 1; })) << sig;
    EXPECT_FALSE(window.isVisible()) << sig;
    EXPECT_EQ(watcher.Received(), before + 1) << sig;
  }
  if (tried == 0) GTEST_SKIP() << "this process was started with SIGTERM and SIGINT ignored";
  // A window that refuses the close stays; the signal does not end the process.
  if (!watcher.Handles(SIGTERM)) return;
  window.show();
  window.accept = false;
  window.closes = 0;
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(WaitFor([&] { return window.closes == 1; }));
  EXPECT_TRUE(window.isVisible());
  appui::CloseOnTerminationSignals(nullptr);
}

// A signal that comes while a box waits for an answer takes the box down
// (nobody may be there to answer it) and then closes the window.
TEST(TerminationSignals, ABoxUpIsTakenDownAndTheWindowCloses) {
  ClosingWindow window;
  window.show();
  ASSERT_TRUE(appui::CloseOnTerminationSignals(&window));
  auto& watcher = appui::TerminationSignals::Instance();
  if (!watcher.Handles(SIGTERM)) GTEST_SKIP() << "this process was started with SIGTERM ignored";
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Brisolt"), QStringLiteral("The device is not connected!"),
                  QMessageBox::Ok, &window);
  bool raised = false;
  QTimer::singleShot(50, &window, [&] { raised = ::raise(SIGTERM) == 0; });
  // A box nobody answers: a second timer stands in for a user who never comes.
  QTimer::singleShot(5000, &box, [&box] { box.done(QMessageBox::Ok); });
  QElapsedTimer t;
  t.start();
  const int answer = box.exec();
  EXPECT_TRUE(raised);
  EXPECT_LT(t.elapsed(), 2000) << "the box waited for an answer";
  EXPECT_NE(answer, QMessageBox::Ok);
  EXPECT_TRUE(WaitFor([&] { return window.closes == 1; }));
  EXPECT_FALSE(window.isVisible());
  appui::CloseOnTerminationSignals(nullptr);
}

}  // namespace
