/*
 * Builds the About dialog: the window's icon at 32 by 32 pixels beside the program's text, above
 * an OK button that accepts. When a language table is given, the title and the dialog's texts come
 * from that table.
 */
#include "common/appui/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <common/lang/langtable.h>

#include "common/appui/qt_lang.h"

namespace appui {

CAboutDlg::CAboutDlg(const CLanguageTable* table, const QString& program_text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(this);
  // The application icon beside the text, as the dialog resource has it.
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("applicationIcon"));
  // windowIcon() gives the application's icon when the dialog has none of its own.
  icon->setPixmap(windowIcon().pixmap(32, 32));
  row->addWidget(icon);
  row->addWidget(new QLabel(program_text, this), 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // Without a table the English title set above stays. The table translates after every label
  // exists, because the adapter only visits widgets that have already been made.
  if (table != nullptr) {
    setWindowTitle(ToQ(table->GetText(100)));
    QtDialogAdapter adapter(this);
    table->TranslateDialog(adapter);
  }
}

}  // namespace appui
