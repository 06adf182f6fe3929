#pragma once
// Key presses and combo-box choices sent straight to a widget, as the
// window system would deliver them, for the tests of the pages and entries.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace scope::ui::testing {

// One key press (no release) with the text it types.
inline void Key(QWidget* w, int key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}

// Picks an entry as the user does: the index changes and `activated` fires.
inline void Choose(QComboBox* c, int index) {
  c->setCurrentIndex(index);
  emit c->activated(index);
}

}  // namespace scope::ui::testing
