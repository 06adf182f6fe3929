// Writing a file so that a failed save never costs the file that was there.
//
// The new content goes to a new file beside the target (created exclusively,
// never through a link), which is renamed over the target only when every
// byte, the flush to the disk and the close succeeded; otherwise the new
// file is removed and the target is as it was. A target that exists and is
// not a regular file (a FIFO, a device, a folder, a socket) is refused at
// once, before anything is opened: opening a FIFO would wait for a reader.
//
//   plat::ReplacingFile f;
//   if (!f.Open(path)) report(f.Message());
//   else if (!f.Write(bytes) || !f.Commit()) report(f.Message());  // the target as it was
//
// A link to a regular file is followed: the file it names is replaced and
// the link stays. A replaced file keeps its permission bits. When the
// target's folder takes no new file but the target itself may be written,
// the file is written in place as a plain create-or-truncate would
// (InPlace()); then a failure can leave it cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file/regular_file.h"

namespace plat {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Abandons an open file that was not committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts a new file for `path`; false with Error() and Message() telling
  // why (NotRegular for a target that is not a regular file). Never blocks.
  bool Open(const std::string& path);
  // Appends bytes; false once a write has failed (every later write fails
  // too, and Commit does).
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes, closes and puts the new file in the target's place; false
  // when any of it (or an earlier write) failed, and then the new file is
  // gone and the target is as it was.
  bool Commit();
  // Closes and removes the new file; the target is as it was.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  bool InPlace() const { return in_place_; }
  // The name the new content is written under until Commit (empty when
  // written in place or not open).
  const std::string& TempPath() const { return temp_; }
  FileError Error() const { return error_; }
  int SystemError() const { return errno_; }
  std::string Message() const { return FileErrorText(error_, errno_); }

 private:
  void Fail(FileError error, int system_error);

  std::string target_, temp_;
  int fd_ = -1;
  bool in_place_ = false;
  FileError error_ = FileError::None;
  int errno_ = 0;
};

// True when `path` names something that is there and is not a regular file
// (links followed: a folder, a FIFO, a device, a socket), which Open refuses
// as NotRegular. Nothing is opened, so it never blocks: a caller may refuse
// such a target before it does the work of a save.
bool NamesNonRegularFile(const std::string& path);

// Writes `bytes` as the whole of `path` through a ReplacingFile; on failure
// false with `*message` (when given) saying why.
bool ReplaceFileContent(const std::string& path, std::string_view bytes, std::string* message = nullptr);

}  // namespace plat
