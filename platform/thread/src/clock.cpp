/*
 * Supplies the process-wide real clock and the fake clock's sleep. Clock::Real returns one shared
 * steady-clock object built on first use, while FakeClock::SleepMs only advances its counters and
 * yields without blocking.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {

class RealClock final : public Clock {
 public:
  void SleepMs(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::uint64_t NowMs() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
};

}  // namespace

Clock& Clock::Real() {
  static RealClock clock;
  return clock;
}

void FakeClock::SleepMs(std::uint32_t ms) {
  now_ += ms;
  slept_ += ms;
  ++calls_;
  std::this_thread::yield();
}

}  // namespace plat
