#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "dravelin/dravelin.h"
#include "draw_fixture.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// 500 x 400 with 10 x 8 divisions: steps of 10, ticks 3 and 5 long.
TEST(Grid, ScreenGraticuleOnFiveHundredByFourHundred) {
  DrawDC dc(540, 440);
  const int l = 10, t = 10, r = 510, b = 410;
  EXPECT_NE(VXDrawGrid(dc.hdc(), l, t, r, b, 10, 8, 128, 1), 0);
  const auto segs = dc.Segments();
  const COLORREF grey = RGB(128, 128, 128);
  for (const Segment& s : segs) {
    ASSERT_EQ(s.color, grey);
    ASSERT_EQ(s.style, PS_SOLID);
  }
  // 48 ordinary columns with two ticks and two centre-row ticks, the centre
  // column with its line and two ticks; the same for 39 rows.
  EXPECT_EQ(segs.size(), 48u * 4 + 3 + 38u * 4 + 3);
  // Columns.
  EXPECT_TRUE(HasSegment(segs, {20, t}, {20, t + 3}));  // minor
  EXPECT_TRUE(HasSegment(segs, {20, b}, {20, b - 3}));
  EXPECT_TRUE(HasSegment(segs, {60, t}, {60, t + 5}));  // major
  EXPECT_TRUE(HasSegment(segs, {60, b}, {60, b - 5}));
  EXPECT_TRUE(HasSegment(segs, {260, t}, {260, b}));    // centre column
  EXPECT_TRUE(HasSegment(segs, {20, 210}, {20, 213}));  // across the centre row
  EXPECT_TRUE(HasSegment(segs, {20, 210}, {20, 207}));
  // Rows.
  EXPECT_TRUE(HasSegment(segs, {l, 20}, {l + 3, 20}));
  EXPECT_TRUE(HasSegment(segs, {r, 20}, {r - 3, 20}));
  EXPECT_TRUE(HasSegment(segs, {l, 60}, {l + 5, 60}));
  EXPECT_TRUE(HasSegment(segs, {l, 210}, {r, 210}));    // centre row
  EXPECT_TRUE(HasSegment(segs, {260, 60}, {263, 60}));  // across the centre column
  EXPECT_TRUE(HasSegment(segs, {260, 60}, {257, 60}));
  // Dots at every minor row of the 8 major columns and every minor column
  // of the 6 major rows (the centre line carries none).
  const auto dots = dc.PixelsSet();
  EXPECT_EQ(dots.size(), 8u * 39 + 6u * 49);
  EXPECT_NE(std::find(dots.begin(), dots.end(), POINT{60, 20}), dots.end());
  EXPECT_NE(std::find(dots.begin(), dots.end(), POINT{20, 60}), dots.end());
  // Pixels: the tick stops one short of its end, the area is black, and the
  // frame lies on the edges.
  EXPECT_EQ(dc.At(20, t + 2), grey);
  EXPECT_EQ(dc.At(20, t + 3), kBlack);
  EXPECT_EQ(dc.At(60, t + 4), grey);
  EXPECT_EQ(dc.At(60, t + 5), kBlack);
  EXPECT_EQ(dc.At(260, b - 20), grey);
  EXPECT_EQ(dc.At(60, 100), grey);  // a dot
  EXPECT_EQ(dc.At(61, 101), kBlack);
  ASSERT_EQ(dc.Calls("DrawEdge").size(), 2u);
  const GdiRecord* bump = dc.Calls("DrawEdge")[0];
  EXPECT_EQ(bump->flags, EDGE_BUMP);
  EXPECT_EQ(bump->flags2, BF_TOPLEFT);
  EXPECT_EQ(bump->rect.left, l - 1);
  EXPECT_EQ(bump->rect.top, t - 1);
  EXPECT_EQ(bump->rect.right, r + 2);
  EXPECT_EQ(bump->rect.bottom, b + 2);
  EXPECT_EQ(dc.Calls("DrawEdge")[1]->flags, EDGE_ETCHED);
  EXPECT_EQ(dc.Calls("DrawEdge")[1]->flags2, BF_BOTTOMRIGHT);
}

TEST(Grid, PrintGraticuleTicksAreNotCapped) {
  DrawDC dc(1100, 900);
  const int l = 20, t = 20, r = 1020, b = 820;
  dc.Fill(RGB(9, 9, 9));
  EXPECT_NE(VXDrawPrintGrid(dc.hdc(), l, t, r, b, 10, 8, 100, 0), 0);
  const auto segs = dc.Segments();
  EXPECT_TRUE(HasSegment(segs, {l + 20, t}, {l + 20, t + 6}));
  EXPECT_TRUE(HasSegment(segs, {l + 100, t}, {l + 100, t + 10}));
  EXPECT_TRUE(HasSegment(segs, {l, t + 100}, {l + 10, t + 100}));
  EXPECT_TRUE(dc.PixelsSet().empty());
  // White fill (right and bottom excluded) and the outline outside the area.
  EXPECT_EQ(dc.At(l + 1, t + 1), RGB(255, 255, 255));
  EXPECT_EQ(dc.At(r, b - 1), RGB(9, 9, 9));
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  const std::vector<POINT> outline = {{l - 1, t - 1}, {r + 2, t - 1}, {r + 2, b + 2}, {l - 1, b + 2}, {l - 1, t - 1}};
  EXPECT_EQ(polys[0]->points, outline);
  EXPECT_EQ(polys[0]->penColor, RGB(100, 100, 100));
  EXPECT_EQ(dc.At(r + 2, t + 50), RGB(100, 100, 100));
  EXPECT_TRUE(dc.Calls("DrawEdge").empty());
}

TEST(Grid, GreyAboveTheRangeIsWhiteAndDotsNeedExactlyOne) {
  for (int16_t dots : {int16_t{0}, int16_t{2}, int16_t{-1}}) {
    DrawDC dc(200, 200);
    VXDrawGrid(dc.hdc(), 10, 10, 110, 110, 10, 8, 300, dots);
    EXPECT_TRUE(dc.PixelsSet().empty()) << dots;
    for (const Segment& s : dc.Segments()) ASSERT_EQ(s.color, RGB(255, 255, 255));
  }
}

TEST(Grid, ArbGraticuleLeavesTheBackground) {
  DrawDC dc(200, 200);
  dc.Fill(RGB(1, 2, 3));
  VXDrawGridARB(dc.hdc(), 10, 10, 110, 110, 10, 8, 128, 0);
  EXPECT_TRUE(dc.Calls("FillRect").empty());
  EXPECT_EQ(dc.At(12, 15), RGB(1, 2, 3));
}

TEST(Grid, ZeroOrVeryManyDivisionsStayBounded) {
  const struct { uint16_t h, v; } cases[] = {{0, 8}, {10, 0}, {0, 0}, {65535, 65535}, {65535, 1}, {1, 65535}};
  for (const auto& c : cases) {
    DrawDC dc(520, 420);
    for (auto fn : {VXDrawGrid, VXDrawPrintGrid})
      EXPECT_NE(fn(dc.hdc(), 10, 10, 510, 410, c.h, c.v, 128, 0), 0) << c.h << "x" << c.v;
    // Without divisions there are no steps: fill and frame only.
    if (c.h == 0 || c.v == 0) {
      EXPECT_TRUE(dc.Calls("LineTo").empty()) << c.h << "x" << c.v;
    }
    // Steps finer than a pixel collapse: the work stays within the area's size.
    EXPECT_LT(dc.records().size(), 40000u) << c.h << "x" << c.v;
    // With dots, every pixel may take one, and no more.
    HDC plain = GdiCreateMemoryDC(520, 420);
    EXPECT_NE(VXDrawGrid(plain, 10, 10, 510, 410, c.h, c.v, 128, 1), 0);
    DeleteDC(plain);
  }
}

// Steps finer than a pixel still put a dot on every pixel they reach.
TEST(Grid, SubPixelDivisionsCoverEveryPixel) {
  DrawDC dc(300, 300);
  dc.Fill(kBlack);
  VXDrawGridARB(dc.hdc(), 10, 10, 210, 210, 300, 300, 200, 1);
  for (int y = 12; y < 209; ++y)
    for (int x = 12; x < 209; ++x) ASSERT_EQ(dc.At(x, y), RGB(200, 200, 200)) << x << "," << y;
}

TEST(GridNew, LevelAlignedRasterIgnoresHorizontalDivisions) {
  DrawDC a(1100, 600), b(1100, 600);
  VXDrawGridNew(a.hdc(), 0, 0, 1000, 510, 5, 8, 50, 1);
  VXDrawGridNew(b.hdc(), 0, 0, 1000, 510, 20, 8, 50, 1);
  EXPECT_EQ(a.Segments(), b.Segments());
  EXPECT_EQ(a.PixelsSet(), b.PixelsSet());

  // dx = 10, dy = 2: ticks 3 and 5, lines in the fixed grey, dots in 50 %.
  const auto segs = a.Segments();
  for (const Segment& s : segs) ASSERT_EQ(s.color, RGB(200, 200, 200));
  EXPECT_TRUE(HasSegment(segs, {500, 0}, {500, 510}));    // centre column
  EXPECT_TRUE(HasSegment(segs, {100, 0}, {100, 5}));      // major, top row
  EXPECT_TRUE(HasSegment(segs, {20, 0}, {20, 3}));        // minor, top row
  EXPECT_TRUE(HasSegment(segs, {100, 510}, {100, 505}));  // bottom row
  EXPECT_TRUE(HasSegment(segs, {0, 256}, {1000, 256}));   // level 128
  EXPECT_TRUE(HasSegment(segs, {20, 259}, {20, 252}));    // across it
  // Eight divisions: a division is 32 levels; ticks every 6.4 levels.
  EXPECT_TRUE(HasSegment(segs, {0, 0}, {5, 0}));
  EXPECT_TRUE(HasSegment(segs, {0, 13}, {3, 13}));  // k = 1: 12.8 -> 13
  EXPECT_TRUE(HasSegment(segs, {0, 64}, {5, 64}));  // k = 5
  EXPECT_TRUE(HasSegment(segs, {1000, 64}, {995, 64}));
  EXPECT_TRUE(HasSegment(segs, {503, 64}, {496, 64}));
  const auto dots = a.PixelsSet();
  EXPECT_NE(std::find(dots.begin(), dots.end(), POINT{20, 64}), dots.end());   // row 32, even column
  EXPECT_NE(std::find(dots.begin(), dots.end(), POINT{100, 13}), dots.end());  // column 10, k = 1
  for (const GdiRecord* r : a.Calls("SetPixel")) ASSERT_EQ(r->color, RGB(127, 127, 127));
}

TEST(GridNew, PercentClampsAndDivisionCountsNeedNoDivisionByZero) {
  DrawDC dc(400, 300);
  VXDrawGridNew(dc.hdc(), 0, 0, 300, 255, 10, 8, 150, 1);
  ASSERT_FALSE(dc.Calls("SetPixel").empty());
  for (const GdiRecord* r : dc.Calls("SetPixel")) ASSERT_EQ(r->color, RGB(255, 255, 255));
  // No divisions, or divisions under half a level: only the fixed lines.
  for (uint16_t v : {uint16_t{0}, uint16_t{511}, uint16_t{65535}}) {
    DrawDC d(400, 300);
    EXPECT_NE(VXDrawGridNew(d.hdc(), 0, 0, 300, 255, 10, v, 50, 1), 0) << v;
    EXPECT_TRUE(d.PixelsSet().empty()) << v;
    EXPECT_LT(d.records().size(), 500u) << v;
  }
  DrawDC d(400, 300);
  VXDrawGridNew(d.hdc(), 0, 0, 300, 255, 10, 510, 50, 1);  // a division of one level still works
  EXPECT_FALSE(d.PixelsSet().empty());
}

TEST(Borders, FramesAndOutlines) {
  DrawDC dc(200, 200);
  EXPECT_NE(VXDrawGridBorder(dc.hdc(), 10, 10, 100, 90), 0);
  ASSERT_EQ(dc.Calls("DrawEdge").size(), 2u);
  EXPECT_EQ(dc.Calls("DrawEdge")[0]->rect.right, 101);
  EXPECT_EQ(dc.Calls("DrawEdge")[0]->rect.bottom, 91);
  EXPECT_EQ(dc.Calls("DrawEdge")[0]->rect.left, 10);
  dc.Clear();
  EXPECT_NE(VXDrawGeneratorRect(dc.hdc(), 10, 10, 100, 90), 0);
  EXPECT_EQ(dc.At(99, 89), kBlack);
  EXPECT_EQ(dc.Calls("DrawEdge")[0]->rect.left, 9);
  EXPECT_EQ(dc.Calls("DrawEdge")[0]->rect.right, 102);
  dc.Clear();
  EXPECT_NE(VXDrawPrintGridBorder(dc.hdc(), 10, 10, 100, 90, 77), 0);
  ASSERT_EQ(dc.Calls("Polyline").size(), 1u);
  EXPECT_EQ(dc.Calls("Polyline")[0]->points[2], (POINT{102, 92}));
  EXPECT_EQ(dc.Calls("Polyline")[0]->penColor, RGB(77, 77, 77));
}

TEST(LogicRaster, TimeLinesAndTicksFromTheCentre) {
  DrawDC dc(500, 100);
  EXPECT_NE(VXDrawGridLA(dc.hdc(), 0, 10, 400, 90, 0, 0, 300, 0), 0);
  std::vector<int> dotted, longTicks, shortTicks;
  for (const Segment& s : dc.Segments()) {
    ASSERT_EQ(s.color, RGB(255, 255, 255));
    if (s.style == PS_DOT) {
      EXPECT_EQ(s.a.y, 25);
      EXPECT_EQ(s.b.y, 90);
      dotted.push_back(s.a.x);
    } else {
      EXPECT_EQ(s.a.y, 20);
      (s.b.y == 10 ? longTicks : shortTicks).push_back(s.a.x);
      if (s.b.y != 10) {
        EXPECT_EQ(s.b.y, 17);
      }
    }
  }
  EXPECT_EQ(dotted, (std::vector<int>{200, 300, 400, 100, 0}));
  EXPECT_EQ(longTicks, (std::vector<int>{200, 300, 400, 100, 0}));
  EXPECT_EQ(shortTicks.size(), 16u);
  for (const GdiRecord* r : dc.Calls("LineTo"))
    if (r->penStyle == PS_DOT) {
      EXPECT_EQ(r->bkMode, TRANSPARENT);
    }
}

TEST(LogicRaster, NarrowAreaStillGetsTheCentreTick) {
  for (int right : {10, 19, 0, -30}) {
    DrawDC dc(100, 100);
    VXDrawGridLA(dc.hdc(), 0, 10, right, 90, 0, 0, 128, 0);
    const int c = right / 2;
    EXPECT_TRUE(HasSegment(dc.Segments(), {c, 20}, {c, 10})) << right;
  }
}

// An enormous area costs what its visible part costs, and draws the same
// pixels there as a small one.
TEST(LogicRaster, HugeAreasOnlyWalkTheVisiblePart) {
  DrawDC huge(300, 200), small(300, 200);
  VXDrawGridLA(huge.hdc(), INT_MIN + 5, 10, INT_MAX - 5, 190, 0, 0, 128, 0);
  VXDrawGroupGridLA(huge.hdc(), 0, INT_MIN + 13, 300, INT_MAX - 1, 0, 0, 128, 0);
  EXPECT_LT(huge.records().size(), 500u);
  // Same raster phase: the centre of the huge area is -1, rows start at a
  // multiple of 20 from INT_MIN + 13.
  VXDrawGridLA(small.hdc(), -1001, 10, 999, 190, 0, 0, 128, 0);
  const int64_t firstRow = INT_MIN + 13 + 20 * ((-static_cast<int64_t>(INT_MIN + 13) + 19) / 20) - 20 * 2;
  VXDrawGroupGridLA(small.hdc(), 0, static_cast<int>(firstRow), 300, 400, 0, 0, 128, 0);
  GdiPixels a{}, b{};
  ASSERT_TRUE(GdiGetDCPixels(huge.hdc(), &a));
  ASSERT_TRUE(GdiGetDCPixels(small.hdc(), &b));
  EXPECT_TRUE(std::equal(a.bits, a.bits + 300 * 200, b.bits));
}

TEST(LogicRaster, GroupRowsEveryTwentyPixels) {
  DrawDC dc(100, 100);
  EXPECT_NE(VXDrawGroupGridLA(dc.hdc(), 5, 0, 95, 60, 1, 2, 64, 3), 0);
  const std::vector<Segment> want = {
      {{5, 0}, {95, 0}, 0, 0}, {{5, 20}, {95, 20}, 0, 0}, {{5, 40}, {95, 40}, 0, 0}, {{5, 60}, {95, 60}, 0, 0}};
  EXPECT_EQ(dc.Segments(), want);
  EXPECT_EQ(dc.At(50, 20), RGB(64, 64, 64));
}

}  // namespace
