// Breadth-first search through a folder tree for files of one extension.
#include "common/lang/filefindext.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The last `count` characters (UTF-8 sequences) of a name.
std::string_view LastChars(std::string_view s, int count) {
  std::size_t i = s.size();
  while (count > 0 && i > 0) {
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    --count;
  }
  return s.substr(i);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// <0, 0, >0 as a comparison without regard to ASCII case.
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = FoldAscii(static_cast<unsigned char>(a[i]));
    const int cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Opens root/relative one component at a time, never through a link.
int OpenRelative(int root_fd, const std::string& relative) {
  int fd = ::dup(root_fd);
  if (fd < 0) return -1;
  std::size_t pos = 0;
  while (fd >= 0 && pos < relative.size()) {
    std::size_t slash = relative.find('/', pos);
    if (slash == std::string::npos) slash = relative.size();
    const std::string part = relative.substr(pos, slash - pos);
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
    pos = slash + 1;
  }
  return fd;
}

}  // namespace

bool CFileFindExt::Search(const std::string& folder, const std::string& extension) {
  std::string root = folder;
  if (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  const bool all = extension == "*.*";
  const std::string_view ext_tail = LastChars(extension, 3);

  SyncPaths();
  if (root.empty()) return true;  // no folder named: nothing to list
  const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) return true;  // nothing to list

  std::vector<std::string> queue(kQueueSlots);
  int head = 0;
  int tail = 1;  // slot 0: the folder itself (empty relative path)
  bool full = false;
  std::vector<std::string> skipped;
  while (head != tail && !full) {
    const std::string relative = std::move(queue[head]);
    queue[head].clear();
    const int fd = OpenRelative(root_fd, relative);
    std::unique_ptr<DIR, DirCloser> dir(fd >= 0 ? ::fdopendir(fd) : nullptr);
    if (!dir && fd >= 0) ::close(fd);
    while (dir) {
      const dirent* entry = ::readdir(dir.get());
      if (!entry) break;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      bool is_dir = S_ISDIR(st.st_mode);
      bool regular = S_ISREG(st.st_mode);
      if (S_ISLNK(st.st_mode)) {
        // A link to a folder is not followed; a link to a regular file is a
        // file, and so is a dangling one (its read finds nothing).
        struct stat target {};
        const bool resolved = ::fstatat(::dirfd(dir.get()), entry->d_name, &target, 0) == 0;
        if (resolved && S_ISDIR(target.st_mode)) continue;
        regular = !resolved || S_ISREG(target.st_mode);
      }
      if (is_dir) {
        queue[tail] = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
        tail = (tail + 1) % kQueueSlots;
        if (tail == head) {
          full = true;
          break;
        }
        continue;
      }
      if (!all && !EqualNoCase(LastChars(name, 3), ext_tail)) continue;
      // A pipe, a device or a socket is never read as a file: it could block
      // the reader or feed it without end.
      if (regular) {
        results_.emplace_back(name);
        paths_.push_back(relative.empty() ? std::string(name) : relative + "/" + std::string(name));
      } else {
        skipped.emplace_back(name);
      }
    }
    head = (head + 1) % kQueueSlots;
  }
  ::close(root_fd);
  if (!skipped.empty()) {
    std::string text = kNotRegularMessage;
    for (const std::string& name : skipped) text += "\n" + name;
    if (message_handler_)
      message_handler_(text);
    else
      std::fprintf(stderr, "%s\n", text.c_str());
  }
  if (full) {
    if (message_handler_)
      message_handler_(kQueueFullMessage);
    else
      std::fprintf(stderr, "%s\n", kQueueFullMessage);
    return false;
  }
  SortResults();
  return true;
}

void CFileFindExt::SortResults() {
  SyncPaths();
  std::vector<std::size_t> order(results_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return CompareNoCase(results_[a], results_[b]) < 0; });
  std::vector<std::string> names, paths;
  names.reserve(order.size());
  paths.reserve(order.size());
  for (const std::size_t i : order) {
    names.push_back(std::move(results_[i]));
    paths.push_back(std::move(paths_[i]));
  }
  results_ = std::move(names);
  paths_ = std::move(paths);
}
