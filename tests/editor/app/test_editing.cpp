/*
 * Drives the editor's main frame with simulated mouse input and checks the waveform model it
 * edits. Each test builds a frame with Make and picks a tool through Execute. It turns sample
 * indexes into screen columns with XOfIndex and takes the plot area from Grid. It then sends
 * Press, Drag, Release or Click and reads the model through Product. The checks rest on the
 * model's mouse state (anchorIndex, cursorIndex, buttonDown) and view state (zoomLevel, viewStart,
 * viewEnd); a click at the grid's top writes 1.0 and one at its bottom writes -1.0.
 */
#include <QMenu>

#include "frame_fixture.h"

namespace quennet::app::testing {
namespace {

TEST_F(FrameTest, FreehandDragFillsTheGapWithAStraightLine) {
  CMainFrame& f = Make();
  ASSERT_TRUE(f.Execute(cmd::kFreehand));
  EXPECT_TRUE(f.Commands().IsChecked(cmd::kFreehand).value_or(false));
  const RECT g = Grid();
  const int mid = (g.top + g.bottom) / 2;
  const int x1 = XOfIndex(2000);
  const int x2 = XOfIndex(2100);
  Press(QPoint(x1, g.top + (g.bottom - g.top) / 2));
  const int i1 = Product().anchorIndex;
  Drag(QPoint(x1, mid));
  // The second move jumps about 100 samples to the grid's top, so the stroke must fill the skipped
  // samples itself; the check below requires at least 90 of them.
  Drag(QPoint(x2, g.top));
  const int i2 = Product().cursorIndex;
  Release(QPoint(x2, g.top));
  ASSERT_GE(i2 - i1, 90);
  const double v1 = Product().ValueAtY(mid);
  EXPECT_EQ(Product().Samples()[i2], 1.0);
  EXPECT_EQ(Product().Samples()[i1], v1);
  for (int i = i1 + 1; i < i2; ++i)
    ASSERT_NEAR(Product().Samples()[i], v1 + (1.0 - v1) * (i - i1) / (i2 - i1), 1e-12) << i;
  // Any hand edit turns the wave type into the custom code -1.
  EXPECT_EQ(Product().WaveTypeCode(), -1);
}

TEST_F(FrameTest, StraightLinesJoinClickedPoints) {
  CMainFrame& f = Make();
  ASSERT_TRUE(f.Execute(cmd::kLines));
  const RECT g = Grid();
  const int xa = XOfIndex(1000);
  const int xb = XOfIndex(1500);
  const std::vector<double> before = Product().Samples();
  // The first click in line mode only sets its own sample, to 1.0 at the grid's top; nothing is
  // joined yet.
  Click(QPoint(xa, g.top));
  const int a = Product().anchorIndex;
  EXPECT_EQ(Product().Samples()[a], 1.0);
  EXPECT_EQ(Product().Samples()[a + 1], before[a + 1]) << "the first click only marks its point";
  Click(QPoint(xb, g.bottom));
  const int b = Product().cursorIndex;
  EXPECT_EQ(Product().Samples()[b], -1.0);
  // The second click sets -1.0 and joins the two points; halfway from a to b the line passes 1 - 2
  // * 0.5 = 0.
  for (int i = a + 1; i < b; ++i) ASSERT_NEAR(Product().Samples()[i], 1.0 - 2.0 * (i - a) / (b - a), 1e-12) << i;
  ASSERT_TRUE(f.Execute(cmd::kLines));
  EXPECT_EQ(Product().drawMode, 0) << "the command toggles";
}

TEST_F(FrameTest, PressOutsideTheGridDrawsNothing) {
  CMainFrame& f = Make();
  f.Execute(cmd::kFreehand);
  const RECT g = Grid();
  const std::vector<double> before = Product().Samples();
  // Eight pixels left of the grid the press is not taken, so the button never counts as down and
  // the later moves draw nothing.
  Press(QPoint(g.left - 8, (g.top + g.bottom) / 2));
  EXPECT_FALSE(Product().buttonDown);
  Drag(QPoint(XOfIndex(3000), g.top + 5));
  Drag(QPoint(XOfIndex(3500), g.bottom - 5));
  Release(QPoint(XOfIndex(3500), g.bottom - 5));
  EXPECT_EQ(Product().Samples(), before);
}

TEST_F(FrameTest, ReleaseOutsideTheViewEndsTheStroke) {
  CMainFrame& f = Make();
  f.Execute(cmd::kFreehand);
  const RECT g = Grid();
  Press(QPoint(XOfIndex(500), g.top + 10));
  EXPECT_TRUE(Product().buttonDown);
  // A release far outside the view still ends the stroke, so a later move without a press changes
  // no sample.
  Release(QPoint(-40, -40));
  EXPECT_FALSE(Product().buttonDown);
  const std::vector<double> before = Product().Samples();
  Drag(QPoint(XOfIndex(900), g.bottom));
  EXPECT_EQ(Product().Samples(), before);
}

TEST_F(FrameTest, ZoomSequenceWithScrollBar) {
  CMainFrame& f = Make();
  QScrollBar* bar = f.View()->horizontalScrollBar();
  EXPECT_FALSE(f.Commands().IsEnabled(cmd::kZoomFull));
  EXPECT_FALSE(f.Commands().IsEnabled(cmd::kZoomOut));
  EXPECT_EQ(f.View()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  ASSERT_TRUE(f.Execute(cmd::kZoomIn));
  const RECT g = Grid();
  const int y = (g.top + g.bottom) / 2;
  struct Step {
    int level, start, end, scrollMax;
  } const in[] = {{1, 0, 4096, 4095}, {2, 0, 2048, 6143}, {3, 0, 1024, 7167}};
  for (const auto& s : in) {
    Click(QPoint(g.left, y));
    EXPECT_EQ(Product().zoomLevel, s.level);
    EXPECT_EQ(Product().viewStart, s.start);
    EXPECT_EQ(Product().viewEnd, s.end);
    EXPECT_EQ(f.View()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), s.scrollMax);
    EXPECT_EQ(bar->value(), s.start);
    EXPECT_EQ(bar->singleStep(), 1);
  }
  EXPECT_FALSE(f.Commands().IsEnabled(cmd::kZoomIn)) << "level 3 is the deepest";
  Click(QPoint(g.left, y));
  EXPECT_EQ(Product().zoomLevel, 3) << "a zoom-in click at level 3 is refused";

  bar->setValue(bar->maximum());
  EXPECT_EQ(Product().viewStart, 7167);
  EXPECT_EQ(Product().viewEnd, 8191);
  // One single step moves the view back by one sample and keeps the span of 1024.
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Product().viewStart, 7166);
  EXPECT_EQ(Product().viewEnd, 8190);

  ASSERT_TRUE(f.Execute(cmd::kZoomOut));
  // A zoom-out click at the grid's right keeps viewEnd at 8190 and doubles the span to 2048, so
  // viewStart becomes 6142.
  Click(QPoint(g.right, y));
  EXPECT_EQ(Product().zoomLevel, 2);
  EXPECT_EQ(Product().viewEnd, 8190);
  EXPECT_EQ(Product().viewEnd - Product().viewStart, 2048);
  EXPECT_EQ(bar->maximum(), 6143);
  bar->setValue(bar->maximum());
  EXPECT_EQ(Product().viewStart, 6143);
  EXPECT_EQ(Product().viewEnd, 8191);

  ASSERT_TRUE(f.Execute(cmd::kZoomFull));
  EXPECT_EQ(Product().zoomLevel, 0);
  EXPECT_EQ(Product().viewStart, 0);
  EXPECT_EQ(Product().viewEnd, 8191);
  EXPECT_EQ(f.View()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(f.Commands().IsEnabled(cmd::kZoomFull));
}

TEST_F(FrameTest, ContextMenuOffersNothingTheEditorCannotDo) {
  CMainFrame& f = Make();
  std::unique_ptr<QMenu> menu(f.View()->MakeContextMenu(nullptr));
  ASSERT_EQ(menu->actions().size(), 3);
  for (QAction* a : menu->actions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(FrameTest, TheCurveIsPaintedAcrossTheGrid) {
  CMainFrame& f = Make();
  const QImage shown = f.Document().ScreenImage();
  ASSERT_FALSE(shown.isNull());
  const RECT g = Grid();
  // The curve's colour (0xFFA0CC) in the first and the last column of the grid.
  auto curveIn = [&](int x) {
    // Scans one whole column for a pixel near the curve's colour: strong red, fairly strong blue,
    // and green at least 30 below red.
    for (int y = g.top; y <= g.bottom; ++y) {
      const QRgb p = shown.pixel(x, y);
      if (qRed(p) > 150 && qBlue(p) > 100 && qGreen(p) < qRed(p) - 30) return true;
    }
    return false;
  };
  EXPECT_TRUE(curveIn(g.left + 1));
  EXPECT_TRUE(curveIn(g.right - 1));
}

}  // namespace
}  // namespace quennet::app::testing
