#include <cmath>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QTransform>

#include "common/appui/printer.h"
#include "frame_fixture.h"
#include "testsupport/file_size_limit.h"

namespace quennet::app::testing {
namespace {

bool IsCurve(QRgb p) { return qRed(p) > 200 && qBlue(p) > 140 && qGreen(p) < 215 && qGreen(p) + 20 < qRed(p); }

TEST_F(FrameTest, PrintsALandscapePageAt600DpiWithTheCurveAcrossTheGrid) {
  CMainFrame& f = Make();
  const RECT viewGrid = Grid();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir_.filePath("page.pdf"));
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Landscape);
  ASSERT_TRUE(f.PrintTo(&printer));
  QFile pdf(dir_.filePath("page.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  EXPECT_GT(pdf.size(), 2000);

  const QRect area = printer.pageLayout().paintRectPixels(600);
  ASSERT_GT(area.width(), area.height()) << "landscape";
  const QImage page = f.Document().RenderPage(area.size(), 600, Viewport()->rect());
  ASSERT_EQ(page.width(), area.width() / 2) << "drawn at 300 dpi";
  EXPECT_EQ(page.pixel(2, 2), qRgb(255, 255, 255)) << "a white page";
  int minX = page.width(), maxX = -1, minY = page.height(), maxY = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (IsCurve(page.pixel(x, y))) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  // The page's grid in screen pixels, then in page pixels (300 / 96).
  Product().Layout(RECT{0, 0, page.width() * 96 / 300, page.height() * 96 / 300});
  const RECT pg = Grid();
  Product().Layout(RECT{0, 0, Viewport()->width(), Viewport()->height()});
  const double k = 300.0 / 96.0;
  EXPECT_NEAR(minX, pg.left * k, 4);
  EXPECT_NEAR(maxX, pg.right * k, 4);
  // A sine of half scale spans half the grid's height.
  EXPECT_NEAR((maxY - minY) / ((pg.bottom - pg.top) * k), 0.5, 0.02);
  const RECT after = Grid();
  EXPECT_EQ(after.left, viewGrid.left);
  EXPECT_EQ(after.right, viewGrid.right);
  EXPECT_EQ(after.bottom, viewGrid.bottom) << "the view's layout comes back after printing";
}

// What a PDF file's pages draw: each placed image's box and the extent of
// the stroked paths, in points (the content streams read as a PDF reader
// reads them: q, Q and cm for the matrix, m and l for the paths, Do for an
// image).
struct PdfPage {
  QRectF media;
  std::vector<QRectF> images;  // each image's unit square on the page
  std::vector<QSize> image_pixels;
  QRectF paths;  // the bounds of every m and l point
};

PdfPage ReadPdf(const QString& path) {
  PdfPage page;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return page;
  const QByteArray pdf = file.readAll();
  const QString latin = QString::fromLatin1(pdf);
  const auto media =
      QRegularExpression(QStringLiteral(R"(/MediaBox\s*\[\s*([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s*\])"))
          .match(latin);
  if (media.hasMatch())
    page.media = QRectF(QPointF(media.captured(1).toDouble(), media.captured(2).toDouble()),
                        QPointF(media.captured(3).toDouble(), media.captured(4).toDouble()));
  auto size = QRegularExpression(QStringLiteral(R"(/Width\s+(\d+)\s*/Height\s+(\d+))")).globalMatch(latin);
  while (size.hasNext()) {
    const auto m = size.next();
    page.image_pixels.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
  }
  // Every stream that inflates (zlib) and draws.
  for (qsizetype at = pdf.indexOf("stream"); at >= 0; at = pdf.indexOf("stream", at + 1)) {
    if (at >= 3 && pdf.mid(at - 3, 3) == "end") continue;
    qsizetype start = at + 6;
    if (pdf.mid(start, 2) == "\r\n")
      start += 2;
    else if (pdf.mid(start, 1) == "\n")
      start += 1;
    const qsizetype end = pdf.indexOf("endstream", start);
    if (end < 0) break;
    // qUncompress wants the size first; it grows its buffer when that is short.
    QByteArray packed("\x00\x01\x00\x00", 4);
    packed += pdf.mid(start, end - start);
    const QByteArray content = qUncompress(packed);
    if (content.isEmpty() || !content.contains(" cm")) continue;
    std::vector<QTransform> stack;
    QTransform ctm;
    std::vector<double> operands;
    bool paths = false;
    for (const QByteArray& token : content.simplified().split(' ')) {
      bool number = false;
      const double v = token.toDouble(&number);
      if (number) {
        operands.push_back(v);
        continue;
      }
      if (token == "q") {
        stack.push_back(ctm);
      } else if (token == "Q" && !stack.empty()) {
        ctm = stack.back();
        stack.pop_back();
      } else if (token == "cm" && operands.size() >= 6) {
        const double* o = &operands[operands.size() - 6];
        ctm = QTransform(o[0], o[1], o[2], o[3], o[4], o[5]) * ctm;
      } else if (token == "Do") {
        page.images.push_back(ctm.mapRect(QRectF(0, 0, 1, 1)));
      } else if ((token == "m" || token == "l") && operands.size() >= 2) {
        const QPointF p = ctm.map(QPointF(operands[operands.size() - 2], operands.back()));
        if (!paths) page.paths = QRectF(p, QSizeF(0, 0));
        page.paths.setLeft(std::min(page.paths.left(), p.x()));
        page.paths.setRight(std::max(page.paths.right(), p.x()));
        page.paths.setTop(std::min(page.paths.top(), p.y()));
        page.paths.setBottom(std::max(page.paths.bottom(), p.y()));
        paths = true;
      }
      operands.clear();
    }
  }
  return page;
}

// One printer for every job, as the program keeps it: the picture of each
// page lies on the page's printable area, at the same resolution each time,
// and the graticule's hairlines lie on it; a later job is not drawn at the
// scale the one before it left behind, also after the paper changed.
TEST_F(FrameTest, EveryPrintWithOnePrinterFillsItsPage) {
  CMainFrame& f = Make();
  QPrinter* printer = f.Printing().Printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  const QPageSize::PageSizeId kJobs[] = {QPageSize::A4, QPageSize::A4, QPageSize::Letter, QPageSize::A4};
  QSize first_pixels;
  int n = 0;
  for (const QPageSize::PageSizeId paper : kJobs) {
    SCOPED_TRACE(n);
    const QString pdf = dir_.filePath(QStringLiteral("job%1.pdf").arg(n++));
    printer->setOutputFileName(pdf);
    printer->setPageSize(QPageSize(paper));
    bool printed = false;
    f.Printing().PrintDirect([&](QPrinter* p) { printed = f.PrintTo(p); });
    ASSERT_TRUE(printed);
    const PdfPage page = ReadPdf(pdf);
    ASSERT_EQ(page.images.size(), 1u);
    ASSERT_EQ(page.image_pixels.size(), 1u);
    ASSERT_FALSE(page.media.isEmpty());
    // The printable area in points, from the top-left corner of the page
    // (the file's y runs up).
    const QRectF area = printer->pageLayout().paintRect(QPageLayout::Point);
    const QRectF want(area.left(), page.media.height() - area.bottom(), area.width(), area.height());
    const QRectF got = page.images[0];
    EXPECT_NEAR(got.left(), want.left(), 1.0);
    EXPECT_NEAR(got.top(), want.top(), 1.0);
    EXPECT_NEAR(got.width(), want.width(), 1.0) << "the picture is as wide as the page's printable area";
    EXPECT_NEAR(got.height(), want.height(), 1.0);
    // 300 dots per inch of the printable area.
    EXPECT_NEAR(page.image_pixels[0].width(), area.width() / 72 * 300, 2);
    if (paper == QPageSize::A4) {
      if (first_pixels.isEmpty()) first_pixels = page.image_pixels[0];
      EXPECT_EQ(page.image_pixels[0], first_pixels) << "the same resolution for every job on the same paper";
    }
    ASSERT_GT(page.paths.width(), 0.0);
    EXPECT_TRUE(got.adjusted(-1, -1, 1, 1).contains(page.paths)) << "the hairlines lie on the picture";
    EXPECT_GT(page.paths.width(), got.width() * 0.8) << "the grid's hairlines span the page";
  }
}

// Relative luminance of a colour (sRGB), for contrast on white paper.
double Luminance(QRgb p) {
  auto lin = [](int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(qRed(p)) + 0.7152 * lin(qGreen(p)) + 0.0722 * lin(qBlue(p));
}

TEST_F(FrameTest, ThePrintedCurveBlendsIntoThePageAndTheLabelsReadOnPaper) {
  CMainFrame& f = Make();
  const QSize area(static_cast<int>(277 / 25.4 * 600), static_cast<int>(190 / 25.4 * 600));  // A4 less margins
  const QImage page = f.Document().RenderPage(area, 600, Viewport()->rect());
  // The same page without the curve: every sample far above the grid.
  const std::vector<double> kept = Product().Samples();
  for (double& v : Product().MutableSamples()) v = 50.0;
  const QImage bare = f.Document().RenderPage(area, 600, Viewport()->rect());
  Product().MutableSamples() = kept;
  ASSERT_EQ(page.size(), bare.size());
  const QRgb curve = kCurveArgb;
  int changed = 0, darker = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y), b = bare.pixel(x, y);
      if (p == b) continue;
      ++changed;
      // A blend of the curve and what lay under it lies between the two in
      // every channel; a dark fringe falls below both.
      const bool below = qRed(p) + 2 < std::min(qRed(curve), qRed(b)) ||
                         qGreen(p) + 2 < std::min(qGreen(curve), qGreen(b)) ||
                         qBlue(p) + 2 < std::min(qBlue(curve), qBlue(b));
      if (below) ++darker;
    }
  EXPECT_GT(changed, 5000) << "the curve is on the page";
  EXPECT_EQ(darker, 0) << "pixels darker than both the curve and the page under it";

  // The "100%" label above the grid's left end: its darkest pixel reads on
  // white (contrast 4.5 : 1 or more).
  Product().Layout(RECT{0, 0, page.width() * 96 / 300, page.height() * 96 / 300});
  const int grid_top = static_cast<int>(Grid().top * 300.0 / 96.0);
  Product().Layout(RECT{0, 0, Viewport()->width(), Viewport()->height()});
  ASSERT_GT(grid_top, 20);
  double darkest = 1.0;
  for (int y = 0; y < grid_top - 4; ++y)
    for (int x = 0; x < 200; ++x) darkest = std::min(darkest, Luminance(page.pixel(x, y)));
  EXPECT_GE(1.05 / (darkest + 0.05), 4.5);
}

TEST_F(FrameTest, ThePagesGridLinesKeepTheWidthOfAScreenPixel) {
  CMainFrame& f = Make();
  const QSize area(static_cast<int>(277 / 25.4 * 600), static_cast<int>(190 / 25.4 * 600));
  const QImage page = f.Document().RenderPage(area, 600, Viewport()->rect());
  // The vertical centre line, counted across a row a little below the top
  // edge (no tick or dot there, the curve far away).
  const int y = page.height() / 2 - page.height() / 5;
  int widest = 0, run = 0;
  for (int x = page.width() / 3; x < page.width() * 2 / 3; ++x) {
    const QRgb p = page.pixel(x, y);
    run = (qGreen(p) < 200 && qRed(p) < 200) ? run + 1 : 0;
    widest = std::max(widest, run);
  }
  // 300 / 96 page pixels to a screen pixel: a line one dot wide vanishes
  // in a preview at a small zoom.
  EXPECT_GE(widest, 3);
}

// The preview scaled far down: the graticule's frame and centre lines stay
// whole lines (the longest run of grid ink in a row and in a column spans
// most of the page).
TEST_F(FrameTest, ThePreviewKeepsTheGridLinesAtEveryZoom) {
  CMainFrame& f = Make();
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewWidget preview(&printer);
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { f.PrintTo(p); });
  preview.resize(1000, 800);
  preview.show();
  for (const double zoom : {0.15, 0.25, 0.5}) {
    SCOPED_TRACE(zoom);
    preview.setZoomFactor(zoom);
    preview.updatePreview();
    QApplication::processEvents();
    const QImage shot = preview.grab().toImage();
    auto ink = [&](int x, int y) {
      const QColor c = shot.pixelColor(x, y);
      return c.green() > c.red() + 30 && c.lightness() < 200;  // the grid's dark green
    };
    auto white = [&](int x, int y) { return shot.pixelColor(x, y).lightness() > 245; };
    // The page: the white stretch across the middle row and column.
    int page_w = 0, page_h = 0;
    for (int x = 0; x < shot.width(); ++x) page_w += white(x, shot.height() / 2 + 7) ? 1 : 0;
    for (int y = 0; y < shot.height(); ++y) page_h += white(shot.width() / 2 + 7, y) ? 1 : 0;
    ASSERT_GT(page_w, 100);
    int row_run = 0, column_run = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0, run = 0; x < shot.width(); ++x) row_run = std::max(row_run, run = ink(x, y) ? run + 1 : 0);
    for (int x = 0; x < shot.width(); ++x)
      for (int y = 0, run = 0; y < shot.height(); ++y) column_run = std::max(column_run, run = ink(x, y) ? run + 1 : 0);
    EXPECT_GT(row_run, page_w * 8 / 10) << "a horizontal grid line broke up";
    EXPECT_GT(column_run, page_h * 7 / 10) << "a vertical grid line broke up";
  }
}

TEST_F(FrameTest, PrintingKeepsThePaperChosenAndTurnsItLandscape) {
  CMainFrame& f = Make();
  struct Case {
    QPageSize::PageSizeId paper;
    double long_side, short_side;  // points
  };
  const Case kCases[] = {{QPageSize::Letter, 792, 612}, {QPageSize::A4, 841.9, 595.3}, {QPageSize::A3, 1190.6, 841.9}};
  QPrinter* printer = f.Printing().Printer();
  EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4) << "A4 until another paper is chosen";
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.long_side);
    const QString pdf = dir_.filePath(QStringLiteral("page%1.pdf").arg(n++));
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setResolution(600);
    // As the page set-up leaves it.
    printer->setPageSize(QPageSize(c.paper));
    printer->setPageOrientation(QPageLayout::Portrait);
    bool printed = false;
    f.Printing().PrintDirect([&](QPrinter* p) { printed = f.PrintTo(p); });
    ASSERT_TRUE(printed);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(file.readAll());
    const QRegularExpression media(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])"));
    const auto m = media.match(bytes);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_NEAR(m.captured(1).toDouble(), c.long_side, 1.0) << "landscape, on the chosen paper";
    EXPECT_NEAR(m.captured(2).toDouble(), c.short_side, 1.0);
  }
}

// A print into a PDF file that fills the disk part way says so, and leaves
// no file behind.
TEST_F(FrameTest, APrintThatDoesNotCompleteSaysSo) {
  CMainFrame& f = Make();
  QPrinter* printer = f.Printing().Printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = dir_.filePath("page.pdf");
  printer->setOutputFileName(pdf);
  // The print dialog is accepted as it shows.
  QTimer answer;
  answer.setInterval(10);
  bool was_dialog = false;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
      was_dialog = true;
      d->accept();
    }
  });
  answer.start();
  {
    testsupport::FileSizeLimit full(4096);
    if (!full.Active()) GTEST_SKIP() << full.SkipReason();
    f.Execute(cmd::kPrint);
  }
  answer.stop();
  if (!was_dialog) GTEST_SKIP() << "no print dialog came up here";
  if (f.Printing().Printer()->outputFileName() != pdf) GTEST_SKIP() << "the dialog chose another file";
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("The page could not be printed.\n", 0), 0u) << messages_[0];
  EXPECT_FALSE(QFile::exists(pdf)) << "no partial file";
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(".part").size(), 0);
}

}  // namespace
}  // namespace quennet::app::testing
