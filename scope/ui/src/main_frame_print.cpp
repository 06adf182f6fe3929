// The main frame's printing: the Print Setup, Print, quick print and preview
// commands over the application's one kept printer, and the end of a
// preview when the frame is closed.
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QString>

#include <common/appui/printer.h>
#include <common/appui/qt_lang.h>
#include <common/lang/added_texts.h>

#include "scope/ui/commands.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/main_view.h"

namespace scope::ui {

void CMainFrame::RegisterPrintCommands() {
  auto& r = registry_;
  r.Add(cmd::kPrintSetup, [this] { printer_.PageSetup(this); });
  r.Add(cmd::kPrint, [this] {
    bool painted = false;
    const appui::PrintResult result =
        printer_.Print(this, [this, &painted](QPrinter* printer) { painted = PrintPage(printer); });
    ReportPrint(result, painted);
  });
  r.Add(cmd::kPrintDirect, [this] {
    bool painted = false;
    const appui::PrintResult result =
        printer_.PrintDirect([this, &painted](QPrinter* printer) { painted = PrintPage(printer); });
    ReportPrint(result, painted);
  });
  // The preview paints its pages through the view, as the printer does.
  r.Add(cmd::kPrintPreview, [this] { printer_.Preview(this, [this](QPrinter* printer) { view_->Print(printer); }); });
}

bool CMainFrame::PrintPage(QPrinter* printer) { return view_->Print(printer); }

void CMainFrame::ReportPrint(appui::PrintResult result, bool painted) {
  if (result == appui::PrintResult::Cancelled) return;
  if (painted && result == appui::PrintResult::Printed) return;
  // A print that did not complete says so: the page not painted, or the
  // printer or its file did not take it (then why, below).
  std::string text = GetLanguageStringOr(appui::kPrintFailedText, "The page could not be printed.");
  if (result == appui::PrintResult::Failed && !printer_.FailureText().empty()) text += "\n" + printer_.FailureText();
  Message(appui::ToQ(text), false);
}

bool CMainFrame::EndPrintPreview() {
  QPrintPreviewDialog* preview = printer_.PreviewDialog();
  if (preview == nullptr) return false;
  preview->reject();
  return true;
}

}  // namespace scope::ui
