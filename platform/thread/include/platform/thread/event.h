// Win32-style events on the standard library.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

class Event {
 public:
  enum class Reset { Auto, Manual };
  explicit Event(Reset mode = Reset::Auto, bool signalled = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void ResetEvent();

  // Waits until signalled or the timeout passes. An auto-reset event is
  // consumed by a successful wait. A zero timeout only tests.
  bool Wait(std::chrono::milliseconds timeout);
  bool WaitForever();
  bool Test() { return Wait(std::chrono::milliseconds(0)); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  const Reset mode_;
  bool signalled_;
};

}  // namespace plat
