// Reading a file that came from outside (a document, an import, a language
// file) without letting it hang or flood the program.
//
// Only a regular file is read (after following links): a FIFO, a device, a
// socket or a folder is refused before it is opened, so opening never blocks
// on a writer and never reads a device without end. A file is read by count
// up to a limit the caller names; its reported size is never trusted (a
// device reports 0, a file may grow while it is read).
//
//   plat::RegularFile f;
//   if (!f.Open(path)) report(f.Message());
//   std::size_t n = f.Read(buffer, sizeof buffer);   // 0 at the end
//
//   std::string bytes;
//   plat::FileError e = plat::ReadRegularFile(path, kLimit, &bytes);
#pragma once

#include <cstddef>
#include <string>

namespace plat {

enum class FileError {
  None,
  CannotOpen,   // missing, not allowed, or the open failed
  NotRegular,   // a folder, FIFO, device or socket
  TooLarge,     // more bytes than the caller's limit
  ReadFailed,   // the read itself failed
  WriteFailed,  // a write, the flush or the close of a new file failed
};

// A sentence for the user about `error` (English, no path in it).
std::string FileErrorText(FileError error, int system_error = 0);

class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens `path` for reading when it names a regular file; false otherwise,
  // with Error() and Message() telling why. Never blocks.
  bool Open(const std::string& path);
  // Up to `size` bytes into `buffer`; 0 at the end of the file or after a
  // failed read (then Error() is ReadFailed).
  std::size_t Read(void* buffer, std::size_t size);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  FileError Error() const { return error_; }
  int SystemError() const { return errno_; }
  std::string Message() const { return FileErrorText(error_, errno_); }

 private:
  int fd_ = -1;
  FileError error_ = FileError::None;
  int errno_ = 0;
};

// The whole of the regular file `path` into `*bytes` when it holds at most
// `limit` bytes. On any error `*bytes` is left empty; `*system_error` (when
// given) receives the system's error number of a failed open or read.
FileError ReadRegularFile(const std::string& path, std::size_t limit, std::string* bytes, int* system_error = nullptr);

}  // namespace plat
