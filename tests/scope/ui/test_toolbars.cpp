// The two toolbars against their layout tables, the label swatches and the
// combo selection rules.
#include <algorithm>

#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "common/appui/control_fit.h"
#include "frame_fixture.h"
#include "scope/ui/toolbars.h"

namespace scope::ui::testing {
namespace {

// The widget kind a toolbar slot must hold; ExpectLayout chooses its checks by this value, and Sep
// slots are matched by position only, with no control looked up.
enum class Kind { Sep, Menu, Combo, Colour, Panel, Label, Button };

// One expected toolbar slot, in the order of bar->Commands(): `width` is read only for Combo and
// Colour slots, and `text` only for Menu, Panel and Label slots, so Button slots can leave it
// nullptr.
struct Expected {
  int command;
  Kind kind;
  int width;
  const char* text;
};

// Four channel groups (a menu button followed by three combos), each closed by a separator, then
// the Math panel, a 50-wide combo and a plain button: 23 slots, which ExpectLayout first compares
// with the bar's command count.
const std::vector<Expected> kVertical = {
    {32771, Kind::Menu, 0, "CH1"},
    {32777, Kind::Combo, 70, ""},
    {32789, Kind::Combo, 70, ""},
    {32782, Kind::Combo, 70, ""},
    {0, Kind::Sep, 0, ""},
    {32772, Kind::Menu, 0, "CH2"},
    {32779, Kind::Combo, 70, ""},
    {32792, Kind::Combo, 70, ""},
    {32783, Kind::Combo, 70, ""},
    {0, Kind::Sep, 0, ""},
    {32773, Kind::Menu, 0, "CH3"},
    {32780, Kind::Combo, 70, ""},
    {32793, Kind::Combo, 70, ""},
    {32784, Kind::Combo, 70, ""},
    {0, Kind::Sep, 0, ""},
    {32774, Kind::Menu, 0, "CH4"},
    {32781, Kind::Combo, 70, ""},
    {32794, Kind::Combo, 70, ""},
    {32785, Kind::Combo, 70, ""},
    {0, Kind::Sep, 0, ""},
    {32861, Kind::Panel, 0, "Math"},
    {32862, Kind::Combo, 50, ""},
    {32872, Kind::Button, 0, nullptr},
};

const std::vector<Expected> kTrigger = {
    {32815, Kind::Label, 0, "Stopped"},  // relabelled from the run state (0 in this model)
    {32816, Kind::Button, 0, nullptr},
    {32817, Kind::Button, 0, nullptr},
    {32860, Kind::Button, 0, nullptr},
    {0, Kind::Sep, 0, ""},
    {32786, Kind::Label, 0, "Time"},
    {32787, Kind::Combo, 70, ""},
    {0, Kind::Sep, 0, ""},
    {32808, Kind::Menu, 0, "Trigger"},
    {32809, Kind::Combo, 60, ""},
    {32863, Kind::Button, 0, nullptr},
    {0, Kind::Sep, 0, ""},
    {32810, Kind::Combo, 60, ""},
    {32811, Kind::Button, 0, nullptr},
    {32812, Kind::Button, 0, nullptr},
    {32813, Kind::Button, 0, nullptr},
    {0, Kind::Sep, 0, ""},
    {32790, Kind::Button, 0, nullptr},
    {32791, Kind::Colour, 50, ""},
    {0, Kind::Sep, 0, ""},
    {32864, Kind::Panel, 0, "Measure"},
    {0, Kind::Sep, 0, ""},
    {32826, Kind::Button, 0, nullptr},
    {32827, Kind::Button, 0, nullptr},
    {0, Kind::Sep, 0, ""},
    {32870, Kind::Panel, 0, "DDS"},
    {32874, Kind::Panel, 0, "LA"},
};

// Checks the slot count first, so that the indexing into Commands() below stays within both
// vectors. Each slot is then checked for its command id and, unless it is a separator, for a
// control of the expected Qt type and state.
void ExpectLayout(const appui::CMyToolBar* bar, const std::vector<Expected>& want) {
  ASSERT_EQ(bar->Commands().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Expected& e = want[i];
    // Failures inside the loop then report the 1-based slot and its command, e.g. "slot 5 command
    // 0" for the first separator of kVertical.
    SCOPED_TRACE("slot " + std::to_string(i + 1) + " command " + std::to_string(e.command));
    EXPECT_EQ(bar->Commands()[i], e.command);
    if (e.kind == Kind::Sep) continue;
    QWidget* w = bar->Control(e.command);
    ASSERT_NE(w, nullptr);
    switch (e.kind) {
      case Kind::Combo:
      case Kind::Colour: {
        auto* c = qobject_cast<QComboBox*>(w);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->isEditable());
        // The layout's width at least, more where the longest entry needs it.
        EXPECT_GE(c->minimumWidth(), e.width);
        // A fixed width: minimum and maximum must be equal.
        EXPECT_EQ(c->maximumWidth(), c->minimumWidth());
        // The width is the larger of the table's width and what the entries need. For example, a
        // 70-wide slot whose longest entry needs 85 must be 85 wide, and one needing 40 stays at
        // 70.
        EXPECT_EQ(c->minimumWidth(), std::max(e.width, appui::ComboWidthForTexts(c)));
        // Compares the cast result with the kind, so a plain Combo slot fails as well if its
        // control is a CMyToolBarComboBoxButton.
        EXPECT_EQ(qobject_cast<appui::CMyToolBarComboBoxButton*>(w) != nullptr, e.kind == Kind::Colour);
        break;
      }
      case Kind::Menu: {
        // A Menu slot is a tool button with a menu attached, shown in MenuButtonPopup mode, that
        // carries the table's text.
        auto* b = qobject_cast<QToolButton*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b->menu(), nullptr);
        EXPECT_EQ(b->popupMode(), QToolButton::MenuButtonPopup);
        EXPECT_EQ(b->text().toStdString(), e.text);
        break;
      }
      // A Panel slot has a text like a Menu slot, but no menu; that absence is what tells the two
      // kinds apart.
      case Kind::Panel: {
        auto* b = qobject_cast<QToolButton*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->menu(), nullptr);
        EXPECT_EQ(b->text().toStdString(), e.text);
        break;
      }
      case Kind::Label: {
        // Labels are compared through CToolbarLabel::Text(), not through any QWidget text.
        auto* l = qobject_cast<appui::CToolbarLabel*>(w);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Text().toStdString(), e.text);
        break;
      }
      // For a Button slot, only the type and the absence of a menu are checked. Its text is not
      // looked at.
      case Kind::Button:
        EXPECT_NE(qobject_cast<QToolButton*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QToolButton*>(w)->menu(), nullptr);
        break;
      case Kind::Sep:
        break;
    }
  }
}

// Each bar's resource id and window title are checked before its slots are compared with its
// layout table.
TEST_F(FrameTest, ToolbarsFollowTheLayoutTables) {
  model.run = 0;
  Make();
  frame->show();
  EXPECT_EQ(frame->VerticalToolBar()->ResourceId(), 185);
  EXPECT_EQ(frame->VerticalToolBar()->windowTitle().toStdString(), "Vertical ToolBar");
  EXPECT_EQ(frame->TriggerToolBar()->ResourceId(), 316);
  EXPECT_EQ(frame->TriggerToolBar()->windowTitle().toStdString(), "Trigger ToolBar");
  ExpectLayout(frame->VerticalToolBar(), kVertical);
  ExpectLayout(frame->TriggerToolBar(), kTrigger);
}

// The four channel menu buttons use consecutive commands from 32771 (ch 0..3). Each must carry
// exactly the frame's popup for its channel, and that popup's three actions carry the ids of row
// ch of kIds in action order.
TEST_F(FrameTest, MenuButtonsOpenTheirPopupsAndSpareButtonIsDisabled) {
  Make();
  for (int ch = 0; ch < 4; ++ch) {
    QMenu* m = frame->VerticalToolBar()->Button(32771 + ch)->menu();
    ASSERT_EQ(m, frame->ChannelPopup(ch));
    ASSERT_EQ(m->actions().size(), 3);
    static const int kIds[4][3] = {
        {32795, 32796, 32803}, {32797, 32798, 32804}, {32799, 32800, 32805}, {32801, 32802, 32807}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m->actions()[i]->data().toInt(), kIds[ch][i]);
  }
  // The trigger menu button's popup holds a single action.
  QMenu* trig = frame->TriggerToolBar()->Button(32808)->menu();
  ASSERT_EQ(trig->actions().size(), 1);
  EXPECT_EQ(trig->actions()[0]->data().toInt(), 32814);
  // The last slot of the vertical bar (kVertical's final Button) must be disabled.
  EXPECT_FALSE(frame->VerticalToolBar()->Button(32872)->isEnabled());
}

// The colour combo keeps its own dark background and white text while enabled.
TEST_F(FrameTest, CursorSourceComboIsDarkWithWhiteText) {
  Make();
  auto* c = qobject_cast<appui::CMyToolBarComboBoxButton*>(frame->TriggerToolBar()->Combo(32791));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Background(), 0x1E1E1Eu);
  EXPECT_EQ(c->TextColor(), 0xFFFFFFu);
  EXPECT_EQ(c->palette().color(QPalette::Active, QPalette::Base), QColor(0x1E, 0x1E, 0x1E));
  // Disabled (cursors off): the look's disabled colours, as every other
  // combo of the toolbar.
  EXPECT_FALSE(c->isEnabled());
  // The parent widget's palette is the reference. Each of the four disabled roles checked must
  // come from it, not from the combo's dark colours.
  const QPalette look = c->parentWidget()->palette();
  for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Button, QPalette::Base, QPalette::Text})
    EXPECT_EQ(c->palette().color(QPalette::Disabled, role), look.color(QPalette::Disabled, role)) << role;
  // Guards against the dark background leaking into the disabled state.
  EXPECT_NE(c->palette().color(QPalette::Disabled, QPalette::Button), QColor(0x1E, 0x1E, 0x1E));
}

// LabelSwatchColor is keyed on the command alone: -1 for 32790 and 32815, which take no swatch,
// and 0xFFFFFF for the command 32999, which is absent from the table.
TEST(ToolbarLabel, SwatchFollowsTheCommandNotTheGivenColour) {
  const std::pair<int, std::int64_t> kCases[] = {{32771, 0x00FFFF}, {32772, 0xFFFF00}, {32773, 0x0000FF},
                                                 {32774, 0x00FF00}, {32786, 0x0080FF}, {32790, -1},
                                                 {32815, -1},       {32999, 0xFFFFFF}};
  for (auto [command, colour] : kCases) EXPECT_EQ(LabelSwatchColor(command), colour) << command;
  // A label never looks disabled.
  appui::CToolbarLabel label(32786, "Time:", 0x00FF00);
  // The label overrides disabling: after setEnabled(false), isEnabled() must still return true.
  label.setEnabled(false);
  EXPECT_TRUE(label.isEnabled());
}

// FillCombo and SelectComboIndex keep the combo quiet: neither may raise currentIndexChanged or
// activated.
TEST(ComboSelection, FollowsTheToolbarRules) {
  QComboBox c;
  // Filling leaves no entry selected.
  appui::FillCombo(&c, {"a", "b", "c"});
  EXPECT_EQ(c.currentIndex(), -1);
  int signals_seen = 0;
  QObject::connect(&c, &QComboBox::currentIndexChanged, [&] { ++signals_seen; });
  QObject::connect(&c, &QComboBox::activated, [&] { ++signals_seen; });
  struct Step {
    int select, expect;
  };
  // Traced from index -1 with three entries: 1 selects 1, and 1 again keeps it. 3 and 99 are past
  // the last index, and -7 is below -1, so each leaves 1. 2 selects 2, -1 clears the selection,
  // and 0 selects 0. Only values from -1 to count-1 are applied.
  const Step kSteps[] = {{1, 1}, {1, 1}, {3, 1}, {99, 1}, {-7, 1}, {2, 2}, {-1, -1}, {0, 0}};
  for (const Step& s : kSteps) {
    appui::SelectComboIndex(&c, s.select);
    EXPECT_EQ(c.currentIndex(), s.expect) << "select " << s.select;
  }
  // Filling again replaces the entries instead of adding to them.
  appui::FillCombo(&c, {"x"});
  EXPECT_EQ(c.count(), 1);
  // Both handlers above add to this counter, so zero covers every fill and select made in this
  // test.
  EXPECT_EQ(signals_seen, 0);  // never a signal: no notification loops back
  // Both helpers must accept a null combo and do nothing.
  appui::SelectComboIndex(nullptr, 0);
  appui::FillCombo(nullptr, {"x"});
}

}  // namespace
}  // namespace scope::ui::testing
