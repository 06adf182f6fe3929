// Saving a file so that a failed save leaves the old file as it was.
//
// A target that exists and is no regular file (a folder, a pipe, a device,
// or a link to one) is refused before anything is written: a pipe would
// hold the write until a reader comes, and a rename would replace it.
//
// QSaveFile writes beside its target and renames over it at commit(). Two
// failures get past commit() alone: the last buffered bytes are written at
// the close, and when that write fails (a full disk) the cut file is still
// renamed over the target; and a failed sync to the disk is ignored.
// CommitSaveFile writes the buffer and syncs first and abandons the new
// file when either fails, so the rename happens only for a whole file.
//
//   if (QString why = SaveTargetRefusal(path); !why.isEmpty()) report(why);
//   QSaveFile f(path);
//   if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() ||
//       !CommitSaveFile(f, &why))
//     report(why);
#pragma once

#include <QString>

class QSaveFile;

namespace scope::ui {

// Why `path` may not be saved to: it names something other than a regular
// file (links followed). Empty when it is a regular file or names nothing.
QString SaveTargetRefusal(const QString& path);

// True when every byte reached the disk and the new file replaced the
// target; otherwise the new file is removed, the target untouched, and
// *why (when given) holds the system's reason.
bool CommitSaveFile(QSaveFile& file, QString* why = nullptr);

}  // namespace scope::ui
