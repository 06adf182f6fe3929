// The programs' printing: one persistent printer setting (A4 landscape at
// first), set to landscape before every print, quick print and preview, and
// either to A4 as well (the scope) or kept on the paper the user chose in
// the page set-up or the print dialog (the editor).
#pragma once

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace appui {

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
  QPrinter* Printer();
  // Landscape on the printer settings, and A4 unless the chosen paper is
  // kept.
  void Prepare();

  // The page set-up dialog on the kept settings (nothing is printed).
  void PageSetup(QWidget* parent);
  // Prepare, the print dialog, then the page when the dialog is
  // accepted. Returns whether the page was painted.
  bool Print(QWidget* parent, const PaintPage& paint);
  // Prepare and the page, without a dialog.
  void PrintDirect(const PaintPage& paint);
  // Prepare and a modal preview that paints through `paint`; a second
  // call while one shows does nothing.
  void Preview(QWidget* parent, const PaintPage& paint);
  // The preview while it is showing, else null.
  QPrintPreviewDialog* PreviewDialog() const { return preview_; }

 private:
  Paper paper_;
  std::unique_ptr<QPrinter> printer_;
  QPrintPreviewDialog* preview_ = nullptr;
};

}  // namespace appui
