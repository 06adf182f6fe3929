#include "scope/ui/save_file.h"

#include <string>
#include <string_view>

#include <QFile>

#include <platform/file/regular_file.h>
#include <platform/file/replacing_file.h>

#include "common/appui/qt_lang.h"
#include "common/lang/added_texts.h"

namespace scope::ui {

QString SaveTargetRefusal(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (plat::NamesNonRegularFile(std::string(name.constData(), static_cast<size_t>(name.size()))))
    return appui::ToQ(FileErrorLanguageText(plat::FileError::NotRegular));
  return QString();
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* why) {
  if (path.isEmpty()) {
    if (why != nullptr) why->clear();
    return false;
  }
  const QByteArray name = QFile::encodeName(path);
  plat::ReplacingFile file;
  if (file.Open(std::string(name.constData(), static_cast<size_t>(name.size()))) &&
      file.Write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) && file.Commit())
    return true;
  // The refusal of a folder, a pipe or a device in the current language;
  // the system's reason as it gives it.
  if (why != nullptr) *why = appui::ToQ(FileErrorLanguageText(file.Error(), file.SystemError()));
  return false;
}

}  // namespace scope::ui
