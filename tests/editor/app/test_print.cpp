#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "frame_fixture.h"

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

}  // namespace
}  // namespace quennet::app::testing
