// A limit on the size of every file the test process writes, so that a
// write fails as it does on a full disk; and a file's bytes, to compare.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <string>

#include <QFile>
#include <QString>

namespace scope::ui::testing {

// Writes past `bytes` in any file fail (as on a full disk) while it lives;
// the signal such a write raises is ignored, so the write only fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &old_);
    if (old_signal_ != SIG_ERR) std::signal(SIGXFSZ, old_signal_);
  }
  bool Active() const { return active_; }

 private:
  rlimit old_{};
  void (*old_signal_)(int) = SIG_ERR;
  bool active_ = false;
};

inline std::string FileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "(missing)";
  return f.readAll().toStdString();
}

}  // namespace scope::ui::testing
