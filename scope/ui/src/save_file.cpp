#include "scope/ui/save_file.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

#include <QFile>

#include <platform/file/regular_file.h>
#include <platform/file/replacing_file.h>

#include "common/appui/qt_lang.h"

namespace scope::ui {

QString SaveTargetRefusal(const QString& path) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
    return appui::ToQ(plat::FileErrorText(plat::FileError::NotRegular));
  return QString();
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* why) {
  if (path.isEmpty()) {
    if (why != nullptr) why->clear();
    return false;
  }
  const QByteArray name = QFile::encodeName(path);
  std::string message;
  if (plat::ReplaceFileContent(std::string(name.constData(), static_cast<size_t>(name.size())),
                               std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &message))
    return true;
  if (why != nullptr) *why = appui::ToQ(message);
  return false;
}

}  // namespace scope::ui
