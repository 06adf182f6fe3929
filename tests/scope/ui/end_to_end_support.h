// Helpers of the end-to-end tests: waiting with the event loop running, a
// watchdog for steps that must return, where a colour is in a picture, and
// the fixture that connects the frame with the real product to the fake
// instrument.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <memory>
#include <string>

#include <fake/fake_instrument.h>

#include "frame_fixture.h"
#include "platform/gdi/gdi.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"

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
// (the first connect at start looks for a USB instrument), or with `usb`
// for its USB connect (to what discovery lists). False when the request
// cannot be posted.
inline bool ShowAndConnect(std::unique_ptr<CMainFrame>& frame, const FrameOptions& options, IScopeModel* product,
                           const std::string& address, bool usb = false) {
  frame = std::make_unique<CMainFrame>(options);
  frame->resize(1000, 700);
  frame->show();
  frame->InitAfterShow(product);
  if (usb) return frame->PostToCommThread(plat::Message(1273, 0, 0));
  return frame->PostToCommThread(plat::Message(1273, 1, plat::MakePayload(std::string(address))));
}

// Closes the frame, which must return within a minute.
inline void CloseFrame(std::unique_ptr<CMainFrame>& frame) {
  if (!frame) return;
  Watchdog dog("closing the frame", 60);
  frame->close();
  frame.reset();
}

// The end-to-end fixture: the fake instrument on the test's own loopback
// address, the real product, and the frame with its timers and worker
// threads; the frame is closed before the fake stops.
class EndToEndFrameTest : public FrameTest {
 protected:
  void TearDown() override {
    CloseFrame(frame);
    fake.Stop();
    FrameTest::TearDown();
  }

  // The fake listens on `address`; the test sets up its replies next.
  void Listen(const std::string& address) {
    ASSERT_TRUE(fake.ListenTcp(address)) << address << ": " << std::strerror(errno);
  }

  // Starts the fake, then shows a frame bound to a new product with its
  // timers and worker threads, connected to `address` over LAN (or with
  // `usb`, to what discovery lists as a USB instrument).
  void StartAndConnect(const std::string& address, bool usb = false) {
    fake.Start();
    product = CreateProductModel();
    ASSERT_NE(product, nullptr);
    FrameOptions o = TestOptions();
    o.start_timers = true;  // the status pane follows the product as in the program
    o.start_device_threads = true;
    ASSERT_TRUE(ShowAndConnect(frame, o, product.get(), address, usb));
    ASSERT_TRUE(WaitFor([this] { return product->Connected(); })) << "no connect to " << address;
  }

  // Waits until the communication thread has asked for `n` more screen
  // transfers: every settings push of the turns before has then been sent.
  bool WaitForMoreTransfers(int n) {
    auto transfers = [this] {
      int c = 0;
      for (const std::string& line : fake.Commands())
        if (line == "PRIVate:WAVeform:DATA:DISP?") ++c;
      return c;
    };
    const int target = transfers() + n;
    return WaitFor([&] { return transfers() >= target; });
  }

  brisolt::fake::FakeInstrument fake;
  std::unique_ptr<IScopeModel> product;
};

}  // namespace scope::ui::testing
