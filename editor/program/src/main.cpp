// Quennet, the waveform editor. Command-line arguments are ignored: no file
// type belongs to it.
#include <QApplication>
#include <QIcon>

#include <common/appui/close_signals.h>

#include "editor/app/main_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quennet"));
  // Every window without an icon of its own (frame, dialogs, About) shows it.
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/quennet/icons/quennet-%1.png").arg(size), QSize(size, size));
  app.setWindowIcon(icon);
  quennet::app::CMainFrame frame;
  // Ctrl+C, kill and a session's end close the window as its close box does.
  appui::CloseOnTerminationSignals(&frame);
  frame.showMaximized();
  frame.InitAfterShow();
  return QApplication::exec();
}
