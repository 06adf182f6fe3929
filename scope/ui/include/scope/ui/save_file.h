// Saving a file so that a failed save leaves the old file as it was.
//
// The bytes are written to a new file beside the target (QSaveFile), synced
// to the disk and renamed over the target only when every one of them was
// written; after any failure the new file is removed and the target is as
// it was. A target that exists and is no regular file (a folder, a pipe, a
// device, or a link to one) is refused before anything is written: a pipe
// would hold the write until a reader comes, and a rename would replace
// it.
//
// The writes go to the file unbuffered, one call after another until all
// are done: QSaveFile's buffer is written at its close, and a failure there
// (a full disk) still renamed the cut file over the target, without the
// system's reason.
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
