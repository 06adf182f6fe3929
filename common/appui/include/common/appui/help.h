// The programs' help: an HTML guide per program, opened in the desktop's
// browser. It lies in the program's data folder, found from the program's
// own folder (<bin>/../share/<program>/help), so the build tree and an
// install under any prefix both find theirs.
#pragma once

#include <QString>

#include "common/appui/message_box.h"

class QWidget;

namespace appui {

// The help file of `program` ("brisolt", "quennet") in `language`:
// <program folder>/../share/<program>/help/Help-<language>.html (whether it
// exists or not).
QString HelpFilePath(const QString& program, const QString& language = QStringLiteral("English"));

// Opens the program's help in the desktop's browser; a file that is missing
// or that the desktop cannot open gets a message naming it. Returns whether
// it opened.
bool OpenHelp(QWidget* parent, const MessageHook& hook, const QString& program);

}  // namespace appui
