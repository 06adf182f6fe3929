// The trigger property sheet and its pages: what each page shows and
// selects, what every choice and time entry posts, the up-down steps, and the
// frame command that opens the sheet.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <common/lang/langtable.h>
#include <scope/instrument/product.h>
#include <scope/messages/frame_link.h>
#include <scope/model/trigger/trigger.h>

#include "fake_model.h"
#include "frame_fixture.h"
#include "key_events.h"
#include "scope/ui/my_edit.h"
#include "scope/ui/product_model.h"
#include "scope/ui/toolbars.h"
#include "scope/ui/trigger_sheet.h"
#include "texts_fixture.h"

namespace scope::ui::testing {
namespace {

using F = TriggerField;
using Target = RecordingFrameLink::Target;

// One flattened message taken from the recording link, compared as a whole through the defaulted
// ==.
struct SheetPost {
  std::uint32_t id;
  std::uint64_t w;
  std::int64_t l;
  std::int64_t payload;  // the heap int64, -1 when there is none
  bool operator==(const SheetPost&) const = default;
};
// Lets gtest print a failing post as {id, w, l, payload}.
std::ostream& operator<<(std::ostream& os, const SheetPost& p) {
  return os << "{" << p.id << ", " << p.w << ", " << p.l << ", " << p.payload << "}";
}

// Sends Return, carrying the "\r" text a real key press has, to the given widget.
void Enter(QWidget* w) { Key(w, Qt::Key_Return, QStringLiteral("\r")); }
// The user picks an entry of a list.

class SheetTest : public BuiltInTextsTest {
 protected:
  // The sheet was given &table and a model pointer, so it is destroyed first, before the base
  // fixture's own teardown runs.
  void TearDown() override {
    sheet.reset();
    BuiltInTextsTest::TearDown();
  }
  // Opens a sheet (shown, so the current page starts and is activated).
  CTriggerPropSheet& Open(IScopeModel* m) {
    // Replaces any earlier sheet. processEvents lets the show take effect, so the page of the
    // model's current mode is started before the caller looks at it.
    sheet = std::make_unique<CTriggerPropSheet>(m, &table);
    sheet->show();
    QApplication::processEvents();
    return *sheet;
  }
  // Shows the page of the mode (the model's current mode stays as it is).
  CPageTriggerMode& PageOf(int mode) {
    // Opens a sheet on the fixture's model on first use.
    if (!sheet) Open(&model);
    sheet->SetActivePage(mode);
    QApplication::processEvents();
    // The page change may post a mode message; draining the link here means each test sees only
    // the posts its own actions cause.
    Posts();
    return *sheet->Page(mode);
  }
  // Takes every message recorded since the last call and checks that each was sent to the
  // communication target. The payload is stored as -1 when the message carries no int64.
  std::vector<SheetPost> Posts() {
    std::vector<SheetPost> out;
    for (auto& e : link.Take()) {
      EXPECT_EQ(e.target, Target::Comm);
      const std::int64_t* v = e.msg.PayloadAs<std::int64_t>();
      out.push_back({e.msg.id, e.msg.wParam, e.msg.lParam, v ? *v : -1});
    }
    return out;
  }
  static std::vector<std::string> Items(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
  }
  static std::string Text(QLabel* l) { return l->text().toStdString(); }
  static std::string Text(QLineEdit* e) { return e->text().toStdString(); }
  // Gives the time edit the focus, replaces its text and presses Enter, as a user would.
  void TypeTime(CPageTriggerMode& page, const char* text) {
    page.TimeEdit()->setFocus();
    page.TimeEdit()->setText(QString::fromUtf8(text));
    Enter(page.TimeEdit());
  }

  // The fake model's values change only when a test sets them. A post only goes to the link, so
  // after a post each page still compares against the old stored value.
  FakeModel model;
  std::unique_ptr<CTriggerPropSheet> sheet;
};

// Fourteen tabs in mode order, each page's ModeIndex equal to its tab index, and the Close button
// as the sheet's only push button, set as default.
TEST_F(SheetTest, TheSheetHasFourteenCaptionedPagesAndOneCloseButton) {
  Open(&model);
  EXPECT_EQ(sheet->windowTitle().toStdString(), "Trigger Setup");
  ASSERT_EQ(sheet->PageCount(), 14);
  const char* captions[] = {"Edge",     "Pulse Width", "Video", "Slope", "Overtime", "Window", "Pattern",
                            "Interval", "Under Amp",   "UART",  "LIN",   "CAN",      "SPI",    "IIC"};
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(sheet->Tabs()->tabText(i).toStdString(), captions[i]);
    EXPECT_EQ(sheet->Page(i)->ModeIndex(), i);
  }
  EXPECT_EQ(sheet->CloseButton()->text().toStdString(), "Close");
  EXPECT_TRUE(sheet->CloseButton()->isDefault());
  EXPECT_EQ(sheet->findChildren<QPushButton*>().size(), 1);
  // Index 14 is one past the last mode; such a page captions itself "Default".
  CPageTriggerMode odd(14, sheet.get());
  EXPECT_EQ(odd.Caption().toStdString(), "Default");
}

// Opening on the model's current mode posts nothing. Each later change to another page posts 1139
// with the new mode in wParam, but only while the communication thread runs.
TEST_F(SheetTest, OpensOnTheCurrentModeAndEveryTabChangeMakesItsModeCurrent) {
  model.mode = 9;
  Open(&model);
  EXPECT_EQ(sheet->ActiveIndex(), 9);
  EXPECT_TRUE(sheet->Page(9)->Started());
  EXPECT_FALSE(sheet->Page(0)->Started());  // pages start when first shown
  EXPECT_TRUE(Posts().empty());
  sheet->SetActivePage(0);
  // Page 0 differs from the model's mode 9, so {1139, 0, 0, -1} is posted.
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1139, 0, 0, -1}}));
  EXPECT_TRUE(sheet->Page(0)->Started());
  sheet->SetActivePage(12);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1139, 12, 0, -1}}));
  // Without a running communication thread nothing is posted.
  link.commRunning = false;
  sheet->SetActivePage(3);
  EXPECT_TRUE(Posts().empty());
}

// With a null model the sheet opens on page 0, whatever mode the fixture's model holds. The pages
// of modes 0 to 8 fill no lists, and typing, stepping or choosing posts nothing.
TEST_F(SheetTest, WithoutADocumentThePagesStayEmptyAndPostNothing) {
  model.mode = 5;
  Open(nullptr);
  EXPECT_EQ(sheet->ActiveIndex(), 0);
  for (int mode = 0; mode < 9; ++mode) {
    sheet->SetActivePage(mode);
    CPageTriggerMode& page = *sheet->Page(mode);
    for (int id : {1009, 1011, 1013, 1015}) EXPECT_EQ(page.Combo(id)->count(), 0) << mode;
    page.TimeEdit()->setText(QStringLiteral("5 us"));
    page.ApplyTimeEdit();
    page.OnDeltaPos(1);
    // Emitting activated directly reaches the choice handler even though the combo has no entries.
    emit page.Combo(1009)->activated(0);
  }
  EXPECT_TRUE(Posts().empty());
}

// One mode's expected page: the control ids that must be visible, and the texts some labels must
// read.
struct LayoutCase {
  int mode;
  std::vector<int> shown;
  std::vector<std::pair<int, const char*>> labels;
};

// For each of the modes 0 to 8, every control id from 1008 to 1027 must exist and be visible
// exactly when it is listed in `shown`. isVisible works here because PageOf opens a shown sheet.
TEST_F(SheetTest, EachModeShowsAndLabelsOnlyItsControls) {
  const LayoutCase cases[] = {
      {0, {1008, 1009, 1010, 1011}, {{1008, "Source"}, {1010, "Slope"}}},
      {1,
       {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017},
       {{1008, "Source"}, {1010, "Polarity"}, {1012, "Condition"}, {1014, "Pulse Width"}}},
      {2,
       {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017, 1018, 1015},
       {{1010, "Polarity"}, {1012, "Standard"}, {1014, "Line Number"}, {1018, "Sync"}}},
      {3, {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017}, {{1010, "Slope"}, {1014, "Time"}}},
      {4, {1008, 1009, 1010, 1011, 1014, 1016, 1017}, {{1010, "Polarity"}, {1014, "Time"}}},
      {5, {1008, 1009}, {{1008, "Source"}}},
      {6,
       {1008, 1009, 1010, 1011, 1018, 1015},
       {{1008, "Pattern CH"}, {1010, "Pattern"}, {1018, "CH Level"}, {1012, "Logic"}}},
      {7, {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017}, {{1010, "Slope"}, {1014, "Time"}}},
      {8, {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017}, {{1010, "Polarity"}, {1014, "Width"}}},
  };
  // The full set of control ids a page can hold; ids missing from a case's `shown` must be hidden.
  const int all[] = {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017,
                     1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027};
  for (const auto& k : cases) {
    CPageTriggerMode& page = PageOf(k.mode);
    for (int id : all) {
      const bool want = std::find(k.shown.begin(), k.shown.end(), id) != k.shown.end();
      ASSERT_NE(page.Control(id), nullptr) << id;
      EXPECT_EQ(page.Control(id)->isVisible(), want) << "mode " << k.mode << " control " << id;
    }
    // Labels are checked even for hidden controls. Mode 6 expects 1012 to read "Logic" although
    // 1012 is not in its shown list.
    for (const auto& [id, text] : k.labels) EXPECT_EQ(Text(page.Label(id)), text) << k.mode << " " << id;
  }
}

// The same visibility and label check for the serial-bus modes 9 to 13. Here a missing control is
// not asserted first.
TEST_F(SheetTest, EachSerialBusModeShowsAndLabelsItsControls) {
  const LayoutCase cases[] = {
      {9,
       {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1019, 1018, 1015, 1021, 1020, 1023, 1022, 1025, 1024},
       {{1008, "Source"},
        {1010, "Idle Level"},
        {1012, "Condition"},
        {1014, "Baud Rate"},
        {1018, "Parity"},
        {1021, "Data Bits"},
        {1023, "Data"},
        {1025, "When"}}},
      {10,
       {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1019, 1018, 1015, 1021, 1026, 1023, 1022, 1025, 1024},
       {{1012, "Data Mask"}, {1014, "Baud Rate"}, {1018, "Data Index"}, {1021, "Identifier"}, {1025, "Condition"}}},
      {11,
       {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1019, 1018, 1015, 1021, 1026, 1023, 1022, 1025, 1024},
       {{1012, "Data Mask"}, {1021, "Identifier"}}},
      {12,
       {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017, 1018, 1015, 1021, 1026, 1023, 1022, 1025, 1024},
       {{1008, "SCL"},
        {1010, "SDA"},
        {1012, "Slope"},
        {1014, "Overtime"},
        {1018, "Level"},
        {1021, "Data Mask"},
        {1023, "Data"},
        {1025, "Data Width"}}},
      {13,
       {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1019, 1018, 1015, 1021, 1026, 1023, 1022, 1025, 1024},
       {{1008, "SCL"},
        {1010, "SDA"},
        {1012, "Data Mask"},
        {1014, "Data Index"},
        {1018, "Level"},
        {1021, "Data"},
        {1023, "Address"},
        {1025, "Condition"}}},
  };
  const int all[] = {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017,
                     1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027};
  for (const auto& k : cases) {
    CPageTriggerMode& page = PageOf(k.mode);
    for (int id : all) {
      const bool want = std::find(k.shown.begin(), k.shown.end(), id) != k.shown.end();
      EXPECT_EQ(page.Control(id)->isVisible(), want) << "mode " << k.mode << " control " << id;
    }
    for (const auto& [id, text] : k.labels) EXPECT_EQ(Text(page.Label(id)), text) << k.mode << " " << id;
  }
}

// Mode 0 reads its source and slope from the fields edgeSource and edgeSlope; the other modes read
// the trig map, keyed by {mode, field, index}.
TEST_F(SheetTest, ListsShowTheStoredValues) {
  model.ch[1].name = "CH2";
  model.edgeSource = 2;
  model.edgeSlope = 2;
  model.trig[{1, F::Source, 0}] = 3;
  model.trig[{1, F::Polarity, 0}] = 1;
  model.trig[{1, F::Condition, 0}] = 2;
  model.trig[{1, F::Time, 0}] = 1500;
  model.trig[{2, F::Standard, 0}] = 1;
  model.trig[{2, F::Sync, 0}] = 4;
  model.trig[{2, F::LineNumber, 0}] = 42;
  model.trig[{6, F::Code, 0}] = 1;
  model.trig[{6, F::Source, 0}] = 2;
  model.trig[{7, F::Slope, 0}] = 1;
  model.trig[{7, F::Time, 0}] = 10'000'000'000LL;

  CPageTriggerMode& edge = PageOf(0);
  EXPECT_EQ(Items(edge.Combo(1009)), (std::vector<std::string>{"CH1", "CH2", "CH3", "CH4"}));
  // A stored value is used directly as the list index: edgeSource 2 selects "CH3".
  EXPECT_EQ(edge.Combo(1009)->currentIndex(), 2);
  EXPECT_EQ(Items(edge.Combo(1011)), (std::vector<std::string>{"Rise", "Fall", "Either"}));
  EXPECT_EQ(edge.Combo(1011)->currentIndex(), 2);

  CPageTriggerMode& pulse = PageOf(1);
  EXPECT_EQ(pulse.Combo(1009)->currentIndex(), 3);
  EXPECT_EQ(Items(pulse.Combo(1011)), (std::vector<std::string>{"Positive", "Negative"}));
  EXPECT_EQ(pulse.Combo(1011)->currentIndex(), 1);
  EXPECT_EQ(Items(pulse.Combo(1013)), (std::vector<std::string>{"==", "<>", ">", "<"}));
  EXPECT_EQ(pulse.Combo(1013)->currentIndex(), 2);
  // 1500 ns is shown as "1.5 us", and the same text becomes the last valid text restored after an
  // unreadable entry.
  EXPECT_EQ(Text(pulse.TimeEdit()), "1.5 us");
  EXPECT_EQ(pulse.TimeEdit()->LastValidText(), "1.5 us");

  CPageTriggerMode& video = PageOf(2);
  EXPECT_EQ(Items(video.Combo(1013)), (std::vector<std::string>{"NTSC", "PAL/SECAM"}));
  EXPECT_EQ(video.Combo(1013)->currentIndex(), 1);
  EXPECT_EQ(Items(video.Combo(1015)),
            (std::vector<std::string>{"ScanLine", "LineNum", "OddField", "EvenField", "AllFields"}));
  EXPECT_EQ(video.Combo(1015)->currentIndex(), 4);
  // The video page shows its line number in the time edit, as a bare number with no unit.
  EXPECT_EQ(Text(video.TimeEdit()), "42");
  EXPECT_EQ(video.Combo(1009)->currentIndex(), -1);  // the fake stores no Video source

  CPageTriggerMode& pattern = PageOf(6);
  // The 16 pattern slots are named "group.member", four groups of four: index 0 is "1.1", index 4
  // is "2.1" and index 15 is "4.4". The first slot starts selected.
  ASSERT_EQ(pattern.Combo(1009)->count(), 16);
  EXPECT_EQ(pattern.Combo(1009)->itemText(0).toStdString(), "1.1");
  EXPECT_EQ(pattern.Combo(1009)->itemText(4).toStdString(), "2.1");
  EXPECT_EQ(pattern.Combo(1009)->itemText(15).toStdString(), "4.4");
  EXPECT_EQ(pattern.Combo(1009)->currentIndex(), 0);
  EXPECT_EQ(Items(pattern.Combo(1011)), (std::vector<std::string>{"H", "L", "X"}));
  // A stored Code of 1 selects "L".
  EXPECT_EQ(pattern.Combo(1011)->currentIndex(), 1);
  EXPECT_EQ(Items(pattern.Combo(1013)), (std::vector<std::string>{"And", "Or"}));
  EXPECT_EQ(pattern.Combo(1015)->currentIndex(), 2);

  CPageTriggerMode& interval = PageOf(7);
  EXPECT_EQ(Items(interval.Combo(1011)), (std::vector<std::string>{"Rising", "Falling"}));
  EXPECT_EQ(interval.Combo(1011)->currentIndex(), 1);
  EXPECT_EQ(Text(interval.TimeEdit()), "10 s");
}

// The edge source list holds only the four channels, so a stored 4 selects nothing. Choosing index
// 0 then differs from the stored value and posts 1143.
TEST_F(SheetTest, TheExternalInputIsNoEdgeSourceEntry) {
  model.edgeSource = 4;
  CPageTriggerMode& edge = PageOf(0);
  EXPECT_EQ(edge.Combo(1009)->count(), 4);
  EXPECT_EQ(edge.Combo(1009)->currentIndex(), -1);
  // Any channel then differs from the stored value and is posted.
  Choose(edge.Combo(1009), 0);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1143, 0, 0, -1}}));
}

// One choice list of one mode, with the field that holds its stored value and the message posted
// when the choice differs.
struct SelectCase {
  int mode, combo;
  F field;
  std::uint32_t msg;
};

// Each listed field is stored as 1. Choosing index 1 must post nothing, and index 0 must post the
// case's message with wParam 0. The fake keeps 1 after the post, so cases of the same mode do not
// affect one another.
TEST_F(SheetTest, AChoicePostsOnlyWhenItDiffersFromTheModel) {
  const SelectCase cases[] = {
      {0, 1009, F::Source, 1143},    {0, 1011, F::Slope, 1144},     {1, 1009, F::Source, 1149},
      {1, 1011, F::Polarity, 1150},  {1, 1013, F::Condition, 1151}, {2, 1009, F::Source, 1157},
      {2, 1011, F::Polarity, 1158},  {2, 1013, F::Standard, 1159},  {2, 1015, F::Sync, 1160},
      {3, 1009, F::Source, 1166},    {3, 1011, F::Polarity, 1167},  {3, 1013, F::Condition, 1168},
      {4, 1009, F::Source, 1174},    {4, 1011, F::Polarity, 1175},  {5, 1009, F::Source, 1181},
      {6, 1015, F::Source, 1187},    {7, 1009, F::Source, 1193},    {7, 1011, F::Slope, 1194},
      {7, 1013, F::Condition, 1195}, {8, 1009, F::Source, 1201},    {8, 1011, F::Polarity, 1202},
      {8, 1013, F::Condition, 1203},
  };
  model.edgeSource = 1;
  model.edgeSlope = 1;
  for (const auto& k : cases)
    if (k.mode != 0) model.trig[{k.mode, k.field, 0}] = 1;
  for (const auto& k : cases) {
    CPageTriggerMode& page = PageOf(k.mode);
    Choose(page.Combo(k.combo), 1);  // the stored value
    EXPECT_TRUE(Posts().empty()) << k.mode << " " << k.combo;
    Choose(page.Combo(k.combo), 0);
    EXPECT_EQ(Posts(), (std::vector<SheetPost>{{k.msg, 0, 0, -1}})) << k.mode << " " << k.combo;
  }
}

// The callback given to SetEdgeSourceChosen is called with the index only when an edge source is
// actually posted, never for a slope and never for an unchanged source.
TEST_F(SheetTest, APostedEdgeSourceMovesTheToolbarCombo) {
  std::vector<int> chosen;
  Open(&model);
  sheet->SetEdgeSourceChosen([&](int i) { chosen.push_back(i); });
  CPageTriggerMode& edge = PageOf(0);
  Choose(edge.Combo(1009), 1);  // stored already: nothing
  Choose(edge.Combo(1009), 3);
  Choose(edge.Combo(1011), 2);  // the slope does not touch the combo
  EXPECT_EQ(chosen, (std::vector<int>{3}));
}

// Choosing slot 9 ("3.2") only moves the page to that slot: PatternSlot becomes 9, the level list
// shows that slot's value, and nothing is posted. A level choice posts 1188 with the slot in
// wParam and the level in lParam, even when it repeats.
TEST_F(SheetTest, PatternSlotsPickTheEntryThePatternChoiceIsPostedFor) {
  model.trig[{6, F::Code, 0}] = 0;
  CPageTriggerMode& pattern = PageOf(6);
  Choose(pattern.Combo(1009), 9);  // "3.2"
  EXPECT_EQ(pattern.Combo(1009)->currentText().toStdString(), "3.2");
  EXPECT_EQ(pattern.PatternSlot(), 9);
  EXPECT_EQ(pattern.Combo(1011)->currentText().toStdString(), "X");
  EXPECT_TRUE(Posts().empty());
  Choose(pattern.Combo(1011), 1);
  Choose(pattern.Combo(1011), 1);  // posted every time
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1188, 9, 1, -1}, {1188, 9, 1, -1}}));
}

// One typed time: the mode of the page, the typed text, the text left in the edit after Enter, and
// the nanoseconds posted.
struct TimeCase {
  int mode;
  const char* typed;
  const char* shown;
  std::int64_t posted;  // -1: nothing
};

// The cases run in order on the same pages, so "-5 ms" brings back "1.235 ms", the last valid text
// from the case before it. Times are clamped to the range 8 ns to 10 s: "3 ns" becomes 8 and "20
// s" becomes 10 s. A value equal to the stored one is not posted: 8 ns on mode 1 and 100 ns on
// mode 3. Modes 4, 7 and 8 keep the typed spelling. They need a blank before the prefix, so "5us"
// is not applied, while "7 x" is read as 7 s.
TEST_F(SheetTest, TimeEntriesAreClampedAndPostedAsNanoseconds) {
  model.trig[{1, F::Time, 0}] = 8;
  model.trig[{3, F::Time, 0}] = 100;
  model.trig[{4, F::Time, 0}] = 100;
  const TimeCase cases[] = {
      {1, "5 us", "5 us", 5000},
      {1, "5us", "5 us", 5000},
      {1, "15u", "15 us", 15000},
      {1, "3 ns", "8 ns", -1},  // 8 ns is the width already
      {1, "20 s", "10 s", 10'000'000'000LL},
      {1, "1.235 ms", "1.235 ms", 1'235'000},
      {1, "-5 ms", "1.235 ms", -1},  // unreadable: the last valid text comes back, nothing is sent
      {3, "3 ns", "8 ns", 8},
      {3, "100n", "100 ns", -1},
      {3, "9.99 s", "9.99 s", 9'990'000'000LL},
      // Unformatted modes: only "number blank prefix" is applied.
      {4, "5us", "5us", -1},
      {4, " 5 us ", "5 us", 5000},  // only trimmed
      {4, "2 m", "2 m", 2'000'000},
      {4, "abc u", "8 ns", 8},
      {4, "90 n", "90 n", 90},
      {7, "1 k", "10 s", 10'000'000'000LL},
      {8, "7 x", "7 x", 7'000'000'000LL},
  };
  // Indexed by mode; 0 marks the modes whose time entry this test does not use.
  const std::uint32_t msg[] = {0, 1152, 0, 1169, 1176, 0, 0, 1196, 1204};
  for (const auto& k : cases) {
    CPageTriggerMode& page = PageOf(k.mode);
    TypeTime(page, k.typed);
    EXPECT_EQ(Text(page.TimeEdit()), k.shown) << k.typed;
    std::vector<SheetPost> want;
    // A posted value of -1 means that no message is expected.
    if (k.posted >= 0) want.push_back({msg[k.mode], 0, 0, k.posted});
    EXPECT_EQ(Posts(), want) << "mode " << k.mode << " '" << k.typed << "'";
  }
}

// Losing the focus applies the entry as Enter does: "2m" is rewritten as "2 ms" and 2,000,000 ns
// is posted with 1152.
TEST_F(SheetTest, LeavingTheTimeEditAppliesTheNormalisedText) {
  CPageTriggerMode& pulse = PageOf(1);
  QLineEdit other(&pulse);
  other.show();
  pulse.TimeEdit()->setFocus();
  pulse.TimeEdit()->setText(QStringLiteral("2m"));
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(pulse.TimeEdit(), &out);
  EXPECT_EQ(Text(pulse.TimeEdit()), "2 ms");
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1152, 0, 0, 2'000'000}}));
}

// Return pressed in the time edit or in a list of the page is used by the page; it never reaches
// the default Close button, so the sheet stays open. Only a click on Close finishes it.
TEST_F(SheetTest, EnterInTheTimeEditNeverClosesTheSheet) {
  Open(&model);
  bool ended = false;
  QObject::connect(sheet.get(), &QDialog::finished, [&] { ended = true; });
  CPageTriggerMode& pulse = PageOf(1);
  TypeTime(pulse, "5 us");
  pulse.Combo(1009)->setFocus();  // leaving the edit applies it again: the fake keeps its value
  // Drains what typing and the focus change posted before Return is sent to the combo.
  Posts();
  Enter(pulse.Combo(1009));  // elsewhere on the page: nothing
  EXPECT_FALSE(ended);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(Posts().empty());
  // The Close button ends it.
  sheet->CloseButton()->click();
  EXPECT_TRUE(ended);
}

// Ctrl+Tab moves one page on at every press and Ctrl+Shift+Tab one back,
// both wrapping round, wherever the focus is in the sheet: in a page's
// control, on the tab row or on the Close button. Each page reached makes
// its mode current, and the focus rests on the tab row, so no entry of the
// pages passed is visited (and applied).
TEST_F(SheetTest, CtrlTabStepsOnePageAtEveryPressAndWraps) {
  model.mode = 0;
  Open(&model);
  sheet->activateWindow();
  // Key clicks reach widgets only in an active window, so the test is skipped where the platform
  // cannot activate one.
  if (!QTest::qWaitForWindowActive(sheet.get(), 2000)) GTEST_SKIP() << "the platform activates no window";
  sheet->Page(0)->Combo(1009)->setFocus();
  QApplication::processEvents();
  if (QApplication::focusWidget() == nullptr) GTEST_SKIP() << "the platform gives no widget the focus";
  Posts();
  // Sends each key to whichever widget holds the focus, falling back to the sheet, so that the key
  // enters the sheet the way a real key press would.
  const auto press = [&](int key, Qt::KeyboardModifiers mods) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : sheet.get(), static_cast<Qt::Key>(key), mods);
    QApplication::processEvents();
  };
  const Qt::KeyboardModifiers back = Qt::ControlModifier | Qt::ShiftModifier;
  std::vector<SheetPost> expected;
  // Fifteen presses from page 0 visit pages 1 to 13, then wrap to 0 and reach 1 again.
  for (int i = 1; i <= 15; ++i) {
    SCOPED_TRACE(i);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet->ActiveIndex(), i % 14);
    // Page 0 is left out of the expected posts: it equals the model's mode, which stays 0.
    if (i % 14 != 0) expected.push_back({1139, static_cast<std::uint64_t>(i % 14), 0, -1});
    EXPECT_EQ(QApplication::focusWidget(), sheet->Tabs()->tabBar());
  }
  EXPECT_EQ(Posts(), expected);
  // Back from page 1 over the first page to the last, as Shift+Tab comes
  // from the keyboard (Backtab) and as it is spelt (Tab with Shift).
  struct Step {
    int key;
    int page;
  };
  // Starting from page 1: Backtab reaches 0, Tab with Ctrl and Shift wraps to 13, and Backtab then
  // reaches 12.
  for (const Step& step : {Step{Qt::Key_Backtab, 0}, Step{Qt::Key_Tab, 13}, Step{Qt::Key_Backtab, 12}}) {
    press(step.key, back);
    EXPECT_EQ(sheet->ActiveIndex(), step.page);
  }
  // From the Close button and from the tab row alike, press after press.
  sheet->CloseButton()->setFocus();
  press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(sheet->ActiveIndex(), 13);
  press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(sheet->ActiveIndex(), 0);
  // From the tab row: two presses take page 0 to 2, and one back press returns to 1.
  sheet->Tabs()->tabBar()->setFocus();
  press(Qt::Key_Tab, Qt::ControlModifier);
  press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(sheet->ActiveIndex(), 2);
  press(Qt::Key_Backtab, back);
  EXPECT_EQ(sheet->ActiveIndex(), 1);
  // Plain Tab still walks the controls; it changes no page.
  press(Qt::Key_Tab, Qt::NoModifier);
  EXPECT_EQ(sheet->ActiveIndex(), 1);
}

// The steps work by decades, within the range 8 ns to 10 s. Below a power of ten, the step is that
// of the decade below: 100 steps down by 10 to 90, but up by 100 to 200. A value between steps
// moves to the neighbouring multiple: 150 goes down to 100 and up to 200. Upward steps stop at 10
// s, so 9.5e9 goes up to 1e10. Values outside the range, and negative ones, give no step in either
// direction.
TEST(TriggerTimeSteps, DecadeSteps) {
  struct {
    std::int64_t v;
    std::int64_t down, up;  // -1: nothing
  } cases[] = {
      {7, -1, -1},
      {8, -1, 9},
      {9, 8, 10},
      {10, 9, 20},
      {99, 90, 100},
      {100, 90, 200},
      {150, 100, 200},
      {1000, 900, 2000},
      {9'000'000'000LL, 8'000'000'000LL, 10'000'000'000LL},
      {9'500'000'000LL, 9'000'000'000LL, 10'000'000'000LL},
      {10'000'000'000LL, 9'000'000'000LL, -1},
      {10'000'000'001LL, -1, -1},
      {-5, -1, -1},
  };
  for (const auto& k : cases) {
    const auto down = TriggerTimeStepDown(k.v);
    const auto up = TriggerTimeStepUp(k.v);
    EXPECT_EQ(down.value_or(-1), k.down) << k.v;
    EXPECT_EQ(up.value_or(-1), k.up) << k.v;
  }
}

// The sheet's number readers: each keeps its blanks and sign rules and
// saturates at its type's ends.
TEST(TriggerSheetNumbers, ReadersTable) {
  // The same text is read by three readers. ReadLeadingInt clamps to the 32-bit range although it
  // returns long. ReadDecimal64 clamps to the int64 range. ReadHex takes an optional 0x or 0X
  // prefix, allows no sign, and clamps at INT64_MAX.
  struct Case {
    const char* text;
    long leading;
    std::int64_t decimal;
    std::int64_t hex;
  };
  // All three readers stop at the first character they cannot use. So "0x1F" gives 0 to the
  // decimal readers, which read the "0" and stop, "7 ms" gives 7 to all three, and a plain "12" is
  // 0x12 to ReadHex.
  const Case cases[] = {
      {"", 0, 0, 0},
      {"12", 12, 12, 0x12},
      {"\t\n 12", 12, 12, 0},  // only spaces before a hexadecimal entry
      {"  0x1F", 0, 0, 0x1F},
      {"0X1f", 0, 0, 0x1F},
      {"-5", -5, -5, 0},  // no sign in a hexadecimal entry
      {"0x-5", 0, 0, 0},
      {"+-5", 0, 0, 0},
      {"7 ms", 7, 7, 7},
      {"2147483647", INT32_MAX, 2147483647, 0x2147483647},
      {"2147483648", INT32_MAX, 2147483648LL, 0x2147483648},
      {"-2147483649", INT32_MIN, -2147483649LL, 0},
      {"9223372036854775807", INT32_MAX, INT64_MAX, INT64_MAX},
      {"-9223372036854775808", INT32_MIN, INT64_MIN, 0},
      {"-99999999999999999999", INT32_MIN, INT64_MIN, 0},
      {"99999999999999999999", INT32_MAX, INT64_MAX, INT64_MAX},
      {"0x7FFFFFFFFFFFFFFF", 0, 0, INT64_MAX},
      {"0xFFFFFFFFFFFFFFFFFF", 0, 0, INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLeadingInt(c.text), c.leading) << c.text;
    EXPECT_EQ(ReadDecimal64(c.text), c.decimal) << c.text;
    EXPECT_EQ(ReadHex(c.text), c.hex) << c.text;
  }
}

// A time text needs a number followed by a blank; the unit prefix after the blank is optional, and
// with no prefix the number is taken as seconds ("7 " is 7 s). With no blank, with nothing at all,
// or with a leading blank, there is no result. An unreadable number reads as 0 ("x s"), and
// fractions of a nanosecond are dropped ("8.5 n" is 8).
TEST(TriggerTimeSteps, TimeTexts) {
  struct {
    const char* text;
    std::int64_t ns;  // -1: nothing
  } cases[] = {
      {"5 us", 5000},
      {"90 ns", 90},
      {"1.235 ms", 1'235'000},
      {"10 s", 10'000'000'000LL},
      {"8.5 n", 8},
      {"x s", 0},
      {"5", -1},
      {"", -1},
      {" 5 n", -1},
      {"7 ", 7'000'000'000LL},
  };
  for (const auto& k : cases) EXPECT_EQ(ParseTriggerTimeText(k.text).value_or(-1), k.ns) << k.text;
}

// Each step posts 1152 with the new time as the int64 payload. An argument of 1 steps down and -1
// steps up, and the up and down buttons do the same.
TEST_F(SheetTest, TheUpDownStepsTheTimeAndPostsEveryStep) {
  model.trig[{1, F::Time, 0}] = 100;
  CPageTriggerMode& pulse = PageOf(1);
  EXPECT_EQ(Text(pulse.TimeEdit()), "100 ns");
  pulse.OnDeltaPos(1);  // down arrow
  EXPECT_EQ(Text(pulse.TimeEdit()), "90 ns");
  EXPECT_EQ(pulse.TimeEdit()->LastValidText(), "90 ns");
  pulse.UpDown()->UpButton()->click();
  EXPECT_EQ(Text(pulse.TimeEdit()), "100 ns");
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1152, 0, 0, 90}, {1152, 0, 0, 100}}));
  // Setting the text this way posts nothing; only the Up key below steps from 9 s to 10 s and
  // posts.
  pulse.TimeEdit()->SetText("9 s");
  Key(pulse.TimeEdit(), Qt::Key_Up);  // the buddy's arrow keys step too
  EXPECT_EQ(Text(pulse.TimeEdit()), "10 s");
  pulse.OnDeltaPos(-1);  // at 10 s: nothing
  EXPECT_EQ(Text(pulse.TimeEdit()), "10 s");
  pulse.TimeEdit()->SetText("8 ns");
  pulse.OnDeltaPos(1);  // at 8 ns: nothing
  EXPECT_EQ(Text(pulse.TimeEdit()), "8 ns");
  // A typed text is normalised before it is stepped.
  pulse.TimeEdit()->setText(QStringLiteral("150n"));
  pulse.UpDown()->DownButton()->click();
  EXPECT_EQ(Text(pulse.TimeEdit()), "100 ns");
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1152, 0, 0, 10'000'000'000LL}, {1152, 0, 0, 100}}));
  // Modes without a time do nothing.
  CPageTriggerMode& edge = PageOf(0);
  edge.OnDeltaPos(1);
  EXPECT_TRUE(Posts().empty());
}

// The line number stays within 1 to 525 for standard 0 and 1 to 626 for standard 1. Typed values
// are clamped ("600" becomes 525, "0" and "abc" become 1). Steps wrap at both ends: up from 525
// gives 1, and down from 1 gives 525. A value equal to the stored 42 is not posted. Posts use
// 1161, with the line number in wParam.
TEST_F(SheetTest, VideoLinesStayWithinTheStandard) {
  struct {
    int standard;
    const char* typed;
    int delta;  // 0: Enter
    const char* shown;
    std::int64_t posted;
  } cases[] = {
      {0, "600", 0, "525", 525}, {0, "525", -1, "1", 1},    {0, "1", 1, "525", 525},    {1, "1", 1, "626", 626},
      {1, "700", 0, "626", 626}, {1, "626", -1, "1", 1},    {0, "0", 0, "1", 1},        {0, "abc", 0, "1", 1},
      {0, "42", 0, "42", -1},    {0, "300", 1, "299", 299}, {0, "300", -1, "301", 301}, {0, "9999", 1, "524", 524},
      {0, "-7", -1, "1", 1},
  };
  for (const auto& k : cases) {
    model.trig[{2, F::Standard, 0}] = k.standard;
    model.trig[{2, F::LineNumber, 0}] = 42;
    // Each case opens a fresh sheet, so the page is filled again from the standard stored for that
    // case.
    sheet.reset();
    CPageTriggerMode& video = PageOf(2);
    if (k.delta == 0) {
      TypeTime(video, k.typed);
    } else {
      video.TimeEdit()->setText(QString::fromUtf8(k.typed));
      video.OnDeltaPos(k.delta);
    }
    EXPECT_EQ(Text(video.TimeEdit()), k.shown) << k.typed << " " << k.delta;
    std::vector<SheetPost> want;
    if (k.posted >= 0) want.push_back({1161, static_cast<std::uint64_t>(k.posted), 0, -1});
    EXPECT_EQ(Posts(), want) << k.typed << " " << k.delta;
  }
}

// ---------------------------------------------------------------- serial-bus pages

TEST_F(SheetTest, SerialBusListsAndHexEntriesShowTheStoredValues) {
  // UART baud rate 9600 and data width index 3, which is "8" bits.
  model.trig[{9, F::BaudRate, 0}] = 9600;
  model.trig[{9, F::Data, 0}] = 0x5;
  model.trig[{9, F::DataBits, 0}] = 3;
  model.trig[{10, F::Identifier, 0}] = 0x1A5;  // the byte edit shows the low byte
  model.trig[{10, F::Data, 0}] = 0x11;
  model.trig[{10, F::DataMask, 0}] = 1;
  model.trig[{11, F::Identifier, 0}] = 0x123456789LL;
  model.trig[{11, F::BaudRate, 0}] = 125000;
  model.trig[{12, F::DataMask, 0}] = 0xF0F0;
  model.trig[{12, F::Time, 0}] = 2000;
  model.trig[{13, F::Address, 0}] = 0x50;
  model.trig[{13, F::Data, 0}] = 0xAB;

  CPageTriggerMode& uart = PageOf(9);
  // UART offers 16 baud rates; the CAN list below offers 12.
  ASSERT_EQ(uart.Combo(1019)->count(), 16);
  EXPECT_EQ(uart.Combo(1019)->itemText(13).toStdString(), "380400");
  EXPECT_EQ(uart.Combo(1019)->itemText(14).toStdString(), "460400");
  EXPECT_EQ(uart.Combo(1019)->currentText().toStdString(), "9600");
  EXPECT_EQ(Items(uart.Combo(1020)), (std::vector<std::string>{"5", "6", "7", "8"}));
  EXPECT_EQ(uart.Combo(1020)->currentIndex(), 3);
  // The data edit of this page shows two hex digits, so 5 is shown as "0x05".
  EXPECT_EQ(Text(uart.HexEdit(1022)), "0x05");
  EXPECT_EQ(Items(uart.Combo(1015)), (std::vector<std::string>{"None", "Odd", "Even"}));
  EXPECT_EQ(Items(uart.Combo(1011)), (std::vector<std::string>{"High", "Low"}));

  CPageTriggerMode& lin = PageOf(10);
  EXPECT_EQ(Text(lin.HexEdit(1026)), "0xA5");
  EXPECT_EQ(Text(lin.HexEdit(1022)), "0x11");
  EXPECT_EQ(lin.Combo(1015)->currentIndex(), 0);
  EXPECT_EQ(Items(lin.Combo(1013)), (std::vector<std::string>{"OFF", "ON"}));
  EXPECT_EQ(lin.Combo(1013)->currentIndex(), 1);

  CPageTriggerMode& can = PageOf(11);
  ASSERT_EQ(can.Combo(1019)->count(), 12);
  EXPECT_EQ(can.Combo(1019)->currentText().toStdString(), "125000");
  // The CAN identifier edit shows eight hex digits, the low 32 bits of 0x123456789.
  EXPECT_EQ(Text(can.HexEdit(1026)), "0x23456789");
  EXPECT_EQ(Items(can.Combo(1011)), (std::vector<std::string>{"Low", "High"}));
  EXPECT_EQ(can.Combo(1024)->count(), 9);

  CPageTriggerMode& spi = PageOf(12);
  // The SPI mask edit also shows eight hex digits.
  EXPECT_EQ(Text(spi.HexEdit(1026)), "0x0000F0F0");
  EXPECT_EQ(Text(spi.HexEdit(1022)), "0xFFFFFFFF");  // no data stored: -1
  EXPECT_EQ(Text(spi.TimeEdit()), "2 us");
  EXPECT_EQ(Items(spi.Combo(1015)), (std::vector<std::string>{"SCL", "SDA"}));
  EXPECT_EQ(Items(spi.Combo(1024)), (std::vector<std::string>{"4", "8", "16", "24", "32"}));

  CPageTriggerMode& iic = PageOf(13);
  EXPECT_EQ(Text(iic.HexEdit(1022)), "0x50");
  EXPECT_EQ(Text(iic.HexEdit(1026)), "0xAB");
  // On the IIC page, list 1019 is the data byte index, starting at "0".
  EXPECT_EQ(iic.Combo(1019)->currentText().toStdString(), "0");
  EXPECT_EQ(Items(iic.Combo(1024)),
            (std::vector<std::string>{"Start Bit", "Stop Bit", "Data No Ack", "Address No Ack", "Data", "Restart"}));
}

// As in the choice test for the other modes: each field is stored as 1, index 1 posts nothing, and
// index 0 posts the case's message.
TEST_F(SheetTest, SerialBusChoicesPostWhenTheyDiffer) {
  const SelectCase cases[] = {
      {9, 1009, F::Source, 1210},      {9, 1011, F::IdleLevel, 1211},  {9, 1013, F::Condition, 1212},
      {9, 1015, F::Parity, 1214},      {9, 1024, F::When, 1217},       {10, 1009, F::Source, 1222},
      {10, 1011, F::IdleLevel, 1223},  {10, 1024, F::Condition, 1228}, {11, 1009, F::Source, 1233},
      {11, 1011, F::IdleLevel, 1234},  {11, 1024, F::Condition, 1239}, {12, 1009, F::Source, 1244},
      {12, 1011, F::SdaSource, 1245},  {12, 1013, F::Slope, 1246},     {12, 1015, F::ActiveLine, 1248},
      {12, 1024, F::DataWidth, 1251},  {13, 1009, F::Source, 1256},    {13, 1011, F::SdaSource, 1257},
      {13, 1015, F::ActiveLine, 1259}, {13, 1024, F::Condition, 1262},
  };
  for (const auto& k : cases) model.trig[{k.mode, k.field, 0}] = 1;
  for (const auto& k : cases) {
    CPageTriggerMode& page = PageOf(k.mode);
    Choose(page.Combo(k.combo), 1);
    EXPECT_TRUE(Posts().empty()) << k.mode << " " << k.combo;
    Choose(page.Combo(k.combo), 0);
    EXPECT_EQ(Posts(), (std::vector<SheetPost>{{k.msg, 0, 0, -1}})) << k.mode << " " << k.combo;
  }
}

// Data above a new width's largest value is clamped, not masked. 0xC8 with 6 bits becomes 0x3F
// (63), where a mask would give 0x08. The clamped data is posted with 1216 before the width, with
// 1215.
TEST_F(SheetTest, UARTDataStaysWithinItsWidth) {
  model.trig[{9, F::DataBits, 0}] = 3;
  model.trig[{9, F::Data, 0}] = 0xC8;
  CPageTriggerMode& uart = PageOf(9);
  Choose(uart.Combo(1020), 1);  // 6 bits
  EXPECT_EQ(Text(uart.HexEdit(1022)), "0x3F");
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1216, 63, 0, -1}, {1215, 1, 0, -1}}));
  Choose(uart.Combo(1020), 3);  // the stored width: nothing
  EXPECT_TRUE(Posts().empty());
  // The fake does not record the posted width, so the test stores the 6-bit width itself before
  // typing.
  model.trig[{9, F::DataBits, 0}] = 1;
  uart.HexEdit(1022)->setText(QStringLiteral("0x50"));
  Enter(uart.HexEdit(1022));
  EXPECT_EQ(Text(uart.HexEdit(1022)), "0x3F");
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1216, 63, 0, -1}}));
  uart.HexEdit(1022)->setText(QStringLiteral("0x2a"));
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(uart.HexEdit(1022), &out);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1216, 42, 0, -1}}));
  // A wider width keeps the data as it is.
  model.trig[{9, F::Data, 0}] = 0x2A;
  // 0x2A fits within 7 bits, so only the width change is posted.
  Choose(uart.Combo(1020), 2);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1215, 2, 0, -1}}));
}

// List 1015 picks which of the four data bytes the page edits. The hex edit and mask list (1013)
// then show that byte's stored data and mask, and picking a byte posts nothing. Mask and data
// posts carry the byte index in wParam, and the data goes in lParam. Entering the byte as stored
// posts nothing.
TEST_F(SheetTest, LINAndCANEditOneDataByteAtATime) {
  for (int mode : {10, 11}) {
    for (int i = 0; i < 4; ++i) {
      model.trig[{mode, F::Data, i}] = 0x10 + i;
      model.trig[{mode, F::DataMask, i}] = i == 2 ? 1 : 0;
    }
    CPageTriggerMode& page = PageOf(mode);
    Choose(page.Combo(1015), 2);
    EXPECT_EQ(page.DataIndex(), 2);
    EXPECT_EQ(Text(page.HexEdit(1022)), "0x12");
    EXPECT_EQ(page.Combo(1013)->currentIndex(), 1);
    EXPECT_TRUE(Posts().empty());
    Choose(page.Combo(1013), 1);  // stored already
    Choose(page.Combo(1013), 0);
    page.HexEdit(1022)->setText(QStringLiteral("0xFE"));
    Enter(page.HexEdit(1022));
    page.HexEdit(1022)->setText(QStringLiteral("0x12"));  // that byte as stored
    Enter(page.HexEdit(1022));
    const std::uint32_t mask = mode == 10 ? 1226 : 1237, data = mode == 10 ? 1224 : 1235;
    EXPECT_EQ(Posts(), (std::vector<SheetPost>{{mask, 2, 0, -1}, {data, 2, 0xFE, -1}})) << mode;
  }
}

// The LIN identifier is posted in wParam. The CAN identifier, the SPI mask and the SPI data are
// posted as int64 payloads (448585456 is 0x1ABCDEF0).
TEST_F(SheetTest, IdentifiersAndWideEntries) {
  model.trig[{10, F::Identifier, 0}] = 0x10;
  model.trig[{11, F::Identifier, 0}] = 0x10;
  CPageTriggerMode& lin = PageOf(10);
  lin.HexEdit(1026)->setText(QStringLiteral("0x3C"));
  Enter(lin.HexEdit(1026));
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1227, 0x3C, 0, -1}}));
  CPageTriggerMode& can = PageOf(11);
  can.HexEdit(1026)->setText(QStringLiteral("0x1ABCDEF0"));
  Enter(can.HexEdit(1026));
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1238, 0, 0, 448585456}}));
  CPageTriggerMode& spi = PageOf(12);
  spi.HexEdit(1026)->setText(QStringLiteral("0xFFFF0000"));
  Enter(spi.HexEdit(1026));
  spi.HexEdit(1022)->setText(QStringLiteral("0x0000ABCD"));
  Enter(spi.HexEdit(1022));
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1249, 0, 0, 0xFFFF0000LL}, {1250, 0, 0, 0xABCD}}));
  // The SPI timeout is a time entry of its own.
  model.trig[{12, F::Time, 0}] = 100;
  // "5 u" posts 5000 ns with 1247; the down step then posts 4000 ns, one step of the microsecond
  // decade.
  TypeTime(spi, "5 u");
  spi.OnDeltaPos(1);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1247, 0, 0, 5000}, {1247, 0, 0, 4000}}));
}

// Rates from the list and typed rates are both posted as payloads with 1213. Index 6 (9600) equals
// the stored rate and posts nothing; index 11 posts 115200. Typing 384000 posts it; typing 9600
// again equals the stored rate and posts nothing.
TEST_F(SheetTest, BaudRatesFromTheListOrTyped) {
  model.trig[{9, F::BaudRate, 0}] = 9600;
  CPageTriggerMode& uart = PageOf(9);
  QComboBox* baud = uart.Combo(1019);
  Choose(baud, 6);  // 9600, stored already
  Choose(baud, 11);
  baud->setEditText(QStringLiteral("384000"));
  Enter(baud);
  baud->setEditText(QStringLiteral("9600"));
  Enter(baud);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1213, 0, 0, 115200}, {1213, 0, 0, 384000}}));
  EXPECT_EQ(baud->count(), 16);  // typed rates are not added to the list
  // An empty entry puts back the stored rate's text and posts nothing.
  baud->setEditText(QString());
  Enter(baud);
  EXPECT_EQ(baud->currentText().toStdString(), "9600");
  EXPECT_TRUE(Posts().empty());
  CPageTriggerMode& can = PageOf(11);
  // Index 0 is 10000 on the CAN list and 110 on the LIN list, each posted with its own message.
  Choose(can.Combo(1019), 0);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1236, 0, 0, 10000}}));
  CPageTriggerMode& lin = PageOf(10);
  Choose(lin.Combo(1019), 0);
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1225, 0, 0, 110}}));
}

// The IIC data index edit clamps to 0..3: "9" becomes 3 and shows byte 0xA3 with mask 1 (3 % 2),
// and an empty entry gives 0. Picking an index posts nothing. The mask (1258) and data (1260)
// posts carry the index in wParam and the value in lParam, while the address (1261) goes in
// wParam.
TEST_F(SheetTest, IICDataIndexIsClampedAndShowsItsByte) {
  for (int i = 0; i < 4; ++i) {
    model.trig[{13, F::Data, i}] = 0xA0 + i;
    model.trig[{13, F::DataMask, i}] = i % 2;
  }
  CPageTriggerMode& iic = PageOf(13);
  QComboBox* index = iic.Combo(1019);
  index->setEditText(QStringLiteral("9"));
  Enter(index);
  EXPECT_EQ(index->currentText().toStdString(), "3");
  EXPECT_EQ(iic.DataIndex(), 3);
  EXPECT_EQ(Text(iic.HexEdit(1026)), "0xA3");
  EXPECT_EQ(iic.Combo(1013)->currentIndex(), 1);
  index->setEditText(QString());
  Enter(index);
  EXPECT_EQ(iic.DataIndex(), 0);
  Choose(index, 2);
  EXPECT_EQ(Text(iic.HexEdit(1026)), "0xA2");
  EXPECT_TRUE(Posts().empty());
  Choose(iic.Combo(1013), 1);
  iic.HexEdit(1026)->setText(QStringLiteral("0x07"));
  Enter(iic.HexEdit(1026));
  iic.HexEdit(1022)->setText(QStringLiteral("0x3A"));
  Enter(iic.HexEdit(1022));
  EXPECT_EQ(Posts(), (std::vector<SheetPost>{{1258, 2, 1, -1}, {1260, 2, 7, -1}, {1261, 0x3A, 0, -1}}));
}

// A stored value of -1 is shown as all ones in the edit's width: two hex digits on the LIN page
// and eight for the CAN identifier.
TEST_F(SheetTest, MissingBusModesShowAllOnes) {
  CPageTriggerMode& lin = PageOf(10);  // the fake stores nothing: every getter gives -1
  EXPECT_EQ(Text(lin.HexEdit(1022)), "0xFF");
  EXPECT_EQ(Text(lin.HexEdit(1026)), "0xFF");
  CPageTriggerMode& can = PageOf(11);
  EXPECT_EQ(Text(can.HexEdit(1026)), "0xFFFFFFFF");
  // Without a document nothing is filled and nothing posted.
  sheet.reset();
  Open(nullptr);
  sheet->SetActivePage(11);
  EXPECT_EQ(Text(sheet->Page(11)->HexEdit(1026)), "0x0000FFFF");
  sheet->Page(11)->HexEdit(1026)->setText(QStringLiteral("0x12"));
  Enter(sheet->Page(11)->HexEdit(1026));
  EXPECT_TRUE(Posts().empty());
}

// ---------------------------------------------------------------- the frame

class SheetFrameTest : public FrameTest {};

// Runs `step` on the trigger sheet once it shows modally; the timer goes
// with `owner` when none shows.
void WhenSheetShows(QObject* owner, std::function<void(CTriggerPropSheet*)> step) {
  // Execute blocks in the modal sheet's own event loop, so this timer polls that loop every 10 ms
  // until the sheet is the active modal widget. The timer is stopped and only deleted later,
  // because it cannot be deleted inside its own timeout handler. Making `owner` its parent removes
  // a timer that never fired.
  auto* timer = new QTimer(owner);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    if (auto* s = qobject_cast<CTriggerPropSheet*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      step(s);
    }
  });
  timer->start();
}

// Both commands must open the same modal sheet on the model's mode 3. The step clicks Close so
// that Execute can return, and opening on the current mode posts nothing.
TEST_F(SheetFrameTest, TheTriggerCommandsOpenTheSheetModally) {
  Make();
  model.mode = 3;
  for (int command : {32808, 32814}) {
    EXPECT_TRUE(frame->Commands().IsEnabled(command));
    int active = -1;
    bool modal = false;
    WhenSheetShows(frame.get(), [&](CTriggerPropSheet* s) {
      modal = s->isModal();
      active = s->ActiveIndex();
      s->CloseButton()->click();
    });
    ASSERT_TRUE(frame->Commands().Execute(command));
    EXPECT_TRUE(modal) << command;
    EXPECT_EQ(active, 3);
    EXPECT_TRUE(TakePosts().empty());  // opened on the current mode
  }
}

// A source chosen on the edge page moves toolbar combo 32810 to index 2. Two identical 1143 posts
// follow: first the page's post, then the combo's own change notification.
TEST_F(SheetFrameTest, AnEdgeSourceFromTheSheetSelectsTheToolbarCombo) {
  Make();
  model.mode = 0;
  model.edgeSource = 0;
  frame->Commands().Refresh();
  WhenSheetShows(frame.get(), [&](CTriggerPropSheet* s) {
    Choose(s->Page(0)->Combo(1009), 2);
    s->CloseButton()->click();
  });
  ASSERT_TRUE(frame->Commands().Execute(32808));
  EXPECT_EQ(frame->TriggerToolBar()->Combo(32810)->currentIndex(), 2);
  // The page's post, then the combo's own change notification.
  const auto posts = TakePosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0], (Posted{kComm, 1143, 2, 0}));
  EXPECT_EQ(posts[1], (Posted{kComm, 1143, 2, 0}));
}

// ---------------------------------------------------------------- over the product

TEST(SheetProduct, ThePagesReadTheProduct) {
  std::unique_ptr<IScopeModel> m = CreateProductModel();
  if (!m) GTEST_SKIP() << "no product in this build";
  CProduct* p = ProductOf(m.get());
  ASSERT_NE(p, nullptr);
  p->SetTriggerValue(CTrigger::kPulse, TriggerField::Source, 2);
  p->SetTriggerValue(CTrigger::kPulse, TriggerField::Polarity, 1);
  p->GetTrigger()->SetPulseWidth(5000);
  p->SetTriggerValue(CTrigger::kVideo, TriggerField::Standard, 1);
  p->SetTriggerValue(CTrigger::kVideo, TriggerField::LineNumber, 300);
  p->SetTriggerValue(CTrigger::kInterval, TriggerField::Time, 250);
  EXPECT_EQ(m->TriggerValue(1, F::Source), 2);
  EXPECT_EQ(m->TriggerValue(1, F::Polarity), 1);
  EXPECT_EQ(m->TriggerValue(1, F::Time), 5000);
  EXPECT_EQ(m->TriggerValue(2, F::Standard), 1);
  EXPECT_EQ(m->TriggerValue(2, F::LineNumber), 300);
  EXPECT_EQ(m->TriggerValue(7, F::Time), 250);
  EXPECT_EQ(m->TriggerValue(6, F::Code, 3), p->GetTriggerValue(CTrigger::kPattern, TriggerField::Code, 3));
  EXPECT_EQ(m->TriggerValue(6, F::Code, 9), -1);
  EXPECT_EQ(m->TriggerValue(5, F::Time), -1);  // Window has no time
  EXPECT_EQ(m->TriggerValue(99, F::Source), -1);
  p->SetTriggerValue(CTrigger::kUART, TriggerField::BaudRate, 19200);
  p->SetTriggerValue(CTrigger::kCAN, TriggerField::Identifier, 0x123);
  p->SetTriggerValue(CTrigger::kSPI, TriggerField::DataMask, 0xF0);
  EXPECT_EQ(m->TriggerValue(9, F::BaudRate), 19200);
  EXPECT_EQ(m->TriggerValue(11, F::Identifier), 0x123);
  EXPECT_EQ(m->TriggerValue(12, F::DataMask), 0xF0);
  EXPECT_EQ(m->TriggerValue(10, F::Data, 2), p->GetTriggerValue(CTrigger::kLIN, TriggerField::Data, 2));
  EXPECT_EQ(m->TriggerValue(13, F::DataMask, 3), p->GetTriggerValue(CTrigger::kIIC, TriggerField::DataMask, 3));
  // A sheet with no text table that is never shown, so page 1 is started by hand before its
  // controls are read.
  CTriggerPropSheet sheet(m.get(), nullptr);
  sheet.SetActivePage(1);
  sheet.Page(1)->Start();
  EXPECT_EQ(sheet.Page(1)->TimeEdit()->text().toStdString(), "5 us");
  EXPECT_EQ(sheet.Page(1)->Combo(1009)->currentIndex(), 2);
}

}  // namespace
}  // namespace scope::ui::testing
