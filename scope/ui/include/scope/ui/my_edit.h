// CMyEdit: the edit control for physical values typed with an SI prefix and
// a unit ("5 ms", "1.500 kHz", "500 mV").
//
// It filters what can be typed and, when the user presses Enter or leaves
// the control, rewrites the text into the formatters' canonical form; text
// that cannot be read silently gives way to the last valid text. The owner
// then reads the canonical text and converts it itself.
//
// The rules live in MyEditRules, free of any toolkit, so they can be checked
// as tables; CMyEdit applies them to a QLineEdit.
//
// Editing keys work as in any line edit (Delete, Backspace, Ctrl+A, Ctrl+X,
// Ctrl+C): the filter applies to the characters typed, and to text pasted
// (Ctrl+V, Shift+Insert, the context menu, the middle button) or dropped,
// which goes in without its blanks when every character passes and not at
// all otherwise. The rewrite on Enter or focus loss touches only text the
// user changed: a visit leaves the shown text as it is.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QLineEdit>

namespace scope::ui {

class MyEditRules {
 public:
  static constexpr const char* kDigits = "0123456789";
  static constexpr const char* kPrefixLetters = "yzafpnumkMGTPEZY";
  // For hertz: "z" and "Z" would clash with the unit.
  static constexpr const char* kHertzPrefixLetters = "yafpnumkMGTPEY";

  enum Unit { kNone = 0, kSeconds = 1, kVolts = 2, kHertz = 3 };

  // Set by the owner before SetFormat. 1 allows a decimal point and turns
  // on checking and rewriting.
  int decimal = 0;
  int unit = kNone;

  // Stores both strings and rebuilds the allowed characters: digits +
  // extra, "." with the decimal flag, then the unit's prefix letters and
  // unit letters. The blank is never allowed, nor "-" unless in extra.
  // Empty allowed characters (never formatted) mean no filtering.
  void SetFormat(const std::string& digits, const std::string& extra);

  // Whether the typed character c goes into `text` whose selection runs
  // from sel_start to sel_end (UTF-16 positions, as the control has them).
  bool AcceptChar(std::u16string_view text, int sel_start, int sel_end, char32_t c) const;

  // The rewrite of a window text. Returns the new text, which also becomes
  // the last valid text.
  std::string NormaliseText(std::string_view window_text);

  // The value a text names in the unit's base (seconds, volts, hertz; the
  // bare number times its prefix without a unit), read by the rewrite's own
  // rules, so "1234567n" is 1.234567e-3 exactly as typed and not the
  // rounded text the rewrite shows. Without checking (decimal flag 0) the
  // text is read as an owner reads a shown text (EntryTextValue). Nothing
  // for text the rewrite would refuse.
  std::optional<double> ValueOfText(std::string_view window_text) const;

  const std::string& Allowed() const { return allowed_; }
  const std::string& PrefixLetters() const { return prefixes_; }
  const std::string& LastValidText() const { return last_valid_; }
  void SetLastValidText(std::string text) { last_valid_ = std::move(text); }

 private:
  std::string allowed_;
  std::string digits_ = kDigits;
  std::string prefixes_ = kPrefixLetters;
  std::string extra_;
  std::string last_valid_;
};

// The value an entry's text names as the owners read a shown text: the
// number before the first blank (at position 1 or later) times the factor of
// the one character after it (1 for a unit letter). Nothing without such a
// blank; the value may be infinite or NaN.
std::optional<double> EntryTextValue(std::string_view text);

class CMyEdit : public QLineEdit, public MyEditRules {
  Q_OBJECT
 public:
  explicit CMyEdit(QWidget* parent = nullptr);

  // Remembers the text as the last valid text and shows it.
  void SetText(const std::string& text);
  // Rewrites the window text (see MyEditRules::NormaliseText) when the user
  // changed it since the program last showed one; that text is kept for
  // TakeTyped. A shown text stays as it is.
  void Normalise();

  // Whether the user changed the text since the program last showed one.
  bool Edited() const;
  // The text the user typed (trimmed, before the rewrite) since the program
  // last showed one, once: a second call, a mere visit (focus in and out,
  // Tab) and the program's own SetText give nothing.
  std::optional<std::string> TakeTyped();
  // The value of TakeTyped's text: by the rewrite's rules (ValueOfText) when
  // the rewrite has run on it, else as EntryTextValue reads it; nothing when
  // the user typed nothing or nothing readable.
  std::optional<double> TakeTypedValue();

 signals:
  // After the rewrite on losing the focus; the owner reads the new text.
  void focusLost();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Inserts pasted text through the filter (see above); false when nothing
  // went in.
  bool InsertFiltered(const QString& pasted);

  std::string shown_;                 // the text the program last showed
  std::optional<std::string> typed_;  // typed, not yet taken
  bool typed_rewritten_ = false;      // typed_ went through the rewrite
};

// Applies what the user typed into an entry, the one rule of every owner:
// nothing when the user typed nothing readable; else `convert` turns the
// typed value (the edit's base unit) into the model's value (and may show a
// bounded value through SetText, or refuse with nothing), and `post` runs
// when that value differs from `stored`. Returns whether it posted.
template <typename T>
bool ApplyTypedEntry(CMyEdit& edit, T stored, const std::function<std::optional<T>(double)>& convert,
                     const std::function<void(T)>& post) {
  const std::optional<double> typed = edit.TakeTypedValue();
  if (!typed) return false;
  const std::optional<T> value = convert(*typed);
  if (!value || *value == stored) return false;
  post(*value);
  return true;
}

}  // namespace scope::ui
