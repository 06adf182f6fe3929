/*
 * Two millisecond clocks. The real one blocks the calling thread and reads the steady clock. The
 * fake one records every requested sleep and advances its own time instead of blocking, with a
 * mutex guarding its state.
 */
#include "common/transport/link_clock.h"

#include <chrono>
#include <thread>

namespace brisolt::link {

void RealLinkClock::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t RealLinkClock::NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

LinkClock& DefaultLinkClock() {
  // A function-local static, built on the first call; every caller shares this one instance.
  static RealLinkClock clock;
  return clock;
}

void FakeLinkClock::SleepMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  sleeps_.push_back(ms);
  // Zero or negative sleeps are still recorded but leave the time unchanged.
  if (ms > 0) now_ += static_cast<uint64_t>(ms);
}

uint64_t FakeLinkClock::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void FakeLinkClock::Advance(uint64_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ += ms;
}

std::vector<int> FakeLinkClock::Sleeps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sleeps_;
}

void FakeLinkClock::ClearSleeps() {
  std::lock_guard<std::mutex> lock(mutex_);
  sleeps_.clear();
}

}  // namespace brisolt::link
