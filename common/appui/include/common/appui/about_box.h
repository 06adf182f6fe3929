// The About box both programs show, with the program's own text.
#pragma once

#include <QDialog>
#include <QString>

class CLanguageTable;

namespace appui {

// The About box: the program's text and an OK button; with a language
// table its caption is language text 100 and its controls are translated.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  CAboutDlg(const CLanguageTable* table, const QString& program_text, QWidget* parent = nullptr);
};

}  // namespace appui
