// Brisolt: the scope application's start-up.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "scope/ui/app_settings.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(scope::ui::kSettingsApplication));
  // No display name: the platform would append it to every window title,
  // and the frame's title is the instrument and version alone.
  QApplication::setDesktopFileName(QStringLiteral("brisolt"));
  return scope::ui::RunBrisolt(app);
}
