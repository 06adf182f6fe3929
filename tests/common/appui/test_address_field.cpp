// Typing an address over the one the field shows, however the field got
// the focus.
#include <string>

#include <QApplication>
#include <QClipboard>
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
    // Focus changes and key clicks reach a widget only in an active window, so where no window
    // becomes active the whole test is skipped rather than failing on focus.
    if (!QTest::qWaitForWindowActive(&dialog_)) GTEST_SKIP() << "no window becomes active on this platform";
    // The focus starts on the earlier field, so each test then gives the address field a real
    // focus-in, by a click, by Tab or by setFocus.
    before_->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(before_->hasFocus());
  }
  void TearDown() override { dialog_.close(); }

  // A click at a share of the field's width (0 the left edge, 1 the right).
  void ClickAt(double share) {
    // The share is truncated to a pixel column, and y is always the vertical middle. For a field
    // 200 pixels wide, 0.3 gives x = 60 and 0.95 gives x = 190, which is past the end of a short
    // text.
    const QPoint at(static_cast<int>(edit_->width() * share), edit_->height() / 2);
    QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, at);
  }

  // The dialog owns the layout and both fields as its children, so the raw pointers below are
  // never deleted by hand.
  QDialog dialog_;
  QLineEdit* before_ = nullptr;
  CAddressEdit* edit_ = nullptr;
};

// How the field gets the focus before the typing: a mouse click, Tab from the earlier field, or
// setFocus followed by a click.
enum class Focus { Click, Tab, Programmatic };

// Every typed address is tried with every way of reaching the field, so 3 addresses times 7 cases
// gives 21 runs. Each run must leave exactly the typed text as a complete address, with nothing of
// the shown one left.
TEST_F(AddressTypingTest, WhatIsTypedOverTheShownAddressIsTheAddress) {
  const struct {
    const char* name;
    Focus focus;
    // Used only by the click cases; the Tab cases ignore it.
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
  // The three addresses have 10, 11 and 8 characters against the shown address's 15. Any character
  // of the shown address left behind would therefore change the text.
  for (const char* typed : {"127.0.64.4", "127.0.201.2", "10.1.2.3"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + " / " + typed);
      // Text and focus are reset on each run, because the run before leaves its own typed text and
      // the focus in the field.
      edit_->setText(QString::fromLatin1(kShownAddress));
      before_->setFocus(Qt::OtherFocusReason);
      // This makes sure that the route below gives the field a fresh focus-in and not a focus it
      // already had.
      ASSERT_FALSE(edit_->hasFocus());
      switch (c.focus) {
        case Focus::Click:
          ClickAt(c.click_at);
          break;
        case Focus::Tab:
          QTest::keyClick(before_, Qt::Key_Tab);
          break;
        case Focus::Programmatic:
          // The click then lands on a field that already has the focus, yet the typing must still
          // replace the whole shown address.
          edit_->setFocus(Qt::OtherFocusReason);
          ClickAt(c.click_at);
          break;
      }
      ASSERT_TRUE(edit_->hasFocus());
      // Ctrl+A after the field has selected its text on entry must not change what the typing
      // does.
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
  // A focus-out and focus-in with ActiveWindowFocusReason are sent straight to the field, as when
  // the user leaves the window and comes back. If this selected the partial "127.0.6", typing
  // "4.4" would replace it instead of completing it.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(edit_, &out);
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(edit_, &in);
  EXPECT_FALSE(edit_->hasSelectedText());
  QTest::keyClicks(edit_, QStringLiteral("4.4"));
  EXPECT_EQ(edit_->text().toStdString(), "127.0.64.4");
}

// A typo is shown as typed and marked, never turned into another address.
TEST_F(AddressTypingTest, ATypoIsShownAsTypedAndMarked) {
  const struct {
    const char* typed;
    // "127.0." is still a beginning of an address, so it is not marked while the field has the
    // focus. The other four can never become an address and are marked at once.
    bool marked_at_once;  // cannot become an address
  } kCases[] = {
      {"300.1.2.3", true}, {"192.168.1.1000", true}, {"1.2.3.4.5", true}, {"12a", true}, {"127.0.", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    before_->setFocus(Qt::OtherFocusReason);
    // Each case comes to the field by Tab, and its typing must replace whatever text the case
    // before left there.
    QTest::keyClick(before_, Qt::Key_Tab);
    ASSERT_TRUE(edit_->hasFocus());
    QTest::keyClicks(edit_, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit_->text().toStdString(), c.typed);
    EXPECT_FALSE(edit_->IsComplete());
    EXPECT_EQ(edit_->ShowsNotAnAddress(), c.marked_at_once);
    // Leaving the field is what marks a beginning such as "127.0." as well.
    before_->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(edit_->ShowsNotAnAddress()) << "marked once the field is left";
    // The mark shows as a Base palette colour that differs from the colour of the untouched
    // neighbouring field.
    EXPECT_NE(edit_->palette().color(QPalette::Base), before_->palette().color(QPalette::Base));
  }
  // Setting a complete address clears the mark and gives back the neighbour's Base colour.
  edit_->setText(QStringLiteral("127.0.104.2"));
  EXPECT_FALSE(edit_->ShowsNotAnAddress());
  EXPECT_EQ(edit_->palette().color(QPalette::Base), before_->palette().color(QPalette::Base)) << "the look comes back";
}

// A copied line pasted over the shown address is the address, without the
// blanks and the line end around it; whatever else is pasted is shown.
TEST_F(AddressTypingTest, APastedLineIsTrimmedAndReplacesTheSelection) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) GTEST_SKIP() << "no clipboard on this platform";
  const struct {
    const char* copied;
    const char* shown;
    bool complete;
  } kCases[] = {
      {" 127.0.161.2\n", "127.0.161.2", true},     {"\t127.0.104.200\r\n", "127.0.104.200", true},
      {"127.0.104.9", "127.0.104.9", true},        {"  300.1.2.3 \n", "300.1.2.3", false},
      {"1.2.3.4::INSTR", "1.2.3.4::INSTR", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.copied);
    clipboard->setText(QString::fromLatin1(c.copied));
    // Some platforms drop or change clipboard text; a paste that cannot be checked ends the test
    // as skipped.
    if (clipboard->text() != QString::fromLatin1(c.copied)) GTEST_SKIP() << "the clipboard does not keep a text here";
    edit_->setText(QString::fromLatin1(kShownAddress));
    before_->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before_, Qt::Key_Tab);
    // Tab must select the whole shown address, so that the paste replaces it instead of being
    // inserted into it.
    ASSERT_EQ(edit_->selectedText().toStdString(), kShownAddress);
    QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit_->text().toStdString(), c.shown);
    EXPECT_EQ(edit_->IsComplete(), c.complete);
    EXPECT_EQ(edit_->ShowsNotAnAddress(), !c.complete);
  }
  // Shift+Insert pastes the same way.
  clipboard->setText(QStringLiteral(" 127.0.104.7\n"));
  // The whole text is selected without a new focus-in, and Shift+Insert must trim just like Ctrl+V
  // does.
  edit_->selectAll();
  QTest::keyClick(edit_, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(edit_->text().toStdString(), "127.0.104.7");
}

}  // namespace
}  // namespace appui
