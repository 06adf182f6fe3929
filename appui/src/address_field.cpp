/*
 * Checks typed IPv4 addresses: a validator limits what can be typed into the edit, and
 * IsDottedIPv4 decides whether the text is a full address.
 */
#include "appui/address_field.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "appui/qt_lang.h"

namespace appui {

bool IsDottedIPv4(const std::string& text) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start || value > 255) return false;
    ++parts;
    if (i == text.size()) return parts == 4;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

CAddressEdit::CAddressEdit(QWidget* parent) : QLineEdit(parent) {
  // The address becomes part of a resource string: four dotted numbers only.
  static const QRegularExpression kIPv4(
      QStringLiteral("^((25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){0,3}(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)?$"));
  // The pattern also accepts prefixes such as "10.0.", so typing is never blocked halfway;
  // IsComplete is what tells a finished address.
  setValidator(new QRegularExpressionValidator(kIPv4, this));
}

bool CAddressEdit::IsComplete() const { return IsDottedIPv4(FromQ(text())); }

}  // namespace appui
