#include "platform/file/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace plat {
namespace {

// Longest file name part kept in a new file's name, so that the added
// marks never make a name longer than a folder takes.
constexpr std::size_t kMaxBaseInTempName = 200;

std::string TempNameFor(const std::string& target, unsigned serial) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.size() > kMaxBaseInTempName) base.resize(kMaxBaseInTempName);
  char marks[48];
  std::snprintf(marks, sizeof marks, ".%ld.%u.part", static_cast<long>(::getpid()), serial);
  return folder + "." + base + marks;
}

// The regular file a link names, resolved; empty when it cannot be.
std::string Resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

void ReplacingFile::Fail(FileError error, int system_error) {
  if (error_ == FileError::None) {
    error_ = error;
    errno_ = system_error;
  }
}

bool ReplacingFile::Open(const std::string& path) {
  Abandon();
  error_ = FileError::None;
  errno_ = 0;
  in_place_ = false;
  target_.clear();
  if (path.empty()) {
    Fail(FileError::CannotOpen, ENOENT);
    return false;
  }
  struct stat st {};
  bool exists = false;
  std::string target = path;
  if (::lstat(path.c_str(), &st) == 0) {
    exists = true;
    if (S_ISLNK(st.st_mode)) {
      // The file the link names is the one replaced; the link stays.
      if (::stat(path.c_str(), &st) != 0) {
        Fail(FileError::CannotOpen, errno);
        return false;
      }
      if (S_ISREG(st.st_mode)) target = Resolved(path);
      if (target.empty()) {
        Fail(FileError::CannotOpen, errno != 0 ? errno : ENOENT);
        return false;
      }
    }
    if (!S_ISREG(st.st_mode)) {
      Fail(FileError::NotRegular, 0);
      return false;
    }
    // As a plain open for writing would: a file that may not be written
    // is not replaced either.
    if (::access(target.c_str(), W_OK) != 0) {
      Fail(FileError::CannotOpen, errno);
      return false;
    }
  } else if (errno != ENOENT) {
    Fail(FileError::CannotOpen, errno);
    return false;
  }
  target_ = target;

  static std::atomic<unsigned> serial{0};
  int create_error = 0;
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = TempNameFor(target_, serial.fetch_add(1));
    // Created new, never through an existing name or link; the mode the
    // user's umask leaves of 0666, as a plain create gives.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    create_error = fd_ < 0 ? errno : 0;
    if (fd_ < 0 && create_error != EEXIST) break;
  }
  if (fd_ >= 0) {
    if (exists) (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
  }
  temp_.clear();
  if (!exists || (create_error != EACCES && create_error != EPERM)) {
    Fail(FileError::CannotOpen, create_error);
    return false;
  }
  // The folder takes no new file, but the file may be written: in place,
  // never waiting on what the name may have become meanwhile.
  const int fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    Fail(FileError::CannotOpen, errno);
    return false;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(FileError::NotRegular, 0);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  in_place_ = true;
  return true;
}

bool ReplacingFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) {
    Fail(FileError::WriteFailed, EBADF);
    return false;
  }
  if (error_ != FileError::None) return false;
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(FileError::WriteFailed, n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) {
    Fail(FileError::WriteFailed, EBADF);
    Abandon();
    return false;
  }
  if (error_ == FileError::None && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    Fail(FileError::WriteFailed, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(FileError::WriteFailed, errno);
  if (error_ == FileError::None && !temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0)
    Fail(FileError::WriteFailed, errno);
  if (error_ != FileError::None) {
    Abandon();
    return false;
  }
  temp_.clear();
  return true;
}

void ReplacingFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool NamesNonRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool ReplaceFileContent(const std::string& path, std::string_view bytes, std::string* message) {
  ReplacingFile f;
  const bool ok = f.Open(path) && f.Write(bytes) && f.Commit();
  if (!ok && message) *message = f.Message();
  return ok;
}

}  // namespace plat
