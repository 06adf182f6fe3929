/*
 * Converts text between UTF-8 std::string and QString, and lets menu and dialog translation code
 * set Qt texts by position or control id. QtMenuAdapter reads a menu's or menu bar's actions by
 * position, and QtDialogAdapter collects the dialog children that carry an id set through
 * SetControlId.
 */
#include "common/appui/qt_lang.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace appui {

// The size is passed along, so the whole byte range is converted, embedded NULs included.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

QtMenuAdapter::QtMenuAdapter(QWidget* menu_or_bar) : widget_(menu_or_bar) {}

// Every lookup by position goes through here, so a negative or past-the-end position yields
// nullptr and each caller turns that into its own empty answer.
QAction* QtMenuAdapter::At(int position) const {
  if (!widget_ || position < 0) return nullptr;
  const QList<QAction*> actions = widget_->actions();
  return position < actions.size() ? actions[position] : nullptr;
}

int QtMenuAdapter::GetItemCount() const { return widget_ ? static_cast<int>(widget_->actions().size()) : 0; }

// A missing item or separator gives 0 and a submenu 0xFFFFFFFF. Otherwise the action's data is the
// id when it is a positive int; data 0 or a non-number gives 0xFFFFFFFE.
std::uint32_t QtMenuAdapter::GetItemId(int position) const {
  QAction* a = At(position);
  if (a == nullptr || a->isSeparator()) return 0;
  if (a->menu() != nullptr) return 0xFFFFFFFFu;
  bool ok = false;
  const int id = a->data().toInt(&ok);
  // An item without an identifier of its own still takes a text.
  return ok && id > 0 ? static_cast<std::uint32_t>(id) : 0xFFFFFFFEu;
}

// Adapters for submenus are cached per QMenu in subs_ and owned by this adapter, so repeated calls
// return the same pointer while this adapter lives.
ITranslatableMenu* QtMenuAdapter::GetSubMenu(int position) {
  QAction* a = At(position);
  if (a == nullptr || a->menu() == nullptr) return nullptr;
  auto& sub = subs_[a->menu()];
  if (!sub) sub = std::make_unique<QtMenuAdapter>(a->menu());
  return sub.get();
}

bool QtMenuAdapter::SetItemText(int position, const std::string& text) {
  QAction* a = At(position);
  if (a == nullptr) return false;
  a->setText(ToQ(text));
  return true;
}

void SetControlId(QWidget* w, int id) {
  if (w) w->setProperty(kControlIdProperty, id);
}

// An unset property reads as 0, which QtDialogAdapter takes as no id.
int ControlId(const QWidget* w) {
  if (w == nullptr) return 0;
  const QVariant v = w->property(kControlIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

// findChildren searches at every depth. children_ and ids_ grow together, so one index names both
// a child and its id.
QtDialogAdapter::QtDialogAdapter(QWidget* dialog) {
  if (dialog == nullptr) return;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    const int id = ControlId(w);
    if (id == 0) continue;
    children_.push_back(std::make_unique<Child>(w));
    ids_.push_back(id);
  }
}

int QtDialogAdapter::GetChildId(int index) const {
  return index >= 0 && index < static_cast<int>(ids_.size()) ? ids_[index] : 0;
}

ITextWindow* QtDialogAdapter::GetChild(int index) {
  return index >= 0 && index < static_cast<int>(children_.size()) ? children_[index].get() : nullptr;
}

void QtDialogAdapter::Child::SetText(const std::string& text) {
  if (!w_) return;
  const QString t = ToQ(text);
  if (auto* l = qobject_cast<QLabel*>(w_))
    l->setText(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w_))
    b->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w_))
    g->setTitle(t);
  // Lists and edits keep their contents: the class library sets a list's
  // window text without changing its entries.
}

}  // namespace appui
