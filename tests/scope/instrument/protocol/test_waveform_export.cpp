// The waveform text file: golden bytes, the records it is written from, and
// the report of a file that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <future>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/data_dso.h"
#include "testsupport/comma_locale.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/main_language.h"
#include "testsupport/scope_english_texts.h"
#include "testsupport/special_files.h"

using brisolt::link::ExportChannel;
using brisolt::link::FormatWaveformText;
using brisolt::link::WriteWaveformText;
using brisolt::link::WriteWaveformTextFile;

namespace {

ExportChannel On(std::vector<int16_t> samples, int64_t period, double scale) {
  ExportChannel c;
  c.on = true;
  c.hasSamples = true;
  c.sampleCount = static_cast<int64_t>(samples.size());
  c.samplePeriod = period;
  c.captureScale = scale;
  c.samples = std::move(samples);
  return c;
}

void ExpectGoldenBytesOfOnOffAndEmptyChannels() {
  ExportChannel empty;
  empty.on = true;
  empty.hasSamples = true;
  std::vector<ExportChannel> channels{On({25, -25, 0}, 1000000, 1000.0), ExportChannel{}, empty, ExportChannel{}};
  EXPECT_EQ(FormatWaveformText(channels),
            "#CHANNEL:CH1\r\n"
            "#SIZE=3\r\n"
            "Index,Time(s),Volt(V)\r\n"
            "1,0.000000e+00,1.000000e+00\r\n"
            "2,1.000000e-06,-1.000000e+00\r\n"
            "3,2.000000e-06,0.000000e+00\r\n"
            "\r\n"
            "CH2 OFF\r\n"
            "\r\n"
            "#CHANNEL:CH3\r\n"
            "#SIZE=0\r\n"
            "Index,Time(s),Volt(V)\r\n"
            "\r\n"
            "CH4 OFF\r\n"
            "\r\n");
}

TEST(WaveformText, GoldenBytesOfOnOffAndEmptyChannels) { ExpectGoldenBytesOfOnOffAndEmptyChannels(); }

// A desktop locale with a decimal comma must not reach the file.
TEST(WaveformText, GoldenBytesUnderACommaLocale) {
  testsupport::ScopedCommaLocale comma;
  if (!comma) GTEST_SKIP() << testsupport::ScopedCommaLocale::kMissing;
  ExpectGoldenBytesOfOnOffAndEmptyChannels();
}

TEST(WaveformText, TimeAccumulatesAndMissingSamplesAreZero) {
  ExportChannel c = On({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 100, 1.0);
  std::string text = FormatWaveformText({c});
  // 10 additions of 1e-10 are not exactly 1e-9 in binary; the sum is written.
  double t = 0.0;
  for (int i = 0; i < 10; ++i) t += 100 * 1e-12;
  char want[64];
  std::snprintf(want, sizeof want, "11,%e,", t);
  EXPECT_NE(text.find(want), std::string::npos);
  c.hasSamples = false;
  c.samples.clear();
  text = FormatWaveformText({c});
  EXPECT_NE(text.find("11,1.000000e-09,0.000000e+00\r\n"), std::string::npos);
}

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    product = CProductKLX300::Create();
    testsupport::UseScopeEnglishTexts();
    scope::SetAppFrameLink(&link);
  }
  void TearDown() override { scope::SetAppFrameLink(nullptr); }
  void Install(int i, std::vector<int16_t> samples, double rate) {
    std::array<std::unique_ptr<CDataDSO>, WaveformSet::kChannels> records;
    const int64_t n = static_cast<int64_t>(samples.size());
    records[i] = CDataDSO::Create(product->GetHorizontal(), 2, std::move(samples), n, rate, 1000.0, 0,
                                  CDataDSO::Snapshot{}, 1.0, 0);
    ASSERT_NE(records[i], nullptr);
    product->SetWaveforms(1u << i, std::move(records));
  }
  std::string Report() {
    auto all = link.Take();
    EXPECT_EQ(all.size(), 1u);
    if (all.empty()) return "";
    EXPECT_EQ(all[0].msg.id, static_cast<uint32_t>(scope::ScopeMessageId::ShowMessageText));
    EXPECT_EQ(all[0].msg.window, 5u);
    auto* text = all[0].msg.PayloadAs<std::string>();
    return text ? *text : "";
  }
  std::unique_ptr<CProductKLX300> product;
  scope::RecordingFrameLink link;
};

TEST_F(Export, WritesTheInstalledRecordsAndReportsSuccess) {
  char dir[] = "/tmp/brisolt-export-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  product->m_notifyWindow = 5;
  for (int i = 0; i < 4; ++i) product->GetChannel(i)->SetEnabled(i == 0 || i == 2);
  Install(0, std::vector<int16_t>(40, 25), 1e6);
  // CH3 is on without a record; CH2 is off with one.
  Install(1, std::vector<int16_t>(40, 7), 1e6);
  for (const char* ext : {".txt", ".csv", ".xls", ".doc"}) {
    const std::string path = std::string(dir) + "/wave" + ext;
    product->SetExportPath(path);
    product->SaveWaveformText();
    EXPECT_EQ(Report(), "The Data saved successfully!");
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string body = s.str();
    EXPECT_EQ(body.rfind("#CHANNEL:CH1\r\n#SIZE=40\r\nIndex,Time(s),Volt(V)\r\n1,0.000000e+00,1.000000e+00\r\n", 0),
              0u);
    EXPECT_NE(body.find("40,3.900000e-05,1.000000e+00\r\n\r\nCH2 OFF\r\n\r\n#CHANNEL:CH3\r\n#SIZE=0\r\n"
                        "Index,Time(s),Volt(V)\r\n\r\nCH4 OFF\r\n\r\n"),
              std::string::npos);
    std::remove(path.c_str());
  }
  rmdir(dir);
}

TEST_F(Export, UnwritablePathsReportFailure) {
  product->m_notifyWindow = 5;
  product->GetChannel(0)->SetEnabled(1);
  Install(0, std::vector<int16_t>(4000, 25), 1e6);
  for (const char* path : {"/nonexistent-dir/wave.txt", ""}) {
    product->SetExportPath(path);
    product->SaveWaveformText();
    EXPECT_EQ(Report(), "The Data saved failed!") << path;
  }
  // A device is no file to save into: refused, and the box says why.
  product->SetExportPath("/dev/full");
  product->SaveWaveformText();
  EXPECT_EQ(Report(), "The Data saved failed!\nThis is not a regular file (a folder, a device or a pipe).");
}

// The report of a refused target is in the chosen language: the failure
// and the reason why each by its key; a language without the reason's key
// shows the built-in English reason, and the English table the English one.
TEST_F(Export, TheRefusalOfATargetIsInTheChosenLanguage) {
  product->m_notifyWindow = 5;
  product->GetChannel(0)->SetEnabled(1);
  Install(0, std::vector<int16_t>(40, 25), 1e6);
  product->SetExportPath("/dev/full");
  const struct {
    testsupport::MainLanguage::Entries entries;
    const char* shown;
  } cases[] = {
      {{{"10099", "Daten nicht gespeichert!"}, {"10115", "Das ist keine gew\xC3\xB6hnliche Datei."}},
       "Daten nicht gespeichert!\nDas ist keine gew\xC3\xB6hnliche Datei."},
      {{{"10099", "Daten nicht gespeichert!"}},
       "Daten nicht gespeichert!\nThis is not a regular file (a folder, a device or a pipe)."},
  };
  for (const auto& c : cases) {
    {
      testsupport::MainLanguage language(c.entries, BRISOLT_DEFAULT_LUG);
      ASSERT_TRUE(language.Ok());
      product->SaveWaveformText();
    }
    testsupport::UseScopeEnglishTexts();
    EXPECT_EQ(Report(), c.shown);
  }
  product->SaveWaveformText();
  EXPECT_EQ(Report(), "The Data saved failed!\nThis is not a regular file (a folder, a device or a pipe).");
}

// A target that is no regular file (a FIFO nobody reads, a link to a device,
// a folder) is refused at once, before anything is opened: the writer never
// waits on it, and the report says why. The special files stay as they were.
TEST_F(Export, ATargetThatIsNoRegularFileIsRefusedAtOnce) {
  char dir[] = "/tmp/brisolt-export-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  product->m_notifyWindow = 5;
  product->GetChannel(0)->SetEnabled(1);
  Install(0, std::vector<int16_t>(400, 25), 1e6);
  const auto special = testsupport::MakeSpecialFiles(dir, ".txt");
  if (special.size() < 3) GTEST_SKIP() << "the system did not make every special file";
  for (const auto& f : special) {
    SCOPED_TRACE(f.kind);
    product->SetExportPath(f.path);
    brisolt::link::ExportFailure why = brisolt::link::ExportFailure::None;
    bool written = true;
    auto save = std::async(std::launch::async, [&] {
      product->SaveWaveformText();
      written = WriteWaveformTextFile(f.path, {On({25}, 1000, 1000.0)}, &why);
    });
    if (save.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
      ADD_FAILURE() << "the export waits on " << f.path;
      const int reader = ::open(f.path.c_str(), O_RDONLY | O_NONBLOCK);  // lets a waiting open go on
      save.wait();
      if (reader >= 0) ::close(reader);
    }
    EXPECT_EQ(Report(), "The Data saved failed!\nThis is not a regular file (a folder, a device or a pipe).");
    EXPECT_FALSE(written);
    EXPECT_EQ(why, brisolt::link::ExportFailure::NotRegular);
    struct stat st {};
    ASSERT_EQ(lstat(f.path.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "replaced by a file";
  }
  for (const auto& f : special) {
    if (std::string(f.kind) == "a folder")
      rmdir(f.path.c_str());
    else
      unlink(f.path.c_str());
  }
  EXPECT_EQ(rmdir(dir), 0) << "a file was left beside them";
}

// A file whose steps fail on request and that records what was asked of it.
class ScriptedFile final : public brisolt::link::ExportFile {
 public:
  enum class Fail { None, Open, Write, Commit };
  ScriptedFile(Fail fail, int failingWrite = 0) : fail_(fail), failingWrite_(failingWrite) {}
  bool Open(const std::string&) override {
    steps.push_back("open");
    return fail_ != Fail::Open;
  }
  bool Write(const std::string& bytes) override {
    steps.push_back("write");
    if (fail_ == Fail::Write && writes_++ == failingWrite_) return false;
    written += bytes;
    largest = std::max(largest, bytes.size());
    return true;
  }
  bool Commit() override {
    steps.push_back("commit");
    return fail_ != Fail::Commit;
  }
  void Abandon() override { steps.push_back("abandon"); }
  std::vector<std::string> steps;
  std::string written;
  size_t largest = 0;  // the longest single write

 private:
  Fail fail_;
  int failingWrite_;
  int writes_ = 0;
};

// Each step of the writer is checked: a failure at any one of them is
// reported, nothing after it is written and what was written is dropped.
TEST(WaveformTextFile, EachFailingStepIsReportedAndAbandoned) {
  using F = ScriptedFile::Fail;
  const std::vector<ExportChannel> channels{On({1, 2}, 1000, 1000.0), ExportChannel{}, On({3}, 1000, 1000.0),
                                            ExportChannel{}};
  struct Case {
    const char* what;
    F fail;
    int failingWrite;
    bool ok;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"all well", F::None, 0, true, {"open", "write", "write", "write", "write", "commit"}},
      {"open", F::Open, 0, false, {"open"}},
      {"first write", F::Write, 0, false, {"open", "write", "abandon"}},
      {"third write", F::Write, 2, false, {"open", "write", "write", "write", "abandon"}},
      {"commit", F::Commit, 0, false, {"open", "write", "write", "write", "write", "commit", "abandon"}},
  };
  for (const Case& c : cases) {
    ScriptedFile file(c.fail, c.failingWrite);
    EXPECT_EQ(WriteWaveformText(file, "/x/wave.txt", channels), c.ok) << c.what;
    EXPECT_EQ(file.steps, c.steps) << c.what;
    if (c.ok) {
      EXPECT_EQ(file.written, FormatWaveformText(channels));
    }
  }
}

// A deep record's block goes to the file in pieces of about 1 MB (16M
// samples make some 500 MB of text), and the pieces add up to the text.
TEST(WaveformTextFile, ADeepRecordIsWrittenInPieces) {
  std::vector<int16_t> samples(200000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 50 - 25);
  const std::vector<ExportChannel> channels{On(samples, 1000, 1000.0), ExportChannel{}, On({3}, 1000, 1000.0),
                                            ExportChannel{}};
  ScriptedFile file(ScriptedFile::Fail::None);
  ASSERT_TRUE(WriteWaveformText(file, "/x/wave.txt", channels));
  const std::string text = FormatWaveformText(channels);
  EXPECT_EQ(file.written, text);
  EXPECT_GT(file.steps.size(), 2 + text.size() / (size_t{1} << 20));
  EXPECT_LE(file.largest, (size_t{1} << 20) + 64);
  // A failing piece ends the export there.
  ScriptedFile failing(ScriptedFile::Fail::Write, 1);
  EXPECT_FALSE(WriteWaveformText(failing, "/x/wave.txt", channels));
  EXPECT_EQ(failing.steps, (std::vector<std::string>{"open", "write", "write", "abandon"}));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ExportDir : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(mkdtemp(dir), nullptr); }
  void TearDown() override {
    for (const std::string& f : made) std::remove(f.c_str());
    EXPECT_EQ(rmdir(dir), 0) << "a file was left behind in " << dir;
  }
  std::string Path(const char* name) {
    made.push_back(std::string(dir) + "/" + name);
    return made.back();
  }
  char dir[32] = "/tmp/brisolt-export-XXXXXX";
  std::vector<std::string> made;
};

// A new export replaces an older file only once it is complete.
TEST_F(ExportDir, AnOlderFileIsReplacedWhole) {
  const std::string path = Path("wave.txt");
  { std::ofstream(path) << "older export, longer than the new one ..........................\n"; }
  const std::vector<ExportChannel> channels{On({25}, 1000, 1000.0)};
  ASSERT_TRUE(WriteWaveformTextFile(path, channels));
  EXPECT_EQ(ReadFile(path), FormatWaveformText(channels));
}

// The file system refuses the bytes part way (the file-size limit of the
// process): the writer reports it, the older file keeps its bytes and no
// partial file remains.
TEST_F(ExportDir, AWriteThatFailsLeavesTheOlderFileUntouched) {
  const std::string path = Path("wave.txt");
  { std::ofstream(path) << "older export\n"; }
  const std::vector<ExportChannel> channels{On(std::vector<int16_t>(4000, 25), 1000, 1000.0)};
  bool ok = true;
  {
    testsupport::FileSizeLimit full(4096);
    if (!full.Active()) GTEST_SKIP() << full.SkipReason();
    ok = WriteWaveformTextFile(path, channels);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadFile(path), "older export\n");
}

// A path that is no regular file is written in place, never renamed over.
TEST_F(ExportDir, ALinkIsWrittenThroughNotReplaced) {
  const std::string target = Path("target.txt");
  const std::string link = Path("link.txt");
  { std::ofstream(target) << "old\n"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::vector<ExportChannel> channels{On({25}, 1000, 1000.0)};
  ASSERT_TRUE(WriteWaveformTextFile(link, channels));
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(target), FormatWaveformText(channels));
}

}  // namespace
