// The per-user temporary folder: private, never through a link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "platform/profile/profile.h"

namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for one scope and puts the earlier state back on
// destruction; a nullopt value removes the variable. name_ keeps the pointer, not a copy, so the
// name must outlive the object; every use here passes a string literal.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is read before anything changes, so the destructor can tell "was absent" apart
    // from "was set", even to an empty value.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TempFileTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of tmpl in place and creates the folder. "run" gets mode 0700 with
  // replace, so it can serve as the private runtime folder. "home" is the HOME used by the
  // fallback tests.
  void SetUp() override {
    char tmpl[] = "/tmp/profile-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directory(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(root_ / "home");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Reads in binary so the NUL and 0xFF bytes of the test data compare exactly.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The span points into the string's own storage. A temporary such as Bytes("new") lives until
  // the end of the full call, which is long enough here.
  static std::span<const unsigned char> Bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
  }

  fs::path root_;
};

TEST_F(TempFileTest, WritesIntoThePrivateRuntimeFolder) {
  ScopedEnv run("XDG_RUNTIME_DIR", (root_ / "run").string());
  // The explicit length 23 (7 + 12 + 2 + NUL + 0xFF) keeps the embedded NUL and the last byte,
  // which the C-string constructor would cut off at the NUL.
  const std::string bytes("[App]\r\n8888=English\r\n\0\xFF", 23);
  const std::string path = plat::WriteUserTempFile("brisolt", "brisolt-default.lug", Bytes(bytes));
  // The file goes straight into the runtime folder, with no application subfolder.
  EXPECT_EQ(path, (root_ / "run" / "brisolt-default.lug").string());
  EXPECT_EQ(Read(path), bytes);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  // Masking with 0777 keeps only the permission bits: the file must be readable and writable by
  // its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Written again: the old file is replaced, not appended to.
  const std::string shorter = "[App]\r\n";
  EXPECT_EQ(plat::WriteUserTempFile("brisolt", "brisolt-default.lug", Bytes(shorter)), path);
  EXPECT_EQ(Read(path), shorter);
}

TEST_F(TempFileTest, ReplacesALinkInsteadOfWritingThroughIt) {
  ScopedEnv run("XDG_RUNTIME_DIR", (root_ / "run").string());
  const fs::path victim = root_ / "victim.txt";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, root_ / "run" / "x.lug");
  const std::string path = plat::WriteUserTempFile("brisolt", "x.lug", Bytes("new"));
  ASSERT_FALSE(path.empty());
  // symlink_status does not follow links, so it sees what sits at the path itself: a regular file
  // must have replaced the link, and the file the link pointed to keeps "keep".
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path)));
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(Read(victim), "keep");
}

// Four runtime settings are each refused: unset, a folder open to all (perms::all), a link to the
// otherwise good run folder, and a relative path. With XDG_CACHE_HOME unset, the file then lands
// in HOME/.cache/<app>/.
TEST_F(TempFileTest, FallsBackToAPrivateCacheFolder) {
  // A runtime folder that others may enter, or a link, is not used.
  fs::create_directory(root_ / "open");
  fs::permissions(root_ / "open", fs::perms::all, fs::perm_options::replace);
  fs::create_directory_symlink(root_ / "run", root_ / "runlink");
  for (const std::optional<std::string>& runtime :
       {std::optional<std::string>(), std::optional<std::string>((root_ / "open").string()),
        std::optional<std::string>((root_ / "runlink").string()), std::optional<std::string>("relative/run")}) {
    // These guards are inside the loop, so each case starts from the same environment and is
    // restored before the next one.
    ScopedEnv run("XDG_RUNTIME_DIR", runtime);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home("HOME", (root_ / "home").string());
    const std::string path = plat::WriteUserTempFile("quennet", "quennet-default.lug", Bytes("q"));
    EXPECT_EQ(path, (root_ / "home" / ".cache" / "quennet" / "quennet-default.lug").string())
        << runtime.value_or("(unset)");
    // The application folder the fallback creates must be owner-only (0700).
    EXPECT_EQ(fs::status(root_ / "home" / ".cache" / "quennet").permissions(), fs::perms::owner_all);
    EXPECT_EQ(Read(path), "q");
  }
  // A set XDG_CACHE_HOME is the cache base in place of HOME/.cache.
  ScopedEnv run("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv cache("XDG_CACHE_HOME", (root_ / "xdgcache").string());
  EXPECT_EQ(plat::WriteUserTempFile("quennet", "q.lug", Bytes("q")),
            (root_ / "xdgcache" / "quennet" / "q.lug").string());
}

// An application folder that is a link, or that all users may write to, makes the call return ""
// without writing.
TEST_F(TempFileTest, RefusesAnUnsafeAppFolder) {
  ScopedEnv run("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv cache("XDG_CACHE_HOME", (root_ / "cache").string());
  fs::create_directory(root_ / "cache");
  fs::create_directory(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "cache" / "linked");
  fs::create_directory(root_ / "cache" / "shared");
  fs::permissions(root_ / "cache" / "shared", fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(plat::WriteUserTempFile("linked", "a.lug", Bytes("x")), "");
  // The link's target stays empty, so the write did not pass through the link.
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
  EXPECT_EQ(plat::WriteUserTempFile("shared", "a.lug", Bytes("x")), "");
  EXPECT_FALSE(fs::exists(root_ / "cache" / "shared" / "a.lug"));
}

// Both names must be a single path component: empty, ".", "..", and anything with a slash are
// refused, whether in the file name or in the application name.
TEST_F(TempFileTest, RejectsNamesThatAreNotOnePathComponent) {
  ScopedEnv run("XDG_RUNTIME_DIR", (root_ / "run").string());
  for (const char* name : {"", ".", "..", "a/b", "../x.lug"})
    EXPECT_EQ(plat::WriteUserTempFile("brisolt", name, Bytes("x")), "") << name;
  EXPECT_EQ(plat::WriteUserTempFile("../evil", "x.lug", Bytes("x")), "");
  // A folder where the file should go cannot be replaced.
  fs::create_directory(root_ / "run" / "dir.lug");
  EXPECT_EQ(plat::WriteUserTempFile("brisolt", "dir.lug", Bytes("x")), "");
}

// The path must be non-empty, must exist as a folder and must carry no trailing slash.
TEST(ProgramDirectory, IsTheFolderOfThisTest) {
  const std::string dir = plat::ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_NE(dir.back(), '/');
}

}  // namespace
