// The instrument's LAN address field both programs' dialogs show.
#pragma once

#include <string>

#include <QLineEdit>

#include "common/transport/device.h"

namespace appui {

// True for a dotted IPv4 address of four decimal parts 0-255 (the
// transport's check, the only one).
using brisolt::link::IsDottedIPv4;

// A line edit that takes only (the beginning of) a dotted IPv4 address: up
// to four decimal parts 0-255 joined by dots. The address becomes part of a
// resource string, so nothing else can be typed or pasted into it.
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

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The focus has just arrived: the next click keeps the whole text selected.
  bool select_on_click_ = false;
  QPoint press_at_;
};

}  // namespace appui
