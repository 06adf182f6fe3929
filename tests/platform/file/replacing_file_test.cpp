// A save that fails leaves the old file as it was and nothing beside it; a
// target that is not a regular file is refused before anything is opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <platform/file/replacing_file.h>
#include <testsupport/file_size_limit.h>
#include <testsupport/small_filesystem.h>
#include <testsupport/special_files.h>

namespace {

namespace fs = std::filesystem;

// Opens at the end so tellg gives the size, then seeks back and reads it all. A file that cannot
// be opened reads as empty.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return std::string();
  std::string bytes(static_cast<std::size_t>(f.tellg()), '\0');
  f.seekg(0);
  f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Lists the folder's entry names, so a test can see that no temporary file was left beside the
// target.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class ReplacingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and test name keep concurrent runs and tests from sharing a folder.
    dir_ = fs::temp_directory_path() / ("replacing-file-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Put(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

TEST_F(ReplacingFileTest, ANewFileAndAReplacedOneHoldWhatWasWritten) {
  const std::string fresh = Path("new.csv");
  std::string message;
  ASSERT_TRUE(plat::ReplaceFileContent(fresh, "1\r\n2\r\n", &message)) << message;
  EXPECT_EQ(ReadAll(fresh), "1\r\n2\r\n");
  // Replacing 100000 bytes with five shows the result is exactly the new content, with nothing of
  // the old tail left.
  const std::string old = Put("old.csv", std::string(100000, 'o'));
  ::chmod(old.c_str(), 0600);
  ASSERT_TRUE(plat::ReplaceFileContent(old, "short", &message)) << message;
  EXPECT_EQ(ReadAll(old), "short");
  struct stat st {};
  ASSERT_EQ(::stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the replaced file keeps its permission bits";
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"new.csv", "old.csv"})) << "nothing left beside them";
}

TEST_F(ReplacingFileTest, ALinkStaysAndTheFileItNamesIsReplaced) {
  const std::string real = Put("real.arb", "old");
  const std::string link = Path("link.arb");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  // The link stays a link, the file it names gets the new bytes, and no extra entry appears in the
  // folder.
  ASSERT_TRUE(plat::ReplaceFileContent(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "new");
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"link.arb", "real.arb"}));
}

// A FIFO nobody reads, a device, a folder: refused at once, untouched.
TEST_F(ReplacingFileTest, ATargetThatIsNotARegularFileIsRefusedAtOnce) {
  const auto special = testsupport::MakeSpecialFiles(dir_.string(), ".csv");
  if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
  for (const auto& s : special) {
    const auto start = std::chrono::steady_clock::now();
    plat::ReplacingFile f;
    EXPECT_FALSE(f.Open(s.path)) << s.kind;
    EXPECT_EQ(f.Error(), plat::FileError::NotRegular) << s.kind;
    EXPECT_NE(f.Message().find("not a regular file"), std::string::npos) << f.Message();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << s.kind;
  }
  // The FIFO is still a FIFO and no file was added, so nothing was created or renamed over it.
  EXPECT_TRUE(fs::is_fifo(special[0].path));
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"fifo.csv", "zero.csv", "folder.csv"}));
}

TEST_F(ReplacingFileTest, AFileThatCannotBeMadeIsReported) {
  std::string message;
  EXPECT_FALSE(plat::ReplaceFileContent(Path("no/such/folder/w.csv"), "x", &message));
  // The message is the plain strerror text of the failing call.
  EXPECT_EQ(message, std::strerror(ENOENT));
  EXPECT_FALSE(plat::ReplaceFileContent("", "x", &message));
}

// A write that fails, a file abandoned or never committed: the old file as
// it was, and nothing beside it.
TEST_F(ReplacingFileTest, AFailureLeavesTheOldFileAsItWas) {
  const std::string old_bytes(20000, 'o');
  const std::string path = Put("wave.csv", old_bytes);
  const std::string big(60000, 'n');
  {
    plat::ReplacingFile f;
    ASSERT_TRUE(f.Open(path));
    bool written = false;
    {
      // Writes past the 4096-byte file size limit fail; the limit is lifted when this inner scope
      // ends.
      testsupport::FileSizeLimit limit(4096);
      if (!limit.Active()) GTEST_SKIP() << limit.SkipReason();
      written = f.Write(big);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(f.Error(), plat::FileError::WriteFailed);
    // The failure sticks, so this write fails even though the limit is gone, and Commit fails as
    // well.
    EXPECT_FALSE(f.Write("more")) << "every later write fails too";
    EXPECT_FALSE(f.Commit());
    EXPECT_EQ(f.Message(), std::strerror(EFBIG));
  }
  EXPECT_EQ(ReadAll(path), old_bytes);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"wave.csv"}));
  {
    plat::ReplacingFile f;
    ASSERT_TRUE(f.Open(path));
    ASSERT_TRUE(f.Write(big));
    f.Abandon();
  }
  {
    plat::ReplacingFile f;
    ASSERT_TRUE(f.Open(path));
    ASSERT_TRUE(f.Write(big));
  }  // never committed
  EXPECT_EQ(ReadAll(path), old_bytes);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"wave.csv"}));
}

TEST_F(ReplacingFileTest, AFullDiskLeavesTheOldFileAsItWas) {
  // The 64 KiB file system holds the 30000 old bytes. The 50000 new bytes must sit beside the old
  // ones until the swap, and 80000 does not fit, so the save fails with ENOSPC. A 20000-byte save
  // needs 50000 in total, which fits.
  const auto run = testsupport::OnSmallFileSystem(64 * 1024, [](const std::string& dir) -> std::string {
    const std::string path = dir + "/wave.csv";
    const std::string old_bytes(30000, 'o');
    if (!plat::ReplaceFileContent(path, old_bytes)) return "the old file could not be written";
    std::string message;
    if (plat::ReplaceFileContent(path, std::string(50000, 'n'), &message)) return "a save onto a full disk succeeded";
    if (message != std::strerror(ENOSPC)) return "the failure says: " + message;
    if (ReadAll(path) != old_bytes) return "the old file changed";
    if (Names(dir) != std::set<std::string>{"wave.csv"}) return "something is left beside the file";
    // Room again: the save succeeds.
    if (!plat::ReplaceFileContent(path, std::string(20000, 'n'))) return "a save that fits failed";
    return ReadAll(path) == std::string(20000, 'n') ? "" : "the new file is not what was written";
  });
  // Skips where no small file system could be made; otherwise the lambda's text names the first
  // broken expectation.
  if (!run.ran) GTEST_SKIP() << run.skip_reason;
  EXPECT_EQ(run.failure, "");
}

}  // namespace
