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
// Pasting is not filtered: text pasted through the context menu (or dropped)
// goes in as it is and the rewrite on Enter or focus loss decides, which
// restores the last valid text for anything it cannot read ("-5 ms", "abc").
#pragma once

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

class CMyEdit : public QLineEdit, public MyEditRules {
  Q_OBJECT
 public:
  explicit CMyEdit(QWidget* parent = nullptr);

  // Remembers the text as the last valid text and shows it.
  void SetText(const std::string& text);
  // Rewrites the window text (see MyEditRules::NormaliseText).
  void Normalise();

 signals:
  // After the rewrite on losing the focus; the owner reads the new text.
  void focusLost();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

}  // namespace scope::ui
