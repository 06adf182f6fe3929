#include "common/appui/address_field.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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

void CAddressEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // A popup (the context menu) gives the focus back to the edit it left;
  // a window coming back keeps the cursor of an address being edited.
  if (e->reason() == Qt::PopupFocusReason) return;
  if (e->reason() == Qt::ActiveWindowFocusReason && isModified()) return;
  selectAll();
  select_on_click_ = true;
}

void CAddressEdit::focusOutEvent(QFocusEvent* e) {
  select_on_click_ = false;
  QLineEdit::focusOutEvent(e);
}

void CAddressEdit::mousePressEvent(QMouseEvent* e) {
  // The press that brought the focus would put the cursor under the mouse
  // and drop the selection: what is typed next would land inside the shown
  // address, and the filter would refuse most of it.
  QLineEdit::mousePressEvent(e);
  press_at_ = e->position().toPoint();
  if (select_on_click_ && e->button() == Qt::LeftButton) selectAll();
}

void CAddressEdit::mouseMoveEvent(QMouseEvent* e) {
  // A drag selects what the user drags over; a hand's tremble is no drag.
  if (select_on_click_ && (e->buttons() & Qt::LeftButton)) {
    if ((e->position().toPoint() - press_at_).manhattanLength() < QApplication::startDragDistance()) return;
    select_on_click_ = false;
  }
  QLineEdit::mouseMoveEvent(e);
}

void CAddressEdit::mouseReleaseEvent(QMouseEvent* e) {
  QLineEdit::mouseReleaseEvent(e);
  if (select_on_click_ && e->button() == Qt::LeftButton) {
    selectAll();
    select_on_click_ = false;
  }
}

void CAddressEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  select_on_click_ = false;
  QLineEdit::mouseDoubleClickEvent(e);
}

void CAddressEdit::keyPressEvent(QKeyEvent* e) {
  select_on_click_ = false;
  QLineEdit::keyPressEvent(e);
}

}  // namespace appui
