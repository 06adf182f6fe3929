// Calls handed from worker threads to the user-interface thread.
//
// A call waits in a standard mutex-guarded queue and the user-interface
// thread is woken by a queued call of a slot by name, so whatever the call
// carries is handed over in a way thread checkers see (Qt's own event-queue
// locks are invisible to them). Calls run in the order they were posted.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

namespace appui {

class UiThreadCalls : public QObject {
  Q_OBJECT
 public:
  // The one queue of the application's user-interface thread (made on first
  // use, which must come after the QApplication exists).
  static UiThreadCalls& Instance();

  // Queues `call` for the user-interface thread; false (and the call is
  // dropped) when that thread cannot be reached.
  bool Post(std::function<void()> call);

 private:
  UiThreadCalls();
  Q_INVOKABLE void Drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

// Shorthand for UiThreadCalls::Instance().Post(call).
bool PostToUiThread(std::function<void()> call);

}  // namespace appui
