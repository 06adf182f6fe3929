// Names in a test's folder that are not regular files: a FIFO nobody writes
// to, a link to /dev/zero and a folder, each with the extension a reader
// expects. A reader of outside files must refuse each of them at once.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

struct SpecialFile {
  const char* kind;  // for the failure text
  std::string path;
};

// Makes the three in `folder` (which must exist) as "<kind><extension>".
// A kind the system refuses to make is left out; the caller may skip when
// the list is short.
inline std::vector<SpecialFile> MakeSpecialFiles(const std::string& folder, const std::string& extension) {
  std::vector<SpecialFile> made;
  const std::string fifo = folder + "/fifo" + extension;
  if (::mkfifo(fifo.c_str(), 0600) == 0) made.push_back({"a FIFO", fifo});
  const std::string zero = folder + "/zero" + extension;
  if (::access("/dev/zero", R_OK) == 0 && ::symlink("/dev/zero", zero.c_str()) == 0)
    made.push_back({"a link to /dev/zero", zero});
  const std::string dir = folder + "/folder" + extension;
  if (::mkdir(dir.c_str(), 0700) == 0) made.push_back({"a folder", dir});
  return made;
}

}  // namespace testsupport
