// What a user meets at the bench through the frame: the files the save
// dialogs name (a typed extension the program writes is kept and gives the
// image's format, an export's typed name is kept; a bare name takes the
// chosen type's extension), the help the Content command opens, disabled controls that look
// disabled in every look, the status bar's link icon on the bar's own
// colour, and radio marks on the menu groups of one choice.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <common/appui/help.h>
#include <common/appui/testing/desktop_open_spy.h>
#include <common/lang/langres.h>
#include <testsupport/file_size_limit.h>
#include <testsupport/image_diff.h>
#include <testsupport/special_files.h>

#include "frame_fixture.h"
#include "scope/ui/commands.h"
#include "scope/ui/dialogs.h"
#include "scope/ui/main_view.h"
#include "scope/ui/product_model.h"
#include "scope/ui/toolbars.h"

namespace scope::ui::testing {

using appui::testing::DesktopOpenSpy;

namespace {

const QStringList kImageFilters = {QStringLiteral("Bmp File(*.bmp)"), QStringLiteral("Jpeg File(*.jpg)"),
                                   QStringLiteral("PNG File(*.png)")};
const QStringList kExportFilters = {QStringLiteral("Text File(*.txt)"), QStringLiteral("CSV File(*.csv)"),
                                    QStringLiteral("Excel File(*.xls)"), QStringLiteral("Word File(*.doc)")};

// The format a file's first bytes name.
std::string FormatOfBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "missing";
  const QByteArray head = f.read(8);
  if (head.startsWith("BM")) return "BMP";
  if (head.startsWith("\xFF\xD8\xFF")) return "JPEG";
  if (head.startsWith("\x89PNG\r\n\x1A\n")) return "PNG";
  return "unknown";
}

class FrameFilesTest : public FrameTest {
 protected:
  // The frame with the real product, so the view has a picture to save,
  // and the save dialogs answered with `typed` and the filter `chosen`.
  void MakeWithProduct() {
    product = CreateProductModel();
    ASSERT_NE(product, nullptr);
    FrameOptions o = TestOptions();
    o.save_dialog = [this](const QString& title, const QString&,
                           const QStringList& filters) -> std::optional<SaveChoice> {
      titles.push_back(title.toStdString());
      offered = filters;
      if (typed.isEmpty()) return std::nullopt;  // Cancel
      return SaveChoice{dir.filePath(typed), filters.value(chosen)};
    };
    frame = std::make_unique<CMainFrame>(o);
    frame->SetWorkerLink(&workers);
    frame->InitAfterShow(product.get());
    frame->View()->resize(400, 300);
    frame->View()->RenderNow();
    workers.Take();
  }

  std::unique_ptr<IScopeModel> product;
  QTemporaryDir dir;
  QString typed;
  int chosen = 0;
  std::vector<std::string> titles;
  QStringList offered;
};

TEST(SavePath, TheChosenFilterCompletesABareName) {
  const struct {
    const char* path;
    int filter;
    const char* want;
  } cases[] = {
      {"/d/shot", 2, "/d/shot.png"},
      {"/d/shot", 1, "/d/shot.jpg"},
      {"/d/shot", 0, "/d/shot.bmp"},
      {"/d/shot.bmp", 2, "/d/shot.bmp"},
      {"/d/shot.PNG", 0, "/d/shot.PNG"},
      {"/d/run.2024", 2, "/d/run.2024.png"},
      {"/d/my.dir/shot", 1, "/d/my.dir/shot.jpg"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PathWithFilterExtension(QString::fromUtf8(c.path), kImageFilters, kImageFilters[c.filter]),
              QString::fromUtf8(c.want))
        << c.path << " " << c.filter;
  // With the extensions to keep named: the image writer's, or every one.
  const QStringList image_kept = ImageFileExtensions();
  const QStringList any = {QStringLiteral("*")};
  const struct {
    const char* path;
    int filter;
    const QStringList* kept;
    const char* want;
  } kept_cases[] = {
      {"/d/shot.jpeg", 0, &image_kept, "/d/shot.jpeg"}, {"/d/shot.JPG", 2, &image_kept, "/d/shot.JPG"},
      {"/d/shot.Jpeg", 2, &image_kept, "/d/shot.Jpeg"}, {"/d/shot.gif", 0, &image_kept, "/d/shot.gif.bmp"},
      {"/d/shot", 1, &image_kept, "/d/shot.jpg"},       {"/d/data.dat", 0, &any, "/d/data.dat"},
      {"/d/run.final", 1, &any, "/d/run.final"},        {"/d/run", 2, &any, "/d/run.png"},
  };
  for (const auto& c : kept_cases)
    EXPECT_EQ(PathWithFilterExtension(QString::fromUtf8(c.path), kImageFilters, kImageFilters[c.filter], *c.kept)
                  .toStdString(),
              c.want)
        << c.path;
  EXPECT_EQ(FilterExtension(QStringLiteral("Brisolt Files (*.spj)")), QStringLiteral("spj"));
  EXPECT_EQ(FilterExtension(QStringLiteral("All")), QString());
  // A filter without an extension leaves the name as typed.
  EXPECT_EQ(PathWithFilterExtension(QStringLiteral("/d/x"), {QStringLiteral("All")}, QStringLiteral("All")),
            QStringLiteral("/d/x"));
}

// The saved image's format, read from its bytes, for each chosen type with
// and without a typed extension; the success box follows the file.
TEST_F(FrameFilesTest, SaveAsImageWritesTheChosenTypeUnderItsExtension) {
  MakeWithProduct();
  const struct {
    const char* typed;
    int filter;
    const char* file;
    const char* format;
  } cases[] = {
      {"a", 0, "a.bmp", "BMP"},       {"b", 1, "b.jpg", "JPEG"},
      {"c", 2, "c.png", "PNG"},       {"d.png", 0, "d.png", "PNG"},
      {"e.bmp", 2, "e.bmp", "BMP"},   {"f.jpg", 2, "f.jpg", "JPEG"},
      {"g.v2", 2, "g.v2.png", "PNG"}, {"shot.jpeg", 0, "shot.jpeg", "JPEG"},
      {"h.JPG", 2, "h.JPG", "JPEG"},  {"i.JPEG", 0, "i.JPEG", "JPEG"},
      {"j.Png", 1, "j.Png", "PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    typed = QString::fromUtf8(c.typed);
    chosen = c.filter;
    messages.clear();
    for (int id : {cmd::kSaveImageNormal, cmd::kSaveImageInverse}) {
      QFile::remove(dir.filePath(QString::fromUtf8(c.file)));
      ASSERT_TRUE(frame->Commands().Execute(id));
      EXPECT_EQ(FormatOfBytes(dir.filePath(QString::fromUtf8(c.file))), c.format) << id;
    }
    EXPECT_EQ(messages, (std::vector<std::string>(2, "The image saved successfully!")));
  }
  EXPECT_EQ(offered, kImageFilters);
  EXPECT_EQ(titles.front(), "Save Image...");
  // Only the named files were written.
  EXPECT_EQ(static_cast<std::size_t>(QDir(dir.path()).entryList(QDir::Files).size()), std::size(cases));
  // Cancel writes nothing and says nothing.
  typed.clear();
  messages.clear();
  ASSERT_TRUE(frame->Commands().Execute(cmd::kSaveImageNormal));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(static_cast<std::size_t>(QDir(dir.path()).entryList(QDir::Files).size()), std::size(cases));
}

// A name completed after the dialog ("k.v2" becomes "k.v2.png") was not
// the one the dialog asked about: when it exists, the frame asks before
// replacing it, and No leaves it as it was.
TEST_F(FrameFilesTest, ACompletedNameThatExistsIsReplacedOnlyWhenTheUserSaysSo) {
  MakeWithProduct();
  const QString completed = dir.filePath(QStringLiteral("k.v2.png"));
  WriteFile(completed, "the user's own file");
  typed = QStringLiteral("k.v2");
  chosen = 2;
  answer = false;
  messages.clear();
  ASSERT_TRUE(frame->Commands().Execute(cmd::kSaveImageNormal));
  EXPECT_EQ(messages, std::vector<std::string>{"k.v2.png already exists.\nDo you want to replace it?"});
  QFile kept(completed);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll().toStdString(), "the user's own file");
  kept.close();
  answer = true;
  messages.clear();
  ASSERT_TRUE(frame->Commands().Execute(cmd::kSaveImageNormal));
  EXPECT_EQ(messages, (std::vector<std::string>{"k.v2.png already exists.\nDo you want to replace it?",
                                                "The image saved successfully!"}));
  EXPECT_EQ(FormatOfBytes(completed), "PNG");
  // A name kept as typed was the dialog's to ask about: no second question.
  messages.clear();
  typed = QStringLiteral("k.v2.png");
  ASSERT_TRUE(frame->Commands().Execute(cmd::kSaveImageNormal));
  EXPECT_EQ(messages, std::vector<std::string>{"The image saved successfully!"});
}

// The scope's own messages about files are in the chosen language, each
// text by its key: a document that cannot be opened (a folder, one too
// large) or saved (onto a folder), an image saved onto a folder, the question
// before a completed name replaces a file. A text the language lacks (the
// image failure, 10094) stays the built-in English one, and the built-in
// language shows them all in English.
TEST_F(FrameFilesTest, TheMessagesAboutFilesAreInTheChosenLanguage) {
  WriteFile(langDir.path() + "/de.lug",
            "[App]\r\n8888=Deutsch\r\n"
            "10110=Das Dokument %1 wurde nicht gespeichert.\r\n"
            "10111=Das Dokument %1 wurde nicht gelesen.\r\n"
            "10112=Die Datei ist zu gro\xC3\x9F f\xC3\xBCr ein Dokument.\r\n"
            "10113=%1 gibt es schon.\r\n"
            "10114=Ersetzen?\r\n"
            "10115=Das ist keine gew\xC3\xB6hnliche Datei.\r\n");
  MakeWithProduct();
  const QString folder = dir.filePath(QStringLiteral("folder.spj"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString image_folder = dir.filePath(QStringLiteral("folder.png"));
  ASSERT_TRUE(QDir().mkdir(image_folder));
  const QString large = dir.filePath(QStringLiteral("large.spj"));
  {
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(17 * 1024 * 1024));  // sparse: past the document cap
  }
  WriteFile(dir.filePath(QStringLiteral("k.v2.png")), "the user's own file");
  const std::string f = folder.toStdString(), l = large.toStdString();
  const struct {
    const char* what;
    std::function<void()> act;
    std::string english, chosen;
  } cases[] = {
      {"open a folder", [&] { frame->OpenDocument(folder); },
       "The document " + f + " could not be opened.\nThis is not a regular file (a folder, a device or a pipe).",
       "Das Dokument " + f + " wurde nicht gelesen.\nDas ist keine gew\xC3\xB6hnliche Datei."},
      {"open a large file", [&] { frame->OpenDocument(large); },
       "The document " + l + " could not be opened.\nThe file is too large to be a document.",
       "Das Dokument " + l + " wurde nicht gelesen.\nDie Datei ist zu gro\xC3\x9F f\xC3\xBCr ein Dokument."},
      {"save onto a folder",
       [&] {
         frame->SetDocumentPath(folder);
         frame->SaveDocument();
       },
       "The document " + f + " could not be saved.\nThis is not a regular file (a folder, a device or a pipe).",
       "Das Dokument " + f + " wurde nicht gespeichert.\nDas ist keine gew\xC3\xB6hnliche Datei."},
      {"an image onto a folder",
       [&] {
         typed = QStringLiteral("folder.png");
         frame->Commands().Execute(cmd::kSaveImageNormal);
       },
       "The image saved failed!\nThis is not a regular file (a folder, a device or a pipe).",
       "The image saved failed!\nDas ist keine gew\xC3\xB6hnliche Datei."},
      {"replace a completed name",
       [&] {
         typed = QStringLiteral("k.v2");
         chosen = 2;
         answer = false;
         frame->Commands().Execute(cmd::kSaveImageNormal);
         answer = true;
       },
       "k.v2.png already exists.\nDo you want to replace it?", "k.v2.png gibt es schon.\nErsetzen?"},
  };
  for (const int language : {9001, 32867, 9001}) {
    ASSERT_TRUE(frame->Commands().Execute(language));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (language == 9001 ? " (Deutsch)" : " (English)"));
      messages.clear();
      c.act();
      EXPECT_EQ(messages, std::vector<std::string>{language == 9001 ? c.chosen : c.english});
    }
  }
  EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("k.v2.png"))), "the user's own file");
}

// A save whose write fails (the disk is full) leaves the file that was
// there as it was, leaves no part of the new one beside it, and says it
// failed and why; each format, normal and inverted.
TEST_F(FrameFilesTest, AFailedImageWriteLeavesTheOldFileAsItWas) {
  MakeWithProduct();
  const std::string old_bytes = "the picture saved yesterday";
  for (const char* name : {"old.bmp", "old.jpg", "old.png"}) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(QString::fromLatin1(name));
    WriteFile(path, old_bytes);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    typed = QString::fromLatin1(name);
    for (int id : {cmd::kSaveImageNormal, cmd::kSaveImageInverse}) {
      messages.clear();
      {
        testsupport::FileSizeLimit full(256);
        if (!full.Active()) GTEST_SKIP() << full.SkipReason();
        ASSERT_TRUE(frame->Commands().Execute(id));
      }
      ASSERT_EQ(messages.size(), 1u) << id;
      // The system's reason under the failure text.
      EXPECT_EQ(messages[0], std::string("The image saved failed!\n") + std::strerror(EFBIG));
      EXPECT_EQ(FileBytes(path), old_bytes) << id;
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before) << id;
    }
    // Without the limit the same save replaces it.
    messages.clear();
    ASSERT_TRUE(frame->Commands().Execute(cmd::kSaveImageNormal));
    EXPECT_EQ(messages, std::vector<std::string>{"The image saved successfully!"});
    EXPECT_NE(FileBytes(path), old_bytes);
  }
}

// A target that is no regular file (a pipe with no reader, a link to a
// device, a folder) is refused at once with the reason, and stays what it
// was: the save neither waits on the pipe nor replaces it.
TEST_F(FrameFilesTest, AnImageSaveOntoAPipeADeviceOrAFolderIsRefusedAtOnce) {
  MakeWithProduct();
  const auto special = testsupport::MakeSpecialFiles(dir.path().toStdString(), ".png");
  if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
  for (const auto& f : special) {
    SCOPED_TRACE(f.kind);
    struct stat before {};
    ASSERT_EQ(::lstat(f.path.c_str(), &before), 0);
    typed = QFileInfo(QString::fromStdString(f.path)).fileName();
    messages.clear();
    ASSERT_TRUE(frame->Commands().Execute(cmd::kSaveImageNormal));
    EXPECT_EQ(messages, std::vector<std::string>{"The image saved failed!\nThis is not a regular file (a folder, a "
                                                 "device or a pipe)."});
    struct stat after {};
    ASSERT_EQ(::lstat(f.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // Nothing was left beside them.
  EXPECT_EQ(
      static_cast<std::size_t>(
          QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size()),
      special.size());
}

// Export Data names the file by the chosen type; a typed extension of one
// of the types stays.
TEST_F(FrameFilesTest, ExportDataTakesTheChosenFiltersExtension) {
  MakeWithProduct();
  const struct {
    const char* typed;
    int filter;
    const char* file;
  } cases[] = {
      {"run", 0, "run.txt"},       {"run", 1, "run.csv"},       {"run", 2, "run.xls"},
      {"run", 3, "run.doc"},       {"run.csv", 0, "run.csv"},   {"run.final", 1, "run.final"},
      {"data.dat", 0, "data.dat"}, {"DATA.TXT", 1, "DATA.TXT"}, {"log.2024.csv", 0, "log.2024.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.filter));
    typed = QString::fromUtf8(c.typed);
    chosen = c.filter;
    ASSERT_TRUE(frame->Commands().Execute(cmd::kExportData));
    std::vector<RecordingFrameLink::Entry> posted = workers.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].target, kData);
    EXPECT_EQ(posted[0].msg.id, ToUint(ScopeMessageId::RequestExport));
    const std::string* path = posted[0].msg.PayloadAs<std::string>();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(*path, dir.filePath(QString::fromUtf8(c.file)).toStdString());
  }
  EXPECT_EQ(offered, kExportFilters);
  EXPECT_EQ(titles.front(), "Save Data...");
  typed.clear();
  ASSERT_TRUE(frame->Commands().Execute(cmd::kExportData));
  EXPECT_TRUE(workers.Take().empty());
}

// Content opens the help of the build tree (laid out as an install) in the
// desktop's browser, without a message.
TEST_F(FrameTest, ContentOpensTheProgramsHelp) {
  Make();
  DesktopOpenSpy desktop;
  messages.clear();
  ASSERT_TRUE(frame->Commands().Execute(cmd::kHelpContents));
  const QString path = appui::HelpFilePath(QStringLiteral("brisolt"));
  EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/share/brisolt/help/Help-English.html"))) << path.toStdString();
  EXPECT_EQ(desktop.opened, std::vector<QUrl>{QUrl::fromLocalFile(path)});
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// Every message the help quotes is one the program shows, word for word:
// a text of its built-in language (the status bar's two link texts among
// them).
TEST(HelpTexts, EveryQuotedMessageIsOneTheProgramShows) {
  QFile help(appui::HelpFilePath(QStringLiteral("brisolt")));
  ASSERT_TRUE(help.open(QIODevice::ReadOnly)) << help.fileName().toStdString();
  const QString html = QString::fromUtf8(help.readAll());
  const std::span<const unsigned char> lug = BuiltInLanguageFile(LanguageProgram::Scope);
  ASSERT_FALSE(lug.empty());
  std::set<QString> texts;
  for (const QString& line :
       QString::fromLatin1(reinterpret_cast<const char*>(lug.data()), static_cast<qsizetype>(lug.size()))
           .split(QStringLiteral("\r\n")))
    if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) texts.insert(line.mid(eq + 1));
  std::set<QString> quoted;
  const QRegularExpression quote(QStringLiteral("<q>([^<]*)</q>"));
  for (auto it = quote.globalMatch(html); it.hasNext();) quoted.insert(it.next().captured(1).simplified());
  ASSERT_FALSE(quoted.empty());
  for (const QString& q : quoted) EXPECT_TRUE(texts.count(q) == 1) << q.toStdString();
  for (const char* status : {"Connected", "No instrument was connected"})
    EXPECT_EQ(quoted.count(QString::fromLatin1(status)), 1u) << status;
}

// In each look the frame's disabled Math button, the disabled Average Count
// items and the connection dialog's address field while USB is chosen look
// different from their enabled selves.
TEST_F(FrameTest, DisabledControlsLookDisabledInEveryLook) {
  Make();
  frame->show();
  QApplication::processEvents();
  for (int look : {210, 209, 215, 216, 217, 218}) {
    SCOPED_TRACE(look);
    ASSERT_TRUE(frame->Commands().Execute(look));
    QApplication::processEvents();

    QToolButton* math = frame->VerticalToolBar()->Button(cmd::kMath);
    ASSERT_NE(math, nullptr);
    model.math = false;
    frame->Commands().Refresh();
    ASSERT_FALSE(math->isEnabled());
    const QImage math_off = math->grab().toImage();
    const QPalette p = math->palette();
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::ButtonText), p.color(QPalette::Active, QPalette::ButtonText));
    model.math = true;
    frame->Commands().Refresh();
    ASSERT_TRUE(math->isEnabled());
    EXPECT_GT(testsupport::DifferingPixels(math_off, math->grab().toImage()), 10)
        << "the disabled Math button looks enabled";

    model.acquire = 0;
    frame->Commands().Refresh();
    QAction* average = frame->Commands().Action(cmd::kAverageCount0);
    ASSERT_FALSE(average->isEnabled());
    const QPalette menu = QApplication::palette("QMenu");
    EXPECT_NE(menu.color(QPalette::Disabled, QPalette::ButtonText), menu.color(QPalette::Active, QPalette::ButtonText));
    EXPECT_NE(menu.color(QPalette::Disabled, QPalette::WindowText), menu.color(QPalette::Active, QPalette::WindowText));

    int type = 0;
    std::string address = "127.0.0.1";
    CDlgCommunicationType dlg(&type, &address, nullptr, frame.get());
    dlg.show();
    QApplication::processEvents();
    ASSERT_FALSE(dlg.AddressEdit()->isEnabled());
    const QImage address_off = dlg.AddressEdit()->grab().toImage();
    dlg.Radio(1)->click();
    QApplication::processEvents();
    ASSERT_TRUE(dlg.AddressEdit()->isEnabled());
    EXPECT_GT(testsupport::DifferingPixels(address_off, dlg.AddressEdit()->grab().toImage()), 10)
        << "the disabled address field looks enabled";
  }
  frame->Commands().Execute(210);
}

// The link icon stands on the status bar's own colour in every look.
TEST_F(FrameTest, TheLinkIconIsTransparentAroundItsPicture) {
  Make();
  for (bool on : {false, true}) {
    model.connected = on;
    frame->UpdateConnectionStatus();
    auto* pane = frame->statusBar()->findChild<QLabel*>(QStringLiteral("pane101"));
    ASSERT_NE(pane, nullptr);
    const QImage icon = pane->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
      EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << on << " " << corner.x() << "," << corner.y();
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) opaque += qAlpha(icon.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 20) << "the rings are drawn";
  }
}

// The look, time-mode, acquire-mode, source and average-count items are
// each one exclusive group (radio marks); the channel and display items
// keep their check marks.
TEST_F(FrameTest, MenuGroupsOfOneChoiceCarryRadioMarks) {
  Make();
  appui::CommandRegistry& r = frame->Commands();
  const std::vector<std::vector<int>> groups = {
      {210, 209, 215, 216, 217, 218},
      {cmd::kTimeModeYT, cmd::kTimeModeXY},
      {cmd::kAcquireMode0, cmd::kAcquireMode0 + 1, cmd::kAcquireMode0 + 2, cmd::kAcquireMode0 + 3},
      {cmd::kXSource0, cmd::kXSource0 + 1, cmd::kXSource0 + 2, cmd::kXSource0 + 3},
      {cmd::kYSource0, cmd::kYSource0 + 1, cmd::kYSource0 + 2, cmd::kYSource0 + 3},
      {cmd::kAverageCount0, cmd::kAverageCount0 + 1, cmd::kAverageCount0 + 2, cmd::kAverageCount0 + 3,
       cmd::kAverageCount0 + 4, cmd::kAverageCount0 + 5},
  };
  for (const std::vector<int>& ids : groups) {
    QActionGroup* group = r.Action(ids.front())->actionGroup();
    ASSERT_NE(group, nullptr) << ids.front();
    EXPECT_TRUE(group->isExclusive()) << ids.front();
    EXPECT_EQ(group->actions().size(), static_cast<qsizetype>(ids.size())) << ids.front();
    for (int id : ids) EXPECT_EQ(r.Action(id)->actionGroup(), group) << id;
  }
  EXPECT_EQ(r.Action(cmd::kChannelOn[0])->actionGroup(), nullptr);
  // The model decides the mark.
  model.acquire = 2;
  r.Refresh();
  EXPECT_TRUE(r.Action(cmd::kAcquireMode0 + 2)->isChecked());
  EXPECT_FALSE(r.Action(cmd::kAcquireMode0)->isChecked());
}

}  // namespace
}  // namespace scope::ui::testing
