#include "editor/core/download_job.h"

#include <array>
#include <string>
#include <utility>

#include "editor/core/product.h"

namespace quennet {

DownloadJob::~DownloadJob() {
  if (thread_.joinable()) thread_.join();
}

void DownloadJob::Start(CProduct* product, std::function<void(int stage)> progress, std::function<void()> done) {
  Join();
  product_ = product;
  cancelled_.store(false);
  // The samples are read here, on the caller's thread.
  std::array<std::string, 2> blocks = product->DownloadBlocks();
  thread_ =
      std::thread([this, product, blocks = std::move(blocks), progress = std::move(progress), done = std::move(done)] {
        if (progress) progress(1);
        DownloadResult result = DownloadResult::NotConnected;
        if (product->linked) product->CloseDevice();
        product->linked = product->DiscoverDevices() > 0 && product->OpenDevice() == 1;
        if (product->linked) {
          if (progress) progress(2);
          result = product->WriteDownloadBlocks(blocks) ? DownloadResult::Done : DownloadResult::Failed;
        }
        // Every way the download ends closes the link: an open that failed
        // or was cancelled (an instrument that took the connection and never
        // answered) would otherwise keep its connection until the next
        // download, and an instrument that takes one client stays busy.
        product->CloseDevice();
        result_ = cancelled_.load() ? DownloadResult::Cancelled : result;
        if (done) done();
      });
}

DownloadResult DownloadJob::Join() {
  if (thread_.joinable()) {
    thread_.join();
    if (cancelled_.load() && product_ != nullptr) product_->RenewDevice();
  }
  return result_;
}

void DownloadJob::Cancel() {
  if (!thread_.joinable() || product_ == nullptr) return;
  cancelled_.store(true);
  // The device stays in place until Join: the thread may be using it.
  if (brisolt::link::CDevice* device = product_->Device()) device->Interrupt();
}

}  // namespace quennet
