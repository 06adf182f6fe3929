/*
 * Tests the frame's CSV and ARB export and import commands end to end on real files. The fixture
 * answers the dialogs: next_path_ is the path the file dialog hands back, with empty meaning
 * cancelled. messages_ gathers each message text, choices_ records which file dialog was asked
 * for, and real_boxes_ lets real message boxes appear. A test sets next_path_, runs a command with
 * Execute, and checks the message texts and the bytes on disk through ReadAll and WriteAll. It
 * also checks that a refused or failed load leaves Product's samples and wave type as they were.
 */
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <testsupport/file_size_limit.h>

#include "frame_fixture.h"

namespace quennet::app::testing {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as an empty array, so a missing or unreadable file compares
  // unequal to any saved bytes.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // An ASSERT here ends only this helper, not the calling test, so a failed open shows up later as
  // a wrong message or wrong data.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST_F(FrameTest, ExportAndImportCsv) {
  CMainFrame& f = Make();
  next_path_ = dir_.filePath("wave.csv");
  ASSERT_TRUE(f.Execute(cmd::kExportCsv));
  EXPECT_EQ(choices_.back(), FileChoice::ExportCsv);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "The waveform data saved successfully!");
  const QByteArray csv = ReadAll(next_path_);
  // 8192 lines, one per sample, each written with eight decimals and ended by CR LF.
  EXPECT_EQ(csv.count('\n'), 8192);
  EXPECT_TRUE(csv.startsWith("0.00000000\r\n"));
  EXPECT_EQ(csv.split('\n').at(1024), "0.50000000\r");

  next_path_ = dir_.filePath("three.CSV");
  // Three values with mixed line ends, no final line end and an upper-case extension; only samples
  // 0 to 2 change, the rest keep their values.
  WriteAll(next_path_, "1\r\n-1\n0.25");
  const double kept = Product().Samples()[3];
  ASSERT_TRUE(f.Execute(cmd::kImportCsv));
  EXPECT_EQ(messages_.back(), "Successfully import waveform data!");
  EXPECT_EQ(Product().Samples()[0], 1.0);
  EXPECT_EQ(Product().Samples()[1], -1.0);
  EXPECT_EQ(Product().Samples()[2], 0.25);
  EXPECT_EQ(Product().Samples()[3], kept);
  EXPECT_EQ(Product().WaveTypeCode(), -1);
  // An imported wave is custom, so the cycles control is disabled.
  EXPECT_FALSE(f.Spin(SpinField::Cycles)->isEnabled());
}

TEST_F(FrameTest, ABadCsvLosesNothing) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  };
  // Each bad file is refused whole with one message that names the first bad line, counted from 1,
  // and why it failed; a .txt name is refused as not CSV even though its value is good.
  const Case cases[] = {
      {"nan.csv", "0.1\nnan\n0.3\n",
       "The CSV file holds a line that is not one number!\nLine 2: the value is not a number (NaN)."},
      {"inf.csv", "0.1\n-inf\n", "The CSV file holds a line that is not one number!\nLine 2: the value is infinite."},
      {"infinity.csv", "0.1\r\n0.2\r\n+Infinity\r\n",
       "The CSV file holds a line that is not one number!\nLine 3: the value is infinite."},
      {"huge.csv", "1e999\n", "The CSV file holds a line that is not one number!\nLine 1: the value is out of range."},
      {"header.csv", "index,value\r\n0,0.5\r\n",
       "The CSV file holds a line that is not one number!\nLine 1: found \"index,value\"."},
      {"pairs.csv", "0,0.5\n1,0.25\n", "The CSV file holds a line that is not one number!\nLine 1: found \"0,0.5\"."},
      {"comma.csv", "0,5\n0,25\n", "The CSV file holds a line that is not one number!\nLine 1: found \"0,5\"."},
      {"percent.csv", "0.5\n%1 %2\n", "The CSV file holds a line that is not one number!\nLine 2: found \"%1 %2\"."},
      {"gap.csv", "0.5\n\n0.25\n", "The CSV file holds a line that is not one number!\nLine 2: an empty line."},
      {"empty.csv", "", "The CSV file holds no value!"},
      {"wave.txt", "0.1\n", "This is not a CSV file!"},
  };
  CMainFrame& f = Make();
  const std::vector<double> before = Product().Samples();
  for (const auto& c : cases) {
    next_path_ = dir_.filePath(c.name);
    WriteAll(next_path_, c.bytes);
    messages_.clear();
    ASSERT_TRUE(f.Execute(cmd::kImportCsv));
    ASSERT_EQ(messages_.size(), 1u) << c.name;
    EXPECT_EQ(messages_[0], c.message) << c.name;
    // A refusal leaves the samples and the wave type as they were before the attempt.
    EXPECT_EQ(Product().Samples(), before) << c.name;
    EXPECT_EQ(Product().WaveTypeCode(), 0) << c.name;
  }
  messages_.clear();
  next_path_ = dir_.filePath("missing.csv");
  f.Execute(cmd::kImportCsv);
  ASSERT_EQ(messages_.size(), 1u);
  // An open failure reports the system's text for the error after a fixed prefix.
  EXPECT_EQ(messages_[0], "Can not open file: No such file or directory");
  messages_.clear();
  next_path_.clear();  // cancelled
  f.Execute(cmd::kImportCsv);
  // A cancelled dialog shows nothing and changes nothing.
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Product().Samples(), before);
}

TEST_F(FrameTest, ExportAndImportArb) {
  CMainFrame& f = Make();
  next_path_ = dir_.filePath("wave.arb");
  ASSERT_TRUE(f.Execute(cmd::kExportArb));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "The waveform data saved successfully!");
  const QByteArray arb = ReadAll(next_path_);
  // 16392 bytes: an 8-byte header and 8192 samples of two bytes each, 8 + 8192 * 2.
  ASSERT_EQ(arb.size(), 16392);
  EXPECT_EQ(arb.left(4), QByteArray("arb\0", 4));

  const std::vector<double> saved = Product().Samples();
  f.Execute(cmd::kSquare);
  messages_.clear();
  ASSERT_TRUE(f.Execute(cmd::kImportArb));
  EXPECT_EQ(messages_.back(), "Successfully import waveform data!");
  // Codes run from 0 to 4095 over -1 to 1, so a round trip may move a sample by one code step, 2 /
  // 4095; every 61st sample is checked.
  for (int i = 0; i < 8192; i += 61) ASSERT_NEAR(Product().Samples()[i], saved[i], 2.0 / 4095) << i;
  EXPECT_EQ(Product().WaveTypeCode(), -1);

  // Too short: refused with the ARB text, nothing lost.
  const std::vector<double> now = Product().Samples();
  next_path_ = dir_.filePath("short.arb");
  WriteAll(next_path_, arb.left(1000));
  messages_.clear();
  f.Execute(cmd::kImportArb);
  ASSERT_EQ(messages_.size(), 1u);
  // The size refusal names the file's actual size against the fixed 16392.
  EXPECT_EQ(messages_[0], "This is not a ARB file!\nThe file holds 1000 bytes; an ARB file holds 16392.");
  EXPECT_EQ(Product().Samples(), now);
  // Empty: the same, with its size.
  WriteAll(next_path_, QByteArray());
  messages_.clear();
  f.Execute(cmd::kImportArb);
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"This is not a ARB file!\nThe file holds 0 bytes; an ARB file holds 16392."}));
  EXPECT_EQ(Product().Samples(), now);
}

// A device as the target: refused at once, never written.
TEST_F(FrameTest, AFailingSaveIsReported) {
  // Writes to /dev/full fail, but it is a device, so both exports refuse it as not a regular file
  // before writing.
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here to fill";
  CMainFrame& f = Make();
  next_path_ = "/dev/full";
  ASSERT_TRUE(f.Execute(cmd::kExportCsv));
  EXPECT_EQ(messages_,
            (std::vector<std::string>{
                "The waveform data saved failed!\nThis is not a regular file (a folder, a device or a pipe)."}));
  messages_.clear();
  ASSERT_TRUE(f.Execute(cmd::kExportArb));
  // An ARB export reports in two messages, the open failure then the failed save, where a CSV
  // export joins both texts in one.
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"Cann't save file: This is not a regular file (a folder, a device or a pipe).",
                                      "The waveform data saved failed!"}));
}

// A save that fails part way leaves the old file as it was, and nothing
// beside it, and says so; the old file still imports as it was.
TEST_F(FrameTest, ASaveThatFailsPartWayKeepsTheOldFile) {
  CMainFrame& f = Make();
  for (const bool arb : {false, true}) {
    SCOPED_TRACE(arb ? "ARB" : "CSV");
    const QString path = dir_.filePath(arb ? "old.arb" : "old.csv");
    next_path_ = path;
    messages_.clear();
    ASSERT_TRUE(f.Execute(arb ? cmd::kExportArb : cmd::kExportCsv));
    const QByteArray old = ReadAll(path);
    // At over 8000 bytes any new export exceeds the 4096-byte limit set below, so each write fails
    // part way.
    ASSERT_GT(old.size(), 8000);
    f.Execute(cmd::kSquare);
    messages_.clear();
    {
      // The limit holds only inside this block, so the checks afterwards can read the files
      // freely; where the limit cannot be set the whole test is skipped.
      testsupport::FileSizeLimit limit(4096);
      if (!limit.Active()) GTEST_SKIP() << limit.SkipReason();
      ASSERT_TRUE(f.Execute(arb ? cmd::kExportArb : cmd::kExportCsv));
    }
    if (arb)
      EXPECT_EQ(messages_,
                (std::vector<std::string>{"Cann't save file: File too large", "The waveform data saved failed!"}));
    else
      EXPECT_EQ(messages_, (std::vector<std::string>{"The waveform data saved failed!\nFile too large"}));
    EXPECT_EQ(ReadAll(path), old) << "the old file as it was";
    // No entry whose name contains .part may remain in the folder after the failed save, for
    // either format.
    EXPECT_EQ(
        QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".part").size(), 0)
        << "no partial file";
  }
}

// A named pipe nobody reads as the target: refused at once, the window
// never waits on it.
TEST_F(FrameTest, APipeAsTheTargetIsRefusedAtOnce) {
  const QString fifo_csv = dir_.filePath("pipe.csv");
  const QString fifo_arb = dir_.filePath("pipe.arb");
  // Both FIFOs must be made or the test is skipped; nothing ever reads them, so opening one for
  // writing would wait for a reader.
  if (::mkfifo(fifo_csv.toLocal8Bit().constData(), 0600) != 0 ||
      ::mkfifo(fifo_arb.toLocal8Bit().constData(), 0600) != 0)
    GTEST_SKIP() << "no FIFO here";
  CMainFrame& f = Make();
  QElapsedTimer t;
  t.start();
  next_path_ = fifo_csv;
  ASSERT_TRUE(f.Execute(cmd::kExportCsv));
  next_path_ = fifo_arb;
  ASSERT_TRUE(f.Execute(cmd::kExportArb));
  // Both refusals together must take under two seconds.
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_EQ(messages_,
            (std::vector<std::string>{
                "The waveform data saved failed!\nThis is not a regular file (a folder, a device or a pipe).",
                "Cann't save file: This is not a regular file (a folder, a device or a pipe).",
                "The waveform data saved failed!"}));
}

// The refusal of a folder, a pipe or a device is the chosen language's
// (key 10115) under each fixed text and under the keyed failure; the
// built-in language shows it in English.
TEST_F(FrameTest, TheRefusalOfATargetIsInTheChosenLanguage) {
  const QString folder = dir_.filePath("language");
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteAll(folder + "/de.lug",
           "[App]\r\n8888=Deutsch\r\n10007=Nicht gespeichert!\r\n"
           "10115=Das ist keine gew\xC3\xB6hnliche Datei.\r\n");
  language_folder_ = folder;
  // Folders named like data files serve as targets that are not regular files, for export and
  // import alike.
  ASSERT_TRUE(QDir().mkpath(dir_.filePath("folder.csv")));
  ASSERT_TRUE(QDir().mkpath(dir_.filePath("folder.arb")));
  CMainFrame& f = Make();
  const struct {
    int command;
    const char* file;
    std::vector<std::string> english, chosen;
  } cases[] = {
      {cmd::kExportCsv,
       "folder.csv",
       {"The waveform data saved failed!\nThis is not a regular file (a folder, a device or a pipe)."},
       {"Nicht gespeichert!\nDas ist keine gew\xC3\xB6hnliche Datei."}},
      {cmd::kExportArb,
       "folder.arb",
       {"Cann't save file: This is not a regular file (a folder, a device or a pipe).",
        "The waveform data saved failed!"},
       {"Cann't save file: Das ist keine gew\xC3\xB6hnliche Datei.", "Nicht gespeichert!"}},
      {cmd::kImportCsv,
       "folder.csv",
       {"Can not open file: This is not a regular file (a folder, a device or a pipe)."},
       {"Can not open file: Das ist keine gew\xC3\xB6hnliche Datei."}},
      {cmd::kImportArb,
       "folder.arb",
       {"Can not open file: This is not a regular file (a folder, a device or a pipe)."},
       {"Can not open file: Das ist keine gew\xC3\xB6hnliche Datei."}},
  };
  const std::vector<double> before = Product().Samples();
  // The chosen language runs first, then the built-in one; in both, the fixed prefixes before the
  // colon stay as they are and only the keyed texts change.
  for (const int language : {cmd::kLanguageFirst, cmd::kLanguageDefault}) {
    ASSERT_TRUE(f.Execute(language));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (language == cmd::kLanguageFirst ? " (Deutsch)" : " (English)"));
      next_path_ = dir_.filePath(c.file);
      messages_.clear();
      ASSERT_TRUE(f.Execute(c.command));
      EXPECT_EQ(messages_, language == cmd::kLanguageFirst ? c.chosen : c.english);
    }
  }
  // No refused import touched the samples.
  EXPECT_EQ(Product().Samples(), before);
}

// An ARB file of 16-bit codes, and a spreadsheet's CSV with its mark.
TEST_F(FrameTest, AWideArbIsRefusedAndAMarkedCsvIsRead) {
  CMainFrame& f = Make();
  const std::vector<double> before = Product().Samples();
  next_path_ = dir_.filePath("wide.arb");
  QByteArray wide("arb\0\x00\x11\x00\x00", 8);
  // Each two-byte code 61440 lies above 4095, so the file is refused at its first sample.
  for (int i = 0; i < 8192; ++i) wide.append("\x00\xF0", 2);  // 61440
  WriteAll(next_path_, wide);
  ASSERT_TRUE(f.Execute(cmd::kImportArb));
  EXPECT_EQ(messages_, (std::vector<std::string>{"This is not a ARB file!\nSample 1 holds the code 61440; the "
                                                 "generator takes codes 0 to 4095."}));
  EXPECT_EQ(Product().Samples(), before);
  messages_.clear();
  next_path_ = dir_.filePath("utf8.csv");
  WriteAll(next_path_,
           "\xEF\xBB\xBF"
           "0.5\r\n-0.25\r\n");
  ASSERT_TRUE(f.Execute(cmd::kImportCsv));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Successfully import waveform data!"}));
  EXPECT_EQ(Product().Samples()[0], 0.5);
  EXPECT_EQ(Product().Samples()[1], -0.25);
}

TEST_F(FrameTest, ASaveIntoAMissingFolderIsReported) {
  CMainFrame& f = Make();
  next_path_ = dir_.filePath("no/such/folder/w.arb");
  f.Execute(cmd::kExportArb);
  // A save into a missing folder reports the system's error: ARB as two messages, CSV as one
  // joined text.
  EXPECT_EQ(messages_, (std::vector<std::string>{"Cann't save file: No such file or directory",
                                                 "The waveform data saved failed!"}));
  messages_.clear();
  next_path_ = dir_.filePath("no/such/folder/w.csv");
  f.Execute(cmd::kExportCsv);
  EXPECT_EQ(messages_, (std::vector<std::string>{"The waveform data saved failed!\nNo such file or directory"}));
}

// Refusals and failures come up with the warning icon, what was done with
// the information icon: the real boxes, answered as they show.
TEST_F(FrameTest, RefusalsShowTheWarningIcon) {
  real_boxes_ = true;
  CMainFrame& f = Make();
  std::vector<std::pair<QMessageBox::Icon, QString>> shown;
  QTimer answer;
  answer.setInterval(10);
  // Every 10 ms the timer looks for an open modal message box, records its icon and text, and
  // closes it with Ok, so the command's modal loop returns and the test goes on.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown.emplace_back(box->icon(), box->text());
      box->done(QMessageBox::Ok);
    }
  });
  answer.start();
  struct Case {
    const char* name;
    QByteArray bytes;
    QMessageBox::Icon icon;
  };
  const Case kCases[] = {
      {"good.csv", "0.5\n", QMessageBox::Information},
      {"header.csv", "index,value\n", QMessageBox::Warning},
      {"empty.csv", "", QMessageBox::Warning},
      {"wave.txt", "0.5\n", QMessageBox::Warning},
      {"missing.csv", QByteArray(), QMessageBox::Warning},
      {"short.arb", "arb", QMessageBox::Warning},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    next_path_ = dir_.filePath(c.name);
    // missing.csv is never written, so its import fails to open and warns.
    if (std::string(c.name) != "missing.csv") WriteAll(next_path_, c.bytes);
    shown.clear();
    ASSERT_TRUE(f.Execute(QString(c.name).endsWith(".arb") ? cmd::kImportArb : cmd::kImportCsv));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, c.icon) << shown[0].second.toStdString();
  }
  next_path_ = dir_.filePath("no/such/folder/w.arb");
  shown.clear();
  f.Execute(cmd::kExportArb);
  // A save into a missing folder shows two warnings, the open failure and the failed save.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, QMessageBox::Warning);
  EXPECT_EQ(shown[1].first, QMessageBox::Warning) << "saved failed";
  next_path_ = dir_.filePath("w.arb");
  shown.clear();
  f.Execute(cmd::kExportArb);
  ASSERT_EQ(shown.size(), 1u);
  // A good save shows one box, with the information icon.
  EXPECT_EQ(shown[0].first, QMessageBox::Information) << "saved";
}

}  // namespace
}  // namespace quennet::app::testing
