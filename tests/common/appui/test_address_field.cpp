// Typing an address over the one the field shows, however the field got
// the focus.
#include <string>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <common/appui/address_field.h>

namespace appui {
namespace {

constexpr const char* kShownAddress = "192.168.112.100";

// A dialog with a field before the address, to come to it by Tab.
class AddressTypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&dialog_);
    before_ = new QLineEdit(&dialog_);
    edit_ = new CAddressEdit(&dialog_);
    layout->addWidget(before_);
    layout->addWidget(edit_);
    edit_->setText(QString::fromLatin1(kShownAddress));
    dialog_.show();
    dialog_.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog_)) GTEST_SKIP() << "no window becomes active on this platform";
    before_->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(before_->hasFocus());
  }
  void TearDown() override { dialog_.close(); }

  // A click at a share of the field's width (0 the left edge, 1 the right).
  void ClickAt(double share) {
    const QPoint at(static_cast<int>(edit_->width() * share), edit_->height() / 2);
    QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, at);
  }

  QDialog dialog_;
  QLineEdit* before_ = nullptr;
  CAddressEdit* edit_ = nullptr;
};

enum class Focus { Click, Tab, Programmatic };

TEST_F(AddressTypingTest, WhatIsTypedOverTheShownAddressIsTheAddress) {
  const struct {
    const char* name;
    Focus focus;
    double click_at;  // where the click lands
    bool select_all;  // Ctrl+A before typing
  } kCases[] = {
      {"click in the middle", Focus::Click, 0.3, false},
      {"click at the start", Focus::Click, 0.02, false},
      {"click past the end", Focus::Click, 0.95, false},
      {"click, then select all", Focus::Click, 0.3, true},
      {"Tab", Focus::Tab, 0, false},
      {"Tab, then select all", Focus::Tab, 0, true},
      {"the dialog's own focus, then a click", Focus::Programmatic, 0.5, false},
  };
  for (const char* typed : {"127.0.64.4", "127.0.201.2", "10.1.2.3"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + " / " + typed);
      edit_->setText(QString::fromLatin1(kShownAddress));
      before_->setFocus(Qt::OtherFocusReason);
      ASSERT_FALSE(edit_->hasFocus());
      switch (c.focus) {
        case Focus::Click:
          ClickAt(c.click_at);
          break;
        case Focus::Tab:
          QTest::keyClick(before_, Qt::Key_Tab);
          break;
        case Focus::Programmatic:
          edit_->setFocus(Qt::OtherFocusReason);
          ClickAt(c.click_at);
          break;
      }
      ASSERT_TRUE(edit_->hasFocus());
      if (c.select_all) QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit_, QString::fromLatin1(typed));
      EXPECT_EQ(edit_->text().toStdString(), typed);
      EXPECT_TRUE(edit_->IsComplete());
    }
  }
}

TEST_F(AddressTypingTest, ALaterClickPlacesTheCursorForAnEdit) {
  edit_->setText(QStringLiteral("127.0.64.1"));
  ClickAt(0.3);
  ASSERT_TRUE(edit_->hasFocus());
  EXPECT_EQ(edit_->selectedText().toStdString(), "127.0.64.1");
  // The field has the focus now: a click puts the cursor, here past the end.
  ClickAt(0.98);
  EXPECT_FALSE(edit_->hasSelectedText());
  QTest::keyClick(edit_, Qt::Key_Backspace);
  QTest::keyClicks(edit_, QStringLiteral("4"));
  EXPECT_EQ(edit_->text().toStdString(), "127.0.64.4");
}

TEST_F(AddressTypingTest, ComingBackToTheWindowKeepsAnEditInProgress) {
  ClickAt(0.5);
  QTest::keyClicks(edit_, QStringLiteral("127.0.6"));
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(edit_, &out);
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(edit_, &in);
  EXPECT_FALSE(edit_->hasSelectedText());
  QTest::keyClicks(edit_, QStringLiteral("4.4"));
  EXPECT_EQ(edit_->text().toStdString(), "127.0.64.4");
}

}  // namespace
}  // namespace appui
