/*
 * Runs posted calls on the thread that owns the application object. Post queues a call under a
 * mutex and asks Qt for a queued Drain on this object. Drain takes calls one at a time until the
 * queue is empty.
 */
#include "appui/ui_thread_calls.h"

#include <QCoreApplication>
#include <QThread>

namespace appui {

UiThreadCalls::UiThreadCalls() {
  // The queued Drain runs on the object's thread, so the object is moved there even when a worker
  // creates it first.
  if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

UiThreadCalls& UiThreadCalls::Instance() {
  // The object is never deleted, so a Post made late in the process does not reach a destroyed
  // object.
  static UiThreadCalls* calls = new UiThreadCalls();  // lives as long as the process
  return *calls;
}

bool UiThreadCalls::Post(std::function<void()> call) {
  if (!call || QCoreApplication::instance() == nullptr) return false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  if (QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection)) return true;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!calls_.empty()) calls_.pop_back();
  return false;
}

void UiThreadCalls::Drain() {
  while (true) {
    std::function<void()> call;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (calls_.empty()) return;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    // The call runs outside the lock, so it can Post again without deadlock. One Drain can empty
    // several posts, and the extra Drain calls then find nothing left.
    call();
  }
}

bool PostToUiThread(std::function<void()> call) { return UiThreadCalls::Instance().Post(std::move(call)); }

}  // namespace appui
