// Quennet, the waveform editor. Command-line arguments are ignored: no file
// type belongs to it.
#include <QApplication>

#include "quennet/app/main_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quennet"));
  quennet::app::CMainFrame frame;
  frame.showMaximized();
  frame.InitAfterShow();
  return QApplication::exec();
}
