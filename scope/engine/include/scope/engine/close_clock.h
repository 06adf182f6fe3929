// The real clock of the program's link, whose pauses the close can cut.
//
// The communication thread pauses on the product's clock (before a
// full-memory read, before an export writes its file); a close that waited
// those out would keep the program running for seconds. While the close
// waits for that thread the clock is cut: the pause under way and every
// later one return at once and count as passed (its time moves on by them),
// so loops bounded by the clock end too. Once the thread has ended the
// clock runs normally again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <common/transport/link_clock.h>

namespace brisolt::link {

class CloseClock : public RealLinkClock {
 public:
  void SleepMs(int ms) override;
  uint64_t NowMs() override;
  // From any thread: ends the pause under way and passes later ones at once.
  void Cut();
  // Pauses take their time again (the time passed by the cut ones stays).
  void Resume();
  bool IsCut();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool cut_ = false;
  uint64_t passed_ = 0;  // ms of pauses that were cut
};

}  // namespace brisolt::link
