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
class CAddressEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CAddressEdit(QWidget* parent = nullptr);
  // The text is a whole address (IsDottedIPv4).
  bool IsComplete() const;
};

}  // namespace appui
