// The settings helper under each program's own key, and the looks.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>
#include <testsupport/image_diff.h>

#include <common/appui/looks.h>
#include <common/appui/settings.h>
#include <common/appui/toolbars.h>

namespace appui {
namespace {

// Both settings objects use real QSettings storage under different organisation, application and
// group names. Clearing them before and after each test keeps values from leaking between runs.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.Clear();
    scope.Clear();
  }
  void TearDown() override {
    editor.Clear();
    scope.Clear();
  }
  // Writes straight into the same organisation, application and group that the AppSettings uses,
  // bypassing WriteInt, so strings and out-of-range values can be stored. sync flushes them before
  // the read.
  void Store(const AppSettings& at, const QString& key, const QVariant& v) {
    QSettings s(at.Organization(), at.Application());
    s.beginGroup(at.Group());
    s.setValue(key, v);
    s.sync();
  }
  AppSettings editor{QStringLiteral("Varoxa Quennet New KLX300R"), QStringLiteral("Quennet"),
                     QStringLiteral("Workspace")};
  AppSettings scope{QStringLiteral("Varoxa Brisolt KLP300"), QStringLiteral("Brisolt"), QStringLiteral("Settings")};
};

// ReadInt takes the key, a fallback, and an inclusive minimum and maximum. Per the cases, a number
// padded with spaces is accepted. Trailing letters, decimals, hex, an empty string and values
// beyond int all give the fallback.
TEST_F(SettingsTest, StoredValuesAreValidatedOnRead) {
  struct Case {
    QVariant stored;
    int expect;
  };
  // Range -100..100, fallback 7.
  const Case kCases[] = {
      {QVariant(), 7},  // missing
      {QVariant(-100), -100},
      {QVariant(100), 100},
      {QVariant(101), 7},
      {QVariant(-101), 7},
      {QVariant(QStringLiteral(" 42 ")), 42},
      {QVariant(QStringLiteral("42abc")), 7},
      {QVariant(QStringLiteral("")), 7},
      {QVariant(QStringLiteral("4.5")), 7},
      {QVariant(QStringLiteral("99999999999999")), 7},
      {QVariant(QStringLiteral("0x10")), 7},
  };
  for (const Case& c : kCases) {
    // Clearing first matters for the missing-value case, which writes nothing and would otherwise
    // read the previous case's value.
    editor.Clear();
    if (c.stored.isValid()) Store(editor, QStringLiteral("DataMax"), c.stored);
    EXPECT_EQ(editor.ReadInt(QStringLiteral("DataMax"), 7, -100, 100), c.expect) << c.stored.toString().toStdString();
  }
}

TEST_F(SettingsTest, EachProgramKeepsItsOwnValues) {
  editor.WriteInt(QStringLiteral("ApplicationLook"), 216);
  scope.WriteInt(QStringLiteral("ApplicationLook"), 209);
  EXPECT_EQ(editor.ReadInt(QStringLiteral("ApplicationLook"), 210, 205, 219), 216);
  EXPECT_EQ(scope.ReadInt(QStringLiteral("ApplicationLook"), 210, 205, 219), 209);
  // The value sits in the program's group, nowhere else.
  QSettings raw(editor.Organization(), editor.Application());
  EXPECT_FALSE(raw.value(QStringLiteral("ApplicationLook")).isValid());
  EXPECT_EQ(raw.value(QStringLiteral("Workspace/ApplicationLook")).toInt(), 216);
  // Clearing the editor returns its read to the fallback 210 while the scope keeps 209.
  editor.Clear();
  EXPECT_EQ(editor.ReadInt(QStringLiteral("ApplicationLook"), 210, 205, 219), 210);
  EXPECT_EQ(scope.ReadInt(QStringLiteral("ApplicationLook"), 210, 205, 219), 209);
}

TEST(Looks, EveryLookOfTheMenuHasAPaletteAndOthersKeepTheCurrentOne) {
  // ApplyApplicationLook returns the id it was given. Every listed id must also have a name.
  for (int look : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219}) {
    EXPECT_EQ(ApplyApplicationLook(look, kLookDefault), look) << look;
    EXPECT_FALSE(LookName(look).isEmpty()) << look;
  }
  ApplyApplicationLook(216, kLookDefault);
  const QColor black_window = QApplication::palette().color(QPalette::Window);
  EXPECT_EQ(black_window, QColor(0x35, 0x35, 0x35));
  // An id that is no look keeps the colours in force.
  for (int bad : {0, 204, 211, 214, 220, -1}) {
    EXPECT_EQ(ApplyApplicationLook(bad, 216), bad);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), black_window) << bad;
    EXPECT_TRUE(LookName(bad).isEmpty()) << bad;
  }
  // The application palette is process-wide, so each test restores the default look for the tests
  // after it.
  ApplyApplicationLook(kLookDefault, 216);
}

// In every look a disabled control looks disabled: its palette's disabled
// texts differ from the enabled ones, and a disabled button and entry are
// drawn differently from enabled ones.
TEST(Looks, DisabledControlsLookDisabledInEveryLook) {
  for (int look : {210, 209, 215, 216, 217, 218}) {
    SCOPED_TRACE(LookName(look).toStdString());
    ApplyApplicationLook(look, kLookDefault);
    const QPalette p = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      EXPECT_NE(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role)) << role;

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* button = new QPushButton(QStringLiteral("Math"), &host);
    auto* entry = new QLineEdit(QStringLiteral("127.0.0.1"), &host);
    layout->addWidget(button);
    layout->addWidget(entry);
    host.resize(160, 80);
    // The host is shown and events are processed so that grab() captures the painted widgets.
    // Differing by more than 10 pixels counts as looking different.
    host.show();
    QApplication::processEvents();
    const QImage button_on = button->grab().toImage(), entry_on = entry->grab().toImage();
    button->setEnabled(false);
    entry->setEnabled(false);
    QApplication::processEvents();
    EXPECT_GT(testsupport::DifferingPixels(button_on, button->grab().toImage()), 10)
        << "the disabled button looks enabled";
    EXPECT_GT(testsupport::DifferingPixels(entry_on, entry->grab().toImage()), 10)
        << "the disabled entry looks enabled";
  }
  ApplyApplicationLook(kLookDefault, kLookDefault);
}

// The same six looks the disabled-control test walks through.
constexpr int kLooksOfTheMenu[] = {210, 209, 215, 216, 217, 218};

// A disabled text reads as disabled yet stays readable: enabled text stands
// out from its ground at least as body text must (4.5:1), a disabled one no
// more than text that still reads as live (3:1) and no less than the
// standard palette's grey (1.5:1), and the enabled text's contrast is at
// least two and a half times the disabled one's.
TEST(Looks, DisabledTextIsDimmedButReadableInEveryLook) {
  const struct {
    QPalette::ColorRole text, ground;
  } kPairs[] = {{QPalette::WindowText, QPalette::Window},
                {QPalette::ButtonText, QPalette::Button},
                {QPalette::Text, QPalette::Base}};
  for (int look : kLooksOfTheMenu) {
    ApplyApplicationLook(look, kLookDefault);
    const QPalette p = QApplication::palette();
    for (const auto& pair : kPairs) {
      SCOPED_TRACE(LookName(look).toStdString() + " role " + std::to_string(pair.text));
      // Each contrast pairs a text with its own ground in the same colour group. Under the ratio
      // rule, an enabled pair at exactly 4.5 allows a disabled contrast of at most 1.8.
      const double enabled =
          ContrastRatio(p.color(QPalette::Active, pair.text), p.color(QPalette::Active, pair.ground));
      const double disabled =
          ContrastRatio(p.color(QPalette::Disabled, pair.text), p.color(QPalette::Disabled, pair.ground));
      EXPECT_GE(enabled, 4.5);
      EXPECT_GE(disabled, 1.5);
      EXPECT_LE(disabled, 3.0);
      EXPECT_GE(enabled / disabled, 2.5);
    }
  }
  ApplyApplicationLook(kLookDefault, kLookDefault);
}

// The ratio does not depend on order. 0x777777 on white lands at 4.48, just under the 4.5 that
// enabled text must reach.
TEST(Looks, ContrastRatioOfKnownPairs) {
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  EXPECT_NEAR(ContrastRatio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0, 1e-9);
}

// The dark toolbar combo, disabled, is drawn like any other disabled combo
// of the look, and follows a change of the look; enabled it keeps its own
// colours.
TEST(Looks, ADisabledDarkComboTakesTheLooksColours) {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* plain = new QComboBox(&host);
  auto* dark = new CMyToolBarComboBoxButton(&host);
  // Both colours are given as ints. kDark below repeats the first one as a QColor.
  dark->SetColors(0x1E1E1E, 0xFFFFFF);
  // Both combos get the same items and a fixed width so their grabs have equal size and can be
  // compared pixel by pixel.
  for (QComboBox* c : {plain, static_cast<QComboBox*>(dark)}) {
    c->addItems({QStringLiteral("CH1"), QStringLiteral("CH2")});
    c->setFixedWidth(60);
    layout->addWidget(c);
  }
  host.show();
  const QColor kDark(0x1E, 0x1E, 0x1E);
  for (int look : kLooksOfTheMenu) {
    SCOPED_TRACE(LookName(look).toStdString());
    // From the second pass on, the look is applied while the dark combo is enabled. The disabled
    // checks then show that it picked up the new look and not the one it was disabled under.
    ApplyApplicationLook(look, kLookDefault);
    plain->setEnabled(false);
    dark->setEnabled(false);
    QApplication::processEvents();
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window, QPalette::ButtonText,
                                     QPalette::Text, QPalette::WindowText, QPalette::Light}) {
      EXPECT_EQ(dark->palette().color(QPalette::Disabled, role), plain->palette().color(QPalette::Disabled, role))
          << role;
    }
    EXPECT_NE(dark->palette().color(QPalette::Disabled, QPalette::Button), kDark);
    const QImage plain_off = plain->grab().toImage(), dark_off = dark->grab().toImage();
    ASSERT_EQ(plain_off.size(), dark_off.size());
    EXPECT_EQ(testsupport::DifferingPixels(plain_off, dark_off), 0) << "the disabled combo is not drawn as the look's";

    dark->setEnabled(true);
    QApplication::processEvents();
    EXPECT_EQ(dark->palette().color(QPalette::Active, QPalette::Button), kDark);
    EXPECT_EQ(dark->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
    // Enabled, the dark combo must differ from its disabled image in more than 100 pixels.
    EXPECT_GT(testsupport::DifferingPixels(dark_off, dark->grab().toImage()), 100) << "enabled, it keeps its colours";
  }
  ApplyApplicationLook(kLookDefault, kLookDefault);
}

}  // namespace
}  // namespace appui
