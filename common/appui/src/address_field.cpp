#include "common/appui/address_field.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "common/appui/qt_lang.h"

namespace appui {

CAddressEdit::CAddressEdit(QWidget* parent) : QLineEdit(parent) {
  // The address becomes part of a resource string: four dotted numbers only.
  static const QRegularExpression kIPv4(
      QStringLiteral("^((25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){0,3}(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)?$"));
  setValidator(new QRegularExpressionValidator(kIPv4, this));
}

bool CAddressEdit::IsComplete() const { return IsDottedIPv4(FromQ(text())); }

}  // namespace appui
