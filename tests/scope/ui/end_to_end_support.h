// Helpers of the end-to-end tests: waiting with the event loop running, a
// watchdog for steps that must return, and where a colour is in a picture.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <memory>
#include <string>

#include "platform/gdi.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/model_access.h"

namespace scope::ui::testing {

inline constexpr int kEndToEndWaitMs = 20000;

inline bool WaitFor(const std::function<bool()>& done, int ms = kEndToEndWaitMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Ends the test process with a clear message when a step does not return
// (a hang would otherwise only show as the test runner's time-out).
class Watchdog {
 public:
  Watchdog(const char* what, int seconds) : what_(what) {
    thread_ = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
        std::fprintf(stderr, "FATAL: %s did not return within %d s\n", what_, seconds);
        std::abort();
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  const char* what_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// Where one channel's pixels are in a picture.
struct Extent {
  int count = 0;
  int top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
  void Add(int x, int y) {
    ++count;
    top = std::min(top, y), bottom = std::max(bottom, y);
    left = std::min(left, x), right = std::max(right, x);
  }
};

inline bool InRect(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// The pixels of `colour` inside (or outside) the rectangle `grid`.
inline Extent FindColour(const QImage& img, QRgb colour, const RECT& grid, bool inside) {
  Extent e;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) && InRect(grid, x, y) == inside) e.Add(x, y);
  return e;
}

// Shows a frame bound to `product` with the options' timers and worker
// threads, and asks for the connection dialog's LAN connect to `address`
// (the first connect at start looks for a USB instrument). False when the
// request cannot be posted.
inline bool ShowAndConnect(std::unique_ptr<CMainFrame>& frame, const FrameOptions& options, IScopeModel* product,
                           const std::string& address) {
  frame = std::make_unique<CMainFrame>(options);
  frame->resize(1000, 700);
  frame->show();
  frame->InitAfterShow(product);
  return frame->PostToCommThread(plat::Message(1273, 1, plat::MakePayload(std::string(address))));
}

// Closes the frame, which must return within a minute.
inline void CloseFrame(std::unique_ptr<CMainFrame>& frame) {
  if (!frame) return;
  Watchdog dog("closing the frame", 60);
  frame->close();
  frame.reset();
}

}  // namespace scope::ui::testing
