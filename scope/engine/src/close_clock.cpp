/*
 * Lets a waiting sleep be cut short. Once Cut is called, a pending or later SleepMs returns at
 * once, and the unslept time is added to passed_, which NowMs adds to the real clock's reading, so
 * time still seems to pass in full. Resume brings back real sleeps, and the added time stays.
 */
#include "scope/engine/close_clock.h"

#include <chrono>

namespace brisolt::link {

void CloseClock::SleepMs(int ms) {
  if (ms <= 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (cut_) {
    passed_ += static_cast<uint64_t>(ms);  // passes at once, all of it
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(ms);
  wake_.wait_until(lock, end, [this] { return cut_; });
  if (!cut_) return;
  // What was left of the pause counts as passed.
  const auto now = std::chrono::steady_clock::now();
  // A 100 ms sleep cut after 30 ms adds the remaining 70 ms here, rounded up to whole
  // milliseconds.
  if (now < end) passed_ += static_cast<uint64_t>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
}

uint64_t CloseClock::NowMs() {
  const uint64_t real = RealLinkClock::NowMs();
  const std::lock_guard<std::mutex> lock(mutex_);
  return real + passed_;
}

void CloseClock::Cut() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    cut_ = true;
  }
  wake_.notify_all();
}

void CloseClock::Resume() {
  const std::lock_guard<std::mutex> lock(mutex_);
  cut_ = false;
}

bool CloseClock::IsCut() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return cut_;
}

}  // namespace brisolt::link
