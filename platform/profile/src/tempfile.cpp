// The per-user temporary folder and writing a file into it without ever
// following a link.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/profile/profile.h"

namespace plat {
namespace {

// Owns a file descriptor and closes it when destroyed. release() hands the descriptor out, so a
// caller can close it and check the result itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    // Move-assignment swaps, so this object's previous descriptor is closed when o is destroyed.
    std::swap(fd_, o.fd_);
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A directory that is ours alone: owned by the user, no access for others.
bool IsPrivateDirectory(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // The directory must belong to the effective user and give no group or other access: mode 0700
  // passes, 0750 fails.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// One path component: not empty, no "/", not "." or "..".
bool IsPlainName(std::string_view name) {
  // The NUL check matters because a string_view can hold one, and c_str() would cut the name
  // there.
  return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos && name.find('\0') == name.npos;
}

std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  // Only absolute paths count. An unset or relative variable gives an empty string, which callers
  // treat as absent.
  if (!v || v[0] != '/') return {};
  return v;
}

std::string HomeDirectory() {
  std::string home = EnvPath("HOME");
  if (!home.empty()) return home;
  // When HOME is unset or relative, the home directory comes from the password entry of the
  // effective user.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return {};
}

// Opens the temporary folder of `app`; its path goes to *path.
Fd OpenUserTempDirectory(std::string_view app, std::string* path) {
  // The runtime directory itself is used, with no app subfolder, and only when it passes the
  // private check.
  const std::string runtime = EnvPath("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    Fd fd(::open(runtime.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd && IsPrivateDirectory(fd.get())) {
      *path = runtime;
      return fd;
    }
  }
  std::string cache = EnvPath("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = HomeDirectory();
    if (home.empty()) return Fd();
    cache = home + "/.cache";
  }
  while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
  // EEXIST is accepted, so an existing cache folder is used as it is; only the app folder below it
  // is checked for privacy.
  if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return Fd();
  Fd cache_fd(::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!cache_fd) return Fd();
  const std::string name(app);
  if (::mkdirat(cache_fd.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return Fd();
  // Opening relative to cache_fd with O_NOFOLLOW refuses an app entry that is a link; the private
  // check then refuses one owned by someone else or open to others.
  Fd fd(::openat(cache_fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd || !IsPrivateDirectory(fd.get())) return Fd();
  *path = (cache == "/" ? "" : cache) + "/" + name;
  return fd;
}

bool WriteAll(int fd, std::span<const unsigned char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // EINTR retries the write, and a short write continues from done.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that returns 0 for a nonzero count counts as failure, so the loop cannot spin
    // forever.
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string WriteUserTempFile(std::string_view app, std::string_view file_name, std::span<const unsigned char> bytes) {
  if (!IsPlainName(app) || !IsPlainName(file_name)) return {};
  std::string dir;
  Fd dir_fd = OpenUserTempDirectory(app, &dir);
  if (!dir_fd) return {};
  const std::string name(file_name);
  // Remove what is there (a file or a link, never what a link points to);
  // the exclusive create below refuses anything that still exists.
  if (::unlinkat(dir_fd.get(), name.c_str(), 0) != 0 && errno != ENOENT) return {};
  // O_EXCL fails if anything has reappeared at the name since the unlink; 0600 gives access to the
  // owner only.
  Fd fd(::openat(dir_fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return {};
  const bool written = WriteAll(fd.get(), bytes);
  // The file is closed by hand so a failed close also counts as failure; release() keeps the
  // destructor from closing it a second time.
  const bool closed = ::close(fd.release()) == 0;
  if (!written || !closed) {
    ::unlinkat(dir_fd.get(), name.c_str(), 0);
    return {};
  }
  return dir + "/" + name;
}

std::string ProgramDirectory() {
  char buf[4096];
  // readlink adds no terminator, so the length is taken from n.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  if (slash == path.npos) return {};
  // A program in the root directory gives "/" rather than an empty string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace plat
