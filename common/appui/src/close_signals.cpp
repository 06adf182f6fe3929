#include "common/appui/close_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>

namespace appui {
namespace {

// [0] read by the window's thread, [1] written by the handler.
int g_pipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal_number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  // A full pipe already holds a close request: losing this byte loses nothing.
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

// A kill or a session's end does not wait for someone to answer a box:
// every box up is rejected, innermost first, so the loops below the
// window's close return and the close that waits for them goes ahead.
void RejectOpenBoxes() {
  for (int guard = 0; guard < 32; ++guard) {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    box->reject();
  }
}

}  // namespace

TerminationSignals::TerminationSignals() {
  if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

TerminationSignals& TerminationSignals::Instance() {
  static TerminationSignals* watcher = new TerminationSignals();  // lives as long as the process
  return *watcher;
}

bool TerminationSignals::CloseOnSignal(QWidget* window) {
  window_ = window;
  if (installed_) return true;
  if (g_pipe[0] < 0) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return false;
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
  }
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT}) {
    // A signal the program was started with ignored (a background job's
    // SIGINT) stays ignored, as the starter asked.
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) return false;
    if (old.sa_handler == SIG_IGN) continue;
    if (::sigaction(sig, &action, nullptr) != 0) return false;
    handled_.push_back(sig);
  }
  installed_ = true;
  return true;
}

bool TerminationSignals::Handles(int signal_number) const {
  for (int sig : handled_)
    if (sig == signal_number) return true;
  return false;
}

void TerminationSignals::OnReadable() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      ++received_;
      RejectOpenBoxes();
      // The window's own close: its handler decides when the program ends.
      if (QWidget* w = window_.data())
        w->close();
      else
        QCoreApplication::quit();
      emit signalled(bytes[i]);
    }
  }
}

bool CloseOnTerminationSignals(QWidget* window) { return TerminationSignals::Instance().CloseOnSignal(window); }

}  // namespace appui
