#include "common/appui/printer.h"

#include <algorithm>

#include <QFile>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "common/appui/qt_lang.h"
#include "platform/file/replacing_file.h"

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

namespace {

// True when the PDF file at `path` was written to its end: it starts as a
// PDF does, ends with the end-of-file mark, and its cross-reference table
// lies where the trailer says (a piece lost to a failed write moves it).
bool IsCompletePdf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const qint64 size = f.size();
  if (size < 32 || !f.read(5).startsWith("%PDF-")) return false;
  constexpr qint64 kTail = 1024;
  const qint64 from = std::max<qint64>(0, size - kTail);
  if (!f.seek(from)) return false;
  const QByteArray tail = f.read(size - from);
  if (!tail.trimmed().endsWith("%%EOF")) return false;
  const qsizetype at = tail.lastIndexOf("startxref");
  if (at < 0) return false;
  bool ok = false;
  const qint64 xref = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
  if (!ok || xref < 0 || xref >= size || !f.seek(xref)) return false;
  return f.read(4) == "xref";
}

}  // namespace

void CPrinterController::RenewPrinter() {
  if (!printer_) return;
  const QPrinter& old = *printer_;
  auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
  fresh->setOutputFormat(old.outputFormat());
  if (old.outputFormat() == QPrinter::NativeFormat) fresh->setPrinterName(old.printerName());
  fresh->setOutputFileName(old.outputFileName());
  fresh->setResolution(old.resolution());
  fresh->setPageLayout(old.pageLayout());
  fresh->setFullPage(old.fullPage());
  fresh->setColorMode(old.colorMode());
  fresh->setCopyCount(old.copyCount());
  fresh->setDocName(old.docName());
  fresh->setCreator(old.creator());
  fresh->setPdfVersion(old.pdfVersion());
  fresh->setFontEmbeddingEnabled(old.fontEmbeddingEnabled());
  printer_ = std::move(fresh);
}

PrintResult CPrinterController::PaintChecked(const PaintPage& paint) {
  failure_.clear();
  QPrinter* printer = Printer();
  const QString target = printer->outputFileName();
  if (printer->outputFormat() != QPrinter::PdfFormat || target.isEmpty()) {
    if (paint) paint(printer);
    if (printer->printerState() == QPrinter::Error) {
      failure_ = "The printer did not take the page.";
      return PrintResult::Failed;
    }
    return PrintResult::Printed;
  }
  // The PDF goes to a new file beside the chosen one; the chosen file is
  // replaced only by a complete one.
  plat::ReplacingFile file;
  if (!file.Open(FromQ(target))) {
    failure_ = file.Message();
    return PrintResult::Failed;
  }
  const QString written = file.InPlace() ? target : ToQ(file.TempPath());
  printer->setOutputFileName(written);
  if (paint) paint(printer);
  printer->setOutputFileName(target);
  if (!IsCompletePdf(written)) {
    file.Abandon();
    failure_ = "The file could not be written to its end (is the disk full?).";
    // A printer whose file failed under it writes nothing into any later
    // file: the settings go on in a new one.
    RenewPrinter();
    return PrintResult::Failed;
  }
  if (!file.Commit()) {
    failure_ = file.Message();
    return PrintResult::Failed;
  }
  return PrintResult::Printed;
}

PrintResult CPrinterController::Print(QWidget* parent, const PaintPage& paint) {
  Prepare();
  QPrintDialog dlg(Printer(), parent);
  if (dlg.exec() != QDialog::Accepted) return PrintResult::Cancelled;
  return PaintChecked(paint);
}

PrintResult CPrinterController::PrintDirect(const PaintPage& paint) {
  Prepare();
  return PaintChecked(paint);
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
