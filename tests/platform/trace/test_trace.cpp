// The one debug-trace sink: a sink a test sets gets every line as given;
// without one, standard error under BRISOLT_DEBUG_TRACE and nothing else.
#include "platform/trace/trace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A function-local static, so Collect, a plain function with no state, can reach it; SetUp clears
// it.
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
void Collect(std::string_view line) { Lines().emplace_back(line); }

// Standard error sent to a temporary file while it lives.
class StderrCapture {
 public:
  // Flushes stderr first so buffered earlier output does not land in the file. dup keeps the real
  // descriptor, and dup2 points descriptor 2 at the temporary file. If either step fails, the file
  // is closed and ok() reports false.
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (file_ == nullptr) return;
    saved_ = dup(fileno(stderr));
    if (saved_ < 0 || dup2(fileno(file_), fileno(stderr)) < 0) {
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  ~StderrCapture() {
    Restore();
    if (file_ != nullptr) std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  bool ok() const { return file_ != nullptr; }
  // Restores first, which flushes, so everything written is in the file before it is rewound and
  // read.
  std::string Text() {
    Restore();
    std::string out;
    if (file_ == nullptr) return out;
    std::rewind(file_);
    char buf[256];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    return out;
  }

 private:
  // Setting saved_ to -1 makes later calls do nothing, so the destructor after Text() does not
  // restore twice.
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, fileno(stderr));
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

class Trace : public ::testing::Test {
 protected:
  // Keeps whether BRISOLT_DEBUG_TRACE was set and its value, so TearDown can restore exactly that
  // state after removing the sink.
  void SetUp() override {
    const char* v = std::getenv("BRISOLT_DEBUG_TRACE");
    had_ = v != nullptr;
    if (had_) old_ = v;
    Lines().clear();
  }
  void TearDown() override {
    plat::SetDebugTraceSink(nullptr);
    if (had_)
      setenv("BRISOLT_DEBUG_TRACE", old_.c_str(), 1);
    else
      unsetenv("BRISOLT_DEBUG_TRACE");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(Trace, AnInstalledSinkGetsEachLineAsGivenWhateverTheSwitch) {
  unsetenv("BRISOLT_DEBUG_TRACE");
  // The return value is the sink being replaced; null here means none was installed.
  EXPECT_EQ(plat::SetDebugTraceSink(&Collect), nullptr);
  StderrCapture err;
  ASSERT_TRUE(err.ok()) << "no temporary file for standard error";
  plat::DebugTrace("USB: clear halt failed\n");
  plat::DebugTrace("refused to delete");
  plat::DebugTrace(std::string_view("a\0b", 3));
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"USB: clear halt failed\n", "refused to delete", std::string("a\0b", 3)}));
  // While a sink is installed nothing reaches stderr, even with the text passed through as given.
  EXPECT_EQ(err.Text(), "");
  // Null puts the default back and returns the sink it replaces.
  EXPECT_EQ(plat::SetDebugTraceSink(nullptr), &Collect);
  plat::DebugTrace("not collected");
  // Still three lines: with the sink removed, "not collected" does not reach Collect.
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(Trace, WithoutASinkNothingIsWrittenUnlessTheSwitchIsSet) {
  unsetenv("BRISOLT_DEBUG_TRACE");
  EXPECT_FALSE(plat::DebugTraceSwitchOn());
  StderrCapture err;
  ASSERT_TRUE(err.ok()) << "no temporary file for standard error";
  plat::DebugTrace("Write\t*IDN?\n");
  EXPECT_EQ(err.Text(), "");
}

// On stderr a line gets one newline only when it lacks one. "Write\t*IDN?\n" stays as it is, the
// second line gains "\n", and the empty line becomes "\n".
TEST_F(Trace, WithTheSwitchEachLineGoesToStandardErrorWithOneLineEnd) {
  setenv("BRISOLT_DEBUG_TRACE", "1", 1);
  EXPECT_TRUE(plat::DebugTraceSwitchOn());
  StderrCapture err;
  ASSERT_TRUE(err.ok()) << "no temporary file for standard error";
  plat::DebugTrace("Write\t*IDN?\n");
  plat::DebugTrace("CGdiObject::DeleteObject: the layer refused");
  plat::DebugTrace("");
  EXPECT_EQ(err.Text(), "Write\t*IDN?\nCGdiObject::DeleteObject: the layer refused\n\n");
}

// Control bytes become \xHH in uppercase hex (ESC gives \x1B, NUL \x00, CR \x0D, DEL \x7F). Tab
// and newline stay, and bytes from 0x80 up pass unchanged, so UTF-8 text survives.
TEST_F(Trace, ControlCharactersFromOutsideCannotReachTheTerminal) {
  const struct {
    std::string_view line;
    std::string written;
  } cases[] = {
      {"serial \x1B[2Jx\n", "serial \\x1B[2Jx\n"},
      {std::string_view("nul\0here", 8), "nul\\x00here\n"},
      {"cr\rover", "cr\\x0Dover\n"},
      {"del\x7F", "del\\x7F\n"},
      {"tab\tand\nline ends stay\n", "tab\tand\nline ends stay\n"},
      {"\xC3\xA9 UTF-8 stays", "\xC3\xA9 UTF-8 stays\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::DebugTraceStderrText(c.line), c.written);
  setenv("BRISOLT_DEBUG_TRACE", "1", 1);
  StderrCapture err;
  ASSERT_TRUE(err.ok()) << "no temporary file for standard error";
  plat::DebugTrace("serial \x1B[2Jx\n");
  EXPECT_EQ(err.Text(), "serial \\x1B[2Jx\n");
}

}  // namespace
