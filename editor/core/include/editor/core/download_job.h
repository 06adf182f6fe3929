// One download on a thread of its own, so the window that starts it keeps
// running while the link is found, opened and written.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace quennet {

class CProduct;

// The outcome of a download: text 10001, 10002 or 10003, or cancelled by
// the user (no text: nothing is reported as downloaded).
enum class DownloadResult { Done = 10001, Failed = 10002, NotConnected = 10003, Cancelled = 0 };

// One download on a thread of its own: discovery, open, the two block
// writes and the close, on the product's device; every way it ends (done,
// failed, not connected, cancelled) closes the link. The blocks are made on the
// caller's thread before it starts, so the samples are never read from the
// other thread; the caller keeps the product and its device untouched until
// Join. `progress` is called on the download thread with a stage (1 looking
// for the instrument, 2 writing) and `done` once at the end, also there.
class DownloadJob {
 public:
  DownloadJob() = default;
  ~DownloadJob();
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  void Start(CProduct* product, std::function<void(int stage)> progress, std::function<void()> done);
  bool Running() const { return thread_.joinable(); }
  // Waits for the thread; the result is valid afterwards.
  DownloadResult Join();
  // From the caller's thread while the job runs: interrupts the device's
  // link (the step in progress ends at once and every later one fails) and
  // makes the result Cancelled, whatever the steps returned. After Join the
  // product holds a fresh device with the same choices, since an
  // interrupted one refuses everything for good.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

 private:
  std::thread thread_;
  CProduct* product_ = nullptr;
  std::atomic<bool> cancelled_{false};
  DownloadResult result_ = DownloadResult::NotConnected;
};

}  // namespace quennet
