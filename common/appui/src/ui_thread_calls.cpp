/*
 * Runs functions on the application's thread when they are posted from any thread. CallQueue keeps
 * calls under a mutex, each with a ticket, and runs them first in, first out. The single
 * UiThreadCalls object lives in the application's thread, so each Post pushes a call and queues a
 * Drain there. A Drain runs calls until the queue is empty, so one Drain may run calls from
 * several posts and later ones find nothing.
 */
#include "common/appui/ui_thread_calls.h"

#include <QCoreApplication>
#include <QThread>

namespace appui {

std::uint64_t CallQueue::Push(std::function<void()> call) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Tickets grow by one per push, so each ticket names a single call.
  const std::uint64_t ticket = ++last_ticket_;
  calls_.push_back(Queued{ticket, std::move(call)});
  return ticket;
}

bool CallQueue::TakeBack(std::uint64_t ticket) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = calls_.begin(); it != calls_.end(); ++it) {
    if (it->ticket != ticket) continue;
    calls_.erase(it);
    return true;
  }
  return false;
}

void CallQueue::Drain() {
  while (true) {
    std::function<void()> call;
    {
      // The lock is let go before the call runs, so a call may Post again without blocking on the
      // mutex.
      const std::lock_guard<std::mutex> lock(mutex_);
      if (calls_.empty()) return;
      call = std::move(calls_.front().call);
      calls_.pop_front();
    }
    call();
  }
}

std::size_t CallQueue::Size() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_.size();
}

UiThreadCalls::UiThreadCalls() {
  // Moving to the application's thread makes queued Drains run there, even when a worker thread
  // first calls Instance.
  if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

UiThreadCalls& UiThreadCalls::Instance() {
  static UiThreadCalls* calls = new UiThreadCalls();  // lives as long as the process
  return *calls;
}

bool UiThreadCalls::Post(std::function<void()> call) {
  if (!call || QCoreApplication::instance() == nullptr) return false;
  const std::uint64_t ticket = queue_.Push(std::move(call));
  if (QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection)) return true;
  // The hand-over failed: take back this call only. When another thread's
  // wake-up has already run it, it was handed over after all.
  return !queue_.TakeBack(ticket);
}

void UiThreadCalls::Drain() { queue_.Drain(); }

bool PostToUiThread(std::function<void()> call) { return UiThreadCalls::Instance().Post(std::move(call)); }

}  // namespace appui
