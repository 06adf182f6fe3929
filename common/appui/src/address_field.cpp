#include "common/appui/address_field.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QRegularExpression>

#include "common/appui/qt_lang.h"
#include "common/lang/added_texts.h"

namespace appui {

CAddressEdit::CAddressEdit(QWidget* parent) : QLineEdit(parent) {
  // No keystroke filter: one that drops what would make a part above 255
  // turns "300.1.2.3" into another address, "30.1.2.3". The text is shown
  // as it is, and marked when it is not an address.
  connect(this, &QLineEdit::textChanged, this, [this] { UpdateLook(); });
}

bool CAddressEdit::IsComplete() const { return IsDottedIPv4(FromQ(text())); }

bool CAddressEdit::CouldBecomeAddress(const QString& text) {
  static const QRegularExpression kBegun(
      QStringLiteral("^((25[0-5]|2[0-4]\\d|[01]?\\d?\\d)\\.){0,3}(25[0-5]|2[0-4]\\d|[01]?\\d?\\d)?$"));
  return kBegun.match(text).hasMatch();
}

void CAddressEdit::UpdateLook() {
  const QString t = text();
  // Empty says nothing yet; a beginning is marked once the field is left.
  const bool bad = !t.isEmpty() && !IsComplete() && (!CouldBecomeAddress(t) || !hasFocus());
  if (bad == shows_bad_) return;
  shows_bad_ = bad;
  if (bad) {
    // Dark red on a light red ground reads in every application look.
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor(0x9C, 0x00, 0x06));
    p.setColor(QPalette::Base, QColor(0xFF, 0xE0, 0xE0));
    setPalette(p);
    setToolTip(ToQ(GetLanguageStringOr(kNotAnAddressText, "Not an IPv4 address (four numbers 0-255 joined by dots)")));
  } else {
    setPalette(QPalette());
    setToolTip(QString());
  }
}

void CAddressEdit::PasteTrimmed(bool selection) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr || isReadOnly()) return;
  const QString pasted = clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard).trimmed();
  if (pasted.isEmpty() && !hasSelectedText()) return;
  insert(pasted);
}

void CAddressEdit::contextMenuEvent(QContextMenuEvent* e) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (!menu) return;
  // The menu's Paste pastes trimmed, as Ctrl+V does.
  for (QAction* a : menu->actions()) {
    if (a->objectName() != QLatin1String("edit-paste")) continue;
    a->disconnect();
    connect(a, &QAction::triggered, this, [this] { PasteTrimmed(); });
  }
  menu->exec(e->globalPos());
}

void CAddressEdit::dropEvent(QDropEvent* e) {
  if (e->mimeData() == nullptr || !e->mimeData()->hasText()) {
    QLineEdit::dropEvent(e);
    return;
  }
  QMimeData trimmed;
  trimmed.setText(e->mimeData()->text().trimmed());
  QDropEvent copy(e->position(), e->possibleActions(), &trimmed, e->buttons(), e->modifiers(), e->type());
  copy.setDropAction(e->dropAction());
  QLineEdit::dropEvent(&copy);
  if (copy.isAccepted()) e->acceptProposedAction();
}

void CAddressEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  UpdateLook();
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
  UpdateLook();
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
  if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard() != nullptr &&
      QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
    // The mouse selection pasted where the button was let go, trimmed.
    deselect();
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    PasteTrimmed(true);
    e->accept();
    return;
  }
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
  if (e->matches(QKeySequence::Paste)) {
    PasteTrimmed();
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

}  // namespace appui
