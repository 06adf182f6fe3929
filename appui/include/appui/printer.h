// The programs' printing: one persistent printer setting, set to landscape
// A4 before every print, quick print and preview.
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

  CPrinterController();
  ~CPrinterController();
  CPrinterController(const CPrinterController&) = delete;
  CPrinterController& operator=(const CPrinterController&) = delete;

  // The program's printer settings, kept for later prints (made on first
  // use, at high resolution). The print dialog may change them.
  QPrinter* Printer();
  // Landscape A4 on the printer settings.
  void Prepare();

  // The page set-up dialog on the kept settings (nothing is printed).
  void PageSetup(QWidget* parent);
  // Landscape A4, the print dialog, then the page when the dialog is
  // accepted. Returns whether the page was painted.
  bool Print(QWidget* parent, const PaintPage& paint);
  // Landscape A4 and the page, without a dialog.
  void PrintDirect(const PaintPage& paint);
  // Landscape A4 and a modal preview that paints through `paint`; a second
  // call while one shows does nothing.
  void Preview(QWidget* parent, const PaintPage& paint);
  // The preview while it is showing, else null.
  QPrintPreviewDialog* PreviewDialog() const { return preview_; }

 private:
  std::unique_ptr<QPrinter> printer_;
  QPrintPreviewDialog* preview_ = nullptr;
};

}  // namespace appui
