// The About box both programs show, with the program's own text, and the
// "Content" command's help file.
#pragma once

#include <QDialog>
#include <QString>

#include "appui/message_box.h"

class CLanguageTable;

namespace appui {

// The About box: the program's text and an OK button; with a language
// table its caption is language text 100 and its controls are translated.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  CAboutDlg(const CLanguageTable* table, const QString& program_text, QWidget* parent = nullptr);
};

// Opens `file_name` from the program's folder with the desktop's viewer; a
// file that is missing or cannot be opened gets a message naming it.
// Returns whether it opened.
bool OpenHelpFile(QWidget* parent, const MessageHook& hook, const QString& file_name);

}  // namespace appui
