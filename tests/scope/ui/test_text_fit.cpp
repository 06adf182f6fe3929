// Every text can be read: each control is at least as wide as its longest
// text measured in the font it is drawn in, the cursor-source list and the
// status texts keep their contrast in every look, and the vertical toolbar's
// last slot shows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include "common/appui/control_fit.h"
#include "frame_fixture.h"
#include "scope/ui/app_settings.h"
#include "scope/ui/commands.h"
#include "scope/ui/panel_bar.h"
#include "scope/ui/toolbars.h"

namespace scope::ui::testing {
namespace {

int Advance(const QWidget* w, const QString& text) { return QFontMetrics(w->font()).horizontalAdvance(text); }

// The room a control gives its text, by the style's own geometry.
int CheckBoxTextRoom(QCheckBox* box) {
  QStyleOptionButton opt;
  opt.initFrom(box);
  opt.text = box->text();
  return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).width();
}
int ComboTextRoom(QComboBox* combo) {
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.editable = combo->isEditable();
  opt.frame = combo->hasFrame();
  return combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width();
}
int LongestItem(QComboBox* combo) {
  int longest = 0;
  for (int i = 0; i < combo->count(); ++i) longest = std::max(longest, Advance(combo, combo->itemText(i)));
  return longest;
}

// Every check box, label, push button and list under `root` holds its text.
void ExpectTextsFit(QWidget* root) {
  for (QCheckBox* b : root->findChildren<QCheckBox*>()) {
    if (!b->isVisibleTo(root)) continue;
    EXPECT_GE(CheckBoxTextRoom(b), Advance(b, b->text())) << b->text().toStdString();
  }
  for (QLabel* l : root->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(root) || l->text().isEmpty() || l->wordWrap()) continue;
    EXPECT_GE(l->contentsRect().width(), Advance(l, l->text())) << l->text().toStdString();
  }
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(root)) continue;
    EXPECT_GE(b->width(), Advance(b, b->text())) << b->text().toStdString();
  }
  for (QComboBox* c : root->findChildren<QComboBox*>()) {
    if (!c->isVisibleTo(root) || c->count() == 0) continue;
    EXPECT_GE(ComboTextRoom(c), LongestItem(c)) << c->objectName().toStdString() << " " << c->itemText(0).toStdString();
  }
}

// The contrast ratio of two colours (1 to 21). The status texts' own red
// on a light grey is 2.6; dark blue on the Black look's grey was 1.5.
double Contrast(const QColor& a, const QColor& b) {
  auto lum = [](const QColor& c) {
    auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class TextFitTest : public FrameTest {
 protected:
  void Show() {
    Make();
    frame->resize(CMainFrame::kMinWidth, CMainFrame::kMinHeight);
    frame->show();
    QApplication::processEvents();
  }
};

TEST_F(TextFitTest, ToolbarCombosHoldTheirLongestEntry) {
  Show();
  // Entries longer than the fake model's own: the instrument's sweep and
  // volts/div texts.
  for (appui::CMyToolBar* bar : {frame->TriggerToolBar(), frame->VerticalToolBar()}) {
    for (int command : bar->Commands()) {
      QComboBox* c = bar->Combo(command);
      if (c == nullptr) continue;
      SCOPED_TRACE(command);
      c->addItem(QStringLiteral("Normal"));
      c->addItem(QStringLiteral("50.0mV"));
      c->addItem(QStringLiteral("Single"));
      QApplication::processEvents();
      EXPECT_GE(ComboTextRoom(c), LongestItem(c));
      c->clear();
      c->addItem(QStringLiteral("X1000"));  // and it follows a new list
      EXPECT_GE(ComboTextRoom(c), LongestItem(c));
    }
  }
}

TEST_F(TextFitTest, StatusPanesHoldTheirTexts) {
  now = QDateTime(QDate(2028, 8, 28), QTime(20, 48));
  Show();
  for (bool connected : {false, true}) {
    SCOPED_TRACE(connected);
    model.connected = connected;
    frame->UpdateConnectionStatus();
    frame->UpdateClock();
    QApplication::processEvents();
    for (int pane : {1, 4}) {
      auto* label = frame->findChild<QLabel*>(QStringLiteral("pane%1").arg(101 + pane));
      ASSERT_NE(label, nullptr);
      ASSERT_FALSE(label->text().trimmed().isEmpty());
      EXPECT_GE(label->contentsRect().width(), Advance(label, label->text())) << label->text().toStdString();
    }
  }
}

TEST_F(TextFitTest, PopUpPanelsHoldTheirTexts) {
  Show();
  for (int command : {cmd::kMeasure, cmd::kDDS, cmd::kLA}) {
    SCOPED_TRACE(command);
    QToolButton* button = frame->TriggerToolBar()->Button(command);
    ASSERT_NE(button, nullptr);
    button->click();
    CDialogPopup* popup = frame->OpenPopup();
    ASSERT_NE(popup, nullptr);
    QApplication::processEvents();
    ASSERT_FALSE(popup->findChildren<QCheckBox*>().isEmpty() && command != cmd::kDDS);
    ExpectTextsFit(popup);
    popup->close();
    QApplication::processEvents();
  }
}

TEST_F(TextFitTest, CursorSourceListIsLightOnDark) {
  model.cursors = true;
  Show();
  auto* c = frame->TriggerToolBar()->Combo(cmd::kCursorSource);
  ASSERT_NE(c, nullptr);
  ASSERT_GE(c->count(), 1);
  // A look chosen while the program runs reaches the list's container too.
  appui::ApplyApplicationLook(appui::kLookDefault, appui::kLookDefault);
  QApplication::processEvents();
  c->showPopup();
  QApplication::processEvents();
  QAbstractItemView* view = c->view();
  if (!view->isVisible()) GTEST_SKIP() << "the platform shows no pop-up list";
  // The list as it shows: its container's background with the entries on
  // top (a grab of the list alone would paint its own background).
  QWidget* container = view->parentWidget();
  ASSERT_NE(container, nullptr);
  const QImage img = container->grab().toImage();
  c->hidePopup();
  ASSERT_FALSE(img.isNull());
  // The row of the second entry (not highlighted): its background dark, its
  // text light.
  const QRect row = view->visualRect(view->model()->index(1 < c->count() ? 1 : 0, 0))
                        .translated(view->viewport()->mapTo(container, QPoint(0, 0)));
  ASSERT_TRUE(row.isValid());
  int darkest = 255 * 3, brightest = 0;
  for (int y = row.top(); y <= row.bottom() && y < img.height(); ++y) {
    for (int x = row.left(); x <= row.right() && x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      darkest = std::min(darkest, p.red() + p.green() + p.blue());
      brightest = std::max(brightest, p.red() + p.green() + p.blue());
    }
  }
  // The colours the style paints the entries with, whatever the container
  // the list sits in.
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
    EXPECT_LT(view->palette().color(QPalette::Active, role).lightness(), 64) << role;
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
    EXPECT_GT(view->palette().color(QPalette::Active, role).lightness(), 200) << role;
  const QColor background = img.pixelColor(row.right() - 2, row.center().y());
  EXPECT_LT(background.lightness(), 64) << "the list's background";
  EXPECT_GT(brightest, 3 * 200) << "the entry's text";
  (void)darkest;
}

TEST_F(TextFitTest, ConnectionTextKeepsItsContrastInEveryLook) {
  Show();
  for (int look = appui::kLookFirst; look <= appui::kLookLast; ++look) {
    if (appui::LookName(look).isEmpty()) continue;
    SCOPED_TRACE(look);
    appui::ApplyApplicationLook(look, look);
    QApplication::processEvents();
    for (bool connected : {false, true}) {
      model.connected = connected;
      frame->UpdateConnectionStatus();
      auto* label = frame->findChild<QLabel*>(QStringLiteral("pane102"));
      ASSERT_NE(label, nullptr);
      const QColor text = frame->PaneTextColor(1);
      const QColor back = label->palette().color(QPalette::Window);
      EXPECT_GE(Contrast(text, back), 2.5) << text.name().toStdString() << " on " << back.name().toStdString();
    }
  }
  appui::ApplyApplicationLook(appui::kLookDefault, appui::kLookDefault);
}

TEST_F(TextFitTest, ToolbarCombosFollowTheBlackLook) {
  Show();
  appui::ApplyApplicationLook(216, 216);
  QApplication::processEvents();
  QComboBox* c = frame->TriggerToolBar()->Combo(cmd::kTimebase);
  ASSERT_NE(c, nullptr);
  const QImage img = c->grab().toImage();
  // The middle of the combo's field, left of its text: the look's dark
  // button colour, not a light one.
  const QColor field = img.pixelColor(3, img.height() / 2);
  EXPECT_LT(field.lightness(), 128) << field.name().toStdString();
  EXPECT_GE(Contrast(c->palette().color(QPalette::ButtonText), c->palette().color(QPalette::Button)), 4.5);
  appui::ApplyApplicationLook(appui::kLookDefault, appui::kLookDefault);
}

TEST_F(TextFitTest, TheVerticalToolbarsLastSlotShowsADisabledButton) {
  Show();
  QToolButton* spare = frame->VerticalToolBar()->Button(cmd::kVerticalSpare);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(frame->VerticalToolBar()->Commands().back(), cmd::kVerticalSpare);
  EXPECT_FALSE(spare->isEnabled());
  EXPECT_TRUE(spare->isVisible());
  EXPECT_GE(spare->width(), 16);
  EXPECT_GE(spare->height(), 16);
  // It draws something of its own: not a blank of the toolbar's colour.
  const QImage img = spare->grab().toImage();
  const QRgb first = img.pixel(0, 0);
  bool drawn = false;
  for (int y = 0; y < img.height() && !drawn; ++y)
    for (int x = 0; x < img.width() && !drawn; ++x) drawn = img.pixel(x, y) != first;
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace scope::ui::testing
