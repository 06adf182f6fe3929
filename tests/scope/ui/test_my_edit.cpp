// The numeric entry edit: its character filter and rewrite as tables, and
// the control applying them on keys, Enter and focus loss.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "key_events.h"
#include "scope/ui/my_edit.h"

namespace scope::ui::testing {
namespace {

// Key presses as the keyboard sends them: the key and its text.
void Type(QWidget* w, const QString& s) {
  // Each character goes in as one key press whose key code is the upper-case form and whose text
  // is the character as written, so typing "m" sends the key M with the text "m" and the filter
  // sees the lower-case letter.
  for (QChar c : s) Key(w, c.toUpper().unicode(), QString(c));
}

// With format false, SetFormat is never called and the rules stay unconfigured; the later tables
// show such rules accept every character and only trim on rewrite.
MyEditRules Rules(int decimal, int unit, bool format = true) {
  MyEditRules r;
  r.decimal = decimal;
  r.unit = unit;
  // kDigits with an empty extra string lets no minus through; the MinusOnlyFirst test passes "-"
  // here to allow it.
  if (format) r.SetFormat(MyEditRules::kDigits, "");
  return r;
}

// The allowed set is built in a fixed order: digits, the extra characters, the point when decimal
// is set, the prefix letters, then the unit letter in both cases. Unit 3 moves z and Z out of the
// prefixes and places them last, after hH, as PrefixLetters confirms. Decimal 0 with unit 0 leaves
// only the digits.
TEST(MyEditRules, AllowedCharactersFollowTheFormat) {
  EXPECT_EQ(Rules(1, 1).Allowed(), "0123456789.yzafpnumkMGTPEZYsS");
  EXPECT_EQ(Rules(1, 2).Allowed(), "0123456789.yzafpnumkMGTPEZYvV");
  EXPECT_EQ(Rules(1, 3).Allowed(), "0123456789.yafpnumkMGTPEYhHzZ");
  EXPECT_EQ(Rules(1, 3).PrefixLetters(), "yafpnumkMGTPEY");
  EXPECT_EQ(Rules(0, 0).Allowed(), "0123456789");
  MyEditRules minus = Rules(1, 1, false);
  minus.SetFormat("0123456789", "-");
  // The extra "-" lands right after the digits and before the point.
  EXPECT_EQ(minus.Allowed(), "0123456789-.yzafpnumkMGTPEZYsS");
}

// One filter query: the current text, the selection [sel_start, sel_end) that the character would
// replace, the character, and the expected verdict.
struct CharCase {
  int decimal, unit;
  bool format;
  const char16_t* text;
  int sel_start, sel_end;
  char32_t c;
  bool accepted;
};

// The point rules depend on the text around the selection: it is refused at position 0 and
// whenever the text already holds a point, even one inside the selection.
TEST(MyEditRules, CharacterFilter) {
  const CharCase cases[] = {
      // A point never becomes the first character, and only one is allowed.
      {1, 1, true, u"", 0, 0, U'.', false},
      {1, 1, true, u"12", 0, 0, U'.', false},
      {1, 1, true, u"12", 0, 1, U'.', false},
      {1, 1, true, u"12", 0, 2, U'.', false},
      {1, 1, true, u"12", 2, 2, U'.', true},
      {1, 1, true, u"12", 1, 1, U'.', true},
      {1, 1, true, u"1.2", 3, 3, U'.', false},
      {1, 1, true, u"1.2", 1, 2, U'.', false},  // even replacing the point
      // Typed letters: prefixes and the unit only; never a blank.
      {1, 1, true, u"5", 1, 1, U'm', true},
      {1, 1, true, u"5", 1, 1, U's', true},
      {1, 1, true, u"5", 1, 1, U'v', false},
      {1, 1, true, u"5", 1, 1, U' ', false},
      {1, 1, true, u"5", 1, 1, U'-', false},
      {1, 2, true, u"5", 1, 1, U'V', true},
      {1, 3, true, u"5", 1, 1, U'z', true},
      {1, 3, true, u"5", 1, 1, U'x', false},
      {1, 1, true, u"5", 1, 1, U'\u00e9', false},
      // Control characters are dropped (the clipboard shortcuts too), but
      // backspace and code 16 pass.
      {1, 1, true, u"5", 1, 1, 22, false},
      {1, 1, true, u"5", 1, 1, 3, false},
      {1, 1, true, u"5", 1, 1, 8, true},
      {1, 1, true, u"5", 1, 1, 16, true},
      // Plain digits: no point at all, anything allowed goes in.
      {0, 0, true, u"12", 2, 2, U'.', false},
      {0, 0, true, u"12", 2, 2, U'3', true},
      {0, 0, true, u"12", 2, 2, U'k', false},
      // Unconfigured: every character, blanks included.
      {0, 0, false, u"1", 1, 1, U' ', true},
      {0, 0, false, u"1", 1, 1, U'x', true},
      {0, 0, false, u"1", 1, 1, 22, true},
      {0, 0, false, u"1", 0, 0, U'.', true},
  };
  for (const auto& k : cases) {
    // Fresh rules for every case, so no case leaves state behind for the next.
    const MyEditRules r = Rules(k.decimal, k.unit, k.format);
    // The character is printed as an int so that control codes such as 22 stay readable in a
    // failure.
    EXPECT_EQ(r.AcceptChar(k.text, k.sel_start, k.sel_end, k.c), k.accepted)
        << "decimal " << k.decimal << " unit " << k.unit << " char " << static_cast<int>(k.c) << " at " << k.sel_start
        << ".." << k.sel_end;
  }
}

TEST(MyEditRules, MinusOnlyFirstWhenTheOwnerAllowsIt) {
  MyEditRules r = Rules(1, 2, false);
  r.SetFormat(MyEditRules::kDigits, "-");
  struct {
    const char16_t* text;
    int s, e;
    bool ok;
  } cases[] = {
      {u"", 0, 0, true},    {u"5", 0, 0, true},   {u"5", 0, 1, true},   {u"55", 0, 2, true},
      {u"55", 1, 1, false}, {u"55", 2, 2, false}, {u"-5", 0, 0, false}, {u"-5", 0, 2, false},
  };
  // s..e in the failure message names the selection that broke.
  for (const auto& k : cases) EXPECT_EQ(r.AcceptChar(k.text, k.s, k.e, U'-'), k.ok) << k.s << ".." << k.e;
  // Without the owner's permission the filter drops it before any rule.
  EXPECT_FALSE(Rules(1, 2).AcceptChar(u"", 0, 0, U'-'));
}

// One rewrite: decimal and unit for the rules, the raw text, and the canonical text expected back.
struct NormCase {
  int decimal, unit;
  const char* in;
  const char* out;
};

TEST(MyEditRules, NormaliseRewritesIntoTheCanonicalText) {
  const NormCase cases[] = {
      {1, 1, "5ms", "5 ms"},
      {1, 1, "5 ms", "5 ms"},
      {1, 1, "5m", "5 ms"},
      {1, 1, "5 mS", "5 ms"},
      {1, 1, "  5 ms \t", "5 ms"},
      {1, 1, "s", "0 s"},
      {1, 1, "", "0 s"},
      {1, 1, "1.5.2 us", "1.5 us"},
      {1, 1, "15 us", "15 us"},
      {1, 1, "8", "8 s"},
      {1, 1, "1.235m", "1.235 ms"},
      {1, 1, "100n", "100 ns"},
      {1, 3, "1.5kHz", "1.500 kHz"},
      {1, 3, "1.5 k", "1.500 kHz"},
      {1, 3, "5 MHz", "5.000 MHz"},
      {1, 3, "5 mHz", "5.000 mHz"},
      {1, 3, "5hz", "5.000 Hz"},
      {1, 2, "500m", "500 mV"},
      {1, 2, "2", "2.00 V"},
      {1, 2, "2 v", "2.00 V"},
      {1, 2, "1.5 kV", "1.50 kV"},
      {1, 0, "12 k", "12 k"},
      {1, 0, "12", "12 "},
      {1, 0, "12 V", "12 "},
  };
  for (const auto& k : cases) {
    MyEditRules r = Rules(k.decimal, k.unit);
    r.SetLastValidText("last");
    EXPECT_EQ(r.NormaliseText(k.in), k.out) << "'" << k.in << "' unit " << k.unit;
    EXPECT_EQ(r.LastValidText(), k.out);
  }
}

// Each of these fails to read: a minus, plain letters, a blank between prefix and unit, z as a
// prefix for hertz, the wrong unit, an exponent, or digits too long for a double. The stored text
// then comes back unchanged.
TEST(MyEditRules, UnreadableTextGivesTheLastValidText) {
  const NormCase cases[] = {
      {1, 1, "-5 ms", ""},
      {1, 1, "abc", ""},
      {1, 1, "5 m s", ""},
      {1, 3, "5zHz", ""},
      {1, 3, "5 x", ""},
      {1, 2, "5 ms", ""},
      {1, 1, "1e3 s", ""},
      // Digits a double cannot hold are no entry either.
      {1, 1, "", ""},
  };
  std::string huge(400, '9');
  for (const auto& k : cases) {
    MyEditRules r = Rules(k.decimal, k.unit);
    r.SetLastValidText("1 us");
    const std::string in = *k.in ? std::string(k.in) : huge + " s";
    // Only the first 20 characters are printed, so the 400-digit input does not flood the log.
    EXPECT_EQ(r.NormaliseText(in), "1 us") << in.substr(0, 20);
    EXPECT_EQ(r.LastValidText(), "1 us");
  }
}

// For plain digit rules the rewrite only trims, so texts that would fail a number check, such as
// "1.5.2" and "-", come back as they are.
TEST(MyEditRules, PlainEditsKeepTheTextOnlyTrimmed) {
  for (const char* in : {" abc ", "1.5.2", "-", "600 "}) {
    MyEditRules plain = Rules(0, 0);
    std::string want(in);
    // The expected text is the input trimmed of spaces at both ends; " abc " gives "abc".
    want.erase(0, want.find_first_not_of(' '));
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(plain.NormaliseText(in), want);
    EXPECT_EQ(plain.LastValidText(), want);
  }
  MyEditRules unformatted;  // no SetFormat at all
  EXPECT_EQ(unformatted.NormaliseText(" 5 x "), "5 x");
}

// ---------------------------------------------------------------- the control

class MyEditWidget : public ::testing::Test {
 protected:
  // The owner is shown and the edit focused, and events are processed so that the show and the
  // focus change take effect before any test sends keys.
  void SetUp() override {
    // Parented to the owner, which deletes it; the test keeps only a raw pointer.
    edit = new CMyEdit(&owner);
    other = new QLineEdit(&owner);
    edit->decimal = 1;
    edit->unit = MyEditRules::kSeconds;
    edit->SetFormat(MyEditRules::kDigits, "");
    owner.show();
    edit->setFocus();
    QApplication::processEvents();
  }
  QWidget owner;
  CMyEdit* edit = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(MyEditWidget, TypingGoesThroughTheFilter) {
  edit->SetText("");
  // Traced: the leading point is refused at position 0, "12" goes in, then ".", "3", the blank is
  // refused, "m" is accepted, "-" is refused as not first, "s" is accepted, and "x" is refused.
  Type(edit, QStringLiteral(".12.3 m-sx"));
  EXPECT_EQ(edit->text().toStdString(), "12.3ms");
  // Backspace carries code 8, which the filter lets pass, so it deletes the final s.
  Key(edit, Qt::Key_Backspace, QStringLiteral("\b"));
  EXPECT_EQ(edit->text().toStdString(), "12.3m");
}

TEST_F(MyEditWidget, EnterNormalisesAndGoesOnToTheOwner) {
  struct Owner : QObject {
    int enters = 0;
    // The spy returns false, so it only counts Return presses that reach the owner and never
    // consumes them.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return) ++enters;
      }
      return false;
    }
  } spy;
  // SetText records "1 us" as the last valid text; setText on the next line is QLineEdit's own
  // setter and skips both the filter and the rewrite, as a paste would.
  edit->SetText("1 us");
  edit->setText("5m");
  owner.installEventFilter(&spy);  // the Enter the edit passes on
  // One Enter has to rewrite, store the rewrite, and still pass the key on; the three checks below
  // cover each part.
  Key(edit, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(edit->text().toStdString(), "5 ms");
  EXPECT_EQ(edit->LastValidText(), "5 ms");
  EXPECT_EQ(spy.enters, 1);
  // Pasted text the rewrite cannot read gives the previous value back.
  edit->setText("abc");
  Key(edit, Qt::Key_Return, QStringLiteral("\r"));
  // "abc" cannot be read, so Enter restores the last valid "5 ms" that the previous Enter stored.
  EXPECT_EQ(edit->text().toStdString(), "5 ms");
}

TEST_F(MyEditWidget, FocusLossNormalisesBeforeTheOwnerHearsOfIt) {
  std::string seen;
  QObject listener;  // goes before `seen` does
  // The slot reads the edit's text when focusLost fires, so seen records what the owner would see
  // at that moment.
  QObject::connect(edit, &CMyEdit::focusLost, &listener, [&] { seen = edit->text().toStdString(); });
  edit->SetText("8 ns");
  edit->setText("-5 ms");  // only a paste gets this in
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  // The FocusOut event is sent straight to the edit, so the test does not depend on another widget
  // actually taking focus.
  QApplication::sendEvent(edit, &out);
  // "-5 ms" cannot be read, and the text was already reset to the last valid "8 ns" before
  // focusLost fired.
  EXPECT_EQ(seen, "8 ns");
  edit->setText("2u");
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(seen, "2 us");
}

// The context menu's Paste goes through the filter as Ctrl+V does.
TEST_F(MyEditWidget, TheContextMenusPasteGoesThroughTheFilter) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  edit->SetText("5 ms");
  // Position 1 is just after the 5, so each paste lands between the number and its unit.
  edit->setCursorPosition(1);
  // "-2" would put a minus after the 5, so the paste leaves "5 ms" unchanged; " 2 " has its blanks
  // refused and inserts only the 2, giving "52 ms".
  for (const auto& [pasted, want] : {std::pair{"-2", "5 ms"}, std::pair{" 2 ", "52 ms"}}) {
    clipboard->setText(QString::fromLatin1(pasted));
    // A platform without a clipboard reads back something else, and the test is skipped rather
    // than failed.
    if (clipboard->text() != QString::fromLatin1(pasted)) GTEST_SKIP() << "the platform keeps no clipboard";
    bool pasted_from_menu = false;
    // The zero-delay timer fires inside the event loop that the context menu runs while it is
    // open. It triggers the action named edit-paste and closes the menu, which ends that loop.
    QTimer::singleShot(0, [&pasted_from_menu] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions())
          if (a->objectName() == QLatin1String("edit-paste")) {
            a->trigger();
            pasted_from_menu = true;
          }
        menu->close();
      }
    });
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &e);
    // A few more event passes cover a menu that returned before the timer fired.
    for (int i = 0; i < 5 && !pasted_from_menu; ++i) QApplication::processEvents();
    ASSERT_TRUE(pasted_from_menu) << "no Paste in the context menu";
    EXPECT_EQ(edit->text().toStdString(), want) << pasted;
  }
}

TEST_F(MyEditWidget, UnconfiguredEditTakesEveryCharacter) {
  // A CMyEdit with no decimal, unit or format at all.
  CMyEdit plain(&owner);
  plain.show();
  plain.setFocus();
  // Blanks, letters, the point and the minus all go in, because an unconfigured filter refuses
  // nothing.
  Type(&plain, QStringLiteral(" 5 x.-"));
  EXPECT_EQ(plain.text().toStdString(), " 5 x.-");
  // Enter on an unconfigured edit trims the text and changes nothing else.
  Key(&plain, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(plain.text().toStdString(), "5 x.-");
}

}  // namespace
}  // namespace scope::ui::testing
