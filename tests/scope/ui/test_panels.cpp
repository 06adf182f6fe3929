// The pop-up panel bar and the math, FFT and measurement panels: which panel
// opens at which size, closing, and what each panel shows and posts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <common/lang/langtable.h>
#include <scope/messages/frame_link.h>

#include "common/appui/qt_lang.h"
#include "fake_model.h"
#include "frame_fixture.h"
#include "scope/ui/my_edit.h"
#include "scope/ui/panel_bar.h"
#include "scope/ui/panel_fft.h"
#include "scope/ui/panel_math.h"
#include "scope/ui/panel_measure.h"
#include "scope/ui/toolbars.h"
#include "texts_fixture.h"

namespace scope::ui::testing {
namespace {

using Id = ScopeMessageId;

// Three passes of event processing, each followed by delivering pending deleteLater deletions, so
// a closed pop-up is really destroyed and any QPointer to it reads null.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// ---------------------------------------------------------------- the bar

TEST(PanelBar, TypeAndSizeFollowTheCommandAndTheOperator) {
  struct Case {
    int command;
    int op;
    PanelType type;
    QSize size;
  };
  // Only Math depends on the operator: operator 5 gives 300x300 and every other value, negative
  // included, gives 300x200. An unknown command falls back to Math.
  const Case kCases[] = {
      {32864, 5, PanelType::Measure, {400, 300}}, {32870, 5, PanelType::Generator, {300, 250}},
      {32874, 5, PanelType::Logic, {200, 100}},   {32861, 5, PanelType::Math, {300, 300}},
      {32861, 0, PanelType::Math, {300, 200}},    {32861, 4, PanelType::Math, {300, 200}},
      {12345, 1, PanelType::Math, {300, 200}},    {32861, -7, PanelType::Math, {300, 200}},
  };
  for (const Case& c : kCases) {
    // One number names the case: command 32861 with operator 5 traces as 328615.
    SCOPED_TRACE(c.command * 10 + c.op);
    EXPECT_EQ(PanelTypeForCommand(c.command), c.type);
    EXPECT_EQ(PanelSize(c.type, c.op), c.size);
  }
}

class PanelFrameTest : public FrameTest {
 protected:
  void TearDown() override {
    // Any pop-up still open is closed and settled before the frame it belongs to is torn down.
    if (frame && frame->OpenPopup()) frame->OpenPopup()->close();
    Settle();
    FrameTest::TearDown();
  }
  void Open() {
    Make();
    frame->show();
  }
};

TEST_F(PanelFrameTest, MathOpensTheFFTPanelOrTheMathPageByTheOperatorAtOpening) {
  model.math = true;
  model.mathOperator = 5;
  Open();
  CDialogPopup* popup = frame->OpenPanel(cmd::kMath);
  ASSERT_NE(popup, nullptr);
  // Operator 5 at opening selects the FFT panel.
  EXPECT_TRUE(popup->ShowsFFT());
  EXPECT_NE(qobject_cast<CWndFFTSetup*>(popup->Panel()), nullptr);
  EXPECT_EQ(popup->size(), QSize(300, 300));
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->windowFlags() & Qt::Popup);
  // Directly under the button.
  QToolButton* button = frame->VerticalToolBar()->Button(cmd::kMath);
  // The pop-up's top-left is the button's bottom-left corner in screen coordinates.
  EXPECT_EQ(popup->pos(), button->mapToGlobal(QPoint(0, button->height())));
  // The choice is made once: a later operator change keeps the FFT panel.
  model.mathOperator = 1;
  // The panel type is fixed when the pop-up opens and never re-read from the model.
  EXPECT_TRUE(popup->ShowsFFT());

  popup->close();
  // Settle lets the closed pop-up be destroyed before the next one opens.
  Settle();
  popup = frame->OpenPanel(cmd::kMath);
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->ShowsFFT());
  EXPECT_NE(qobject_cast<CDlgMathSetup*>(popup->Panel()), nullptr);
  EXPECT_EQ(popup->size(), QSize(300, 200));
  // The frame tracks the newly opened pop-up as its open one.
  EXPECT_EQ(frame->OpenPopup(), popup);
}

TEST_F(PanelFrameTest, EachButtonOpensItsPanelAtItsSize) {
  Open();
  struct Case {
    int command;
    QSize size;
  };
  for (const Case& c : {Case{cmd::kMeasure, {400, 300}}, Case{cmd::kDDS, {300, 250}}, Case{cmd::kLA, {200, 100}}}) {
    SCOPED_TRACE(c.command);
    QToolButton* button = frame->TriggerToolBar()->Button(c.command);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();  // the toolbar button itself opens it
    CDialogPopup* popup = frame->OpenPopup();
    ASSERT_NE(popup, nullptr);
    // The given size, grown only where the panel's texts need more room.
    EXPECT_EQ(popup->size(), c.size.expandedTo(popup->minimumSizeHint()));
    // Equal minimum and maximum sizes mean the pop-up cannot be resized.
    EXPECT_EQ(popup->minimumSize(), popup->maximumSize());
    EXPECT_EQ(popup->Type(), PanelTypeForCommand(c.command));
    ASSERT_NE(popup->Panel(), nullptr);
    popup->close();
    Settle();
  }
  // Measure opens again after the loop, and its panel is a CWndMeasure.
  frame->TriggerToolBar()->Button(cmd::kMeasure)->click();
  ASSERT_NE(frame->OpenPopup(), nullptr);
  EXPECT_NE(qobject_cast<CWndMeasure*>(frame->OpenPopup()->Panel()), nullptr);
}

TEST_F(PanelFrameTest, DisabledMathButtonOpensNothing) {
  model.math = false;
  Open();
  QToolButton* button = frame->VerticalToolBar()->Button(cmd::kMath);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  // A disabled Math button means OpenPanel returns null and no pop-up is recorded as open.
  EXPECT_EQ(frame->OpenPanel(cmd::kMath), nullptr);
  EXPECT_EQ(frame->OpenPopup(), nullptr);
}

TEST_F(PanelFrameTest, AClickOutsideClosesAndReopeningShowsTheCurrentModel) {
  model.math = true;
  model.mathOperator = 1;
  model.mathSource[0] = 0;
  Open();
  QPointer<CDialogPopup> popup = frame->OpenPanel(cmd::kMath);
  ASSERT_TRUE(popup);
  auto* page = qobject_cast<CDlgMathSetup*>(popup->Panel());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Source1List()->currentIndex(), 0);
  // Qt hands a click outside an open pop-up to the pop-up itself.
  const QSize size = popup->size();
  // The press is 20 pixels past the pop-up's bottom-right corner, in the pop-up's own coordinates.
  const QPoint outside(size.width() + 20, size.height() + 20);
  QMouseEvent press(QEvent::MouseButtonPress, outside, popup->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(popup, &press);
  Settle();
  // The QPointer reads null, so the pop-up was deleted and not merely hidden.
  EXPECT_FALSE(popup);
  EXPECT_EQ(frame->OpenPopup(), nullptr);

  model.mathSource[0] = 2;
  popup = frame->OpenPanel(cmd::kMath);
  ASSERT_TRUE(popup);
  page = qobject_cast<CDlgMathSetup*>(popup->Panel());
  ASSERT_NE(page, nullptr);
  // The new pop-up builds its page from the current model, so it selects source 2.
  EXPECT_EQ(page->Source1List()->currentIndex(), 2);
}

TEST_F(PanelFrameTest, LosingActivationCloses) {
  Open();
  QPointer<CDialogPopup> popup = frame->OpenPanel(cmd::kMeasure);
  ASSERT_TRUE(popup);
  // The application losing activation (another program's window taking it).
  QEvent deactivate(QEvent::ApplicationDeactivate);
  // Sent to the application object itself, not to the pop-up.
  QApplication::sendEvent(qApp, &deactivate);
  Settle();
  EXPECT_FALSE(popup);
}

TEST_F(PanelFrameTest, EnterDoesNotCloseEscapeDoes) {
  model.math = true;
  model.mathOperator = 5;
  Open();
  QPointer<CDialogPopup> popup = frame->OpenPanel(cmd::kMath);
  ASSERT_TRUE(popup);
  auto* fft = qobject_cast<CWndFFTSetup*>(popup->Panel());
  ASSERT_NE(fft, nullptr);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Enter goes both to a list inside the panel and to the pop-up, and neither closes it.
  QApplication::sendEvent(fft->SpanList(), &enter);
  QApplication::sendEvent(popup, &enter);
  Settle();
  EXPECT_TRUE(popup);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(popup, &escape);
  Settle();
  EXPECT_FALSE(popup);
}

TEST_F(PanelFrameTest, AutosetupPostsAndClosesThePopup) {
  model.math = true;
  model.mathOperator = 5;
  Open();
  QPointer<CDialogPopup> popup = frame->OpenPanel(cmd::kMath);
  ASSERT_TRUE(popup);
  auto* fft = qobject_cast<CWndFFTSetup*>(popup->Panel());
  ASSERT_NE(fft, nullptr);
  // Drains posts from opening the panel, so only the autosetup post is left to check.
  TakePosts();
  fft->AutosetupButton()->click();
  Settle();
  // The autosetup post goes to the data target with zero wParam and lParam, and the pop-up closes.
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kData, ToUint(Id::FFTAutoSetup), 0, 0}}));
  EXPECT_FALSE(popup);
}

TEST_F(PanelFrameTest, EmptyFactoryGivesAnEmptyPanelOfTheSize) {
  Open();
  // One factory is missing and the other returns null; either way the pop-up supplies an empty
  // panel of its type's size.
  frame->Panels().logic = nullptr;
  frame->Panels().generator = [](QWidget*) -> QWidget* { return nullptr; };
  for (int command : {cmd::kLA, cmd::kDDS}) {
    CDialogPopup* popup = frame->OpenPanel(command);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->Panel(), nullptr);
    // Operator 0 gives the plain size for these types.
    EXPECT_EQ(popup->size(), PanelSize(popup->Type(), 0));
  }
}

TEST_F(PanelFrameTest, AnswersReachAPanelOnlyWhileItExists) {
  Open();
  CDialogPopup* popup = frame->OpenPanel(cmd::kMeasure);
  ASSERT_NE(popup, nullptr);
  auto* measure = qobject_cast<CWndMeasure*>(popup->Panel());
  ASSERT_NE(measure, nullptr);
  const plat::WindowId id = measure->WindowId();
  // The panel's id is non-zero and differs from the main frame's, so answers can be aimed at this
  // panel alone.
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, CMainFrame::kWindowId);
  // Item 5 of source 0 is on in the model; the answer makes the panel re-read it.
  model.measureItems[{0, 5}] = 5;
  EXPECT_TRUE(frame->PostToWindow(id, plat::Message(ToUint(Id::SetMeasureAll), 0, 0)));
  Settle();
  EXPECT_TRUE(measure->ItemBox(5)->isChecked());
  popup->close();
  Settle();
  // After the panel closes, its id is no longer known and the post is refused; id 0 is refused as
  // well.
  EXPECT_FALSE(frame->PostToWindow(id, plat::Message(ToUint(Id::SetMeasureAll), 0, 0)));
  EXPECT_FALSE(frame->PostToWindow(0, plat::Message(ToUint(Id::SetMeasureAll), 0, 0)));
}

// ---------------------------------------------------------------- panels alone

class PanelTest : public BuiltInTextsTest {
 protected:
  struct Post {
    std::uint32_t id;
    std::uint64_t w;
    std::int64_t l;
    bool operator==(const Post&) const = default;
  };
  std::vector<Post> Posts() {
    std::vector<Post> out;
    for (auto& e : link.Take()) {
      // Every post from these panels goes to the data target.
      EXPECT_EQ(e.target, RecordingFrameLink::Target::Data);
      out.push_back({e.msg.id, e.msg.wParam, e.msg.lParam});
    }
    return out;
  }
  // The int64 payloads posted since the last call, by message.
  std::vector<std::pair<std::uint32_t, std::int64_t>> Payloads() {
    std::vector<std::pair<std::uint32_t, std::int64_t>> out;
    for (auto& e : link.Take()) {
      const auto* v = e.msg.PayloadAs<std::int64_t>();
      // -999 marks a post that carries no int64 payload.
      out.push_back({e.msg.id, v ? *v : -999});
    }
    return out;
  }
  static void Choose(QComboBox* c, int index) {
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // choice would emit it.
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
  FakeModel model;
};

TEST_F(PanelTest, MathPageShowsTheModelAndPostsEveryChoice) {
  model.mathSource[0] = 0;
  model.mathSource[1] = 2;
  model.mathScales = {"10mV", "20mV", "50mV", "100mV"};
  model.mathScale = 3;
  CDlgMathSetup page(&model, &table);
  // Four sources, one per channel; source values 0 and 2 select CH1 and CH3.
  EXPECT_EQ(page.Source1List()->count(), 4);
  EXPECT_EQ(page.Source1List()->currentText().toStdString(), "CH1");
  EXPECT_EQ(page.Source2List()->currentText().toStdString(), "CH3");
  EXPECT_EQ(page.ScaleList()->count(), 4);
  EXPECT_EQ(page.ScaleList()->currentIndex(), 3);
  EXPECT_TRUE(link.Take().empty());  // filling posts nothing

  Choose(page.Source2List(), 1);
  Choose(page.Source1List(), 0);  // the entry already selected posts too
  Choose(page.ScaleList(), 2);
  // For SetMathSource, wParam is the chosen index and lParam says which source list it came from:
  // 1 for the second, 0 for the first.
  EXPECT_EQ(Posts(), (std::vector<Post>{{ToUint(Id::SetMathSource), 1, 1},
                                        {ToUint(Id::SetMathSource), 0, 0},
                                        {ToUint(Id::SetMathScale), 2, 0}}));
  // A later operator change does not refill the open page.
  model.mathScales = {"1V"};
  EXPECT_EQ(page.ScaleList()->count(), 4);
}

TEST_F(PanelTest, FFTPanelShowsTheModelAndPostsEveryChoice) {
  model.mathSource[2] = 3;
  model.fftWindow = 2;
  model.fftUnits = 1;
  model.mathScales = {"1dB", "2dB", "5dB", "10dB", "20dB", "50dB", "100dB"};
  model.mathScale = 6;
  model.fftSpans = {"1kHz", "2kHz", "5kHz"};
  model.fftSpan = 1;
  model.fftCentre = 1500;
  CWndFFTSetup fft(&model, &table);
  // Source value 3 selects CH4.
  EXPECT_EQ(fft.SourceList()->currentText().toStdString(), "CH4");
  ASSERT_EQ(fft.WindowList()->count(), 4);
  EXPECT_EQ(fft.WindowList()->itemText(0).toStdString(), "Rectangle");
  EXPECT_EQ(fft.WindowList()->itemText(3).toStdString(), "Blackman");
  EXPECT_EQ(fft.WindowList()->currentIndex(), 2);
  ASSERT_EQ(fft.UnitsList()->count(), 2);
  EXPECT_EQ(fft.UnitsList()->itemText(0).toStdString(), "V RMS");
  EXPECT_EQ(fft.UnitsList()->currentText().toStdString(), "Decibels");
  EXPECT_EQ(fft.ScaleList()->currentIndex(), 6);
  EXPECT_EQ(fft.SpanList()->currentText().toStdString(), "2kHz");
  EXPECT_EQ(fft.CentreEdit()->text().toStdString(), "1.500 kHz");
  EXPECT_TRUE(link.Take().empty());

  Choose(fft.SourceList(), 1);
  Choose(fft.WindowList(), 3);
  Choose(fft.ScaleList(), 0);
  Choose(fft.SpanList(), 2);
  Choose(fft.UnitsList(), 0);
  // The units post carries the panel's window id in lParam, and the next test shows the answer
  // coming back to that id.
  EXPECT_EQ(Posts(), (std::vector<Post>{{ToUint(Id::SetFFTSource), 1, 0},
                                        {ToUint(Id::SetFFTWindow), 3, 0},
                                        {ToUint(Id::SetMathScale), 0, 0},
                                        {ToUint(Id::SetFFTSpan), 2, 0},
                                        {ToUint(Id::SetFFTUnits), 0, static_cast<std::int64_t>(fft.WindowId())}}));
}

TEST_F(PanelTest, UnitsChangeRefillsTheScalesOnlyOnTheAnswer) {
  model.fftUnits = 1;
  model.mathScales = {"1dB", "2dB", "5dB", "10dB", "20dB", "50dB", "100dB"};
  model.mathScale = 6;
  CWndFFTSetup fft(&model, &table);
  Choose(fft.UnitsList(), 0);
  // The data thread rebuilds the table, then answers the panel.
  model.mathScales.assign(30, "x");
  model.mathScale = 26;
  EXPECT_EQ(fft.ScaleList()->count(), 7);
  ASSERT_TRUE(PostToPanelWindow(fft.WindowId(), plat::Message(ToUint(Id::SetFFTUnits), 0, 0)));
  QCoreApplication::processEvents();
  // The answer refills the scales from the model and selects the model's current scale.
  EXPECT_EQ(fft.ScaleList()->count(), 30);
  EXPECT_EQ(fft.ScaleList()->currentIndex(), 26);
}

TEST(FFTCentre, TextsGiveWholeHertz) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t hertz;
    bool below_one;
  };
  // Text is read as a number, one blank, then the unit. The value is cut to whole hertz (12.7
  // gives 12), and below 1 Hz gives 0 with the low flag. "abc Hz" is read as below one, 1e300 GHz
  // stops at INT64_MAX, and 1e400 overflows a double and is read like "abc". An empty text, a
  // missing blank or a leading blank fails outright.
  const Case kCases[] = {
      {"10.00 MHz", true, 10000000, false},
      {"1.5 kHz", true, 1500, false},
      {"500.0 Hz", true, 500, false},
      {"1.001 kHz", true, 1001, false},
      {"0.5 Hz", true, 0, true},
      {"", false, 0, false},
      {"100Hz", false, 0, false},
      {" 5 Hz", false, 0, false},
      {"12.7 Hz", true, 12, false},
      {"abc Hz", true, 0, true},
      {"1e300 GHz", true, INT64_MAX, false},
      {"1e400 GHz", true, 0, true},  // too large to read: no number
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Starting at -1 shows whether the call wrote hz at all.
    std::int64_t hz = -1;
    bool low = false;
    EXPECT_EQ(CentreFromText(c.text, &hz, &low), c.ok);
    // Outputs are left unchecked on failure.
    if (!c.ok) continue;
    EXPECT_EQ(hz, c.hertz);
    EXPECT_EQ(low, c.below_one);
  }
}

TEST_F(PanelTest, CentreEntryPostsOnlyAChangedValue) {
  model.fftCentre = 500;
  CWndFFTSetup fft(&model, &table);
  // Drains anything that building the panel posted.
  link.Take();
  struct Step {
    const char* typed;
    std::int64_t centre_before;
    std::vector<std::pair<std::uint32_t, std::int64_t>> want;
    const char* shown;  // after the entry; null: as typed
  };
  const std::uint32_t kCenter = ToUint(Id::SetFFTCenter);
  // A SetFFTCenter post with the hertz as int64 payload is sent only when the value differs from
  // the model's centre. "0.5 Hz" posts 0 and is shown as "0.0 Hz"; with the centre already 0 it
  // posts nothing but is still rewritten.
  const Step kSteps[] = {
      {"10.00 MHz", 500, {{kCenter, 10000000}}, nullptr},
      {"500.0 Hz", 500, {}, nullptr},  // the model's centre already
      {"", 500, {}, nullptr},          // no blank: nothing
      {"0.5 Hz", 500, {{kCenter, 0}}, "0.0 Hz"},
      {"0.5 Hz", 0, {}, "0.0 Hz"},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.typed);
    // The model's centre is set before each step, because posting does not change it.
    model.fftCentre = s.centre_before;
    fft.CentreEdit()->setText(QString::fromUtf8(s.typed));
    fft.ApplyCenter();
    EXPECT_EQ(Payloads(), s.want);
    EXPECT_EQ(fft.CentreEdit()->text().toStdString(), s.shown ? s.shown : s.typed);
  }
  // Enter in the edit applies it too.
  model.fftCentre = 0;
  fft.CentreEdit()->setText(QStringLiteral("1.5 kHz"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Enter sent to the centre edit runs the same apply path.
  QApplication::sendEvent(fft.CentreEdit(), &enter);
  EXPECT_EQ(Payloads(), (std::vector<std::pair<std::uint32_t, std::int64_t>>{{kCenter, 1500}}));
}

TEST_F(PanelTest, MeasurePanelShowsTheSourceItemsAndPostsEachAction) {
  model.measureSource = 1;
  // Entries are keyed by source and item; the source 2 entry is not shown while source 1 is
  // current.
  model.measureItems[{1, 0}] = 0;
  model.measureItems[{1, 13}] = 13;
  model.measureItems[{2, 19}] = 19;
  CWndMeasure panel(&model, &table);
  EXPECT_EQ(panel.SourceList()->count(), 4);
  EXPECT_EQ(panel.SourceList()->currentIndex(), 1);
  for (int item = 0; item < CWndMeasure::kItems; ++item) {
    SCOPED_TRACE(item);
    ASSERT_NE(panel.ItemBox(item), nullptr);
    EXPECT_EQ(panel.ItemBox(item)->isChecked(), item == 0 || item == 13);
  }
  // Item order of the boxes and the built-in language's texts.
  EXPECT_EQ(panel.ItemBox(2)->text().toStdString(), "Peak-Peak");
  EXPECT_EQ(panel.ItemBox(9)->text().toStdString(), "Cycl Mean");
  EXPECT_EQ(panel.ItemBox(17)->text().toStdString(), "-Duty");
  EXPECT_TRUE(link.Take().empty());

  // Switching an item off posts lParam -1; switching it on posts the item index as lParam, so item
  // 18 posts 18, 18.
  panel.ItemBox(0)->click();  // Maximum off
  panel.ItemBox(0)->click();  // and on again
  panel.ItemBox(18)->click();
  // Another channel's items show at once, before the data thread has it.
  Choose(panel.SourceList(), 2);
  EXPECT_TRUE(panel.ItemBox(19)->isChecked());
  EXPECT_FALSE(panel.ItemBox(0)->isChecked());
  panel.MeasureAllButton()->click();
  panel.ClearAllButton()->click();
  // MeasureAll and ClearAll post 1 and 0 in wParam with the panel's window id in lParam, so the
  // answer can find the panel.
  const auto window = static_cast<std::int64_t>(panel.WindowId());
  EXPECT_EQ(Posts(), (std::vector<Post>{{ToUint(Id::SetMeasureItem), 0, -1},
                                        {ToUint(Id::SetMeasureItem), 0, 0},
                                        {ToUint(Id::SetMeasureItem), 18, 18},
                                        {ToUint(Id::SetMeasureSource), 2, 0},
                                        {ToUint(Id::SetMeasureAll), 1, window},
                                        {ToUint(Id::SetMeasureAll), 0, window}}));
}

TEST_F(PanelTest, MeasureAllAnswerRefreshesTheBoxes) {
  model.measureSource = 0;
  CWndMeasure panel(&model, &table);
  panel.MeasureAllButton()->click();
  for (int i = 0; i < CWndMeasure::kItems; ++i) model.measureItems[{0, i}] = i;
  // The click alone ticks nothing; the boxes change only when the answer arrives.
  EXPECT_FALSE(panel.ItemBox(4)->isChecked());  // not before the answer
  ASSERT_TRUE(PostToPanelWindow(panel.WindowId(), plat::Message(ToUint(Id::SetMeasureAll), 0, 0)));
  QCoreApplication::processEvents();
  for (int i = 0; i < CWndMeasure::kItems; ++i) EXPECT_TRUE(panel.ItemBox(i)->isChecked()) << i;
  model.measureItems.clear();
  ASSERT_TRUE(PostToPanelWindow(panel.WindowId(), plat::Message(ToUint(Id::SetMeasureAll), 0, 0)));
  // Processing events delivers the posted answer, which refreshes every box from the model.
  QCoreApplication::processEvents();
  for (int i = 0; i < CWndMeasure::kItems; ++i) EXPECT_FALSE(panel.ItemBox(i)->isChecked()) << i;
}

TEST_F(PanelTest, AnswersFromAWorkerThreadArriveOnThePanelsThread) {
  model.measureSource = 0;
  auto panel = std::make_unique<CWndMeasure>(&model, &table);
  const plat::WindowId id = panel->WindowId();
  model.measureItems[{0, 7}] = 7;
  bool delivered = false;
  // delivered is written on the worker and read only after join, which orders the two.
  std::thread worker([&] { delivered = PostToPanelWindow(id, plat::Message(ToUint(Id::SetMeasureAll), 0, 0)); });
  worker.join();
  EXPECT_TRUE(delivered);
  QCoreApplication::processEvents();
  // The answer posted from the worker was handled on the panel's thread during processEvents.
  EXPECT_TRUE(panel->ItemBox(7)->isChecked());
  // Posted, then the panel goes before the answer is handled: dropped.
  ASSERT_TRUE(PostToPanelWindow(id, plat::Message(ToUint(Id::SetMeasureAll), 0, 0)));
  // The panel is destroyed with an answer still queued; processing events then drops that answer
  // and touches nothing.
  panel.reset();
  QCoreApplication::processEvents();
  std::thread late([&] { delivered = PostToPanelWindow(id, plat::Message(ToUint(Id::SetMeasureAll), 0, 0)); });
  late.join();
  // Once the panel is gone its id is unknown, and a post from any thread is refused.
  EXPECT_FALSE(delivered);
}

TEST_F(PanelTest, BadModelValuesSelectNothing) {
  struct Case {
    const char* what;
    int source, scale, window, units, span, measure;
  };
  // Every value lies outside its list, both too large and negative, and each must leave its list
  // with no selection and post nothing.
  const Case kCases[] = {
      {"too large", 9, 99, 4, 2, 3, 4},
      {"negative", -1, -1, -1, -1, -1, -1},
      {"far negative", -5, -100, -9, -3, -2, -7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    model.mathSource[0] = model.mathSource[1] = model.mathSource[2] = c.source;
    model.mathScale = c.scale;
    model.fftWindow = c.window;
    model.fftUnits = c.units;
    model.fftSpan = c.span;
    model.measureSource = c.measure;
    // An item is set for the bad source, yet no box may be ticked.
    model.measureItems[{c.measure, 3}] = 3;
    CDlgMathSetup page(&model, &table);
    CWndFFTSetup fft(&model, &table);
    CWndMeasure measure(&model, &table);
    for (QComboBox* list : {page.Source1List(), page.Source2List(), page.ScaleList(), fft.SourceList(),
                            fft.WindowList(), fft.UnitsList(), fft.ScaleList(), fft.SpanList(), measure.SourceList()})
      EXPECT_EQ(list->currentIndex(), -1) << appui::ControlId(list);
    for (int i = 0; i < CWndMeasure::kItems; ++i) EXPECT_FALSE(measure.ItemBox(i)->isChecked());
    EXPECT_TRUE(link.Take().empty());
  }
  // No channels, no tables, no model.
  model.channels = 0;
  model.mathScales.clear();
  model.fftSpans.clear();
  CWndFFTSetup empty(&model, &table);
  EXPECT_EQ(empty.SourceList()->count(), 0);
  EXPECT_EQ(empty.ScaleList()->count(), 0);
  // Null model and table: each panel is still built, and its refresh calls run without a model.
  CDlgMathSetup no_model(nullptr, nullptr);
  CWndFFTSetup no_model_fft(nullptr, nullptr);
  CWndMeasure no_model_measure(nullptr, nullptr);
  no_model_measure.RefreshChecks(0);
  no_model_fft.RefillScales();
  // With no model, the centre edit shows a zero frequency in the hertz format.
  EXPECT_EQ(no_model_fft.CentreEdit()->text().toStdString(), "0.000 Hz");
}

}  // namespace
}  // namespace scope::ui::testing
