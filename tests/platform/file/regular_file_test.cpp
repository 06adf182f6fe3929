/*
 * Checks ReadRegularFile and RegularFile::Open against real files in a temporary folder. Files
 * within the size limit are read whole. A missing file reports its errno, and a symbolic link to a
 * regular file is followed. FIFOs, device links and folders are refused as not regular without
 * blocking. Each test gets its own folder named from the process id and test name, created in
 * SetUp and removed in TearDown.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <platform/file/regular_file.h>
#include <testsupport/special_files.h>

namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and test name keep concurrent runs and tests from sharing a folder.
    dir_ = fs::temp_directory_path() / ("regular-file-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // The unnamed stream is closed at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

TEST_F(RegularFileTest, ReadsWithinTheLimitAndRefusesOneByteMore) {
  struct Case {
    std::size_t size, limit;
    plat::FileError want;
  };
  // The limit is inclusive: 10 bytes under a limit of 10 are read, and 11 give TooLarge. An empty
  // file under a zero limit is read.
  for (const Case& c : {Case{0, 0, plat::FileError::None}, Case{10, 10, plat::FileError::None},
                        Case{11, 10, plat::FileError::TooLarge}, Case{200000, 200000, plat::FileError::None},
                        Case{200001, 200000, plat::FileError::TooLarge}, Case{5, 200000, plat::FileError::None}}) {
    const std::string content(c.size, 'x');
    const std::string path = Write("f.bin", content);
    // Prefilled so the check proves the output is overwritten: with the content on success and
    // with an empty string on any failure.
    std::string bytes = "stale";
    EXPECT_EQ(plat::ReadRegularFile(path, c.limit, &bytes), c.want) << c.size << " of " << c.limit;
    EXPECT_EQ(bytes, c.want == plat::FileError::None ? content : std::string()) << c.size << " of " << c.limit;
  }
}

TEST_F(RegularFileTest, AMissingFileSaysWhy) {
  std::string bytes;
  int err = 0;
  // The optional last argument receives the errno of the failed open.
  EXPECT_EQ(plat::ReadRegularFile((dir_ / "missing").string(), 100, &bytes, &err), plat::FileError::CannotOpen);
  EXPECT_EQ(err, ENOENT);
  plat::RegularFile f;
  EXPECT_FALSE(f.Open((dir_ / "missing").string()));
  EXPECT_FALSE(f.Message().empty());
}

TEST_F(RegularFileTest, ALinkToARegularFileIsRead) {
  const std::string target = Write("target.txt", "abc");
  const std::string link = (dir_ / "link.txt").string();
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  std::string bytes;
  EXPECT_EQ(plat::ReadRegularFile(link, 100, &bytes), plat::FileError::None);
  EXPECT_EQ(bytes, "abc");
}

TEST_F(RegularFileTest, SpecialFilesAreRefusedAtOnce) {
  const auto special = testsupport::MakeSpecialFiles(dir_.string(), ".bin");
  if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
  for (const auto& s : special) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string bytes;
    // A 1 GiB limit ensures the refusal comes from the file type and not the size. The timing
    // check catches an open that waits for a FIFO writer, or an endless read of /dev/zero.
    EXPECT_EQ(plat::ReadRegularFile(s.path, 1u << 30, &bytes), plat::FileError::NotRegular) << s.kind;
    EXPECT_TRUE(bytes.empty()) << s.kind;
    plat::RegularFile f;
    EXPECT_FALSE(f.Open(s.path)) << s.kind;
    EXPECT_EQ(f.Error(), plat::FileError::NotRegular) << s.kind;
    EXPECT_NE(f.Message().find("not a regular file"), std::string::npos) << s.kind;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << s.kind << " held the reader";
  }
}

}  // namespace
