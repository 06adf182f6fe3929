/*
 * Keeps the mouse wheel from changing a combo box by accident. A filter object, parented to the
 * combo so it goes with it, swallows wheel events always under the Never rule, and under the other
 * rule while the combo lacks focus.
 */
#include "scope/ui/combo_wheel.h"

#include <QComboBox>
#include <QEvent>
#include <QObject>

namespace scope::ui {
namespace {

class ComboWheelGuard : public QObject {
 public:
  ComboWheelGuard(QComboBox* combo, ComboWheel rule) : QObject(combo), combo_(combo), rule_(rule) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == combo_ && e->type() == QEvent::Wheel) {
      if (rule_ == ComboWheel::Never || !combo_->hasFocus()) {
        // Returning true keeps the wheel event from reaching the combo, so its selection stays as
        // it was.
        e->ignore();
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QComboBox* combo_;
  ComboWheel rule_;
};

}  // namespace

void GuardComboWheel(QComboBox* combo, ComboWheel rule) {
  if (combo == nullptr) return;
  // The wheel gives no focus: a click or Tab does.
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->installEventFilter(new ComboWheelGuard(combo, rule));
}

}  // namespace scope::ui
