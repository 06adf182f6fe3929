// The instrument's LAN address field both programs' dialogs show.
#pragma once

#include <string>

#include <QLineEdit>

#include "common/transport/device.h"

namespace appui {

// True for a dotted IPv4 address of four decimal parts 0-255 (the
// transport's check, the only one).
using brisolt::link::IsDottedIPv4;

// The language text of the field's tooltip while it shows that its text is
// not an address (both programs).
inline constexpr int kNotAnAddressText = 10150;

// A line edit for a dotted IPv4 address. What is typed or pasted is what
// the field shows: nothing is dropped or changed on the way, except that
// blanks and line ends around a paste (a copied line) are trimmed. A text
// that is not a whole address (IsComplete) is the dialog's to refuse (its
// OK or Download stays disabled); the field shows it: a text that cannot
// become an address ("300.1.2.3", letters, a fifth part) at once, one that
// is only begun ("127.0.") once the field has lost the focus. Only a whole
// dotted address ever leaves the dialog for a resource string.
//
// Like an IP address control, the field selects its whole text when it gets
// the focus, however it gets it (Tab, a click, a shortcut, the dialog's
// first focus): an address typed next replaces the shown one. The click
// that brings the focus keeps that selection; a later click places the
// cursor, and a drag selects as usual. Coming back to a window keeps the
// cursor of an address the user has begun to edit.
class CAddressEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CAddressEdit(QWidget* parent = nullptr);
  // The text is a whole address (IsDottedIPv4).
  bool IsComplete() const;
  // The field shows that its text is not an address.
  bool ShowsNotAnAddress() const { return shows_bad_; }
  // True when `text` is a whole address or its beginning: up to four
  // decimal parts 0-255 joined by dots.
  static bool CouldBecomeAddress(const QString& text);
  // Pastes the clipboard's text (or the mouse selection's) as the paste
  // command does, trimmed.
  void PasteTrimmed(bool selection = false);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // The look of a text that is not an address, on or off as it is now.
  void UpdateLook();

  bool shows_bad_ = false;
  // The focus has just arrived: the next click keeps the whole text selected.
  bool select_on_click_ = false;
  QPoint press_at_;
};

}  // namespace appui
