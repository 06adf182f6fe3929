// Pauses and time of the link code, injectable so that tests run at full
// speed and can check which pauses were taken.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace brisolt::link {

class LinkClock {
 public:
  virtual ~LinkClock() = default;
  virtual void SleepMs(int ms) = 0;
  // Milliseconds on a steady clock (arbitrary origin).
  virtual uint64_t NowMs() = 0;
};

// Sleeps on the calling thread; steady-clock time.
class RealLinkClock : public LinkClock {
 public:
  void SleepMs(int ms) override;
  uint64_t NowMs() override;
};

// The process-wide real clock.
LinkClock& DefaultLinkClock();

// Does not sleep: a pause only advances its time and is recorded.
class FakeLinkClock : public LinkClock {
 public:
  void SleepMs(int ms) override;
  uint64_t NowMs() override;
  void Advance(uint64_t ms);
  std::vector<int> Sleeps() const;  // every pause asked for, in order
  void ClearSleeps();

 private:
  mutable std::mutex mutex_;
  uint64_t now_ = 0;
  std::vector<int> sleeps_;
};

}  // namespace brisolt::link
