#include "scope/ui/my_edit.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <common/format/format.h>
#include <common/format/numtext.h>

#include "common/appui/qt_lang.h"

namespace scope::ui {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool Contains(const std::string& set, char c) { return set.find(c) != std::string::npos; }

}  // namespace

void MyEditRules::SetFormat(const std::string& digits, const std::string& extra) {
  digits_ = digits;
  extra_ = extra;
  allowed_ = digits_ + extra_;
  if (decimal == 1) allowed_ += '.';
  switch (unit) {
    case kSeconds:
      allowed_ += prefixes_;
      allowed_ += "sS";
      break;
    case kVolts:
      allowed_ += prefixes_;
      allowed_ += "vV";
      break;
    case kHertz:
      prefixes_ = kHertzPrefixLetters;
      allowed_ += prefixes_;
      allowed_ += "hHzZ";
      break;
    default:
      break;
  }
}

bool MyEditRules::AcceptChar(std::u16string_view text, int sel_start, int sel_end, char32_t c) const {
  if (c != 8 && c != 16 && !allowed_.empty()) {
    if (c > 0x7F || !Contains(allowed_, static_cast<char>(c))) return false;
  }
  if (decimal != 1) return true;
  const int length = static_cast<int>(text.size());
  const bool at_front = sel_start == 0 && (sel_end == 0 || sel_end == 1 || sel_end == length);
  if (c == '.') {
    if (at_front) return false;  // a point cannot become the first character
    return text.find(u'.') == std::u16string_view::npos;
  }
  if (c == '-') {
    if (text.empty()) return true;
    if (text.find(u'-') != std::u16string_view::npos) return false;
    return at_front;  // a minus sign can only be the first character
  }
  return true;
}

namespace {

// An entry split by the rewrite's rules: the number's text and the prefix.
struct SplitEntry {
  std::string_view number;
  std::string prefix;
};

std::optional<SplitEntry> SplitByUnit(std::string_view text, int unit, const std::string& prefixes) {
  // Split off the unit and the prefix: n characters at the end.
  std::size_t n = 0;
  std::size_t candidate = std::string_view::npos;  // position of the prefix candidate
  const std::size_t len = text.size();
  if (unit == MyEditRules::kHertz) {
    if (len >= 2 && std::toupper(static_cast<unsigned char>(text[len - 2])) == 'H' &&
        std::toupper(static_cast<unsigned char>(text[len - 1])) == 'Z') {
      n = 2;
      if (len > 2) candidate = len - 3;
    } else if (len > 0) {
      candidate = len - 1;
    }
  } else {
    const char* units = unit == MyEditRules::kSeconds ? "sS" : "vV";
    if (len > 0 && (text[len - 1] == units[0] || text[len - 1] == units[1])) {
      n = 1;
      if (len > 1) candidate = len - 2;
    } else if (len > 0) {
      candidate = len - 1;
    }
  }
  SplitEntry out;
  if (candidate == std::string_view::npos) {
    ++n;
  } else if (Contains(prefixes, text[candidate])) {
    out.prefix = std::string(1, text[candidate]);
    ++n;
  }
  out.number = Trim(text.substr(0, n < len ? len - n : 0));

  bool any_digit = false;
  for (char c : out.number) {
    if (c >= '0' && c <= '9')
      any_digit = true;
    else if (c != '.')
      return std::nullopt;
  }
  double read = 0.0;
  // A number the conversion cannot hold (hundreds of digits) is no entry.
  if (numtext::ParseDoublePrefix(out.number, &read) == 0 && any_digit) return std::nullopt;
  return out;
}

double ReadNumber(std::string_view number) {
  double read = 0.0;
  numtext::ParseDoublePrefix(number, &read);
  return read;
}

}  // namespace

std::string MyEditRules::NormaliseText(std::string_view window_text) {
  const std::string_view text = Trim(window_text);
  if (decimal == 0 && unit == kNone) {
    last_valid_ = std::string(text);
    return last_valid_;
  }
  const std::optional<SplitEntry> entry = SplitByUnit(text, unit, prefixes_);
  if (!entry) return last_valid_;

  const double x = ReadNumber(entry->number) + 1e-10;
  const double f = SIPrefixFactor(entry->prefix);
  std::string out;
  switch (unit) {
    case kSeconds:
      out = FormatTimeNs(numtext::SaturateToInt64(f * x * 1e9));
      break;
    case kVolts:
      out = FormatVoltage(f * x * 1000.0);
      break;
    case kHertz:
      out = FormatFrequency(f * x);
      break;
    default:
      out = std::string(entry->number) + " " + entry->prefix;
      break;
  }
  last_valid_ = out;
  return out;
}

std::optional<double> MyEditRules::ValueOfText(std::string_view window_text) const {
  const std::string_view text = Trim(window_text);
  if (decimal != 1) {
    const std::optional<double> value = EntryTextValue(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
  }
  const std::optional<SplitEntry> entry = SplitByUnit(text, unit, prefixes_);
  if (!entry) return std::nullopt;
  const double value = SIPrefixFactor(entry->prefix) * ReadNumber(entry->number);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> EntryTextValue(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  double number = 0.0;
  numtext::ParseDoublePrefix(text.substr(0, blank), &number);
  const std::string prefix = blank + 1 < text.size() ? std::string(text.substr(blank + 1, 1)) : std::string();
  return SIPrefixFactor(prefix) * number;
}

// ---------------------------------------------------------------- the control

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent) {}

void CMyEdit::SetText(const std::string& text) {
  SetLastValidText(text);
  shown_ = text;
  typed_.reset();
  setText(appui::ToQ(text));
}

bool CMyEdit::Edited() const { return isModified() || appui::FromQ(text()) != shown_; }

void CMyEdit::Normalise() {
  // A text the program showed stays as shown: only what the user changed is
  // rewritten (a visit to an entry showing "0.00 V" leaves it so).
  if (!Edited()) return;
  const std::string current = appui::FromQ(text());
  typed_ = std::string(Trim(current));
  typed_rewritten_ = true;
  const std::string out = NormaliseText(current);
  if (current != out) setText(appui::ToQ(out));
  setModified(false);
  shown_ = out;
}

std::optional<std::string> CMyEdit::TakeTyped() {
  if (Edited()) {  // taken before any rewrite
    typed_ = std::string(Trim(appui::FromQ(text())));
    typed_rewritten_ = false;
    shown_ = appui::FromQ(text());
    setModified(false);
  }
  std::optional<std::string> out = std::move(typed_);
  typed_.reset();
  return out;
}

std::optional<double> CMyEdit::TakeTypedValue() {
  const bool rewritten = typed_rewritten_ && !Edited();
  const std::optional<std::string> typed = TakeTyped();
  if (!typed) return std::nullopt;
  if (rewritten) return ValueOfText(*typed);
  // A text the rewrite has not seen (an owner applying it first) is read as
  // the owners read a shown text.
  const std::optional<double> value = EntryTextValue(*typed);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

namespace {

// Text a key types: printable characters only. Delete (0x7F), the Ctrl
// letters and the other control characters a key event carries are editing
// keys, which the line edit handles itself.
bool TypesText(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (!c.isPrint()) return false;
  return true;
}

}  // namespace

bool CMyEdit::InsertFiltered(const QString& pasted) {
  if (isReadOnly()) return false;
  if (Allowed().empty()) {  // never formatted: no filter
    insert(pasted);
    return true;
  }
  // Character by character as if typed, each against the text it would go
  // into; blanks and line ends are left out (the rewrite ignores them). One
  // refused character refuses the whole paste, so a paste never turns into
  // another number ("-5 ms" does not become "5ms").
  std::u16string current = text().toStdU16String();
  int start = hasSelectedText() ? selectionStart() : cursorPosition();
  int end = hasSelectedText() ? selectionEnd() : start;
  QString accepted;
  for (char32_t c : pasted.toUcs4()) {
    if (c < 0x10000 && QChar(static_cast<char16_t>(c)).isSpace()) continue;
    if (!AcceptChar(current, start, end, c)) return false;
    const QString one = QString::fromUcs4(&c, 1);
    current.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), one.toStdU16String());
    start = end = start + static_cast<int>(one.size());
    accepted += one;
  }
  if (accepted.isEmpty()) return false;
  insert(accepted);
  return true;
}

void CMyEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Rewrite first; the Enter then goes on to the owner.
    Normalise();
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (e->matches(QKeySequence::Paste)) {
    InsertFiltered(QGuiApplication::clipboard()->text());
    e->accept();
    return;
  }
  const QString typed = e->text();
  if (!TypesText(typed) || key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // Navigation and editing keys (Delete, Backspace, Ctrl+A, Ctrl+X, ...)
    // type nothing.
    QLineEdit::keyPressEvent(e);
    return;
  }
  const std::u16string current = text().toStdU16String();
  int start = cursorPosition();
  int end = start;
  if (hasSelectedText()) {
    start = selectionStart();
    end = selectionEnd();
  }
  for (char32_t c : typed.toUcs4()) {
    if (!AcceptChar(current, start, end, c)) {
      e->accept();  // dropped
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void CMyEdit::contextMenuEvent(QContextMenuEvent* e) {
  // The line edit's own items, with Paste going through the filter.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool editable = !isReadOnly();
  auto add = [menu](const QString& text, QKeySequence::StandardKey key, bool enabled, auto&& run) {
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* a = menu->addAction(shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut);
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, menu, run);
    return a;
  };
  add(QLineEdit::tr("&Undo"), QKeySequence::Undo, editable && isUndoAvailable(), [this] { undo(); });
  add(QLineEdit::tr("&Redo"), QKeySequence::Redo, editable && isRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  add(QLineEdit::tr("Cu&t"), QKeySequence::Cut, editable && hasSelectedText(), [this] { cut(); });
  add(QLineEdit::tr("&Copy"), QKeySequence::Copy, hasSelectedText(), [this] { copy(); });
  QClipboard* cb = QGuiApplication::clipboard();
  add(QLineEdit::tr("&Paste"), QKeySequence::Paste, editable && cb != nullptr && !cb->text().isEmpty(), [this] {
    InsertFiltered(QGuiApplication::clipboard()->text());
  })->setObjectName(QStringLiteral("edit-paste"));
  add(QLineEdit::tr("Delete"), QKeySequence::UnknownKey, editable && hasSelectedText(), [this] { del(); });
  menu->addSeparator();
  add(QLineEdit::tr("Select All"), QKeySequence::SelectAll, !text().isEmpty() && selectedText() != text(),
      [this] { selectAll(); });
  menu->popup(e->globalPos());
}

void CMyEdit::mouseReleaseEvent(QMouseEvent* e) {
  // The middle button pastes the selection where the platform has one.
  QClipboard* cb = QGuiApplication::clipboard();
  if (e->button() == Qt::MiddleButton && cb != nullptr && cb->supportsSelection() && !isReadOnly()) {
    deselect();
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    InsertFiltered(cb->text(QClipboard::Selection));
    e->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(e);
}

void CMyEdit::dropEvent(QDropEvent* e) {
  // Text dragged from elsewhere goes in as a paste at the drop point; a
  // move within the entry is the line edit's own.
  if (e->source() == this || e->mimeData() == nullptr || !e->mimeData()->hasText()) {
    QLineEdit::dropEvent(e);
    return;
  }
  deselect();
  setCursorPosition(cursorPositionAt(e->position().toPoint()));
  if (InsertFiltered(e->mimeData()->text()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void CMyEdit::focusOutEvent(QFocusEvent* e) {
  Normalise();
  QLineEdit::focusOutEvent(e);
  emit focusLost();
}

}  // namespace scope::ui
