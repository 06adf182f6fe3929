// A full disk for a test: a small tmpfs in a mount namespace of a child
// process of its own, so nothing of it is seen outside. The check runs in
// the child and returns what went wrong ("" when all held); the parent gets
// that text back. Needs the right to make a mount namespace (root here);
// without it the result says why, for a GTEST_SKIP.
//
//   auto r = testsupport::OnSmallFileSystem(64 * 1024, [](const std::string& dir) -> std::string {
//     ...write into dir until it is full, check the old file...
//   });
//   if (!r.ran) GTEST_SKIP() << r.skip_reason;
//   EXPECT_EQ(r.failure, "");
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace testsupport {

struct SmallFileSystemRun {
  bool ran = false;
  std::string skip_reason;
  std::string failure;
};

inline SmallFileSystemRun OnSmallFileSystem(std::size_t bytes,
                                            const std::function<std::string(const std::string&)>& check) {
  SmallFileSystemRun result;
  int fds[2];
  if (::pipe(fds) != 0) {
    result.skip_reason = "no pipe";
    return result;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    result.skip_reason = "no fork";
    return result;
  }
  if (child == 0) {
    ::close(fds[0]);
    auto say = [&](char kind, const std::string& text) {
      std::string msg = kind + text;
      (void)!::write(fds[1], msg.data(), msg.size());
      ::close(fds[1]);
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0) say('S', std::string("no mount namespace: ") + std::strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      say('S', std::string("mounts cannot be made private: ") + std::strerror(errno));
    char dir[] = "/tmp/small-fs-XXXXXX";
    if (::mkdtemp(dir) == nullptr) say('S', "no folder for the file system");
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", dir, "tmpfs", 0, options.c_str()) != 0)
      say('S', std::string("no tmpfs: ") + std::strerror(errno));
    const std::string failure = check(dir);
    ::umount2(dir, MNT_DETACH);
    ::rmdir(dir);
    say('R', failure);
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got.empty()) {
    result.ran = true;
    result.failure = "the check ended without a result";
  } else if (got[0] == 'S') {
    result.skip_reason = got.substr(1);
  } else {
    result.ran = true;
    result.failure = got.substr(1);
  }
  return result;
}

}  // namespace testsupport
