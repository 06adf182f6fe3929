// Saving a file so that a failed save leaves the old file as it was.
//
// The file layer's replacing writer (platform/file/replacing_file.h) does
// the work: the bytes go to a new file beside the target, which is synced
// and renamed over it only when every byte, the sync and the close
// succeeded; after any failure the new file is removed and the target is as
// it was. A target that exists and is no regular file (a folder, a pipe, a
// device, or a link to one) is refused before anything is opened: a pipe
// would hold the write until a reader comes, and a rename would replace it.
// (QSaveFile is not used: on Qt 6.4 its commit() renames a file whose last
// buffered write failed at the close.)
//
//   QString why;
//   if (!WriteFileWhole(path, bytes, &why)) report(why);
#pragma once

#include <QByteArray>
#include <QString>

namespace scope::ui {

// Why `path` may not be saved to: it names something other than a regular
// file (links followed). Empty when it is a regular file or names nothing.
QString SaveTargetRefusal(const QString& path);

// Writes `bytes` as the whole new content of `path` (above). False with
// *why (when given) the refusal or the system's reason.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr);

}  // namespace scope::ui
