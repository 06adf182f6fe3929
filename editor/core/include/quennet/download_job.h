// One download on a thread of its own, so the window that starts it keeps
// running while the link is found, opened and written.
#pragma once

#include <functional>
#include <thread>

namespace quennet {

class CProduct;

// The outcome of a download: text 10001, 10002 or 10003.
enum class DownloadResult { Done = 10001, Failed = 10002, NotConnected = 10003 };

// One download on a thread of its own: discovery, open, the two block
// writes and the close, on the product's device. The blocks are made on the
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

 private:
  std::thread thread_;
  DownloadResult result_ = DownloadResult::NotConnected;
};

}  // namespace quennet
