// The frame's update rules, combo fills, user choices, notifications, status
// pane, clock, settings and looks.
#include <functional>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSettings>
#include <QToolButton>

#include "frame_fixture.h"
#include "scope/instrument/setup_readback.h"
#include "scope/ui/toolbars.h"

namespace scope::ui::testing {
namespace {

using Tweak = std::function<void(FakeModel&)>;

// A row of the update-rule table: the tweak applied to a fresh FakeModel, the command then looked
// up, and the enabled and check state it must report. An empty `what` only leaves the trace label
// blank.
struct Rule {
  const char* what;
  Tweak tweak;
  // Looked up in the command registry, as a QAction, and as a control on either toolbar.
  int command;
  bool enabled;
  // Compared against IsChecked's optional, where an empty optional becomes -1.
  int checked;  // -1 no check mark, 0 unchecked, 1 checked
};

// Each row starts from a default model before its tweak, so no tweak carries into the next row and
// the rows can be reordered.
TEST_F(FrameTest, UpdateRulesOverModelStates) {
  // `none` checks the defaults themselves; every other tweak changes only the fields it names on
  // top of them.
  const auto none = [](FakeModel&) {};
  const auto ch3Off = [](FakeModel& m) { m.ch[2].on = false; };
  const auto pulse = [](FakeModel& m) { m.mode = 1; };
  const auto noModes = [](FakeModel& m) { m.modes = 0; };
  const auto xy = [](FakeModel& m) {
    m.timeMode = TimebaseMode::XY;
    m.xySourceX = 2;
  };
  // Acquire mode 1 is what enables the averages rows; the average count is set as well, and the
  // checked averages item is expected to follow it.
  const auto average = [](FakeModel& m) {
    m.acquire = 1;
    m.averages = 3;
  };
  const auto fallingEdge = [](FakeModel& m) { m.edgeSlope = 1; };
  const auto cursorsOn = [](FakeModel& m) { m.cursors = true; };
  const auto dots = [](FakeModel& m) { m.display = 0; };
  const auto stopped = [](FakeModel& m) { m.run = 0; };
  const auto math = [](FakeModel& m) { m.math = true; };
  // Several commands appear twice, once on each side of a rule, such as the slope rows under the
  // default edge mode and under pulse mode (mode 1).
  const std::vector<Rule> kRules = {
      {"CH3 off: combos and Setup disabled", ch3Off, 32780, false, -1},
      {"", ch3Off, 32793, false, -1},
      {"", ch3Off, 32784, false, -1},
      {"", ch3Off, 32805, false, -1},
      {"CH3 off: ON and OFF stay enabled", ch3Off, 32799, true, 0},
      {"", ch3Off, 32800, true, 1},
      {"CH3 setup button stays enabled", ch3Off, 32773, true, -1},
      {"CH1 on", none, 32795, true, 1},
      {"", none, 32796, true, 0},
      {"", none, 32777, true, -1},
      {"Edge: slopes enabled, rise checked", none, 32811, true, 1},
      {"", none, 32812, true, 0},
      {"", none, 32810, true, -1},
      {"", fallingEdge, 32812, true, 1},
      {"Pulse: slopes and edge source off", pulse, 32811, false, 0},
      {"", pulse, 32813, false, 0},
      {"", pulse, 32810, false, -1},
      {"No trigger modes", noModes, 32811, false, 0},
      {"YT: XY sources disabled", none, 32839, false, 1},
      {"", none, 32844, false, 0},
      {"", none, 32845, false, 1},
      {"XY: sources enabled", xy, 32841, true, 1},
      {"", xy, 32839, true, 0},
      {"", xy, 32835, true, 1},
      {"", xy, 32834, true, 0},
      {"Averages only in Average", none, 32849, false, 1},
      {"", average, 32852, true, 1},
      {"", average, 32830, true, 1},
      {"", average, 32829, true, 0},
      {"Run state", none, 32816, true, 1},
      {"", stopped, 32817, true, 1},
      {"", stopped, 32816, true, 0},
      {"Cursors", none, 32790, true, 0},
      {"", none, 32791, false, -1},
      {"", cursorsOn, 32790, true, 1},
      {"", cursorsOn, 32791, true, -1},
      {"Display type", none, 32826, true, 1},
      {"", dots, 32827, true, 1},
      {"", dots, 32826, true, 0},
      {"Math panel only while the math channel is on", math, 32861, true, -1},
      {"", none, 32861, false, -1},
      {"Other panels always", none, 32864, true, -1},
      {"", none, 32870, true, -1},
      {"", none, 32874, true, -1},
      {"Trigger sheet", none, 32808, true, -1},
      {"", none, 32814, true, -1},
      {"Always enabled", none, 32860, true, -1},
      {"", none, 32787, true, -1},
      {"", none, 32862, true, -1},
      {"", none, 32875, true, -1},
      {"", none, 32871, true, -1},
      {"Default look checked", none, 210, true, 1},
      {"", none, 216, true, 0},
  };
  // The frame is built once. Every row replaces the fixture's model in place, so the frame sees
  // each new state only through the Refresh call below.
  Make();
  for (const Rule& r : kRules) {
    // Assigning a default FakeModel undoes the previous row's tweak before the new one is applied.
    model = FakeModel();
    r.tweak(model);
    // Refresh brings the registry, the actions and the toolbar controls in line with the model;
    // every check below reads its result.
    frame->Commands().Refresh();
    // Labels each failing expectation of this iteration with the row's text and command number.
    SCOPED_TRACE(std::string(r.what) + " command " + std::to_string(r.command));
    EXPECT_EQ(frame->Commands().IsEnabled(r.command), r.enabled);
    const auto checked = frame->Commands().IsChecked(r.command);
    // No value from IsChecked means the command carries no check mark, so it is mapped to -1 to
    // match the table.
    EXPECT_EQ(checked.has_value() ? int(*checked) : -1, r.checked);
    // The QAction must mirror the registry's answer; ASSERT stops the row before the null pointer
    // is used.
    QAction* a = frame->Commands().Action(r.command);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->isEnabled(), r.enabled);
    // Rows with -1 skip the action's check state, since such a command has no mark to compare.
    if (r.checked >= 0) {
      EXPECT_EQ(a->isChecked(), r.checked == 1);
    }
    // Toolbar controls follow their command.
    for (auto* bar : {frame->VerticalToolBar(), frame->TriggerToolBar()})
      if (QWidget* w = bar->Control(r.command)) {
        // Only a toolbar that holds a control for this command is checked; Control returns null on
        // the other bar.
        EXPECT_EQ(w->isEnabled(), r.enabled);
      }
  }
}

// Each command must post exactly one message to the right worker with its id and two parameters.
// TakePosts drains the record, so each case sees only its own post.
TEST_F(FrameTest, CommandsPostTheirRequests) {
  // Mode 0 is set before Make so that trigger commands which pulse mode (mode 1) disables can run
  // here.
  model.mode = 0;
  Make();
  struct Case {
    int command;
    Posted want;
  };
  const Case kCases[] = {
      {32795, {kComm, 1126, 0, 1}}, {32802, {kComm, 1126, 3, 0}}, {32816, {kComm, 1278, 1, 0}},
      {32817, {kComm, 1278, 0, 0}}, {32860, {kComm, 1284, 0, 0}}, {32863, {kComm, 1141, 0, 0}},
      {32813, {kComm, 1144, 2, 0}}, {32826, {kData, 1279, 1, 0}}, {32827, {kData, 1279, 0, 0}},
      {32831, {kComm, 1281, 2, 0}}, {32829, {kComm, 1281, 0, 0}},
  };
  for (const Case& c : kCases) {
    // Execute returns true when the command was enabled and ran.
    EXPECT_TRUE(frame->Commands().Execute(c.command)) << c.command;
    EXPECT_EQ(TakePosts(), std::vector<Posted>{c.want}) << c.command;
  }
  // Disabled commands do nothing: XY sources in YT, averages outside Average.
  EXPECT_FALSE(frame->Commands().Execute(32840));
  EXPECT_FALSE(frame->Commands().Execute(32850));
  // No Refresh runs between these model changes and the Execute calls, so Execute judges
  // enablement from the model as it is at call time.
  model.timeMode = TimebaseMode::XY;
  model.acquire = 1;
  EXPECT_TRUE(frame->Commands().Execute(32846));
  EXPECT_TRUE(frame->Commands().Execute(32854));
  // Both posts are recorded in call order, each carrying its own parameters.
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, 1282, 1, 2}, {kComm, 1283, 5, 0}}));
}

TEST_F(FrameTest, TimeModeChangesTheScreenOnlyWhenItDiffers) {
  Make();
  frame->Commands().Execute(32834);  // YT while in YT
  EXPECT_TRUE(TakePosts().empty());
  // screenModes records each screen change the frame asks of the model; switching to the mode
  // already shown asks for none.
  EXPECT_TRUE(model.screenModes.empty());
  // Switching to the other mode asks the model for screen mode 1 once and posts one request
  // carrying the same value.
  frame->Commands().Execute(32835);
  EXPECT_EQ(model.screenModes, std::vector<int>{1});
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, 1280, 1, 0}}));
}

TEST_F(FrameTest, CursorButtonTogglesTheCursorsAndAsksForARedraw) {
  Make();
  // The first toggle turns the cursors on in the model and posts a redraw request to the data
  // worker.
  frame->Commands().Execute(32790);
  EXPECT_TRUE(model.cursors);
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kData, 1303, 0, 0}}));
  // A second toggle flips the model flag back off.
  frame->Commands().Execute(32790);
  EXPECT_FALSE(model.cursors);
}

TEST_F(FrameTest, NothingIsPostedWithoutWorkerThreads) {
  Make();
  // With no worker link, Execute still runs the command, but nothing reaches the recorder.
  frame->SetWorkerLink(nullptr);
  frame->Commands().Execute(32816);
  // A message with a string payload fails the same way as one without.
  EXPECT_FALSE(frame->PostToCommThread(plat::Message(1278, 1, plat::MakePayload(std::string("x")))));
  EXPECT_FALSE(frame->PostToDataThread(plat::Message(1279, 1, 0)));
  EXPECT_EQ(workers.Count(), 0u);
}

TEST_F(FrameTest, StartUpBindsTheModelAndFillsTheCombos) {
  // Fields set before Make are what the combos must show once start-up binds the model.
  model.ch[1].volt = 3;
  model.ch[2].coupling = 2;
  model.ch[3].probe = 1;
  model.sweep = 1;
  model.edgeSource = 2;
  model.cursorSource = 3;
  Make();
  // resets counts how often the frame reset the model; start-up does it exactly once.
  EXPECT_EQ(model.resets, 1);
  auto* v = frame->VerticalToolBar();
  auto* t = frame->TriggerToolBar();
  EXPECT_EQ(v->Combo(32779)->count(), 4);
  // volt 3 on the second channel selects the last entry of its four-entry list.
  EXPECT_EQ(v->Combo(32779)->currentIndex(), 3);
  EXPECT_EQ(v->Combo(32793)->currentText().toStdString(), "GND");
  EXPECT_EQ(v->Combo(32785)->currentText().toStdString(), "X10");
  EXPECT_EQ(v->Combo(32862)->count(), 6);
  EXPECT_EQ(v->Combo(32862)->currentText().toStdString(), "OFF");
  EXPECT_EQ(t->Combo(32787)->currentText().toStdString(), "5ns");
  EXPECT_EQ(t->Combo(32809)->currentText().toStdString(), "Normal");
  // ASSERT before itemText(4), so a short list stops the test instead of reading past its end.
  ASSERT_EQ(t->Combo(32810)->count(), 5);
  EXPECT_EQ(t->Combo(32810)->itemText(4).toStdString(), "EXT");
  EXPECT_EQ(t->Combo(32810)->currentIndex(), 2);
  EXPECT_EQ(t->Combo(32791)->count(), 4);
  EXPECT_EQ(t->Combo(32791)->currentText().toStdString(), "CH1");  // whatever the model holds
  EXPECT_TRUE(TakePosts().empty());                                // filling never posts
}

TEST_F(FrameTest, EdgeSourceShowsNoSelectionWithoutTriggerModes) {
  model.modes = 0;
  Make();
  // -1 is QComboBox's index for no current item.
  EXPECT_EQ(frame->TriggerToolBar()->Combo(32810)->currentIndex(), -1);
}

TEST_F(FrameTest, ComboChoicesPostOnlyOnAUserChoice) {
  Make();
  auto* v = frame->VerticalToolBar();
  auto* t = frame->TriggerToolBar();
  // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so nothing
  // may be posted.
  v->Combo(32779)->setCurrentIndex(2);  // programmatic: no request
  EXPECT_TRUE(TakePosts().empty());
  struct Case {
    QComboBox* combo;
    int index;
    Posted want;
  };
  const Case kCases[] = {
      {v->Combo(32779), 2, {kComm, 1127, 1, 2}}, {v->Combo(32794), 1, {kComm, 1131, 3, 1}},
      {v->Combo(32782), 2, {kComm, 1132, 0, 2}}, {v->Combo(32862), 5, {kData, 1310, 5, 0}},
      {t->Combo(32787), 3, {kComm, 1269, 0, 3}}, {t->Combo(32809), 1, {kComm, 1140, 1, 0}},
      {t->Combo(32810), 4, {kComm, 1143, 4, 0}},
  };
  for (const Case& c : kCases) {
    // Emitting activated by hand drives the same slot a user's pick would.
    emit c.combo->activated(c.index);
    EXPECT_EQ(TakePosts(), std::vector<Posted>{c.want});
  }
  // A disabled combo (channel off) and the cursor source (no post, model set).
  model.ch[0].on = false;
  frame->Commands().Refresh();
  emit v->Combo(32777)->activated(1);
  // Turning cursors on enables the cursor-source combo. Choosing in it writes the model directly
  // and posts nothing.
  model.cursors = true;
  frame->Commands().Refresh();
  emit t->Combo(32791)->activated(2);
  EXPECT_TRUE(TakePosts().empty());
  EXPECT_EQ(model.cursorSource, 2);
}

TEST_F(FrameTest, NotificationsRefillAndSelect) {
  Make();
  QComboBox* volts = frame->VerticalToolBar()->Combo(32780);
  // SetVoltDiv with lParam 0 only selects; with 1 it rebuilds.
  model.ch[2].volts = {"a", "b", "c", "d", "e"};
  // With lParam 0, the combo keeps its earlier four items although the model now holds five; only
  // the selection moves to index 0.
  model.ch[2].volt = 0;
  frame->HandleFrameMessage(plat::Message(1127, 2, 0));
  EXPECT_EQ(volts->count(), 4);
  EXPECT_EQ(volts->currentIndex(), 0);
  // lParam 1 rebuilds the combo from the five model texts and then selects index 0, "a".
  frame->HandleFrameMessage(plat::Message(1127, 2, 1));
  EXPECT_EQ(volts->count(), 5);
  EXPECT_EQ(volts->currentText().toStdString(), "a");
  // A probe readback rebuilds the volts/div list (texts carry the probe).
  model.ch[2].probe = 1;
  model.ch[2].volts = {"20mV", "50mV", "100mV", "200mV"};
  model.ch[2].volt = 1;
  // For channel 2, message 1132 selects probe 1 in the probe combo and also rebuilds the volts
  // list from the new texts, selecting volt 1 ("50mV").
  frame->HandleFrameMessage(plat::Message(1132, 2, 0));
  EXPECT_EQ(frame->VerticalToolBar()->Combo(32784)->currentIndex(), 1);
  EXPECT_EQ(volts->count(), 4);
  EXPECT_EQ(volts->currentText().toStdString(), "50mV");
  // Timebase, sweep, edge source follow the model.
  model.timebase = 0;
  model.sweep = 1;
  model.edgeSource = 3;
  frame->HandleFrameMessage(plat::Message(1269, 0, 0));
  frame->HandleFrameMessage(plat::Message(1140, 0, 0));
  frame->HandleFrameMessage(plat::Message(1143, 0, 0));
  EXPECT_EQ(frame->TriggerToolBar()->Combo(32787)->currentIndex(), 0);
  EXPECT_EQ(frame->TriggerToolBar()->Combo(32809)->currentIndex(), 1);
  EXPECT_EQ(frame->TriggerToolBar()->Combo(32810)->currentIndex(), 3);
  // A model index past the list leaves the selection.
  model.timebase = 40;
  frame->HandleFrameMessage(plat::Message(1269, 0, 0));
  EXPECT_EQ(frame->TriggerToolBar()->Combo(32787)->currentIndex(), 0);
  // None of these notifications posts back to the workers.
  EXPECT_TRUE(TakePosts().empty());
}

TEST_F(FrameTest, RunStateAndMessagesFromTheWorkers) {
  Make();
  // The run button's text follows the first parameter: 1 gives "Running" and 0 gives "Stopped".
  frame->HandleFrameMessage(plat::Message(1278, 1, 0));
  EXPECT_EQ(frame->TriggerToolBar()->ButtonText(32815).toStdString(), "Running");
  frame->HandleFrameMessage(plat::Message(1278, 0, 0));
  EXPECT_EQ(frame->TriggerToolBar()->ButtonText(32815).toStdString(), "Stopped");
  // Message 1275 without a payload shows the not-connected box, and message 1307 shows its payload
  // text.
  frame->HandleFrameMessage(plat::Message(1275, 0, 0));
  frame->HandleFrameMessage(plat::Message(1307, 0, plat::MakePayload(std::string("The Data saved successfully!"))));
  // A connect whose instrument sent no setup says so.
  frame->HandleFrameMessage(
      plat::Message(1275, 0, plat::MakePayload(std::string(brisolt::link::kSetupNotSentEnglish))));
  // messages collects every box text in the order shown.
  EXPECT_EQ(messages, (std::vector<std::string>{"The device is not connected!", "The Data saved successfully!",
                                                brisolt::link::kSetupNotSentEnglish}));
}

// A text meant for the status bar opens no box; an empty one clears it.
TEST_F(FrameTest, StatusBarTextFromTheWorkers) {
  Make();
  // Clears any boxes from start-up, so only this test's texts are counted.
  messages.clear();
  frame->HandleFrameMessage(
      plat::Message(1307, scope::kMessageTextToStatusBar, plat::MakePayload(std::string("Single capture failed"))));
  // Pane 3 takes the text and no box opens.
  EXPECT_EQ(frame->PaneText(3).toStdString(), "Single capture failed");
  EXPECT_TRUE(messages.empty());
  frame->HandleFrameMessage(plat::Message(1307, scope::kMessageTextToStatusBar, plat::MakePayload(std::string())));
  EXPECT_EQ(frame->PaneText(3).toStdString(), "");
}

TEST_F(FrameTest, BadNotificationsAreIgnored) {
  Make();
  messages.clear();
  // Channel numbers 4 and 7 and the largest 64-bit value lie outside the four channels, indices 0
  // to 3, that the model holds.
  for (std::uint64_t ch : {std::uint64_t{4}, std::uint64_t{7}, ~std::uint64_t{0}}) {
    frame->HandleFrameMessage(plat::Message(1127, ch, 1));
    frame->HandleFrameMessage(plat::Message(1131, ch, 0));
    frame->HandleFrameMessage(plat::Message(1132, ch, 0));
  }
  frame->HandleFrameMessage(plat::Message(1307, 0, 0));                      // no text
  frame->HandleFrameMessage(plat::Message(1307, 0, plat::MakePayload(42)));  // wrong payload
  // An unknown message id is dropped without a box.
  frame->HandleFrameMessage(plat::Message(4242, 0, 0));
  EXPECT_TRUE(messages.empty());
}

TEST_F(FrameTest, WorkerPostsReachTheFrameOnItsThread) {
  Make();
  std::thread worker([this] {
    // PostToFrame is called from another thread; the messages are queued, not handled there.
    frame->PostToFrame(plat::Message(1278, 1, 0));
    frame->PostToFrame(plat::Message(1307, 0, plat::MakePayload(std::string("done"))));
  });
  worker.join();
  // Nothing is handled until the frame's event loop runs.
  EXPECT_TRUE(messages.empty());
  // processEvents delivers both queued messages on the test's thread, in the order they were
  // posted.
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->TriggerToolBar()->ButtonText(32815).toStdString(), "Running");
  EXPECT_EQ(messages, std::vector<std::string>{"done"});
}

TEST_F(FrameTest, ConnectionStatusPane) {
  Make();
  model.connected = true;
  frame->UpdateConnectionStatus();
  EXPECT_EQ(frame->PaneText(1).toStdString(), "Connected");
  // Blue text when connected, red when not, each paired with the matching icon.
  EXPECT_EQ(frame->PaneTextColor(1), QColor(0, 0, 0xC8));
  EXPECT_TRUE(frame->ShowsConnectedIcon());
  model.connected = false;
  frame->UpdateConnectionStatus();
  EXPECT_EQ(frame->PaneText(1).toStdString(), "No instrument was connected");
  EXPECT_EQ(frame->PaneTextColor(1), QColor(0xFF, 0, 0));
  EXPECT_FALSE(frame->ShowsConnectedIcon());
}

TEST_F(FrameTest, ClockShowsDayFirstAndMinutes) {
  Make();
  frame->UpdateClock();
  // `now` is the fixture's clock. The text is day-month-year, then two spaces, then hours:minutes,
  // with the seconds dropped.
  EXPECT_EQ(frame->PaneText(4).toStdString(), "05-03-2024  09:07");
  now = QDateTime(QDate(999, 12, 31), QTime(23, 59, 59));
  frame->UpdateClock();
  // Year 999 is padded to four characters with a space, not a zero.
  EXPECT_EQ(frame->PaneText(4).toStdString(), "31-12- 999  23:59");
  // FormatClockText formats any time given to it the same way, without a frame.
  EXPECT_EQ(appui::FormatClockText(QDateTime(QDate(2026, 1, 9), QTime(0, 0))).toStdString(), "09-01-2026  00:00");
}

TEST_F(FrameTest, FrameBasics) {
  Make();
  EXPECT_EQ(frame->windowTitle().toStdString(), "KLX300 Ver1.0.2");
  EXPECT_EQ(frame->minimumSize(), QSize(1258, 700));
  EXPECT_FALSE(frame->acceptDrops());
  ASSERT_EQ(frame->menuBar()->actions().size(), 4);
  // Qt clamps a resize below minimumSize, so the frame stays at least 1258 by 700.
  frame->resize(800, 600);
  EXPECT_GE(frame->width(), 1258);
  EXPECT_GE(frame->height(), 700);
}

TEST_F(FrameTest, FullScreenHasAWayBack) {
  Make();
  // Shown first, so the full-screen state and the menu bar's visibility are real.
  frame->show();
  ASSERT_TRUE(frame->Commands().Execute(32819));
  EXPECT_TRUE(frame->isFullScreen());
  EXPECT_FALSE(frame->menuBar()->isVisible());
  // An Escape key sent straight to the frame must leave full screen and bring the menu bar back.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(frame.get(), &esc);
  EXPECT_FALSE(frame->isFullScreen());
  EXPECT_TRUE(frame->menuBar()->isVisible());
}

TEST_F(FrameTest, ToolbarsCannotBeCustomised) {
  Make();
  // No context menu means the toolbars cannot be hidden from a right click.
  EXPECT_EQ(frame->contextMenuPolicy(), Qt::NoContextMenu);
  for (auto* bar : {frame->VerticalToolBar(), frame->TriggerToolBar()}) {
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
  }
}

TEST_F(FrameTest, ReconnectAnsweredNoLeavesTheLink) {
  model.connected = true;
  // answer is the fixture's reply to a question box; false means No.
  answer = false;
  Make();
  messages.clear();
  // Execute reports true although the user declined; the question is shown and no reconnect
  // request is posted.
  ASSERT_TRUE(frame->Commands().Execute(32871));
  EXPECT_EQ(messages, std::vector<std::string>{"The device is connected. Reconnect?"});
  EXPECT_TRUE(TakePosts().empty());
}

TEST_F(FrameTest, MemoryDepthTextBecomesASampleCount) {
  Make();
  // An M suffix scales by a million and K by a thousand: "1.6M" gives 1600000 and "8K" gives 8000.
  frame->ApplyMemoryDepthText("1.6M");
  frame->ApplyMemoryDepthText("3.2M");
  frame->ApplyMemoryDepthText("16M");
  frame->ApplyMemoryDepthText("8K");
  // Empty and unparsable texts post nothing and leave the last depth at 8000.
  frame->ApplyMemoryDepthText("");
  frame->ApplyMemoryDepthText("garbage");
  EXPECT_EQ(
      TakePosts(),
      (std::vector<Posted>{
          {kComm, 1286, 1600000, 0}, {kComm, 1286, 3200000, 0}, {kComm, 1286, 16000000, 0}, {kComm, 1286, 8000, 0}}));
  EXPECT_EQ(frame->LastMemoryDepth(), 8000);
}

TEST_F(FrameTest, LookIsStoredAndReadBackAtTheNextStart) {
  Make();
  // 210 is the look used on a first start, with nothing stored.
  EXPECT_EQ(frame->Look(), 210);  // first start
  frame->Commands().Execute(216);
  EXPECT_EQ(frame->Look(), 216);
  // The choice is written to the settings at once, not at shutdown.
  EXPECT_EQ(ReadApplicationLook(), 216);
  EXPECT_EQ(*frame->Commands().IsChecked(216), true);
  EXPECT_EQ(*frame->Commands().IsChecked(210), false);
  // Look 216 installs a dark application palette with window colour 0x353535.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x35, 0x35, 0x35));
  // Destroying and rebuilding the frame shows the stored look is read back at start.
  frame.reset();
  Make();
  EXPECT_EQ(frame->Look(), 216);
  // Restores look 210 so later tests start from the default palette.
  frame->Commands().Execute(210);
}

TEST(Settings, RoundTripAndValidation) {
  ClearSettings();
  // With nothing stored, the look falls back to 210 and the language index to -1.
  EXPECT_EQ(ReadApplicationLook(), 210);
  EXPECT_EQ(ReadLanguageIndex(), -1);
  WriteApplicationLook(217);
  WriteLanguageIndex(2);
  EXPECT_EQ(ReadApplicationLook(), 217);
  EXPECT_EQ(ReadLanguageIndex(), 2);
  {
    QSettings s(kSettingsOrganization, kSettingsApplication);
    s.beginGroup("Settings");
    EXPECT_EQ(s.value("ApplicationLook").toInt(), 217);
    // The raw keys in group "Settings" are "ApplicationLook" and "Lanuage", spelled exactly as the
    // readers look them up.
    EXPECT_EQ(s.value("Lanuage").toInt(), 2);
  }
  // Each pair is a stored look and language that the readers must reject: non-numbers, empty text,
  // "1e3", and numbers such as 204, 220, -1, -2, 101 and 100000.
  const std::pair<QVariant, QVariant> kBad[] = {
      {QString("abc"), QString("x")}, {204, -2}, {220, 101}, {QString(""), QString("1e3")}, {-1, 100000}};
  for (const auto& [look, lang] : kBad) {
    QSettings s(kSettingsOrganization, kSettingsApplication);
    s.beginGroup("Settings");
    s.setValue("ApplicationLook", look);
    s.setValue("Lanuage", lang);
    // sync writes the values out before the readers open their own QSettings.
    s.sync();
    EXPECT_EQ(ReadApplicationLook(), 210) << look.toString().toStdString();
    EXPECT_EQ(ReadLanguageIndex(), -1) << lang.toString().toStdString();
  }
  // Clears the settings so later tests see no stored values.
  ClearSettings();
}

}  // namespace
}  // namespace scope::ui::testing
