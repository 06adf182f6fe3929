/*
 * Finds a program's HTML help file beside the executable's data folder, asks the desktop to open
 * it, and shows a message naming the path when that fails.
 */
#include "common/appui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "common/appui/qt_lang.h"
#include "common/lang/added_texts.h"

namespace appui {

QString HelpFilePath(const QString& program, const QString& language) {
  const QDir data(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(BRISOLT_BIN_TO_DATA));
  // Program "scope" with language "en" gives "<data>/scope/help/Help-en.html"; cleanPath folds the
  // relative ".." parts.
  return QDir::cleanPath(data.filePath(program + QStringLiteral("/help/Help-") + language + QStringLiteral(".html")));
}

bool OpenHelp(QWidget* parent, const MessageHook& hook, const QString& program) {
  const QString path = HelpFilePath(program);
  // A missing file is reported without asking the desktop, and a desktop refusal gets the same
  // message.
  if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
  const std::string text = GetLanguageStringOr(kHelpNotOpenedText, "The help file %1 could not be opened.");
  ShowMessage(parent, hook, ToQ(text).arg(QDir::toNativeSeparators(path)), false);
  return false;
}

}  // namespace appui
