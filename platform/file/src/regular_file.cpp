/*
 * Implements the regular-file reader. Open checks the path with stat, opens without blocking,
 * checks again with fstat on what was opened, then turns blocking back on. Read retries on EINTR
 * and records a failure in the object. ReadRegularFile runs Open and Read in 64 KiB chunks until
 * the limit is passed or the end is reached, and FileErrorText turns the FileError and errno into
 * a sentence.
 */
#include "platform/file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

std::string FileErrorText(FileError error, int system_error) {
  switch (error) {
    case FileError::None:
      return std::string();
    case FileError::CannotOpen:
      // Uses the system's own text when an error number was kept; NotRegular and TooLarge ignore
      // the number.
      return system_error != 0 ? std::string(std::strerror(system_error)) : std::string("The file cannot be opened.");
    case FileError::NotRegular:
      return "This is not a regular file (a folder, a device or a pipe).";
    case FileError::TooLarge:
      return "The file is too large.";
    case FileError::ReadFailed:
      return system_error != 0 ? std::string(std::strerror(system_error)) : std::string("The file cannot be read.");
    case FileError::WriteFailed:
      return system_error != 0 ? std::string(std::strerror(system_error)) : std::string("The file cannot be written.");
  }
  return std::string();
}

RegularFile::~RegularFile() { Close(); }

void RegularFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RegularFile::Open(const std::string& path) {
  // Reopening closes the previous descriptor and clears the last error first.
  Close();
  error_ = FileError::None;
  errno_ = 0;
  // Looked at before the open: opening a FIFO waits for a writer, and opening
  // some devices has effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error_ = FileError::CannotOpen;
    errno_ = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = FileError::NotRegular;
    return false;
  }
  // Not blocking, in case the name was replaced in between; checked again on
  // what was actually opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error_ = FileError::CannotOpen;
    errno_ = errno;
    return false;
  }
  // A name that became a FIFO or device between stat and open is caught here, reported as
  // NotRegular with no error number.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error_ = FileError::NotRegular;
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

std::size_t RegularFile::Read(void* buffer, std::size_t size) {
  // A closed file or zero size returns 0 without recording an error, so Error() tells end-of-file
  // from failure.
  if (fd_ < 0 || size == 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    error_ = FileError::ReadFailed;
    errno_ = errno;
    return 0;
  }
}

FileError ReadRegularFile(const std::string& path, std::size_t limit, std::string* bytes, int* system_error) {
  bytes->clear();
  if (system_error) *system_error = 0;
  RegularFile f;
  auto fail = [&](FileError e, int err) {
    bytes->clear();
    bytes->shrink_to_fit();
    if (system_error) *system_error = err;
    return e;
  };
  if (!f.Open(path)) return fail(f.Error(), f.SystemError());
  char chunk[65536];
  for (;;) {
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    const std::size_t room = limit - bytes->size() + 1;
    const std::size_t n = f.Read(chunk, room < sizeof chunk ? room : sizeof chunk);
    if (n == 0) break;
    if (bytes->size() + n > limit) return fail(FileError::TooLarge, 0);
    bytes->append(chunk, n);
  }
  // A failed read ends the loop just as the end of the file does; only the recorded error tells
  // them apart.
  if (f.Error() != FileError::None) return fail(f.Error(), f.SystemError());
  return FileError::None;
}

}  // namespace plat
