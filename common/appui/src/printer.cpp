#include "common/appui/printer.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace appui {

CPrinterController::CPrinterController(Paper paper) : paper_(paper) {}
CPrinterController::~CPrinterController() = default;

QPrinter* CPrinterController::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The paper until the user chooses another one.
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(QPageLayout::Landscape);
  }
  return printer_.get();
}

void CPrinterController::Prepare() {
  QPrinter* printer = Printer();
  printer->setPageOrientation(QPageLayout::Landscape);
  if (paper_ == Paper::AlwaysA4) printer->setPageSize(QPageSize(QPageSize::A4));
}

void CPrinterController::PageSetup(QWidget* parent) {
  QPageSetupDialog dlg(Printer(), parent);
  dlg.exec();
}

bool CPrinterController::Print(QWidget* parent, const PaintPage& paint) {
  Prepare();
  QPrintDialog dlg(Printer(), parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  if (paint) paint(Printer());
  return true;
}

void CPrinterController::PrintDirect(const PaintPage& paint) {
  Prepare();
  if (paint) paint(Printer());
}

void CPrinterController::Preview(QWidget* parent, const PaintPage& paint) {
  if (preview_ != nullptr) return;
  Prepare();
  QPrintPreviewDialog dlg(Printer(), parent);
  // The preview paints its pages as the printer does.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [paint](QPrinter* printer) {
    if (paint) paint(printer);
  });
  preview_ = &dlg;
  dlg.exec();
  preview_ = nullptr;
}

}  // namespace appui
