/*
 * Keeps an event as a flag under a mutex, with a condition variable for waiters. Set wakes every
 * waiter for a manual event and one for an auto event, and a successful wait on an auto event
 * clears the flag again.
 */
#include "platform/thread/event.h"

namespace plat {

Event::Event(Reset mode, bool signalled) : mode_(mode), signalled_(signalled) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    signalled_ = true;
  }
  if (mode_ == Reset::Manual)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void Event::ResetEvent() {
  std::lock_guard<std::mutex> lock(mu_);
  signalled_ = false;
}

bool Event::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate covers spurious wakeups, and a zero timeout only checks the flag.
  if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
  if (mode_ == Reset::Auto) signalled_ = false;
  return true;
}

bool Event::WaitForever() {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return signalled_; });
  if (mode_ == Reset::Auto) signalled_ = false;
  return true;
}

}  // namespace plat
