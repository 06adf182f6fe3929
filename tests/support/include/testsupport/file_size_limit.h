// A limit on the size of every file the test process writes, so that a
// write past it fails (EFBIG) as it does on a disk that fills under a save.
// The signal such a write raises is ignored while the limit lives, so the
// write only fails. The limit holds for the whole process: other threads'
// writes meet it too.
//
//   testsupport::FileSizeLimit full(4096);
//   if (!full.Active()) GTEST_SKIP() << full.SkipReason();
//   ...the save that must fail part way...
#pragma once

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace testsupport {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) {
      reason_ = std::string("the file size limit cannot be read: ") + std::strerror(errno);
      return;
    }
    if (old_.rlim_max != RLIM_INFINITY && old_.rlim_max < bytes) {
      reason_ = "the hard file size limit (" + std::to_string(old_.rlim_max) + " bytes) is below the " +
                std::to_string(bytes) + " bytes asked for";
      return;
    }
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    if (old_signal_ == SIG_ERR) {
      reason_ = "the file size signal cannot be ignored";
      return;
    }
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &lower) != 0) {
      reason_ = "this system would not set the file size limit to " + std::to_string(bytes) +
                " bytes: " + std::strerror(errno);
      return;
    }
    active_ = true;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &old_);
    if (old_signal_ != SIG_ERR) std::signal(SIGXFSZ, old_signal_);
  }

  // False when the limit could not be set: writes are not limited, and a
  // test that needs the failing write skips with SkipReason().
  bool Active() const { return active_; }
  const std::string& SkipReason() const { return reason_; }

 private:
  rlimit old_{};
  void (*old_signal_)(int) = SIG_ERR;
  bool active_ = false;
  std::string reason_;
};

}  // namespace testsupport
