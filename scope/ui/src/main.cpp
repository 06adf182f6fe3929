// Brisolt: the scope application's start-up.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "scope/ui/app_settings.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The application's names are set before the frame is built in RunBrisolt, so everything created
  // there already sees them.
  QApplication::setApplicationName(QString::fromLatin1(scope::ui::kSettingsApplication));
  QApplication::setApplicationDisplayName(QStringLiteral("Brisolt"));
  QApplication::setDesktopFileName(QStringLiteral("brisolt"));
  // The process exits with what the start-up returns.
  return scope::ui::RunBrisolt(app);
}
