/*
 * Shows a message in a Qt box captioned with the application name; when a hook is set, the hook
 * gets the message instead and no box appears.
 */
#include "common/appui/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

namespace appui {

QString MessageCaption() { return QCoreApplication::applicationName(); }

bool ShowMessage(QWidget* parent, const MessageHook& hook, const QString& text, bool ask) {
  if (hook) return hook(text, ask);
  if (ask) return QMessageBox::question(parent, MessageCaption(), text) == QMessageBox::Yes;
  QMessageBox::information(parent, MessageCaption(), text);
  return true;
}

// The hook's answer is dropped because a warning asks nothing.
void ShowWarning(QWidget* parent, const MessageHook& hook, const QString& text) {
  if (hook) {
    hook(text, false);
    return;
  }
  QMessageBox::warning(parent, MessageCaption(), text);
}

}  // namespace appui
