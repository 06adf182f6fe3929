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

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* why) {
  const auto fail = [why](const QString& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (path.isEmpty()) return fail(QString());
  if (const QString refused = SaveTargetRefusal(path); !refused.isEmpty()) return fail(refused);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
  // Gives up the new file; the target stays as it was.
  const auto abandon = [&file, &fail](const QString& reason) {
    file.cancelWriting();
    (void)file.commit();  // removes the new file
    return fail(reason);
  };
  // A write may take part of what it is given (the last room on the disk);
  // the next one then says why it takes nothing.
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) return abandon(file.errorString());
    done += n;
  }
  // What the file system holds back shows at the sync (a file system that
  // cannot sync has nothing held back).
  if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
    return abandon(QString::fromLocal8Bit(std::strerror(errno)));
  if (!file.commit()) return fail(file.errorString());
  return true;
}

}  // namespace scope::ui
