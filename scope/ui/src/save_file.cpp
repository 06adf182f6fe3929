#include "scope/ui/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QSaveFile>

#include <platform/file/regular_file.h>

#include "common/appui/qt_lang.h"

namespace scope::ui {

QString SaveTargetRefusal(const QString& path) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
    return appui::ToQ(plat::FileErrorText(plat::FileError::NotRegular));
  return QString();
}

bool CommitSaveFile(QSaveFile& file, QString* why) {
  bool whole = file.flush();
  QString reason = whole ? QString() : file.errorString();
  if (whole && file.handle() >= 0 && ::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
    // A file system that cannot sync (EINVAL) has nothing held back.
    reason = QString::fromLocal8Bit(std::strerror(errno));
    whole = false;
  }
  if (!whole) file.cancelWriting();
  if (file.commit()) return true;
  if (why != nullptr) {
    // The commit's own reason names the failed write best; the flush's
    // text is kept when the commit gives none.
    const QString commit_reason = file.errorString();
    *why = commit_reason.isEmpty() || commit_reason == QLatin1String("Unknown error") ? reason : commit_reason;
  }
  return false;
}

}  // namespace scope::ui
