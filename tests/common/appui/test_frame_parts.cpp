// The language menu, status bar, About box, message boxes, address field
// and printing as a program's frame uses them.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QValidator>

#include <gtest/gtest.h>

#include <common/appui/about_box.h>
#include <common/appui/address_field.h>
#include <common/appui/commands.h>
#include <common/appui/help.h>
#include <common/appui/language_menu.h>
#include <common/appui/message_box.h>
#include <common/appui/printer.h>
#include <common/appui/qt_lang.h>
#include <common/appui/status_bar.h>
#include <common/appui/testing/desktop_open_spy.h>
#include <common/lang/langtable.h>
#include <testsupport/file_size_limit.h>
#include <testsupport/main_language.h>

namespace appui {
namespace {

void WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  // An ASSERT here returns from this helper only, and the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// An editor-like frame: "&About" with the Language submenu, the editor's
// default-language command 32799 and its table.
class LanguageMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Two language files: the 8888 entry is the name the menu shows for the file, 800 relabels the
    // "&About" menu, and 10009 is a text the test reads back. The second file's name holds a UTF-8
    // multi-byte character.
    WriteFile(dir.path() + "/a-de.lug", "[App]\r\n8888=Deutsch\r\n800=&Info\r\n10009=Zyklen\r\n");
    WriteFile(dir.path() + "/b-fr.lug",
              "[App]\r\n8888=Fran\xC3\xA7"
              "ais\r\n800=&Apropos\r\n");
  }
  // The table is set up first from the folder and the stored index, and then the menu over it. The
  // two callbacks record each index stored and count each relabel, which the tests check
  // afterwards.
  void Make(const std::string& folder, int stored) {
    SetUpLanguageTable(table, LanguageProgram::Editor, folder, std::string(), stored);
    menu = std::make_unique<CLanguageMenu>(
        table, reg, 32799, [this](int i) { stored_.push_back(i); }, [this] { ++relabels; });
    QMenu* about = bar.addMenu(QStringLiteral("&About"));
    QMenu* language = about->addMenu(QStringLiteral("Language"));
    // The command 32799 is fetched only after the menu has been made with reg, and the test
    // requires that an action for it exists by then.
    QAction* def = reg.Action(32799);
    ASSERT_NE(def, nullptr);
    def->setText(QStringLiteral("Default(English)"));
    language->addAction(def);
    language->addSeparator();
    // The Language submenu already holds the default action and a separator, and Build adds one
    // item per language file after them.
    menu->SetMenus(&bar, language);
    menu->Build();
    // Checks the item that matches the table's index (-1 is the default). This call is the first
    // of the relabels counted below.
    menu->SetLanguage(table.GetCurrentIndex());
  }
  QTemporaryDir dir;
  CLanguageTable table{LanguageProgram::Editor};
  CommandRegistry reg;
  QMenuBar bar;
  std::unique_ptr<CLanguageMenu> menu;
  std::vector<int> stored_;
  int relabels = 0;
};

TEST_F(LanguageMenuTest, ItemsFollowTheFilesAndTheChoiceIsStoredAndChecked) {
  // Two fixed entries plus two files gives 4 actions, and the files' items carry 9001 and 9002 as
  // data. Running 9001 stores index 0, relabels the menu bar with "&Info" and loads "Zyklen".
  // Running 32799 stores -1 and brings back the built-in texts.
  Make(dir.path().toStdString() + "/", -1);
  const QList<QAction*> items = menu->Menu()->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[2]->data().toInt(), 9001);
  EXPECT_EQ(items[2]->text().toStdString(), "Deutsch");
  EXPECT_EQ(items[3]->data().toInt(), 9002);
  EXPECT_EQ(items[3]->text().toStdString(),
            "Fran\xC3\xA7"
            "ais");
  EXPECT_TRUE(*reg.IsChecked(32799));

  ASSERT_TRUE(reg.Execute(9001));
  EXPECT_EQ(stored_.back(), 0);
  EXPECT_EQ(bar.actions()[0]->text().toStdString(), "&Info");
  EXPECT_EQ(table.GetText(10009), "Zyklen");
  EXPECT_TRUE(*reg.IsChecked(9001));
  EXPECT_FALSE(*reg.IsChecked(9002));
  EXPECT_FALSE(*reg.IsChecked(32799));

  ASSERT_TRUE(reg.Execute(32799));  // the editor's "Default(English)"
  EXPECT_EQ(stored_.back(), -1);
  EXPECT_EQ(table.GetText(10009), "Cycles");  // the editor's built-in text
  EXPECT_TRUE(*reg.IsChecked(32799));
  EXPECT_EQ(relabels, 3);  // start, 9001, 32799: the program relabels after each switch
  // Building again does not duplicate the items.
  menu->Build();
  EXPECT_EQ(menu->Menu()->actions().size(), 4);
}

TEST_F(LanguageMenuTest, AStoredIndexOutsideTheFilesIsLimited) {
  // With two files the valid indices are 0 and 1: anything above clamps to 1 and anything below 0
  // becomes -1, the default. For example 100 gives 1 and -5 gives -1.
  const struct { int stored, expect; } kCases[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 1}, {100, 1}, {-5, -1}};
  for (auto c : kCases) {
    CLanguageTable t{LanguageProgram::Editor};
    SetUpLanguageTable(t, LanguageProgram::Editor, dir.path().toStdString() + "/", std::string(), c.stored);
    EXPECT_EQ(t.GetCurrentIndex(), c.expect) << c.stored;
  }
}

TEST_F(LanguageMenuTest, NoLanguageFolderLeavesOnlyTheDefault) {
  // A missing folder gives no files, so only the default and the separator remain. Stored index 3
  // becomes -1, and that -1 is what gets stored back.
  Make(dir.path().toStdString() + "/missing/", 3);
  EXPECT_EQ(menu->Menu()->actions().size(), 2);
  EXPECT_EQ(table.GetCurrentIndex(), -1);
  EXPECT_EQ(stored_.back(), -1);
}

TEST(LanguageFolder, EachProgramListsOnlyItsOwnFolder) {
  const std::string scope = ProgramLanguageFolder(LanguageProgram::Scope);
  const std::string editor = ProgramLanguageFolder(LanguageProgram::Editor);
  if (scope.empty()) GTEST_SKIP() << "the program's folder is unknown here";
  EXPECT_NE(scope, editor);
  // The finder searches sub-folders: neither folder may lie inside the other.
  EXPECT_NE(editor.rfind(scope, 0), 0u);
  EXPECT_NE(scope.rfind(editor, 0), 0u);
  EXPECT_TRUE(scope.ends_with("/language/brisolt/"));
  EXPECT_TRUE(editor.ends_with("/language/quennet/"));

  // Files of both programs side by side: each table lists its own.
  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkpath("language/brisolt") && QDir(root.path()).mkpath("language/quennet"));
  WriteFile(root.path() + "/language/brisolt/de.lug", "[App]\r\n8888=Scope\r\n");
  WriteFile(root.path() + "/language/quennet/de.lug", "[App]\r\n8888=Editor\r\n");
  for (auto [program, name] :
       {std::pair{LanguageProgram::Scope, "Scope"}, std::pair{LanguageProgram::Editor, "Editor"}}) {
    const std::string own = ProgramLanguageFolder(program);
    // Each program's folder is rebuilt under the temporary root from the part of its own path that
    // starts at "/language/". Each table therefore reads only the files written here.
    const std::string folder = root.path().toStdString() + own.substr(own.rfind("/language/"));
    CLanguageTable t{program};
    SetUpLanguageTable(t, program, folder, std::string(), 0);
    ASSERT_EQ(t.GetLanguageFileCount(), 1) << name;
    EXPECT_EQ(t.GetLanguageName(0), name);
  }
}

TEST(StatusPanes, FivePanesNamedByTheProgramsIds) {
  QMainWindow w;
  // The panes take their names from the base 105 given here, pane105 to pane109. A -1 in kWidths
  // means no fixed width is checked for that pane.
  CStatusPanes panes(w.statusBar(), 105);
  const int kWidths[5] = {-1, 150, 200, -1, 100};
  for (int i = 0; i < 5; ++i) {
    QLabel* l = panes.Label(i);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->objectName().toStdString(), "pane" + std::to_string(105 + i));
    EXPECT_EQ(l->text().toStdString(), " ");
    if (i == CStatusPanes::kClockPane) {
      // The layout's width is the least; the pane grows so any time fits.
      EXPECT_GE(l->maximumWidth(), kWidths[i]);
      // The clock pane must fit the widest clock text in the label's own font, not only the layout
      // width.
      EXPECT_GE(l->maximumWidth(), l->fontMetrics().horizontalAdvance(QStringLiteral("28-12-2000  20:28")));
    } else if (kWidths[i] > 0) {
      EXPECT_EQ(l->maximumWidth(), kWidths[i]) << i;
    }
  }
  EXPECT_FALSE(w.statusBar()->isSizeGripEnabled());
  panes.SetText(1, QStringLiteral("x: 100"));
  panes.SetTextColor(1, QColor(0xFF, 0, 0));
  EXPECT_EQ(panes.Text(1).toStdString(), "x: 100");
  EXPECT_EQ(panes.TextColor(1), QColor(0xFF, 0, 0));
  // Day-month-year, two blanks, then hour:minute; the 41 seconds are dropped.
  panes.ShowClock(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 41)));
  EXPECT_EQ(panes.Text(4).toStdString(), "05-03-2024  09:07");
  // A pane that is none is ignored.
  for (int bad : {-1, 5, 1000}) {
    panes.SetText(bad, QStringLiteral("lost"));
    EXPECT_EQ(panes.Text(bad), QString());
    EXPECT_FALSE(panes.TextColor(bad).isValid());
    EXPECT_EQ(panes.Label(bad), nullptr);
  }
  CStatusPanes none(nullptr, 101);
  EXPECT_EQ(none.Text(0), QString());
}

TEST(ClockText, DayMonthYearHourMinute) {
  const struct {
    QDateTime t;
    const char* text;
  } kCases[] = {
      {QDateTime(QDate(2026, 1, 9), QTime(0, 0)), "09-01-2026  00:00"},
      {QDateTime(QDate(999, 12, 31), QTime(23, 59, 59)), "31-12- 999  23:59"},
      {QDateTime(QDate(2024, 2, 29), QTime(12, 5)), "29-02-2024  12:05"},
  };
  // The year is padded to four places with a blank, so 999 shows as " 999". Seconds are dropped,
  // so 23:59:59 shows as 23:59.
  for (const auto& c : kCases) EXPECT_EQ(FormatClockText(c.t).toStdString(), c.text);
}

TEST(AboutBox, ShowsTheProgramsTextAndTheTranslatedCaption) {
  CLanguageTable t{LanguageProgram::Editor};
  // The table is given the editor's built-in language before the box reads its caption from key
  // 100. Without a table the caption falls back to "About".
  RegisterBuiltInLanguage(LanguageProgram::Editor);
  t.ExtractDefaultLanguage();
  t.Load();
  CAboutDlg box(&t, QStringLiteral("Quennet Ver1.0.0.1"));
  QStringList texts;
  for (const QLabel* l : box.findChildren<QLabel*>())
    if (!l->text().isEmpty()) texts << l->text();
  EXPECT_EQ(texts, QStringList{QStringLiteral("Quennet Ver1.0.0.1")});
  // The application's icon stands beside the text.
  EXPECT_NE(box.findChild<QLabel*>(QStringLiteral("applicationIcon")), nullptr);
  EXPECT_EQ(box.windowTitle().toStdString(), t.GetText(100));
  CAboutDlg untranslated(nullptr, QStringLiteral("Brisolt Software"));
  EXPECT_EQ(untranslated.windowTitle().toStdString(), "About");
}

// Given a hook, ShowMessage and ShowWarning call it instead of showing a box. ShowMessage returns
// the hook's answer, and the hook's second argument is true for the question and false for the
// warning.
TEST(MessageBox, TheHookAnswersInsteadOfABox) {
  std::vector<std::pair<std::string, bool>> seen;
  bool answer = false;
  MessageHook hook = [&](const QString& text, bool ask) {
    seen.emplace_back(text.toStdString(), ask);
    return answer;
  };
  EXPECT_FALSE(ShowMessage(nullptr, hook, QStringLiteral("Replace?"), true));
  answer = true;
  EXPECT_TRUE(ShowMessage(nullptr, hook, QStringLiteral("Replace?"), true));
  ShowWarning(nullptr, hook, QStringLiteral("Can not open file"));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], (std::pair<std::string, bool>{"Can not open file", false}));
}

TEST(HelpFile, AMissingFileGetsAMessageNamingIt) {
  std::vector<std::string> seen;
  MessageHook hook = [&](const QString& text, bool) {
    seen.push_back(text.toStdString());
    return true;
  };
  EXPECT_FALSE(OpenHelp(nullptr, hook, QStringLiteral("no-such-program")));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("no-such-program"), std::string::npos);
  EXPECT_NE(seen[0].find("could not be opened"), std::string::npos);
}

// The message is the chosen language's (key 10116, in both programs'
// files), with the path for %1; without a language, the English one.
TEST(HelpFile, TheMissingFileMessageIsInTheChosenLanguage) {
  std::vector<std::string> seen;
  MessageHook hook = [&](const QString& text, bool) {
    seen.push_back(text.toStdString());
    return true;
  };
  // The expected path uses native separators, because the message shows the path that way.
  const std::string path = QDir::toNativeSeparators(HelpFilePath(QStringLiteral("no-such-program"))).toStdString();
  {
    // A language holding only key 10116 is in force for this scope, with %1 filled by the path.
    // After the scope ends, the English text comes back.
    testsupport::MainLanguage language(testsupport::MainLanguage::Entries{{"10116", "Die Hilfedatei %1 fehlt."}});
    ASSERT_TRUE(language.Ok());
    EXPECT_FALSE(OpenHelp(nullptr, hook, QStringLiteral("no-such-program")));
  }
  EXPECT_FALSE(OpenHelp(nullptr, hook, QStringLiteral("no-such-program")));
  EXPECT_EQ(seen, (std::vector<std::string>{"Die Hilfedatei " + path + " fehlt.",
                                            "The help file " + path + " could not be opened."}));
}

using appui::testing::DesktopOpenSpy;

// Each program's help is the HTML guide below <bin>/../share/<program>/help,
// there in the build tree as in an install, and Content hands that file to
// the desktop's browser.
TEST(HelpFile, EachProgramOpensItsOwnGuideFromItsDataFolder) {
  // The spy records each URL handed to the desktop instead of opening it, so the test can check
  // the exact file.
  DesktopOpenSpy desktop;
  std::vector<std::string> seen;
  MessageHook hook = [&](const QString& text, bool) {
    seen.push_back(text.toStdString());
    return true;
  };
  const QDir bin(QCoreApplication::applicationDirPath());
  for (const char* program : {"brisolt", "quennet"}) {
    SCOPED_TRACE(program);
    const QString path = HelpFilePath(QString::fromLatin1(program));
    EXPECT_EQ(path, QDir::cleanPath(bin.filePath(QStringLiteral("../share/%1/help/Help-English.html").arg(program))));
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString() << " is not built";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    // The other program's part is one link away.
    EXPECT_TRUE(html.contains(program == std::string("brisolt") ? "../../quennet/help/Help-English.html"
                                                                : "../../brisolt/help/Help-English.html"));
    desktop.opened.clear();
    EXPECT_TRUE(OpenHelp(nullptr, hook, QString::fromLatin1(program)));
    EXPECT_EQ(desktop.opened, std::vector<QUrl>{QUrl::fromLocalFile(path)});
  }
  EXPECT_TRUE(seen.empty());
}

// Every message box carries the application's title, whatever window it
// stands over.
TEST(MessageBox, TheCaptionIsTheApplicationsTitle) {
  // The application name is global, so it is saved here and set back at the end.
  const QString before = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("Brisolt"));
  QMainWindow frame;
  frame.setWindowTitle(QStringLiteral("KLX300 Ver1.0.2"));
  frame.show();
  QString caption;
  // The zero-delay timer runs once the box's own event loop is running. It reads the caption of
  // the active modal box and accepts the box, so that ShowMessage returns.
  QTimer::singleShot(0, [&caption] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      caption = box->windowTitle();
      box->accept();
    }
  });
  // An empty hook makes ShowMessage show a real box. The frame's title differs from the
  // application name, so the check shows the caption does not come from the parent window.
  ShowMessage(&frame, {}, QStringLiteral("The image saved successfully!"), false);
  EXPECT_EQ(caption, QStringLiteral("Brisolt"));
  EXPECT_EQ(MessageCaption(), QStringLiteral("Brisolt"));
  QCoreApplication::setApplicationName(before);
}

// Nothing is filtered away: the field shows what it was given, and tells
// a beginning of an address from a text that cannot become one.
TEST(AddressField, ShowsWhatItIsGivenAndWhetherItIsAnAddress) {
  CAddressEdit edit;
  EXPECT_EQ(edit.validator(), nullptr) << "no keystroke filter";
  const struct {
    const char* text;
    bool could_become;  // a beginning of an address
    bool complete;
  } kCases[] = {
      {"", true, false},
      {"127.0.32.1", true, true},
      {"255.255.255.255", true, true},
      {"192.168.", true, false},
      {"10.0.0.010", true, true},
      {"256.1.1.1", false, false},
      {"300.1.2.3", false, false},
      {"192.168.1.1000", false, false},
      {"1.2.3.4.5", false, false},
      {"1.2.3.4;rm", false, false},
      {"a.b.c.d", false, false},
      {"TCPIP0::1.2.3.4::5025::SOCKET", false, false},
      {" 1.2.3.4", false, false},
  };
  for (const auto& c : kCases) {
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(CAddressEdit::CouldBecomeAddress(text), c.could_become) << c.text;
    EXPECT_EQ(IsDottedIPv4(c.text), c.complete) << c.text;
    edit.setText(text);
    EXPECT_EQ(edit.text(), text) << c.text;
    EXPECT_EQ(edit.IsComplete(), c.complete) << c.text;
    // Without the focus, whatever is not a whole address is marked.
    EXPECT_EQ(edit.ShowsNotAnAddress(), !c.complete && !text.isEmpty()) << c.text;
  }
  edit.setText(QStringLiteral("127.0.32.2"));
  EXPECT_TRUE(edit.IsComplete());
  EXPECT_FALSE(edit.ShowsNotAnAddress());
  edit.setText(QStringLiteral("127.0.32"));
  EXPECT_FALSE(edit.IsComplete());
}

TEST(Printer, EveryPrintIsLandscapeA4OnTheKeptSettings) {
  QTemporaryDir out;
  CPrinterController printer;
  QPrinter* p = printer.Printer();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(printer.Printer(), p);  // one printer setting for the program's run
  // Printing to a PDF file keeps the test off any real printer.
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(out.path() + "/page.pdf");
  p->setPageOrientation(QPageLayout::Portrait);
  p->setPageSize(QPageSize(QPageSize::Letter));
  int pages = 0;
  // Although Letter and portrait were set by hand, the painter is called once on the same printer,
  // set to landscape A4.
  printer.PrintDirect([&](QPrinter* given) {
    ++pages;
    EXPECT_EQ(given, p);
    EXPECT_EQ(given->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(given->pageLayout().pageSize().id(), QPageSize::A4);
    QPainter painter(given);
    painter.drawLine(0, 0, 100, 100);
  });
  EXPECT_EQ(pages, 1);
  EXPECT_GT(QFileInfo(out.path() + "/page.pdf").size(), 0);
  EXPECT_EQ(printer.PreviewDialog(), nullptr);
  // With no painter nothing is printed, and the call must not fail.
  printer.PrintDirect({});  // no painter: nothing happens
}

// A print into a PDF file that cannot be written to its end (the disk
// fills) or at all says so, and leaves the old file as it was and no
// partial one; one that completes replaces it.
TEST(Printer, APrintThatDoesNotCompleteIsReportedAndKeepsTheOldFile) {
  QTemporaryDir out;
  CPrinterController printer;
  QPrinter* p = printer.Printer();
  p->setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = out.path() + "/page.pdf";
  {
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old page");
  }
  p->setOutputFileName(pdf);
  auto paint = [](QPrinter* given) {
    QPainter painter(given);
    // The mixed pixel values give the PDF data that will not compress small, so the output passes
    // the 4 KB limit.
    QImage noise(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x)
        noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, x % 256, y % 256));
    painter.drawImage(QRect(0, 0, 3000, 2000), noise);
  };
  PrintResult result = PrintResult::Printed;
  {
    // Writes past 4 KB of any file fail, as on a full disk.
    testsupport::FileSizeLimit full(4096);
    // The limit holds only within this scope; where it cannot be set, the test is skipped.
    if (!full.Active()) GTEST_SKIP() << full.SkipReason();
    result = printer.PrintDirect(paint);
  }
  EXPECT_EQ(result, PrintResult::Failed);
  EXPECT_FALSE(printer.FailureText().empty());
  QFile kept_file(pdf);
  ASSERT_TRUE(kept_file.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept_file.readAll(), QByteArray("the old page"));
  kept_file.close();
  // Hidden files are counted too, so a leftover temporary file would also fail this check.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no partial file";
  // After the failure the controller holds a new printer, so the pointer is fetched again; the
  // file name and landscape carry over to it.
  p = printer.Printer();  // renewed after the failure
  EXPECT_EQ(p->outputFileName(), pdf) << "the chosen file stays the printer's";
  EXPECT_EQ(p->pageLayout().orientation(), QPageLayout::Landscape);

  // The folder does not exist, and the failure text is the system's message for ENOENT.
  p->setOutputFileName(out.path() + "/missing/page.pdf");
  EXPECT_EQ(printer.PrintDirect(paint), PrintResult::Failed);
  EXPECT_EQ(printer.FailureText(), std::strerror(ENOENT));

  // A print after the failed one is whole.
  p->setOutputFileName(pdf);
  EXPECT_EQ(printer.PrintDirect(paint), PrintResult::Printed) << printer.FailureText();
  // The whole print replaced the old file with a PDF, and the folder still holds one file only.
  ASSERT_TRUE(kept_file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept_file.readAll().startsWith("%PDF-"));
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Printer, AControllerThatKeepsThePaperSetsOnlyLandscape) {
  QTemporaryDir out;
  // KeepChosen starts on A4 landscape. Each print keeps whatever paper was set before it and only
  // turns the page back to landscape, so 3 papers give 3 pages.
  CPrinterController printer(CPrinterController::Paper::KeepChosen);
  QPrinter* p = printer.Printer();
  EXPECT_EQ(p->pageLayout().pageSize().id(), QPageSize::A4) << "A4 until another paper is chosen";
  EXPECT_EQ(p->pageLayout().orientation(), QPageLayout::Landscape);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(out.path() + "/page.pdf");
  int pages = 0;
  for (const QPageSize::PageSizeId paper : {QPageSize::Letter, QPageSize::A3, QPageSize::A4}) {
    // As the page set-up leaves it: another paper, portrait.
    p->setPageOrientation(QPageLayout::Portrait);
    p->setPageSize(QPageSize(paper));
    printer.PrintDirect([&](QPrinter* given) {
      ++pages;
      EXPECT_EQ(given->pageLayout().orientation(), QPageLayout::Landscape);
      EXPECT_EQ(given->pageLayout().pageSize().id(), paper) << "the chosen paper stays";
      QPainter painter(given);
      painter.drawLine(0, 0, 100, 100);
    });
  }
  EXPECT_EQ(pages, 3);
}

}  // namespace
}  // namespace appui
