// The logic page: the pods' start states, the check-box posts, and the
// threshold entry with its validation.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <scope/messages/frame_link.h>

#include "fake_model.h"
#include "scope/ui/panel_la.h"

namespace scope::ui::testing {
namespace {

using LaPost = std::tuple<std::uint32_t, std::uint64_t, std::int64_t>;

class LAPageTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAppFrameLink(&link); }
  void TearDown() override {
    page.reset();
    SetAppFrameLink(nullptr);
  }
  CDLGLA& Open(IScopeModel* m) {
    page = std::make_unique<CDLGLA>(m);
    page->SetMessageHandler([this](const QString& t) { messages.push_back(t.toStdString()); });
    return *page;
  }
  std::vector<LaPost> Posts() {
    std::vector<LaPost> out;
    for (auto& e : link.Take()) {
      EXPECT_EQ(e.target, RecordingFrameLink::Target::Comm);
      EXPECT_EQ(e.msg.payload, nullptr);
      out.emplace_back(e.msg.id, e.msg.wParam, e.msg.lParam);
    }
    return out;
  }
  // Types the text one character at a time, as textEdited reports it.
  void Type(QLineEdit* edit, const std::string& text) {
    for (char c : text) {
      edit->setText(edit->text() + QChar(c));
      emit edit->textEdited(edit->text());
    }
  }
  FakeModel model;
  RecordingFrameLink link;
  std::unique_ptr<CDLGLA> page;
  std::vector<std::string> messages;
};

// A box is ticked exactly when the last transfer carried its pod, that is
// when its lanes are drawn; all four pods follow the same rule.
TEST_F(LAPageTest, StartStatesAreThePodsTheTransferCarried) {
  const bool cases[][4] = {
      {true, false, true, false},
      {false, true, false, true},
      {false, false, false, false},
      {true, true, true, true},
  };
  for (const auto& present : cases) {
    for (int i = 0; i < 4; ++i) model.logicPresent[i] = present[i];
    CDLGLA& p = Open(&model);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(p.PodBox(i)->text().toStdString(), "LA" + std::to_string(i + 1));
      EXPECT_EQ(p.PodBox(i)->isChecked(), present[i]);
      EXPECT_EQ(p.PodFlag(i), present[i] ? 1 : 0);
      EXPECT_EQ(p.ThresholdEdit(i)->text().toStdString(), "0");
    }
  }
  // Showing the start values posts nothing; the hidden buttons exist.
  EXPECT_TRUE(Posts().empty());
  EXPECT_TRUE(page->findChild<QPushButton*>()->isHidden());
  EXPECT_EQ(page->PodBox(4), nullptr);
}

// The four threshold edits are alike: the same width, each showing the
// widest threshold whole. A text that does not fit scrolls when the text
// cursor goes to its end; one that fits looks the same either way.
TEST_F(LAPageTest, EveryThresholdEditHasTheSameWidthAndShowsItsTextWhole) {
  CDLGLA& p = Open(&model);
  p.show();
  QApplication::processEvents();
  const int width = p.ThresholdEdit(0)->width();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    QLineEdit* e = p.ThresholdEdit(i);
    EXPECT_EQ(e->width(), width);
    EXPECT_EQ(e->width(), ThresholdEditWidth(e));
    for (const char* text : {"-0.85", "-6.99999", "-0.123456", "-0.888888", "-0.000001"}) {
      SCOPED_TRACE(text);
      e->setText(QString::fromLatin1(text));
      e->setCursorPosition(0);
      const QImage start = e->grab().toImage();
      e->setCursorPosition(static_cast<int>(e->text().size()));
      const QImage end = e->grab().toImage();
      ASSERT_FALSE(start.isNull());
      EXPECT_EQ(start, end) << "the text scrolled: it does not fit";
    }
  }
  // The check sees a text that does not fit.
  p.ThresholdEdit(1)->setText(QStringLiteral("-0.000000000000000000000000000001"));
  p.ThresholdEdit(1)->setCursorPosition(0);
  const QImage start = p.ThresholdEdit(1)->grab().toImage();
  p.ThresholdEdit(1)->setCursorPosition(static_cast<int>(p.ThresholdEdit(1)->text().size()));
  EXPECT_NE(start, p.ThresholdEdit(1)->grab().toImage());
}

TEST_F(LAPageTest, WithoutAModelThePageStaysUnfilled) {
  CDLGLA& p = Open(nullptr);
  EXPECT_FALSE(p.PodBox(0)->isChecked());
  EXPECT_EQ(p.ThresholdEdit(0)->text().toStdString(), "");
  p.PodBox(0)->click();
  EXPECT_TRUE(Posts().empty());
}

TEST_F(LAPageTest, ClicksPostThePodAndItsNewState) {
  model.logicPresent[0] = true;
  CDLGLA& p = Open(&model);  // LA1 checked; the others not
  p.PodBox(2)->click();
  p.PodBox(2)->click();
  p.PodBox(0)->click();
  p.PodBox(3)->click();
  p.PodBox(1)->click();
  EXPECT_EQ(Posts(), (std::vector<LaPost>{
                         {1293, 0x301, 0}, {1293, 0x300, 0}, {1293, 0x100, 0}, {1293, 0x401, 0}, {1293, 0x201, 0}}));
}

TEST_F(LAPageTest, TypedThresholdsPostAtEveryDigit) {
  struct Case {
    int pod;
    const char* typed;
    std::vector<LaPost> posts;
  };
  const Case cases[] = {
      {1, "1.5", {{1294, 2, 1000000}, {1294, 2, 1500000}}},
      {0, "-0.8", {{1294, 1, 0}, {1294, 1, -800000}}},
      {3, "7", {{1294, 4, 7000000}}},
      {2, "-6.25", {{1294, 3, -6000000}, {1294, 3, -6200000}, {1294, 3, -6250000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CDLGLA& p = Open(&model);
    p.ThresholdEdit(c.pod)->clear();
    Type(p.ThresholdEdit(c.pod), c.typed);
    EXPECT_EQ(Posts(), c.posts);
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(LAPageTest, BadThresholdsShowTheMessageAndPostNothing) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"9", "Enter a number between -7 and 7."},
      {"-7.5", "Enter a number between -7 and 7."},
      {"1x2", "Enter a number."},
      {"1e999", "Enter a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CDLGLA& p = Open(&model);
    messages.clear();
    p.ThresholdEdit(0)->setText(QString::fromUtf8(c.text));
    emit p.ThresholdEdit(0)->textEdited(p.ThresholdEdit(0)->text());
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(Posts().empty());
  }
  // A bad neighbour stops a good entry too; texts that end in no digit are
  // not read at all.
  CDLGLA& p = Open(&model);
  messages.clear();
  p.ThresholdEdit(0)->setText(QStringLiteral("abc"));
  p.ThresholdEdit(1)->setText(QStringLiteral("1."));
  emit p.ThresholdEdit(1)->textEdited(p.ThresholdEdit(1)->text());
  EXPECT_TRUE(messages.empty());
  p.ThresholdEdit(1)->clear();
  emit p.ThresholdEdit(1)->textEdited(QString());
  EXPECT_TRUE(messages.empty());
  Type(p.ThresholdEdit(1), "2");
  EXPECT_EQ(messages, std::vector<std::string>{"Enter a number."});
  EXPECT_TRUE(Posts().empty());
}

TEST_F(LAPageTest, PostsAreDroppedWithoutARunningCommunicationThread) {
  CDLGLA& p = Open(&model);
  link.commRunning = false;
  p.PodBox(1)->click();
  Type(p.ThresholdEdit(1), "1");
  EXPECT_TRUE(Posts().empty());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
  press.ignore();
  QApplication::sendEvent(&p, &press);
  EXPECT_TRUE(press.isAccepted());
}

TEST_F(LAPageTest, TheDefaultMessageDoesNotBlock) {
  QWidget owner;
  auto* popup = new QWidget(&owner, Qt::Popup);
  auto* p = new CDLGLA(&model, popup);
  p->ThresholdEdit(0)->setText(QStringLiteral("9"));
  emit p->ThresholdEdit(0)->textEdited(p->ThresholdEdit(0)->text());  // returns at once
  auto* box = owner.findChild<QMessageBox*>(QStringLiteral("CDLGLA.validation"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdString(), "Enter a number between -7 and 7.");
  EXPECT_TRUE(Posts().empty());
  delete popup;  // the box outlives the pop-up and its page
  EXPECT_NE(owner.findChild<QMessageBox*>(QStringLiteral("CDLGLA.validation")), nullptr);
}

}  // namespace
}  // namespace scope::ui::testing
