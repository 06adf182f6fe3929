// The clock that the link engine sleeps and reads time through, so tests can
// run its loops at full speed.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void SleepMs(std::uint32_t ms) = 0;
  virtual std::uint64_t NowMs() = 0;

  // The process's real clock (steady time, real sleeps).
  static Clock& Real();
};

// A clock whose sleeps only advance its own time (and yield the thread).
class FakeClock final : public Clock {
 public:
  void SleepMs(std::uint32_t ms) override;
  std::uint64_t NowMs() override { return now_.load(); }
  void Advance(std::uint64_t ms) { now_ += ms; }
  std::uint64_t TotalSleptMs() const { return slept_.load(); }
  std::uint64_t SleepCalls() const { return calls_.load(); }

 private:
  std::atomic<std::uint64_t> now_{0};
  std::atomic<std::uint64_t> slept_{0};
  std::atomic<std::uint64_t> calls_{0};
};

}  // namespace plat
