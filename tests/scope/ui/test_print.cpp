// Printing the scope screen: the print commands, the application's landscape
// A4 printer settings, the PDF printout and the printed page itself (white,
// with the print graticule and the traces on it), the preview's close rule.
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <platform/gdi/gdi_bits.h>
#include <scope/instrument/product.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/display_type.h>
#include <scope/model/core/horizontal.h>
#include <testsupport/file_size_limit.h>

#include "frame_fixture.h"
#include "scope/ui/main_view.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"

namespace scope::ui::testing {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kGrey50 = 0xFF323232u;
constexpr QRgb kBlack = 0xFF000000u;

QRgb ChannelRgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A sine of 0.8 division amplitude across the record, centred on the trigger.
std::unique_ptr<CDataDSO> Sine(CHorizontal* h, int n = 4000) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(20 * std::sin(i / 250.0)));
  return CDataDSO::Create(h, 2, std::move(s), n, 1e6, 500.0, 0, CDataDSO::Snapshot{}, 1.0, 0);
}

class PrintTest : public FrameTest {
 protected:
  // The display type is process-wide; these tests draw vectors.
  void SetUp() override {
    FrameTest::SetUp();
    display_type_ = GetDisplayType();
    SetDisplayType(kDisplayVectors);
  }
  void TearDown() override {
    FrameTest::TearDown();
    SetDisplayType(display_type_);
  }
  void MakeWithProduct() {
    product = CreateProductModel();
    ASSERT_NE(product, nullptr);
    const FrameOptions o = TestOptions();
    frame = std::make_unique<CMainFrame>(o);
    frame->SetWorkerLink(&workers);
    frame->InitAfterShow(product.get());
    frame->View()->resize(900, 600);
    CProduct* p = ProductOf(product.get());
    ASSERT_NE(p, nullptr);
    std::array<std::unique_ptr<CDataDSO>, WaveformSet::kChannels> records;
    records[0] = Sine(p->GetHorizontal());
    ASSERT_EQ(p->SetWaveforms(1u, std::move(records)), 1);
  }
  QPrinter* PdfPrinter(const QString& path) {
    QPrinter* printer = frame->Printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
  }
  COLORREF Ch1Color() { return ProductOf(product.get())->GetChannel(0)->GetPenColor(); }

  std::unique_ptr<IScopeModel> product;
  QTemporaryDir dir;
  int display_type_ = kDisplayVectors;
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(PrintTest, QuickPrintWritesOneLandscapeA4PageOfPdf) {
  MakeWithProduct();
  const QString pdf = dir.path() + "/page.pdf";
  QPrinter* printer = PdfPrinter(pdf);
  // Whatever the settings were, printing sets landscape A4 on them again.
  printer->setPageOrientation(QPageLayout::Portrait);
  printer->setPageSize(QPageSize(QPageSize::Letter));
  ASSERT_TRUE(frame->Commands().Execute(57608));
  EXPECT_TRUE(messages.empty()) << messages.front();
  const QByteArray bytes = ReadAll(pdf);
  ASSERT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
  // One page, 297 x 210 mm (841.9 x 595.3 points).
  const QRegularExpression media(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])"));
  auto it = media.globalMatch(QString::fromLatin1(bytes));
  ASSERT_TRUE(it.hasNext());
  const auto m = it.next();
  EXPECT_NEAR(m.captured(1).toDouble(), 841.9, 1.0);
  EXPECT_NEAR(m.captured(2).toDouble(), 595.3, 1.0);
  EXPECT_FALSE(it.hasNext());
  // The settings stay landscape A4 for later prints.
  EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
}

// The page before it goes to the printer, at the printer's resolution and
// at the bounded render resolution of a high-resolution printer.
TEST_F(PrintTest, ThePageIsTheWhiteGraticuleWithTheTracesOnIt) {
  MakeWithProduct();
  CBrisoltView* view = frame->View();
  const int screen_dpi = view->ScreenDpi();
  struct Case {
    int printer_dpi;
    int render_dpi;
  };
  for (const Case c : {Case{96, 96}, Case{150, 150}, Case{600, 300}}) {
    SCOPED_TRACE(c.printer_dpi);
    // A4 landscape less 10 mm margins.
    const QSize page(static_cast<int>(277 / 25.4 * c.printer_dpi), static_cast<int>(190 / 25.4 * c.printer_dpi));
    QRect g;
    const QImage img = view->PrintPageImage(page, c.printer_dpi, &g);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), page.width() * c.render_dpi / c.printer_dpi);
    EXPECT_EQ(img.height(), page.height() * c.render_dpi / c.printer_dpi);
    // The graticule at 5 %, 15.2 %, 95 % and 70 % of the page, less the
    // snapping to whole pixels per minor division (under one division).
    const double sx = static_cast<double>(c.render_dpi) / screen_dpi;
    EXPECT_NEAR(g.left(), img.width() * 0.05, 26 * sx);
    EXPECT_NEAR(g.left() + g.width(), img.width() * 0.95, 26 * sx);
    EXPECT_NEAR(g.top(), img.height() * 0.152, 21 * sx);
    EXPECT_NEAR(g.top() + g.height(), img.height() * 0.70, 21 * sx);

    // Nothing of the screen's black background: inside the graticule only
    // the marker digits are black.
    int black = 0, white_inside = 0, white_outside = 0, outside = 0, grey_outline = 0, trace_inside = 0;
    std::vector<bool> trace_columns(static_cast<size_t>(img.width()));
    // Printed in its shade for white paper (yellow would hardly show).
    const QRgb trace = ChannelRgb(GdiPaperShade(Ch1Color()));
    const QRect frame_area = g.adjusted(-4 * sx - 2, -4 * sx - 2, 4 * sx + 2, 4 * sx + 2);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        black += g.contains(x, y) && p == kBlack;
        white_inside += g.contains(x, y) && p == kWhite;
        if (g.contains(x, y) && p == trace) {
          ++trace_inside;
          trace_columns[static_cast<size_t>(x)] = true;
        }
        // Well above, below and left of the graticule the page is white
        // (the markers sit next to it, the labels just below it).
        if (y < frame_area.top() - 30 * sx || y > frame_area.bottom() + 40 * sx || x < frame_area.left() - 30 * sx) {
          ++outside;
          white_outside += p == kWhite;
        }
      }
    EXPECT_LT(black, g.width() * g.height() / 1000);
    EXPECT_GT(white_inside, g.width() * g.height() * 9 / 10);
    EXPECT_EQ(white_outside, outside);
    // The outline in grey 50 one logical pixel above the graticule.
    const int outline_y = static_cast<int>(std::lround(std::round(g.top() / sx - 1) * sx));
    for (int x = g.left(); x < g.left() + g.width(); ++x) grey_outline += img.pixel(x, outline_y) == kGrey50;
    EXPECT_GT(grey_outline, g.width() * 9 / 10);
    // The centre line of the graticule.
    int grey_centre = 0;
    const int cx = g.left() + g.width() / 2;
    for (int y = g.top(); y < g.top() + g.height(); ++y)
      grey_centre += img.pixel(cx, y) == kGrey50 || img.pixel(cx - 1, y) == kGrey50 || img.pixel(cx + 1, y) == kGrey50;
    EXPECT_GT(grey_centre, g.height() * 8 / 10);
    // CH1's trace runs across the printed graticule.
    int columns = 0;
    for (int x = g.left(); x < g.left() + g.width(); ++x) columns += trace_columns[static_cast<size_t>(x)];
    EXPECT_GT(trace_inside, 0);
    EXPECT_GT(columns, g.width() * 9 / 10);
  }
}

TEST_F(PrintTest, PrintingLeavesTheLiveScreenAsItWas) {
  MakeWithProduct();
  GdiConstPixels px{};
  ASSERT_TRUE(product->RenderScreen(900, 600, &px));
  const QImage before =
      QImage(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride, QImage::Format_RGB32).copy();
  const RECT grid = product->GridRect();
  const POINT marker = product->ChannelMarker(0);
  PdfPrinter(dir.path() + "/a.pdf");
  ASSERT_TRUE(frame->Commands().Execute(57608));
  ASSERT_TRUE(QFile::exists(dir.path() + "/a.pdf"));
  const RECT after_grid = product->GridRect();
  EXPECT_EQ(after_grid.left, grid.left);
  EXPECT_EQ(after_grid.top, grid.top);
  EXPECT_EQ(after_grid.right, grid.right);
  EXPECT_EQ(after_grid.bottom, grid.bottom);
  EXPECT_EQ(product->ChannelMarker(0).y, marker.y);
  ASSERT_TRUE(product->RenderScreen(900, 600, &px));
  const QImage after(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride, QImage::Format_RGB32);
  EXPECT_TRUE(after == before);
}

TEST_F(PrintTest, AFailedPrintIsReportedAndBadPagesAreRefused) {
  MakeWithProduct();
  GdiPixels px{};
  for (auto [w, h, sd, rd] : std::vector<std::array<int, 4>>{{0, 100, 96, 96},
                                                             {100, -1, 96, 96},
                                                             {100, 100, 0, 96},
                                                             {100, 100, 96, 0},
                                                             {100000, 100000, 96, 300},
                                                             {100, 100, 96, 1000000}}) {
    EXPECT_FALSE(product->RenderPrintPage(w, h, sd, rd, &px)) << w << " " << h << " " << sd << " " << rd;
  }
  EXPECT_FALSE(product->RenderPrintPage(100, 100, 96, 96, nullptr));
  // Pages too small for the graticule, or of extreme scale, still render.
  for (auto [w, h, sd, rd] : std::vector<std::array<int, 4>>{
           {1, 1, 96, 96}, {20, 30, 96, 96}, {3000, 2000, 4800, 1}, {3000, 2000, 1, 4800}}) {
    EXPECT_TRUE(product->RenderPrintPage(w, h, sd, rd, &px)) << w << " " << h << " " << sd << " " << rd;
    EXPECT_EQ(px.width, w);
    EXPECT_EQ(px.height, h);
  }
  product->ReleasePrintPage();
  EXPECT_TRUE(frame->View()->PrintPageImage(QSize(0, 10), 96).isNull());
  // A file that cannot be written: the print fails visibly.
  PdfPrinter(dir.path() + "/missing/a.pdf");
  ASSERT_TRUE(frame->Commands().Execute(57608));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(QFile::exists(dir.path() + "/missing/a.pdf"));
}

// A quick print into a PDF file on a disk that fills under it: the
// failure is reported, the old file stays as it was, no partial file is
// left, and the next print is whole again.
TEST_F(PrintTest, APrintThatFailsPartWayIsReportedAndKeepsTheOldFile) {
  MakeWithProduct();
  const QString pdf = dir.path() + "/page.pdf";
  {
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old page");
  }
  PdfPrinter(pdf);
  {
    testsupport::FileSizeLimit full(4096);
    if (!full.Active()) GTEST_SKIP() << full.SkipReason();
    EXPECT_TRUE(frame->Commands().Execute(57608));
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("The page could not be printed.\n", 0), 0u) << messages[0];
  EXPECT_EQ(ReadAll(pdf), QByteArray("the old page"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no partial file";
  messages.clear();
  PdfPrinter(pdf);
  ASSERT_TRUE(frame->Commands().Execute(57608));
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
}

TEST_F(PrintTest, WithoutTheProductNothingIsPrinted) {
  Make();  // the fake model renders no page
  const QString pdf = dir.path() + "/a.pdf";
  PdfPrinter(pdf);
  ASSERT_TRUE(frame->Commands().Execute(57608));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(QFile::exists(pdf));
}

// Runs `step` once the next modal dialog is showing; the timer goes with
// `owner` when none shows.
void WhenModal(QObject* owner, std::function<void(QWidget*)> step) {
  auto* timer = new QTimer(owner);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      step(w);
    }
  });
  timer->start();
}

TEST_F(PrintTest, AClosingFrameOnlyEndsThePreview) {
  MakeWithProduct();
  bool closed = true;
  bool was_preview = false;
  WhenModal(frame.get(), [&](QWidget* w) {
    was_preview = qobject_cast<QPrintPreviewDialog*>(w) != nullptr && frame->PrintPreview() == w;
    closed = frame->close();
  });
  ASSERT_TRUE(frame->Commands().Execute(57609));
  EXPECT_TRUE(was_preview);
  EXPECT_FALSE(closed);
  EXPECT_EQ(frame->PrintPreview(), nullptr);
}

TEST_F(PrintTest, ThePrintDialogComesFirstAndCancelPrintsNothing) {
  MakeWithProduct();
  const QString pdf = dir.path() + "/a.pdf";
  PdfPrinter(pdf);
  bool was_dialog = false;
  WhenModal(frame.get(), [&](QWidget* w) {
    auto* d = qobject_cast<QPrintDialog*>(w);
    was_dialog = d != nullptr;
    if (d) d->reject();
  });
  ASSERT_TRUE(frame->Commands().Execute(57607));
  EXPECT_TRUE(was_dialog);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(messages.empty());
}

TEST_F(PrintTest, PrintSetupShowsThePageSetupDialog) {
  MakeWithProduct();
  bool was_dialog = false;
  WhenModal(frame.get(), [&](QWidget* w) {
    auto* d = qobject_cast<QPageSetupDialog*>(w);
    was_dialog = d != nullptr;
    if (d)
      d->reject();
    else if (auto* dialog = qobject_cast<QDialog*>(w))
      dialog->reject();
  });
  ASSERT_TRUE(frame->Commands().Execute(57606));
  EXPECT_TRUE(was_dialog);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace scope::ui::testing
