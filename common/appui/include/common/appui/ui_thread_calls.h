// Calls handed from worker threads to the user-interface thread.
//
// A call waits in a standard mutex-guarded queue and the user-interface
// thread is woken by a queued call of a slot by name, so whatever the call
// carries is handed over in a way thread checkers see (Qt's own event-queue
// locks are invisible to them). Calls run in the order they were posted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

namespace appui {

// The queue itself, without the wake-up: calls from any thread, run in
// their order by the one thread that drains it.
class CallQueue {
 public:
  // Queues `call`; the ticket names it for TakeBack.
  std::uint64_t Push(std::function<void()> call);
  // Removes the call of `ticket` if it is still queued (true), leaving every
  // other call; false when it has been taken to run already.
  bool TakeBack(std::uint64_t ticket);
  // Runs the queued calls in order, including those queued while it runs.
  void Drain();
  std::size_t Size();

 private:
  struct Queued {
    std::uint64_t ticket;
    std::function<void()> call;
  };
  std::mutex mutex_;
  std::uint64_t last_ticket_ = 0;
  std::deque<Queued> calls_;
};

class UiThreadCalls : public QObject {
  Q_OBJECT
 public:
  // The one queue of the application's user-interface thread (made on first
  // use, which must come after the QApplication exists).
  static UiThreadCalls& Instance();

  // Queues `call` for the user-interface thread; false (and the call is
  // dropped) when that thread cannot be reached. A failed hand-over takes
  // back only this call, never one another thread queued.
  bool Post(std::function<void()> call);

 private:
  UiThreadCalls();
  Q_INVOKABLE void Drain();

  CallQueue queue_;
};

// Shorthand for UiThreadCalls::Instance().Post(call).
bool PostToUiThread(std::function<void()> call);

}  // namespace appui
