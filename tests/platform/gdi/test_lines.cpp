// Cosmetic lines: rasterisation, last-pixel exclusion, patterns, clipping of
// huge coordinates, wide pens and mapping.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "canvas.h"

namespace {

using Lines = NoLeaks;

std::vector<POINT> Line(int x0, int y0, int x1, int y1) {
  Canvas c(32, 32);
  MoveToEx(c.dc, x0, y0, nullptr);
  LineTo(c.dc, x1, y1);
  return c.Lit();
}

std::vector<POINT> Sorted(std::vector<POINT> v) {
  std::sort(v.begin(), v.end(), [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return v;
}

// Every octant, the end pixel excluded.  A tie (the ideal line exactly
// between two pixels) takes the upper row for x-major lines and the left
// column for y-major lines, whichever way the line is drawn.
TEST_F(Lines, OctantsExcludeTheLastPixel) {
  struct Case {
    POINT a, b;
    std::vector<POINT> pixels;
  };
  const std::vector<Case> cases = {
      {{10, 10}, {15, 12}, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}}},
      {{10, 10}, {12, 15}, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}}},
      {{10, 10}, {8, 15}, {{10, 10}, {10, 11}, {9, 12}, {9, 13}, {8, 14}}},
      {{10, 10}, {5, 12}, {{10, 10}, {9, 10}, {8, 11}, {7, 11}, {6, 12}}},
      {{10, 10}, {5, 8}, {{10, 10}, {9, 10}, {8, 9}, {7, 9}, {6, 8}}},
      {{10, 10}, {8, 5}, {{10, 10}, {10, 9}, {9, 8}, {9, 7}, {8, 6}}},
      {{10, 10}, {12, 5}, {{10, 10}, {10, 9}, {11, 8}, {11, 7}, {12, 6}}},
      {{10, 10}, {15, 8}, {{10, 10}, {11, 10}, {12, 9}, {13, 9}, {14, 8}}},
      // axes and diagonals
      {{3, 3}, {7, 3}, {{3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {{7, 3}, {3, 3}, {{4, 3}, {5, 3}, {6, 3}, {7, 3}}},
      {{3, 3}, {3, 6}, {{3, 3}, {3, 4}, {3, 5}}},
      {{3, 6}, {3, 3}, {{3, 4}, {3, 5}, {3, 6}}},
      {{3, 3}, {6, 6}, {{3, 3}, {4, 4}, {5, 5}}},
      {{6, 3}, {3, 6}, {{6, 3}, {5, 4}, {4, 5}}},
      // ties, both directions: the shared interior pixels are the same
      {{10, 10}, {14, 11}, {{10, 10}, {11, 10}, {12, 10}, {13, 11}}},
      {{14, 11}, {10, 10}, {{11, 10}, {12, 10}, {13, 11}, {14, 11}}},
      {{10, 10}, {11, 14}, {{10, 10}, {10, 11}, {10, 12}, {11, 13}}},
      {{11, 14}, {10, 10}, {{10, 11}, {10, 12}, {11, 13}, {11, 14}}},
      // zero length draws nothing
      {{5, 5}, {5, 5}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << "->" << k.b);
    EXPECT_EQ(Line(k.a.x, k.a.y, k.b.x, k.b.y), Sorted(k.pixels));
  }
}

TEST_F(Lines, MoveToAndLineToUpdateTheCurrentPosition) {
  Canvas c(10, 10);
  POINT old{};
  MoveToEx(c.dc, 2, 3, &old);
  EXPECT_EQ(old, (POINT{0, 0}));
  LineTo(c.dc, 6, 3);
  LineTo(c.dc, 6, 7);
  POINT cp{};
  GetCurrentPositionEx(c.dc, &cp);
  EXPECT_EQ(cp, (POINT{6, 7}));
  // The corner is drawn by the second line; (6,7) is not drawn.
  EXPECT_EQ(c.At(6, 3), 0u);
  EXPECT_EQ(c.At(6, 6), 0u);
  EXPECT_EQ(c.At(6, 7), 0xFFFFFFu);
}

TEST_F(Lines, PolylineExcludesOnlyTheFinalPixel) {
  Canvas c(10, 10);
  POINT pts[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  ASSERT_TRUE(Polyline(c.dc, pts, 4));
  EXPECT_EQ(c.Picture(0, 0, 7, 7), (std::vector<std::string>{
                                       ".......",
                                       ".#####.",
                                       ".....#.",
                                       ".....#.",
                                       ".....#.",
                                       "..####.",
                                       ".......",
                                   }));
  POINT cp{};
  GetCurrentPositionEx(c.dc, &cp);
  EXPECT_EQ(cp, (POINT{0, 0}));  // Polyline leaves the current position alone
}

TEST_F(Lines, PolylineToAndPolyPolyline) {
  Canvas c(10, 4);
  MoveToEx(c.dc, 0, 0, nullptr);
  const POINT to[] = {{3, 0}, {3, 3}};
  ASSERT_TRUE(PolylineTo(c.dc, to, 2));
  POINT cp{};
  GetCurrentPositionEx(c.dc, &cp);
  EXPECT_EQ(cp, (POINT{3, 3}));
  const POINT pp[] = {{5, 0}, {9, 0}, {5, 2}, {9, 2}};
  const DWORD counts[] = {2, 2};
  ASSERT_TRUE(PolyPolyline(c.dc, pp, counts, 2));
  EXPECT_EQ(c.Picture(), (std::vector<std::string>{"####.####.", "...#......", "...#.####.", ".........."}));
  const DWORD bad[] = {2, 1};
  EXPECT_FALSE(PolyPolyline(c.dc, pp, bad, 2));
  EXPECT_FALSE(PolylineTo(c.dc, to, 0));
}

std::string Row(const Canvas& c, int y, int w) { return c.Picture(0, y, w, 1, {{'r', RGB(255, 0, 0)}})[0]; }

TEST_F(Lines, CosmeticPatternsAndBackgroundMode) {
  struct Case {
    int style;
    int bkMode;
    std::string row;
  };
  // r = the red background colour filling the gaps under OPAQUE.
  const std::vector<Case> cases = {
      {PS_DOT, OPAQUE, "###rrr###rrr###rrr###rrr###rrr."},
      {PS_DOT, TRANSPARENT, "###...###...###...###...###...."},
      {PS_DASH, OPAQUE, "##################rrrrrr######."},
      {PS_DASHDOT, TRANSPARENT, "#########......###......######."},
      {PS_DASHDOTDOT, OPAQUE, "#########rrr###rrr###rrr######."},
      {PS_SOLID, OPAQUE, "##############################."},
      {PS_NULL, OPAQUE, "..............................."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    Canvas c(31, 1);
    HPEN pen = CreatePen(k.style, 1, 0);
    HGDIOBJ old = SelectObject(c.dc, pen);
    SetBkColor(c.dc, RGB(255, 0, 0));
    SetBkMode(c.dc, k.bkMode);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 30, 0);
    EXPECT_EQ(Row(c, 0, 31), k.row);
    SelectObject(c.dc, old);
    DeleteObject(pen);
  }
}

// Each LineTo restarts the pattern; a Polyline carries it across vertices.
TEST_F(Lines, PatternPhaseAcrossVertices) {
  auto draw = [](bool polyline) {
    Canvas c(12, 1);
    HPEN pen = CreatePen(PS_DOT, 1, 0);
    HGDIOBJ old = SelectObject(c.dc, pen);
    SetBkMode(c.dc, TRANSPARENT);
    POINT pts[] = {{0, 0}, {4, 0}, {11, 0}};
    if (polyline) {
      Polyline(c.dc, pts, 3);
    } else {
      MoveToEx(c.dc, 0, 0, nullptr);
      LineTo(c.dc, 4, 0);
      LineTo(c.dc, 11, 0);
    }
    std::string r = Row(c, 0, 12);
    SelectObject(c.dc, old);
    DeleteObject(pen);
    return r;
  };
  EXPECT_EQ(draw(true), "###...###...");
  EXPECT_EQ(draw(false), "###.###...#.");
}

// The pixels inside the bitmap are exactly those of the unclipped line,
// pattern phase included, whether the line starts inside or far outside.
TEST_F(Lines, ClippingKeepsTheUnclippedPixels) {
  const int W = 700, H = 300;
  struct Seg {
    int x0, y0, x1, y1;
  };
  const std::vector<Seg> segs = {
      {-300, -100, 1000, 390}, {650, -40, 20, 333}, {-5, 150, 705, 149}, {333, -77, 301, 400}, {1000, 850, -300, -200}};
  for (int style : {PS_SOLID, PS_DASHDOT}) {
    for (const Seg& s : segs) {
      SCOPED_TRACE(testing::Message() << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1 << " style " << style);
      // Reference: a bitmap big enough to hold the whole line.
      Canvas big(1400, 1400);
      Canvas small(W, H);
      for (Canvas* c : {&big, &small}) {
        HPEN pen = CreatePen(style, 1, 0);
        HGDIOBJ old = SelectObject(c->dc, pen);
        SetBkMode(c->dc, TRANSPARENT);
        if (c == &big) SetViewportOrgEx(c->dc, 350, 500, nullptr);
        MoveToEx(c->dc, s.x0, s.y0, nullptr);
        LineTo(c->dc, s.x1, s.y1);
        SelectObject(c->dc, old);
        DeleteObject(pen);
      }
      int diffs = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) diffs += big.At(x + 350, y + 500) != small.At(x, y);
      EXPECT_EQ(diffs, 0);
    }
  }
}

// A line across +-1e8 lights, in each column it crosses, the pixel nearest
// to the ideal line, and nothing else.
TEST_F(Lines, HugeCoordinatesAreClippedExactly) {
  Canvas c(200, 100);
  const int64_t x0 = -100000000, y0 = -29999980, x1 = 100000000, y1 = 30000027;
  MoveToEx(c.dc, static_cast<int>(x0), static_cast<int>(y0), nullptr);
  ASSERT_TRUE(LineTo(c.dc, static_cast<int>(x1), static_cast<int>(y1)));
  int lit = 0;
  for (int x = 0; x < 200; ++x) {
    long double ideal = y0 + static_cast<long double>(x - x0) * (y1 - y0) / (x1 - x0);
    for (int y = 0; y < 100; ++y) {
      bool on = c.At(x, y) == 0;
      lit += on;
      if (on) {
        EXPECT_LE(std::fabs(static_cast<double>(y - ideal)), 0.5) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(lit, 200);
  // Entirely outside: nothing, and no failure.
  MoveToEx(c.dc, -2000000000, -5, nullptr);
  EXPECT_TRUE(LineTo(c.dc, 2000000000, -5));
  EXPECT_EQ(static_cast<int>(c.Lit().size()), 200);
}

TEST_F(Lines, WidePensAreSolidWithRoundEnds) {
  Canvas c(16, 9);
  HPEN pen = CreatePen(PS_DOT, 3, 0);  // styles are ignored for wide pens
  HGDIOBJ old = SelectObject(c.dc, pen);
  MoveToEx(c.dc, 3, 4, nullptr);
  LineTo(c.dc, 12, 4);
  EXPECT_EQ(c.Picture(), (std::vector<std::string>{
                             "................",
                             "................",
                             "................",
                             "..############..",
                             "..############..",
                             "..############..",
                             "................",
                             "................",
                             "................",
                         }));
  SelectObject(c.dc, old);
  DeleteObject(pen);
  // An even width covers exactly that many rows.
  Canvas d(16, 9);
  pen = CreatePen(PS_SOLID, 2, 0);
  old = SelectObject(d.dc, pen);
  MoveToEx(d.dc, 3, 4, nullptr);
  LineTo(d.dc, 12, 4);
  int rows = 0;
  for (int y = 0; y < 9; ++y) rows += d.At(7, y) == 0;
  EXPECT_EQ(rows, 2);
  SelectObject(d.dc, old);
  DeleteObject(pen);
}

TEST_F(Lines, RasterOperations) {
  Canvas c(8, 1);
  c.Clear(RGB(0x0F, 0xF0, 0x33));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0x00, 0x11));
  HGDIOBJ old = SelectObject(c.dc, pen);
  EXPECT_EQ(SetROP2(c.dc, R2_XORPEN), R2_COPYPEN);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 2, 0);
  SetROP2(c.dc, R2_NOT);
  LineTo(c.dc, 4, 0);
  EXPECT_EQ(c.At(0, 0), RGB(0xF0, 0xF0, 0x22));
  EXPECT_EQ(c.At(2, 0), RGB(0xF0, 0x0F, 0xCC));
  EXPECT_EQ(c.At(4, 0), RGB(0x0F, 0xF0, 0x33));
  EXPECT_EQ(SetROP2(c.dc, 0), 0);  // out of range
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

TEST_F(Lines, AnisotropicMappingScalesCoordinatesAndWidePens) {
  Canvas c(200, 160);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 1000, 800, nullptr);
  SetViewportExtEx(c.dc, 200, 160, nullptr);
  POINT p{500, 400};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p, (POINT{100, 80}));
  DPtoLP(c.dc, &p, 1);
  EXPECT_EQ(p, (POINT{500, 400}));
  // Width 1 stays one pixel; width 10 (logical) becomes 2 pixels.
  HPEN thin = CreatePen(PS_SOLID, 1, 0), wide = CreatePen(PS_SOLID, 10, 0);
  HGDIOBJ old = SelectObject(c.dc, thin);
  MoveToEx(c.dc, 0, 100, nullptr);
  LineTo(c.dc, 1000, 100);
  SelectObject(c.dc, wide);
  MoveToEx(c.dc, 0, 500, nullptr);
  LineTo(c.dc, 1000, 500);
  int thinRows = 0, wideRows = 0;
  for (int y = 0; y < 160; ++y) {
    thinRows += c.At(50, y) == 0 && y < 50;
    wideRows += c.At(50, y) == 0 && y >= 50;
  }
  EXPECT_EQ(thinRows, 1);
  EXPECT_EQ(c.At(50, 20), 0u);
  EXPECT_EQ(wideRows, 2);
  SelectObject(c.dc, old);
  DeleteObject(thin);
  DeleteObject(wide);
  // Zero extents are refused.
  EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 5, nullptr));
}

// A trace's path over columns from x0 on: perColumn points a column (1 to 6
// at random for 0), each a random step of at most maxStep rows from the one
// before, kept within -40..160 but for huge steps, moved down by yOffset;
// with wander some points go left or skip a column.
struct TracePath {
  std::vector<POINT> points;
  std::vector<uint32_t> counts;  // points a column
};
TracePath RandomTracePath(uint32_t& seed, int x0, int columns, int maxStep, int perColumn, int yOffset, bool wander) {
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % n);
  };
  TracePath path;
  int y = 60;
  for (int x = x0; x < x0 + columns; ++x) {
    const int m = perColumn > 0 ? perColumn : 1 + next(6);
    path.counts.push_back(static_cast<uint32_t>(m));
    for (int i = 0; i < m; ++i) {
      const int64_t ny = static_cast<int64_t>(y) + next(2 * static_cast<uint32_t>(maxStep) + 1) - maxStep;
      y = static_cast<int>(maxStep > 1000 ? ny : std::clamp<int64_t>(ny, -40, 160));
      int px = x;
      if (wander && next(10) == 0) px = x + next(5) - 2;
      path.points.push_back(POINT{px, y + yOffset});
    }
  }
  return path;
}

// A black pen on white sets the same pixels under the plain copy mode and
// under the mask mode, which draws segment by segment: so a path of a
// trace (never going left, a column at a time) drawn both ways must agree,
// whatever its steps, its clip and its coordinates.
TEST_F(Lines, TracePathsDrawTheSegmentsPixels) {
  struct Case {
    const char* name;
    int maxStep;    // largest row step between points
    int perColumn;  // points per column, 0 for random 1..6
    bool clip;      // a clip rectangle inside the bitmap
    int yOffset;    // rows added to every point
    bool wander;    // some steps go left or skip a column
  };
  const Case cases[] = {
      {"dense, small steps", 3, 0, false, 0, false},       {"dense, steep steps", 60, 0, false, 0, false},
      {"one point a column", 40, 1, false, 0, false},      {"clipped", 50, 0, true, 0, false},
      {"far above and below", 300, 0, false, -150, false}, {"huge rows", 2000000000, 2, false, 0, false},
      {"going left and skipping", 20, 0, false, 0, true},
  };
  uint32_t seed = 99;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<POINT> pts = RandomTracePath(seed, -3, 128, k.maxStep, k.perColumn, k.yOffset, k.wander).points;
    std::vector<std::string> pictures[2];
    for (int mode = 0; mode < 2; ++mode) {
      Canvas c(120, 120);
      HPEN pen = CreatePen(PS_SOLID, 1, 0);
      HGDIOBJ old = SelectObject(c.dc, pen);
      SetROP2(c.dc, mode == 0 ? R2_COPYPEN : R2_MASKPEN);
      if (k.clip) IntersectClipRect(c.dc, 17, 9, 101, 97);
      EXPECT_TRUE(Polyline(c.dc, pts.data(), static_cast<int>(pts.size())));
      pictures[mode] = c.Picture();
      SelectObject(c.dc, old);
      DeleteObject(pen);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
  }
}

// A path given column by column draws what Polyline draws with the same
// points, under every pen, mix mode, mapping, clip and bitmap kind, and
// records the same call; the thin solid pen in copy mode takes the column
// runs, everything else Polyline itself.
TEST_F(Lines, ColumnPathsDrawWhatPolylineDraws) {
  struct Case {
    const char* name;
    int maxStep;    // largest row step between points
    int perColumn;  // points per column, 0 for random 1..6
    int columns;
    int x0;
    int style;  // pen style
    int width;  // pen width
    int rop2;
    bool clip;     // a clip rectangle inside the bitmap
    POINT origin;  // viewport origin
    bool mono;     // a monochrome bitmap
    bool record;   // a recorder on the DC
    int yOffset;   // rows added to every point
  };
  const Case cases[] = {
      {"dense", 4, 0, 130, -3, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"steep", 70, 0, 130, -3, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"one point a column", 30, 1, 130, -3, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"many points a column", 9, 25, 40, 30, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"clipped", 50, 0, 130, -3, PS_SOLID, 1, R2_COPYPEN, true, {0, 0}, false, false, 0},
      {"columns left and right of the bitmap", 20, 0, 300, -90, PS_SOLID, 1, R2_COPYPEN, true, {0, 0}, false, false, 0},
      {"moved origin", 20, 0, 130, -3, PS_SOLID, 1, R2_COPYPEN, true, {-17, 23}, false, false, 0},
      {"far above and below", 300, 0, 130, -3, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, -150},
      {"huge rows", 2000000000, 2, 130, -3, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"xor", 20, 0, 130, -3, PS_SOLID, 1, R2_XORPEN, false, {0, 0}, false, false, 0},
      {"dotted", 20, 0, 130, -3, PS_DOT, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"wide", 20, 0, 130, -3, PS_SOLID, 3, R2_COPYPEN, true, {0, 0}, false, false, 0},
      {"monochrome", 20, 0, 130, -3, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, true, false, 0},
      {"recorded", 20, 0, 130, -3, PS_SOLID, 1, R2_COPYPEN, false, {5, 0}, false, true, 0},
      {"one segment", 20, 1, 2, 40, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"two points in one column", 20, 2, 1, 40, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
      {"one column", 20, 9, 1, 40, PS_SOLID, 1, R2_COPYPEN, false, {0, 0}, false, false, 0},
  };
  uint32_t seed = 7;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const TracePath path = RandomTracePath(seed, k.x0, k.columns, k.maxStep, k.perColumn, k.yOffset, false);
    const std::vector<POINT>& pts = path.points;
    const std::vector<uint32_t>& counts = path.counts;
    std::vector<LONG> ys;
    for (const POINT& p : pts) ys.push_back(p.y);
    // Polyline, the columns, and for the copy mode on white Polyline under
    // the mask mode too (a solid pen), which draws segment by segment the
    // same pixels.
    std::vector<uint32_t> pictures[3];
    std::vector<GdiRecord> records[3];
    const int ways = k.rop2 == R2_COPYPEN && k.style == PS_SOLID ? 3 : 2;
    for (int way = 0; way < ways; ++way) {
      // A colour memory DC owns its bitmap; a monochrome one is selected.
      HDC dc = k.mono ? CreateCompatibleDC(nullptr) : GdiCreateMemoryDC(120, 120);
      HBITMAP bitmap = k.mono ? CreateBitmap(120, 120, 1, 1, nullptr) : nullptr;
      HGDIOBJ oldBitmap = bitmap != nullptr ? SelectObject(dc, bitmap) : nullptr;
      RECT all{0, 0, 120, 120};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      HPEN pen = CreatePen(k.style, k.width, RGB(0, 0, 0x80));
      HGDIOBJ old = SelectObject(dc, pen);
      SetROP2(dc, way == 2 ? R2_MASKPEN : k.rop2);
      SetViewportOrgEx(dc, k.origin.x, k.origin.y, nullptr);
      if (k.clip) IntersectClipRect(dc, 17 - k.origin.x, 9 - k.origin.y, 101 - k.origin.x, 97 - k.origin.y);
      GdiRecordLog log;
      if (k.record) GdiSetRecorder(dc, &log);
      if (way != 1)
        EXPECT_TRUE(Polyline(dc, pts.data(), static_cast<int>(pts.size())));
      else
        EXPECT_TRUE(GdiPolylineColumns(dc, k.x0, counts.data(), counts.size(), ys.data(), ys.size()));
      GdiSetRecorder(dc, nullptr);
      records[way] = log.records;
      GdiPixels px{};
      ASSERT_TRUE(GdiGetDCPixels(dc, &px));
      pictures[way].assign(px.bits, px.bits + 120 * 120);
      SelectObject(dc, old);
      DeleteObject(pen);
      if (bitmap != nullptr) {
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
      }
      DeleteDC(dc);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    if (ways == 3) {
      EXPECT_EQ(pictures[2], pictures[1]);
    }
    // Rows of the huge steps mostly miss the bitmap; every other path shows.
    if (k.maxStep <= 1000) {
      EXPECT_NE(std::count(pictures[1].begin(), pictures[1].end(), pictures[1][0]), 120 * 120) << "nothing drawn";
    }
    ASSERT_EQ(records[0].size(), records[1].size());
    for (size_t i = 0; i < records[0].size(); ++i) {
      EXPECT_EQ(records[0][i].function, records[1][i].function);
      EXPECT_EQ(records[0][i].points, records[1][i].points);
    }
    if (k.record) {
      EXPECT_EQ(records[1].size(), 1u);
    }
  }
}

// Counts that do not describe the points are refused, with nothing drawn.
TEST_F(Lines, ColumnPathsOfBadCountsAreRefused) {
  Canvas c(40, 40);
  const LONG ys[] = {5, 9, 14, 3, 20};
  const uint32_t good[] = {2, 1, 2};
  const uint32_t zero[] = {2, 0, 3};
  const uint32_t few[] = {2, 1, 1};
  const uint32_t many[] = {2, 1, 3};
  const uint32_t huge[] = {2, 0xFFFFFFFFu, 4};
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, zero, 3, ys, 5));
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, few, 3, ys, 5));
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, many, 3, ys, 5));
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, huge, 3, ys, 5));
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, good, 3, ys, 1));
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, good, 0, ys, 5));
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, nullptr, 3, ys, 5));
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 3, good, 3, nullptr, 5));
  // The last column would lie past the coordinate range.
  EXPECT_FALSE(GdiPolylineColumns(c.dc, 0x7FFFFFFF - 1, good, 3, ys, 5));
  EXPECT_FALSE(GdiPolylineColumns(nullptr, 3, good, 3, ys, 5));
  EXPECT_TRUE(c.Lit().empty());
  EXPECT_TRUE(GdiPolylineColumns(c.dc, 3, good, 3, ys, 5));
  EXPECT_FALSE(c.Lit().empty());
}

}  // namespace
