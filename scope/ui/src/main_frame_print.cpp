// The main frame's printing: the Print Setup, Print, quick print and preview
// commands over the application's one kept printer, and the end of a
// preview when the frame is closed.
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QString>

#include <common/appui/printer.h>

#include "scope/ui/commands.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/main_view.h"

namespace scope::ui {

void CMainFrame::RegisterPrintCommands() {
  auto& r = registry_;
  auto page = [this](QPrinter* printer) { PrintPage(printer); };
  r.Add(cmd::kPrintSetup, [this] { printer_.PageSetup(this); });
  r.Add(cmd::kPrint, [this, page] { printer_.Print(this, page); });
  r.Add(cmd::kPrintDirect, [this, page] { printer_.PrintDirect(page); });
  // The preview paints its pages through the view, as the printer does.
  r.Add(cmd::kPrintPreview, [this] { printer_.Preview(this, [this](QPrinter* printer) { view_->Print(printer); }); });
}

void CMainFrame::PrintPage(QPrinter* printer) {
  if (!view_->Print(printer)) Message(QStringLiteral("The page could not be printed."), false);
}

bool CMainFrame::EndPrintPreview() {
  QPrintPreviewDialog* preview = printer_.PreviewDialog();
  if (preview == nullptr) return false;
  preview->reject();
  return true;
}

}  // namespace scope::ui
