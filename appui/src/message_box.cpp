/*
 * Shows a message either through a caller's hook or in a modal QMessageBox titled with the
 * parent's window title.
 */
#include "appui/message_box.h"

#include <QMessageBox>
#include <QWidget>

namespace appui {
namespace {

QString Caption(QWidget* parent) { return parent != nullptr ? parent->windowTitle() : QString(); }

}  // namespace

bool ShowMessage(QWidget* parent, const MessageHook& hook, const QString& text, bool ask) {
  // A set hook replaces the dialog, and its return value is the answer.
  if (hook) return hook(text, ask);
  if (ask) return QMessageBox::question(parent, Caption(parent), text) == QMessageBox::Yes;
  QMessageBox::information(parent, Caption(parent), text);
  return true;
}

void ShowWarning(QWidget* parent, const MessageHook& hook, const QString& text) {
  if (hook) {
    // The hook's answer is ignored for warnings.
    hook(text, false);
    return;
  }
  QMessageBox::warning(parent, Caption(parent), text);
}

}  // namespace appui
