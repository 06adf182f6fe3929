/*
 * Tests the editor's main frame as a window: its first state, toolbar layout, and the four spin
 * controls and how they clamp and step. It also covers enable rules per wave type, shape and setup
 * commands, stored settings, status panes, screen caching, language files and look commands.
 * Workspace values live under QSettings(kOrg, kApp) in the Workspace group: Make reads them, and
 * SettingsRoundTrip finds them stored after frame_.reset() destroys the frame. Language tests
 * point language_folder_ at a folder of .lug files written on the spot, whose keyed lines replace
 * built-in texts.
 */
#include <cmath>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include "common/appui/language_menu.h"
#include "common/appui/status_bar.h"
#include "common/appui/toolbars.h"
#include "editor/app/toolbar_controls.h"
#include "frame_fixture.h"

namespace quennet::app::testing {
namespace {

TEST_F(FrameTest, FirstStartShowsATwoCycleSineOfHalfScale) {
  CMainFrame& f = Make();
  EXPECT_EQ(f.windowTitle().toStdString(), kFrameTitle);
  EXPECT_EQ(f.minimumSize(), QSize(1248, 700));
  EXPECT_EQ(Product().WaveTypeCode(), 0);
  EXPECT_EQ(Product().SampleCount(), 8192);
  // Two cycles over 8192 samples give a period of 4096; sample 1024 is the first peak, and a band
  // of -50 to 50 percent puts it at 0.5.
  EXPECT_DOUBLE_EQ(Product().Samples()[1024], 0.5);
  EXPECT_EQ(f.Spin(SpinField::Cycles)->Text(), "2");
  EXPECT_EQ(f.Spin(SpinField::Minimum)->Text(), "-50");
  EXPECT_EQ(f.Spin(SpinField::Maximum)->Text(), "50");
  EXPECT_EQ(f.Spin(SpinField::Duty)->Text(), "50");
  auto* samples = f.ToolBar()->Combo(cmd::kSamples);
  ASSERT_NE(samples, nullptr);
  // The samples box offers only 8192.
  EXPECT_EQ(samples->count(), 1);
  EXPECT_EQ(samples->currentText(), "8192");
}

TEST_F(FrameTest, ToolbarOrderAndTooltips) {
  CMainFrame& f = Make();
  // Zeros mark separators between groups of controls.
  const std::vector<int> want = {cmd::kSine,
                                 cmd::kSquare,
                                 cmd::kTriangle,
                                 cmd::kRampUp,
                                 cmd::kRampDown,
                                 cmd::kExpRise,
                                 cmd::kExpFall,
                                 0,
                                 cmd::kFreehand,
                                 cmd::kLines,
                                 0,
                                 cmd::kZoomFull,
                                 cmd::kZoomIn,
                                 cmd::kZoomOut,
                                 0,
                                 cmd::kDownload,
                                 cmd::kDefaultSetup,
                                 0,
                                 cmd::kCyclesLabel,
                                 cmd::kCycles,
                                 cmd::kMinimumLabel,
                                 cmd::kMinimum,
                                 cmd::kMaximumLabel,
                                 cmd::kMaximum,
                                 cmd::kDutyLabel,
                                 cmd::kDuty,
                                 cmd::kSamples};
  EXPECT_EQ(f.ToolBar()->Commands(), want);
  EXPECT_EQ(f.ToolBar()->ToolTipFor(cmd::kSine).toStdString(), "Draws a Sine wave with settings from toolbar");
  EXPECT_EQ(f.ToolBar()->ToolTipFor(cmd::kCycles).toStdString(), "Cycles");
  EXPECT_EQ(f.ToolBar()->ToolTipFor(cmd::kDownload).toStdString(), "Download waveform data to deivce");
  // Every shape command has a non-empty icon.
  for (int command : cmd::kShapeOfType) EXPECT_FALSE(CommandIcon(command).isNull()) << command;
}

struct SpinCase {
  SpinField field;
  int command;
  int maximum;  // the band's maximum before the entry
  const char* typed;
  // The text the control must show after the entry.
  const char* shown;
  // The value the model must hold after the entry, read through ValueOf.
  int model;
};

TEST_F(FrameTest, TypedValuesAreCorrectedAndWrittenBack) {
  // Limits: cycles 1 to 200, minimum from -100 up to the maximum, maximum from the minimum up to
  // 100, duty 0 to 100; for example -80 typed as maximum over a minimum of -50 becomes -50.
  const SpinCase cases[] = {
      {SpinField::Cycles, cmd::kCycles, 50, "0", "1", 1},
      {SpinField::Cycles, cmd::kCycles, 50, "500", "200", 200},
      {SpinField::Minimum, cmd::kMinimum, 20, "30", "20", 20},
      {SpinField::Minimum, cmd::kMinimum, 50, "-250", "-100", -100},
      {SpinField::Maximum, cmd::kMaximum, 50, "101", "100", 100},
      {SpinField::Maximum, cmd::kMaximum, 50, "-80", "-50", -50},  // not below the minimum
      {SpinField::Duty, cmd::kDuty, 50, "-3", "0", 0},
      {SpinField::Duty, cmd::kDuty, 50, "150", "100", 100},
  };
  CMainFrame& f = Make();
  f.Execute(cmd::kSquare);  // duty is enabled for the square only
  for (const auto& c : cases) {
    // Each case starts from a band of -50 up to its own maximum, so earlier cases do not move the
    // limits.
    Product().SetRange(-50, c.maximum);
    f.OnSpinEntered(c.command, QString::fromLatin1(c.typed));
    EXPECT_EQ(f.Spin(c.field)->Text().toStdString(), c.shown) << c.typed;
    EXPECT_EQ(ValueOf(c.field, Product()), c.model) << c.typed;
  }
}

TEST_F(FrameTest, UpDownStepsStopAtTheLimits) {
  CMainFrame& f = Make();
  f.OnSpinEntered(cmd::kCycles, "200");
  f.Spin(SpinField::Cycles)->stepBy(1);
  // 200 is the top, so stepping up stays there.
  EXPECT_EQ(f.Spin(SpinField::Cycles)->Text(), "200");
  EXPECT_EQ(Product().Cycles(), 200);
  f.OnSpinEntered(cmd::kMaximum, "20");
  f.OnSpinEntered(cmd::kMinimum, "19");
  f.Spin(SpinField::Minimum)->stepBy(1);
  f.Spin(SpinField::Minimum)->stepBy(1);
  // Minimum 19 steps once to 20, then stays there since the maximum is 20.
  EXPECT_EQ(f.Spin(SpinField::Minimum)->Text(), "20") << "the up-down control cannot pass the maximum";
  EXPECT_EQ(Product().Minimum(), 20);
  f.Spin(SpinField::Maximum)->stepBy(-5);
  EXPECT_EQ(Product().Maximum(), 20) << "nor the maximum the minimum";
}

// Typed but not entered yet, then an up-down step: the step starts from
// what the entry shows, read and limited as an entry is.
TEST_F(FrameTest, StepsStartFromWhatTheEntryShows) {
  struct Case {
    SpinField field;
    const char* typed;
    int steps;
    const char* shown;
    int model;
  };
  const Case cases[] = {
      {SpinField::Cycles, "50", 1, "51", 51},
      {SpinField::Cycles, "50", -1, "49", 49},
      {SpinField::Cycles, "500", 1, "200", 200},
      {SpinField::Cycles, "", 1, "2", 2},  // no number reads 0, then 1
      {SpinField::Maximum, "80.9", 1, "81", 81},
      {SpinField::Maximum, "-70", -1, "-50", -50},  // not below the minimum
      {SpinField::Minimum, "-99", -3, "-100", -100},
      {SpinField::Duty, "abc", 1, "1", 1},
      {SpinField::Duty, "30", 2, "32", 32},
  };
  CMainFrame& f = Make();
  f.Execute(cmd::kSquare);  // duty is enabled for the square only
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case resets to the default setup and the square so the previous case's value and band
    // do not carry over.
    f.Execute(cmd::kDefaultSetup);
    f.Execute(cmd::kSquare);
    CMyToolBarSpinCtrl* spin = f.Spin(c.field);
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    // Typing an empty string leaves the selection in place, so a backspace clears the field.
    if (*c.typed == '\0') QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(spin->Text().toStdString(), c.typed);
    // Keys go to the spin control itself; each is one step from the typed text, read and clamped
    // first, so 500 becomes 200 and stepping up keeps 200.
    for (int k = 0; k < std::abs(c.steps); ++k) QTest::keyClick(spin, c.steps > 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(spin->Text().toStdString(), c.shown);
    EXPECT_EQ(ValueOf(c.field, Product()), c.model);
  }
}

TEST_F(FrameTest, EnableRulesFollowTheWaveType) {
  CMainFrame& f = Make();
  struct {
    int command;
    bool levels, duty;
  } const cases[] = {{cmd::kSine, true, false},    {cmd::kSquare, true, true},    {cmd::kTriangle, true, true},
                     {cmd::kRampUp, true, false},  {cmd::kRampDown, true, false}, {cmd::kExpRise, true, false},
                     {cmd::kExpFall, true, false}, {cmd::kFreehand, false, false}};
  for (const auto& c : cases) {
    f.Execute(c.command);
    EXPECT_EQ(f.Spin(SpinField::Cycles)->isEnabled(), c.levels) << c.command;
    EXPECT_EQ(f.Spin(SpinField::Minimum)->isEnabled(), c.levels) << c.command;
    EXPECT_EQ(f.Spin(SpinField::Maximum)->isEnabled(), c.levels) << c.command;
    EXPECT_EQ(f.Spin(SpinField::Duty)->isEnabled(), c.duty) << c.command;
  }
  // Custom: typed values do not reach the model.
  f.OnSpinEntered(cmd::kCycles, "9");
  // Cycles keeps its earlier value of 2.
  EXPECT_EQ(Product().Cycles(), 2);
  f.Execute(cmd::kFreehand);  // toggled off; still custom
  EXPECT_FALSE(f.Spin(SpinField::Cycles)->isEnabled());
  f.Execute(cmd::kSine);
  EXPECT_TRUE(f.Spin(SpinField::Cycles)->isEnabled());
}

TEST_F(FrameTest, ShapeCommandsAndDefaultSetup) {
  CMainFrame& f = Make();
  f.OnSpinEntered(cmd::kCycles, "1");
  f.Execute(cmd::kSquare);
  EXPECT_EQ(Product().WaveTypeCode(), 1);
  // With one cycle the square is +0.5 through sample 4096 and -0.5 from 4097.
  EXPECT_DOUBLE_EQ(Product().Samples()[4096], 0.5);
  EXPECT_DOUBLE_EQ(Product().Samples()[4097], -0.5);
  Product().MutableSamples()[10] = 0.01;
  f.Execute(cmd::kSquare);
  EXPECT_EQ(Product().Samples()[10], 0.01) << "the same shape again generates nothing";
  f.Execute(cmd::kZoomIn);
  // Zoom-in sets zoomMode 1; choosing a shape afterwards still generates it and leaves drawMode at
  // 0.
  EXPECT_EQ(Product().zoomMode, 1);
  f.Execute(cmd::kExpFall);
  EXPECT_DOUBLE_EQ(Product().Samples()[0], 0.5);
  EXPECT_EQ(Product().drawMode, 0);

  f.OnSpinEntered(cmd::kMaximum, "90");
  f.Execute(cmd::kFreehand);
  // Default setup undoes the maximum of 90, the freehand mode and the square, and rebuilds the
  // two-cycle sine.
  ASSERT_TRUE(f.Execute(cmd::kDefaultSetup));
  EXPECT_EQ(Product().WaveTypeCode(), 0);
  EXPECT_EQ(Product().drawMode, 0);
  EXPECT_DOUBLE_EQ(Product().Samples()[1024], 0.5);
  EXPECT_EQ(f.Spin(SpinField::Cycles)->Text(), "2");
  EXPECT_EQ(f.Spin(SpinField::Minimum)->Text(), "-50");
  EXPECT_EQ(f.Spin(SpinField::Maximum)->Text(), "50");
  EXPECT_EQ(f.Spin(SpinField::Duty)->Text(), "50");
  EXPECT_FALSE(f.Commands().IsChecked(cmd::kFreehand).value_or(true));
}

TEST_F(FrameTest, SettingsRoundTrip) {
  {
    CMainFrame& f = Make();
    f.Execute(cmd::kTriangle);
    f.OnSpinEntered(cmd::kCycles, "7");
    f.OnSpinEntered(cmd::kMinimum, "-90");
    // The minimum is entered first, while the maximum is still 50, so -90 fits; -80 then fits
    // above it.
    f.OnSpinEntered(cmd::kMaximum, "-80");
    f.OnSpinEntered(cmd::kDuty, "30");
    // Destroying the frame leaves the workspace values read below.
    frame_.reset();
  }
  QSettings s(kOrg, kApp);
  s.beginGroup("Workspace");
  EXPECT_EQ(s.value("WaveType").toInt(), 2);
  EXPECT_EQ(s.value("Cycles").toInt(), 7);
  EXPECT_EQ(s.value("DataMin").toInt(), -90);
  EXPECT_EQ(s.value("DataMax").toInt(), -80);
  EXPECT_EQ(s.value("DutyCycle").toInt(), 30);
  EXPECT_EQ(s.value("Samples").toInt(), 8192);
  CMainFrame& f = Make();
  EXPECT_EQ(Product().WaveTypeCode(), 2);
  EXPECT_EQ(Product().Cycles(), 7);
  EXPECT_EQ(Product().Minimum(), -90) << "the band comes back as one range";
  EXPECT_EQ(Product().Maximum(), -80);
  EXPECT_EQ(Product().Duty(), 30);
  EXPECT_EQ(f.Spin(SpinField::Minimum)->Text(), "-90");
  EXPECT_EQ(f.Spin(SpinField::Maximum)->Text(), "-80");
  // A triangle starts at its minimum: -90 percent gives -0.9.
  EXPECT_DOUBLE_EQ(Product().Samples()[0], -0.9);
}

TEST_F(FrameTest, BadStoredValuesBecomeSafeOnes) {
  {
    QSettings s(kOrg, kApp);
    s.beginGroup("Workspace");
    s.setValue("DutyCycle", "many");
    s.setValue("DataMax", 4000);
    s.setValue("DataMin", -4000);
    s.setValue("Cycles", 0);
    s.setValue("WaveType", 42);
    s.setValue("Samples", 99999);
  }
  CMainFrame& f = Make();
  // Each bad value gives way to a usable one: a non-number duty to 50, out-of-range levels to the
  // band ends of -100 and 100, zero cycles to 1, an unknown type to 0 and any other sample count
  // to 8192.
  EXPECT_EQ(Product().Duty(), 50);
  EXPECT_EQ(Product().Maximum(), 100);
  EXPECT_EQ(Product().Minimum(), -100);
  EXPECT_EQ(Product().Cycles(), 1);
  EXPECT_EQ(Product().WaveTypeCode(), 0);
  EXPECT_EQ(Product().SampleCount(), 8192);
  EXPECT_EQ(f.Spin(SpinField::Cycles)->Text(), "1");
}

TEST_F(FrameTest, StoredCustomTypeKeepsTheBuiltSamples) {
  {
    QSettings s(kOrg, kApp);
    s.beginGroup("Workspace");
    s.setValue("WaveType", -1);
    s.setValue("DataMax", 100);
    s.setValue("Cycles", 9);
  }
  Make();
  EXPECT_EQ(Product().WaveTypeCode(), -1);
  // A stored custom type keeps the sine built at construction; the stored cycles and maximum
  // generate nothing.
  EXPECT_DOUBLE_EQ(Product().Samples()[1024], 0.5) << "the construction's 2-cycle sine of half scale";
}

TEST_F(FrameTest, StatusTextFollowsTheMouse) {
  CMainFrame& f = Make();
  const RECT g = Grid();
  const int x = XOfIndex(1024);
  Hover(QPoint(x, (g.top + g.bottom) / 2));
  const std::string middle = f.StatusPanes().Text(1).toStdString();
  // The grid's middle reads 0.0 percent; the index follows the hovered column.
  EXPECT_EQ(middle, "Cursor at : 0.0%, " + std::to_string(Product().cursorIndex));
  Hover(QPoint(x, g.top - 10));
  // A point above the grid clamps to 100.0 percent, and one below it to -100.0 percent.
  EXPECT_EQ(f.StatusPanes().Text(1).toStdString().substr(0, 19), "Cursor at : 100.0%,");
  Hover(QPoint(x, g.bottom + 5));
  EXPECT_EQ(f.StatusPanes().Text(1).toStdString().substr(0, 20), "Cursor at : -100.0%,");
}

// The longest readings (both ends of the band at the last index) show
// whole, also in a language whose label is longer.
TEST_F(FrameTest, TheCursorPaneHoldsItsLongestReadingWhole) {
  const QString folder = dir_.filePath("language");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QFile file(folder + "/long.lug");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only key 10013 is given, with a long text the pane must widen for.
    file.write("[App]\r\n8888=Long\r\n10013=Position des Mauszeigers\r\n");
  }
  language_folder_ = folder;
  CMainFrame& f = Make();
  QLabel* pane = f.StatusPanes().Label(1);
  ASSERT_NE(pane, nullptr);
  const RECT g = Grid();
  for (const int language : {-1, 0}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(f.Execute(language < 0 ? cmd::kLanguageDefault : cmd::kLanguageFirst));
    // Just above and just below the grid at the last column give the longest readings: 100.0 or
    // -100.0 percent with a four-digit index.
    for (const int y : {int{g.top} - 5, int{g.bottom} + 5}) {
      Hover(QPoint(g.right - 1, y));
      QApplication::processEvents();
      const QString text = f.StatusPanes().Text(1);
      ASSERT_TRUE(text.endsWith(QString::number(Product().cursorIndex))) << text.toStdString();
      EXPECT_GE(Product().cursorIndex, 8000);
      // The width the text needs: its advance plus both margins and both frame edges.
      const int needed = pane->fontMetrics().horizontalAdvance(text) + 2 * pane->margin() + 2 * pane->frameWidth();
      EXPECT_GE(pane->width(), needed) << text.toStdString();
      EXPECT_GE(pane->width(), 150) << "never below the layout's width";
    }
  }
}

TEST_F(FrameTest, ClockPane) {
  CMainFrame& f = Make();
  // Pane 4 shows the current time in FormatClockText's form.
  EXPECT_EQ(f.StatusPanes().Text(4), appui::FormatClockText(QDateTime::currentDateTime()));
}

TEST_F(FrameTest, ResizingRebuildsTheScreenOncePerSize) {
  CMainFrame& f = Make();
  const int before = f.Document().ScreenRebuilds();
  Paint();
  Paint();
  // Repainting at the same size reuses the cached screen image.
  EXPECT_EQ(f.Document().ScreenRebuilds(), before) << "the same size reuses the bitmap";
  f.resize(1400, 800);
  QApplication::processEvents();
  Paint();
  Paint();
  // A resize causes exactly one rebuild however many paints follow, and the new image matches the
  // viewport's size.
  EXPECT_EQ(f.Document().ScreenRebuilds(), before + 1);
  const QImage shown = f.Document().ScreenImage();
  EXPECT_EQ(shown.size(), Viewport()->size());
}

TEST_F(FrameTest, LanguageSwitchRelabelsMenusAndLabels) {
  const QString folder = dir_.filePath("language");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QFile file(folder + "/de.lug");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[App]\r\n8888=Deutsch\r\n800=&Datei\r\n801=&Hilfe\r\n80000=CSV laden\r\n10009=Zyklen\r\n"
        "10012=Tastgrad (%)\r\n32778=Anzahl der Perioden\r\n");
  }
  language_folder_ = folder;
  CMainFrame& f = Make();
  EXPECT_EQ(f.FileMenu()->title(), "&File");
  ASSERT_TRUE(f.Execute(cmd::kLanguageFirst));
  EXPECT_EQ(f.FileMenu()->title(), "&Datei");
  EXPECT_EQ(f.AboutMenu()->title(), "&Hilfe");
  EXPECT_EQ(f.FileMenu()->actions().at(0)->text(), "CSV laden");
  EXPECT_EQ(f.ToolBar()->ButtonText(cmd::kCyclesLabel), "Zyklen");
  EXPECT_EQ(f.ToolBar()->ButtonText(cmd::kDutyLabel), "Tastgrad (%)");
  EXPECT_EQ(f.ToolBar()->ButtonText(cmd::kMinimumLabel), "Min (%)") << "a text the file lacks keeps its default";
  EXPECT_EQ(f.ToolBar()->ToolTipFor(cmd::kCycles), "Anzahl der Perioden");
  // The chosen language index is stored at once: 0 for the first file, -1 for the built-in texts.
  EXPECT_EQ(QSettings(kOrg, kApp).value("Workspace/Lanuage").toInt(), 0);
  EXPECT_TRUE(f.Commands().IsChecked(cmd::kLanguageFirst).value_or(false));
  ASSERT_TRUE(f.Execute(cmd::kLanguageDefault));
  EXPECT_EQ(f.FileMenu()->title(), "&File");
  EXPECT_EQ(f.ToolBar()->ButtonText(cmd::kCyclesLabel), "Cycles");
  EXPECT_EQ(QSettings(kOrg, kApp).value("Workspace/Lanuage").toInt(), -1);
}

double Luminance(const QColor& c) {
  // Turns each channel from its encoded value in 0 to 1 into a linear one, then weights red, green
  // and blue; white gives 1.0 and black 0.
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// In every look the toolbar's pictures stand out from the toolbar (3 : 1 or
// more between their ink and the background), and follow a change of look.
TEST_F(FrameTest, TheToolbarsPicturesShowInEveryLook) {
  CMainFrame& f = Make();
  for (const int look : {210, 209, 215, 216, 217, 218}) {
    SCOPED_TRACE(look);
    // Each number is a look command; processEvents lets queued events run before the colours are
    // read.
    ASSERT_TRUE(f.Execute(look));
    QApplication::processEvents();
    const QColor background = f.ToolBar()->palette().color(QPalette::Window);
    for (const int command : {cmd::kSine, cmd::kSquare, cmd::kFreehand, cmd::kZoomIn, cmd::kDownload}) {
      QToolButton* button = f.ToolBar()->Button(command);
      ASSERT_NE(button, nullptr);
      const QImage picture = button->icon().pixmap(QSize(24, 24)).toImage();
      double best = 1.0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const QColor c = picture.pixelColor(x, y);
          // Only nearly opaque pixels count as ink.
          if (c.alpha() < 250) continue;
          const double a = Luminance(c), b = Luminance(background);
          // Contrast of this pixel against the background, from 1 for equal colours up to (1 +
          // 0.05) / (0 + 0.05) = 21 for white on black; best keeps the highest.
          best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
      EXPECT_GE(best, 3.0) << command;
    }
  }
  // The last command switches back to look 210.
  f.Execute(210);
}

TEST_F(FrameTest, ApplicationLookIsKept) {
  CMainFrame& f = Make();
  ASSERT_TRUE(f.Execute(216));
  // Look commands are exclusive: checking 216 unchecks 210.
  EXPECT_TRUE(f.Commands().IsChecked(216).value_or(false));
  EXPECT_FALSE(f.Commands().IsChecked(210).value_or(true));
  // The choice is stored at once under Workspace/ApplicationLook.
  EXPECT_EQ(QSettings(kOrg, kApp).value("Workspace/ApplicationLook").toInt(), 216);
  f.Execute(210);
}

}  // namespace
}  // namespace quennet::app::testing
