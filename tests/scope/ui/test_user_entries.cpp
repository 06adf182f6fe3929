// No value goes out unless the user chose it: the numeric entries of the
// trigger page, the generator page and the FFT panel post nothing for a
// visit and the value as typed for an entry; the serial-bus baud entry sends
// a typed rate once and as typed; the wheel over a toolbar combo that has no
// focus changes nothing.
#include <functional>
#include <limits>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <common/format/format.h>
#include <scope/messages/frame_link.h>

#include "fake_model.h"
#include "frame_fixture.h"
#include "scope/ui/commands.h"
#include "scope/ui/main_view.h"
#include "scope/ui/my_edit.h"
#include "scope/ui/panel_dds.h"
#include "scope/ui/panel_fft.h"
#include "scope/ui/toolbars.h"
#include "scope/ui/trigger_sheet.h"
#include "texts_fixture.h"

namespace scope::ui::testing {
namespace {

using F = TriggerField;

// One posted message with its heap value (an int64 or a double) as a double;
// NaN when it carries none.
struct Sent {
  std::uint32_t id;
  double value;
  bool operator==(const Sent& o) const {
    return id == o.id && (value == o.value || (value != value && o.value != o.value));
  }
};
std::ostream& operator<<(std::ostream& os, const Sent& s) { return os << "{" << s.id << ", " << s.value << "}"; }

std::vector<Sent> Taken(RecordingFrameLink& link) {
  std::vector<Sent> out;
  for (auto& e : link.Take()) {
    double v = std::numeric_limits<double>::quiet_NaN();
    if (const auto* i = e.msg.PayloadAs<std::int64_t>()) v = static_cast<double>(*i);
    if (const auto* d = e.msg.PayloadAs<double>()) v = *d;
    out.push_back({e.msg.id, v});
  }
  return out;
}

void KeyStroke(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}
// Types the text key by key, as the keyboard sends it.
void TypeKeys(QWidget* w, const QString& s) {
  for (QChar c : s) KeyStroke(w, c.toUpper().unicode(), QString(c));
}
void SelectAll(QLineEdit* e) { e->selectAll(); }

enum class Visit { FocusInOut, Tab, TypeEnter, TypeFocusLoss };

struct EntryCase {
  const char* name;
  // Builds the owner inside the host and gives back its edit.
  std::function<CMyEdit*(QWidget* host)> open;
  const char* typed;
  std::vector<Sent> sent;  // for an entry; a visit sends nothing
};

class EntryTest : public BuiltInTextsTest {
 protected:
  void SetUp() override {
    BuiltInTextsTest::SetUp();
    // Values as a setup reply or a ".spj" gives them, which the shown texts
    // round.
    model.trig[{1, F::Time, 0}] = 1234567;  // Pulse width, ns
    model.ddsCount = 1;
    model.ddsFrequency[0] = 1234567.0;
    model.ddsAmplitude[0] = 1.234;
    model.ddsOffset[0] = -1.5;
    model.fftCentre = 12345678;
  }
  void TearDown() override {
    sheet.reset();
    host.reset();
    BuiltInTextsTest::TearDown();
  }
  // A shown, active window holding the owner and a neighbour to move to.
  QWidget* Host() {
    host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    neighbour = new QLineEdit(host.get());
    layout->addWidget(neighbour);
    return host.get();
  }
  bool Activate(QWidget* window, QWidget* first) {
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    first->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    return first->hasFocus();
  }

  FakeModel model;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<CTriggerPropSheet> sheet;
  QLineEdit* neighbour = nullptr;
};

TEST_F(EntryTest, AVisitSendsNothingAndAnEntrySendsTheValueAsTyped) {
  // The generator page in the host, giving back one of its edits.
  auto Generator = [this](CMyEdit* (CDlgDDS::*edit)() const) {
    return [this, edit](QWidget* h) {
      auto* p = new CDlgDDS(&model, &table, h);
      h->layout()->addWidget(p);
      return (p->*edit)();
    };
  };
  const std::vector<EntryCase> cases = {
      {"pulse width",
       [this](QWidget*) {
         sheet = std::make_unique<CTriggerPropSheet>(&model, &table);
         sheet->show();
         QApplication::processEvents();
         sheet->SetActivePage(1);
         QApplication::processEvents();
         CPageTriggerMode* page = sheet->Page(1);
         neighbour = new QLineEdit(page);
         neighbour->show();
         return page->TimeEdit();
       },
       "1234568n",
       {{1152, 1234568}}},
      {"generator frequency", Generator(&CDlgDDS::FrequencyEdit), "1234568", {{1289, 1234568.0}}},
      {"generator amplitude", Generator(&CDlgDDS::AmplitudeEdit), "1.236", {{1290, 1.236}}},
      {"generator offset", Generator(&CDlgDDS::OffsetEdit), "1.5", {{1291, 1.5}}},
      {"FFT centre",
       [this](QWidget* h) {
         auto* p = new CWndFFTSetup(&model, &table, h);
         h->layout()->addWidget(p);
         return p->CentreEdit();
       },
       "12345679",
       {{ToUint(ScopeMessageId::SetFFTCenter), 12345679.0}}},
      // "0.00 V" stays as shown on a visit (its rewrite would read "0.00 uV").
      {"generator offset at zero",
       [this, Generator](QWidget* h) {
         model.ddsOffset[0] = 0.0;
         return Generator(&CDlgDDS::OffsetEdit)(h);
       },
       "1.5",
       {{1291, 1.5}}},
  };
  for (const EntryCase& c : cases) {
    for (Visit v : {Visit::FocusInOut, Visit::Tab, Visit::TypeEnter, Visit::TypeFocusLoss}) {
      SCOPED_TRACE(std::string(c.name) + " visit " + std::to_string(static_cast<int>(v)));
      sheet.reset();
      QWidget* h = Host();
      CMyEdit* edit = c.open(h);
      ASSERT_NE(edit, nullptr);
      link.Take();
      const QString shown = edit->text();
      if (!Activate(edit->window(), edit)) GTEST_SKIP() << "the platform gives no window the focus";
      switch (v) {
        case Visit::FocusInOut:
          neighbour->setFocus(Qt::MouseFocusReason);
          break;
        case Visit::Tab:
          KeyStroke(edit, Qt::Key_Tab);
          break;
        case Visit::TypeEnter:
          SelectAll(edit);
          TypeKeys(edit, QString::fromUtf8(c.typed));
          KeyStroke(edit, Qt::Key_Return, QStringLiteral("\r"));
          neighbour->setFocus(Qt::MouseFocusReason);  // and leaves: still once
          break;
        case Visit::TypeFocusLoss:
          SelectAll(edit);
          TypeKeys(edit, QString::fromUtf8(c.typed));
          neighbour->setFocus(Qt::MouseFocusReason);
          break;
      }
      QApplication::processEvents();
      EXPECT_FALSE(edit->hasFocus());
      const bool typed = v == Visit::TypeEnter || v == Visit::TypeFocusLoss;
      EXPECT_EQ(Taken(link), typed ? c.sent : std::vector<Sent>{});
      if (!typed) {
        EXPECT_EQ(edit->text(), shown);
      }
      // Coming back and leaving again sends nothing more.
      edit->setFocus(Qt::MouseFocusReason);
      neighbour->setFocus(Qt::MouseFocusReason);
      QApplication::processEvents();
      EXPECT_EQ(Taken(link), std::vector<Sent>{});
    }
  }
}

TEST_F(EntryTest, AnUnreadableEntryGivesBackTheShownTextAndSendsNothing) {
  QWidget* h = Host();
  auto* p = new CDlgDDS(&model, &table, h);
  h->layout()->addWidget(p);
  CMyEdit* edit = p->FrequencyEdit();
  const QString shown = edit->text();
  link.Take();
  // Pasted (the filter lets no such text be typed), then Enter.
  edit->setText(QStringLiteral("5zHz"));
  KeyStroke(edit, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(edit->text(), shown);
  EXPECT_EQ(Taken(link), std::vector<Sent>{});
}

// The formatted entries of the trigger pages, the generator page and the
// FFT panel, each built in the host.
std::vector<std::pair<const char*, std::function<CMyEdit*(QWidget*)>>> FormattedEntries(
    FakeModel& model, const CLanguageTable& table, std::unique_ptr<CTriggerPropSheet>& sheet) {
  auto page = [&model, &table, &sheet](int mode) {
    return [&model, &table, &sheet, mode](QWidget*) {
      sheet = std::make_unique<CTriggerPropSheet>(&model, &table);
      sheet->show();
      QApplication::processEvents();
      sheet->SetActivePage(mode);
      QApplication::processEvents();
      return sheet->Page(mode)->TimeEdit();
    };
  };
  auto generator = [&model, &table](CMyEdit* (CDlgDDS::*edit)() const) {
    return [&model, &table, edit](QWidget* h) {
      auto* p = new CDlgDDS(&model, &table, h);
      h->layout()->addWidget(p);
      return (p->*edit)();
    };
  };
  return {
      {"pulse width", page(1)},
      {"video line", page(2)},
      {"slope time", page(3)},
      {"generator frequency", generator(&CDlgDDS::FrequencyEdit)},
      {"generator amplitude", generator(&CDlgDDS::AmplitudeEdit)},
      {"generator offset", generator(&CDlgDDS::OffsetEdit)},
      {"FFT centre",
       [&model, &table](QWidget* h) {
         auto* p = new CWndFFTSetup(&model, &table, h);
         h->layout()->addWidget(p);
         return p->CentreEdit();
       }},
  };
}

QString WithoutBlanks(QString s) { return s.remove(QLatin1Char(' ')); }

// Delete, Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V work in every formatted entry as
// in a plain one; the filter applies to what is pasted: blanks are left out,
// and a text with a character that cannot be typed does not go in at all.
TEST_F(EntryTest, EditingAndClipboardKeysWorkInEveryFormattedEntry) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("probe"));
  if (clipboard->text() != QStringLiteral("probe")) GTEST_SKIP() << "the platform keeps no clipboard";
  model.trig[{2, F::LineNumber, 0}] = 42;
  model.trig[{3, F::Time, 0}] = 2500;
  model.ddsOffset[0] = 0.25;
  for (auto& [name, open] : FormattedEntries(model, table, sheet)) {
    SCOPED_TRACE(name);
    sheet.reset();
    CMyEdit* edit = open(Host());
    ASSERT_NE(edit, nullptr);
    if (!Activate(edit->window(), edit)) GTEST_SKIP() << "the platform gives no window the focus";
    const QString shown = edit->text();
    ASSERT_GE(shown.size(), 1);

    // "1 us", Home, Delete, "1" gives "1 us" again.
    KeyStroke(edit, Qt::Key_Home);
    KeyStroke(edit, Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(edit->text(), shown.mid(1));
    TypeKeys(edit, shown.left(1));
    EXPECT_EQ(edit->text(), shown);

    KeyStroke(edit, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), shown);
    KeyStroke(edit, Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), shown);
    KeyStroke(edit, Qt::Key_X, QStringLiteral("\x18"), Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(clipboard->text(), shown);
    KeyStroke(edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(edit->text(), WithoutBlanks(shown));

    // Refused: a letter that is no prefix or unit, a minus sign; nothing of
    // them goes in. Accepted: digits with blanks around them.
    for (const char* refused : {"abc", "-5", "5#"}) {
      clipboard->setText(QString::fromLatin1(refused));
      KeyStroke(edit, Qt::Key_End);
      KeyStroke(edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
      EXPECT_EQ(edit->text(), WithoutBlanks(shown)) << refused;
    }
    clipboard->setText(QStringLiteral(" 7 "));
    KeyStroke(edit, Qt::Key_Home);
    KeyStroke(edit, Qt::Key_Insert, QString(), Qt::ShiftModifier);  // the other paste key
    EXPECT_EQ(edit->text(), QStringLiteral("7") + WithoutBlanks(shown));

    KeyStroke(edit, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
    KeyStroke(edit, Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(edit->text(), QString());
  }
}

TEST(MyEditTyped, TheValueOfATextIsReadAsTyped) {
  struct Case {
    int unit;
    const char* text;
    double value;  // NaN: nothing
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {MyEditRules::kSeconds, "1234567n", 1234567e-9},
      {MyEditRules::kSeconds, "1234567 ns", 1234567e-9},
      {MyEditRules::kHertz, "1234567", 1234567.0},
      {MyEditRules::kHertz, "12.345678 MHz", 12.345678e6},
      {MyEditRules::kVolts, "1.234", 1.234},
      {MyEditRules::kVolts, "500m", 0.5},
      {MyEditRules::kVolts, "-1.5 V", none},  // no minus sign in these edits
      {MyEditRules::kHertz, "5zHz", none},
      {MyEditRules::kSeconds, "abc", none},
  };
  for (const Case& c : cases) {
    MyEditRules r;
    r.decimal = 1;
    r.unit = c.unit;
    r.SetFormat(MyEditRules::kDigits, "");
    const std::optional<double> v = r.ValueOfText(c.text);
    if (c.value != c.value) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
  }
}

// ---------------------------------------------------------------- baud entry

class BaudTest : public EntryTest {
 protected:
  QComboBox* OpenUART() {
    model.trig[{9, F::BaudRate, 0}] = 9600;
    sheet = std::make_unique<CTriggerPropSheet>(&model, &table);
    sheet->show();
    QApplication::processEvents();
    sheet->SetActivePage(9);
    QApplication::processEvents();
    page = sheet->Page(9);
    neighbour = new QLineEdit(page);
    neighbour->show();
    link.Take();
    return page->Combo(1019);
  }
  CPageTriggerMode* page = nullptr;
};

TEST_F(BaudTest, ATypedRateIsSentAsTypedAndOnce) {
  QComboBox* baud = OpenUART();
  ASSERT_NE(baud, nullptr);
  ASSERT_TRUE(baud->isEditable());
  if (!Activate(sheet.get(), baud)) GTEST_SKIP() << "the platform gives no window the focus";
  const std::uint32_t uart = ToUint(ScopeMessageId::SetTrigBusUARTBaudRate);
  struct Step {
    const char* typed;
    std::vector<Sent> sent;
  };
  // Each typed character by character into the emptied entry, then Enter,
  // then the focus leaves and comes back.
  const Step steps[] = {
      {"30", {{uart, 30}}},    // not completed to the preset 300
      {"11", {{uart, 11}}},    // nor to 110
      {"300", {{uart, 300}}},  // a preset typed whole: once
      {"384000", {{uart, 384000}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    baud->setFocus(Qt::MouseFocusReason);
    baud->lineEdit()->selectAll();
    TypeKeys(baud, QString::fromUtf8(s.typed));
    EXPECT_EQ(baud->currentText().toStdString(), s.typed);
    KeyStroke(baud, Qt::Key_Return, QStringLiteral("\r"));
    neighbour->setFocus(Qt::MouseFocusReason);
    baud->setFocus(Qt::MouseFocusReason);
    neighbour->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(baud->currentText().toStdString(), s.typed);
    EXPECT_EQ(Taken(link), s.sent);
  }
  // A visit sends nothing.
  baud->setFocus(Qt::MouseFocusReason);
  KeyStroke(baud, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(Taken(link), std::vector<Sent>{});
}

// ---------------------------------------------------------------- the wheel

class WheelTest : public FrameTest {
 protected:
  static void Wheel(QWidget* w, int steps) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
};

TEST_F(WheelTest, TheWheelOverAnUnfocusedComboChangesNothing) {
  model.ch[0].on = true;
  model.cursors = true;
  Make();
  frame->show();
  frame->activateWindow();
  QApplication::processEvents();
  struct Case {
    int command;
    bool vertical;
    bool focused_changes;  // whether the wheel acts once the combo has the focus
  };
  const Case cases[] = {
      {cmd::kVoltDiv[0], true, false},  // only a completed selection
      {cmd::kProbe[0], true, true},    {cmd::kCoupling[0], true, true},
      {cmd::kTimebase, false, true},   {cmd::kCursorSource, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    QComboBox* combo = (c.vertical ? frame->VerticalToolBar() : frame->TriggerToolBar())->Combo(c.command);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEnabled());
    ASSERT_GE(combo->count(), 3);
    appui::SelectComboIndex(combo, 1);
    const int cursor_before = model.cursorSource;
    frame->View()->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_FALSE(combo->hasFocus());
    Wheel(combo, -1);
    Wheel(combo, 1);
    Wheel(combo, -1);
    QApplication::processEvents();
    EXPECT_FALSE(combo->hasFocus()) << "the wheel gives no focus";
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(TakePosts().empty());
    EXPECT_EQ(model.cursorSource, cursor_before);

    combo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (!combo->hasFocus()) GTEST_SKIP() << "the platform gives no window the focus";
    Wheel(combo, -1);
    QApplication::processEvents();
    EXPECT_EQ(combo->currentIndex() != 1, c.focused_changes);
    const bool acted = !TakePosts().empty() || model.cursorSource != cursor_before;
    EXPECT_EQ(acted, c.focused_changes);
  }
}

}  // namespace
}  // namespace scope::ui::testing
