// The toolbar base under a program's own rule, and the command registry.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <common/appui/commands.h>
#include <common/appui/toolbars.h>

namespace appui {
namespace {

QIcon Picture(QColor c) {
  QPixmap pm(16, 16);
  pm.fill(c);
  return QIcon(pm);
}

// An editor-like rule: shape commands 32771/32772 show pictures, the
// labels are plain text.
ToolbarRule EditorLikeRule() {
  ToolbarRule r;
  r.button_icon = [](int command) {
    return command == 32771 ? Picture(Qt::red) : command == 32772 ? Picture(Qt::green) : QIcon();
  };
  r.button_text = [](int command) { return command == 32785 ? QStringLiteral("Free") : QString(); };
  r.label_swatch = [](int) { return std::int64_t{-1}; };
  return r;
}

// The colour at the middle of a label's left edge region, as painted.
QColor PaintedSwatch(CToolbarLabel& label) {
  label.resize(label.sizeHint());
  QImage img(label.size(), QImage::Format_RGB32);
  img.fill(Qt::magenta);
  label.render(&img);
  return img.pixelColor(3, img.height() / 2);
}

TEST(Toolbar, TheRuleGivesFacesAndSwatchesPerProgram) {
  CommandRegistry reg;
  int square = 0;
  reg.Add(32771, [&] { ++square; });
  reg.Add(32772, [] {});
  reg.Add(32785, [] {});
  const std::vector<ToolbarSlot> layout = {
      {SlotKind::Button, 32771, 0, nullptr, 0}, {SlotKind::Button, 32772, 0, nullptr, 0},
      {SlotKind::Separator, 0, 0, nullptr, 0},  {SlotKind::Button, 32785, 0, nullptr, 0},
      {SlotKind::Label, 32777, 0, "Cycles", 0}, {SlotKind::Combo, 32802, 70, nullptr, 0},
  };
  CMyToolBar bar(129, QStringLiteral("Standard"), nullptr, EditorLikeRule());
  bar.Build(layout, reg, {}, {});
  EXPECT_EQ(bar.Commands(), (std::vector<int>{32771, 32772, 0, 32785, 32777, 32802}));
  QToolButton* sq = bar.Button(32771);
  ASSERT_NE(sq, nullptr);
  EXPECT_FALSE(sq->icon().isNull());
  EXPECT_EQ(sq->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(bar.Button(32785)->text().toStdString(), "Free");
  EXPECT_TRUE(bar.Button(32785)->icon().isNull());
  sq->click();
  EXPECT_EQ(square, 1);
  // The editor's labels are text only: no swatch behind them.
  CToolbarLabel* label = bar.Label(32777);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Swatch(), -1);
  EXPECT_EQ(bar.Combo(32802)->width(), 70);
}

TEST(Toolbar, ALabelPaintsItsSwatchOnlyWhenTheRuleGivesOne) {
  CToolbarLabel plain(32777, QStringLiteral("Cycles"), 0x00FF00);
  EXPECT_NE(PaintedSwatch(plain), QColor(0, 0xFF, 0));  // the constructor's colour never shows
  CToolbarLabel coloured(32786, QStringLiteral("Time"), 0x00FF00);
  coloured.SetSwatch(0x0080FF);  // COLORREF: red 0xFF, green 0x80
  EXPECT_EQ(PaintedSwatch(coloured), QColor(0xFF, 0x80, 0x00));
  coloured.setEnabled(false);
  EXPECT_TRUE(coloured.isEnabled());
}

TEST(Toolbar, AProgramsOwnControlShowsItsCommandsTooltip) {
  CommandRegistry reg;
  CMyToolBar bar(129, QStringLiteral("Standard"));
  bar.SetToolTipLookup([](int command) { return command == 32778 ? QStringLiteral("Cycles") : QString(); });
  auto* spin = new QSpinBox(&bar);
  bar.AddControl(32778, spin);
  bar.AddControl(32779, nullptr);  // ignored
  EXPECT_EQ(bar.Control(32778), spin);
  EXPECT_EQ(bar.Commands(), std::vector<int>{32778});
  bar.show();
  QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), spin->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(spin, &e);
  EXPECT_EQ(QToolTip::text().toStdString(), "Cycles");
  EXPECT_EQ(bar.ToolTipFor(32999).toStdString(), "");
}

TEST(CommandRegistry, RulesDecideWhatRunsAndShows) {
  CommandRegistry reg;
  bool enabled = false, checked = false;
  int runs = 0;
  QAction* a = reg.Add(
      32785, [&] { ++runs; }, [&] { return enabled; }, [&] { return std::optional<bool>(checked); });
  QWidget bound;
  reg.Bind(32785, &bound);
  EXPECT_EQ(a->data().toInt(), 32785);
  EXPECT_FALSE(reg.Execute(32785));
  EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(bound.isEnabled());
  enabled = checked = true;
  reg.Refresh();
  EXPECT_TRUE(a->isEnabled() && a->isChecked() && bound.isEnabled());
  EXPECT_TRUE(reg.Execute(32785));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(reg.Execute(40000));  // no such command
  EXPECT_EQ(reg.IsChecked(40000), std::nullopt);
}

// The commands of one exclusive group show radio marks in a menu; the
// check rules still decide which one is marked, a trigger of the marked one
// keeps it, and a group none of whose rules holds shows no mark.
TEST(CommandRegistry, ARadioGroupShowsRadioMarksThatFollowTheRules) {
  CommandRegistry reg;
  int current = 1;
  std::vector<int> chosen;
  for (int k = 0; k < 3; ++k)
    reg.Add(
        32829 + k, [&, k] { chosen.push_back(k); }, {}, [&, k] { return std::optional<bool>(current == k); });
  reg.Add(32819, {}, {}, [] { return std::optional<bool>(true); });  // a lone check mark
  reg.MakeRadioGroup({32829, 32830, 32831});

  struct Menu : QMenu {
    using QMenu::initStyleOption;
  } menu;
  for (int id : {32829, 32830, 32831, 32819}) menu.addAction(reg.Action(id));
  auto mark = [&menu, &reg](int id) {
    QStyleOptionMenuItem o;
    menu.initStyleOption(&o, reg.Action(id));
    return o.checkType;
  };
  for (int id : {32829, 32830, 32831}) EXPECT_EQ(mark(id), QStyleOptionMenuItem::Exclusive) << id;
  EXPECT_EQ(mark(32819), QStyleOptionMenuItem::NonExclusive);

  EXPECT_TRUE(reg.Action(32830)->isChecked());
  current = 2;
  reg.Refresh();
  EXPECT_FALSE(reg.Action(32830)->isChecked());
  EXPECT_TRUE(reg.Action(32831)->isChecked());
  reg.Action(32831)->trigger();  // the marked one again
  EXPECT_TRUE(reg.Action(32831)->isChecked());
  reg.Action(32829)->trigger();
  EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
  // The rule, not the click, decides: the model has not changed yet.
  EXPECT_TRUE(reg.Action(32831)->isChecked());
  EXPECT_FALSE(reg.Action(32829)->isChecked());
  current = -1;
  reg.Refresh();
  for (int id : {32829, 32830, 32831}) EXPECT_FALSE(reg.Action(id)->isChecked()) << id;
}

}  // namespace
}  // namespace appui
