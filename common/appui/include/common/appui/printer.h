// The programs' printing: one persistent printer setting (A4 landscape at
// first), set to landscape before every print, quick print and preview, and
// either to A4 as well (the scope) or kept on the paper the user chose in
// the page set-up or the print dialog (the editor).
#pragma once

#include <functional>
#include <memory>
#include <string>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace appui {

// The language text both programs show for a print that did not complete
// (the reason follows on a line of its own).
inline constexpr int kPrintFailedText = 10100;

// What became of a print: the dialog was cancelled, the page went to the
// printer (or its file), or the printer or its file did not take it.
enum class PrintResult { Cancelled, Printed, Failed };

class CPrinterController {
 public:
  // Paints the page (or every page of a preview) on the given printer.
  using PaintPage = std::function<void(QPrinter*)>;

  enum class Paper { AlwaysA4, KeepChosen };
  explicit CPrinterController(Paper paper = Paper::AlwaysA4);
  ~CPrinterController();
  CPrinterController(const CPrinterController&) = delete;
  CPrinterController& operator=(const CPrinterController&) = delete;

  // The program's printer settings, kept for later prints (made on first
  // use, at high resolution, A4 landscape). The dialogs may change them.
  // A print into a file that failed under the printer renews it (the same
  // settings in a new object): ask for it again after a failed print.
  QPrinter* Printer();
  // Landscape on the printer settings, and A4 unless the chosen paper is
  // kept.
  void Prepare();

  // The page set-up dialog on the kept settings (nothing is printed).
  void PageSetup(QWidget* parent);
  // Prepare, the print dialog, then the page when the dialog is
  // accepted. A print into a PDF file is written beside that file and put
  // in its place only when the file is complete: a print that fails (a
  // full disk, a folder that takes no file) leaves the old file as it was
  // and no partial one; then the result is Failed and FailureText() says
  // why. A printer left in its error state fails the print too. Whether
  // the page itself was painted is the painter's to tell.
  PrintResult Print(QWidget* parent, const PaintPage& paint);
  // Prepare and the page, without a dialog; as Print otherwise.
  PrintResult PrintDirect(const PaintPage& paint);
  // Why the last print failed (English, as the system's error texts are).
  const std::string& FailureText() const { return failure_; }
  // Prepare and a modal preview that paints through `paint`; a second
  // call while one shows does nothing.
  void Preview(QWidget* parent, const PaintPage& paint);
  // The preview while it is showing, else null.
  QPrintPreviewDialog* PreviewDialog() const { return preview_; }

 private:
  // The page on the kept printer, a PDF file through a new file beside it.
  PrintResult PaintChecked(const PaintPage& paint);
  // A new printer object with the kept one's settings.
  void RenewPrinter();

  Paper paper_;
  std::unique_ptr<QPrinter> printer_;
  std::string failure_;
  QPrintPreviewDialog* preview_ = nullptr;
};

}  // namespace appui
