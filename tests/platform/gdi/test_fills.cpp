// Fills: rectangles, polygons, regions, ellipses, pies, 3-D edges, pixels
// and clipping.
#include <functional>
#include <set>

#include "canvas.h"

namespace {

using Fills = NoLeaks;
using Pic = std::vector<std::string>;

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
const std::vector<std::pair<char, COLORREF>> kKey = {{'R', kRed}, {'B', kBlue}};

// Selects a pen and a brush for the life of the object.
struct Tools {
  Tools(HDC d, HPEN p, HBRUSH b) : dc(d), pen(p), brush(b) {
    oldPen = SelectObject(dc, p);
    oldBrush = SelectObject(dc, b);
  }
  ~Tools() {
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  HDC dc;
  HPEN pen;
  HBRUSH brush;
  HGDIOBJ oldPen, oldBrush;
};

// The number of lit pixels 8-connected to `from`.
size_t EightConnectedPiece(std::pair<int, int> from, const std::function<bool(int, int)>& lit) {
  std::vector<std::pair<int, int>> todo{from};
  std::set<std::pair<int, int>> seen{from};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (lit(x + dx, y + dy) && seen.insert({x + dx, y + dy}).second) todo.push_back({x + dx, y + dy});
  }
  return seen.size();
}

// A tall narrow thin ellipse leaves out its top and bottom rows, as the
// reference pictures of every box up to 40 x 40 show: 3 wide from 8 high,
// 4 wide from 7, 5 wide from 32, 6 wide from 20 and 8 wide at 40.
bool ReachesTopRow(int w, int h) {
  switch (w) {
    case 3:
      return h < 8;
    case 4:
      return h < 7;
    case 5:
      return h < 32;
    case 6:
      return h < 20;
    case 8:
      return h < 40;
    default:
      return true;
  }
}

TEST_F(Fills, FillRectExcludesRightAndBottom) {
  Canvas c(7, 5);
  HBRUSH b = CreateSolidBrush(kRed);
  RECT rc{2, 1, 5, 3};
  EXPECT_NE(FillRect(c.dc, &rc, b), 0);
  RECT inverted{5, 3, 2, 1};
  EXPECT_NE(FillRect(c.dc, &inverted, b), 0);  // nothing to fill, not an error
  EXPECT_EQ(c.Picture(0, 0, 7, 5, kKey), (Pic{".......", "..RRR..", "..RRR..", ".......", "......."}));
  DeleteObject(b);
}

TEST_F(Fills, RectangleOutlineInsideAndInterior) {
  Canvas c(8, 7);
  {
    Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
    Rectangle(c.dc, 1, 1, 7, 6);
  }
  EXPECT_EQ(c.Picture(0, 0, 8, 7, kKey),
            (Pic{"........", ".RRRRRR.", ".RBBBBR.", ".RBBBBR.", ".RBBBBR.", ".RRRRRR.", "........"}));
  // A null brush leaves the interior; a null pen fills [l, r-1) x [t, b-1).
  c.Clear();
  HGDIOBJ old = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 1, 1, 7, 6);
  EXPECT_EQ(c.Picture(0, 0, 8, 7, kKey),
            (Pic{"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........"}));
  c.Clear();
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 1, 1, 7, 6);
  EXPECT_EQ(c.Picture(0, 0, 8, 7, kKey),
            (Pic{"........", ".#####..", ".#####..", ".#####..", ".#####..", "........", "........"}));
  SelectObject(c.dc, old);
  SelectObject(c.dc, oldPen);
}

TEST_F(Fills, PolygonFillModes) {
  // An outer square and an inner one wound the same way.
  const POINT pts[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}, {2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(10, 10);
    HGDIOBJ oldPen = SelectObject(c.dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(c.dc, mode);
    ASSERT_TRUE(Polygon(c.dc, pts, 10));
    Pic expect = mode == ALTERNATE ? Pic{"########..", "########..", "##....##..", "##....##..", "##....##..",
                                         "##....##..", "########..", "########..", "..........", ".........."}
                                   : Pic{"########..", "########..", "########..", "########..", "########..",
                                         "########..", "########..", "########..", "..........", ".........."};
    EXPECT_EQ(c.Picture(), expect) << mode;
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
  }
}

TEST_F(Fills, PolygonOutlineClosesThePath) {
  Canvas c(8, 8);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  const POINT tri[] = {{1, 1}, {6, 1}, {1, 6}};
  Polygon(c.dc, tri, 3);
  EXPECT_EQ(c.Picture(0, 0, 8, 8, kKey),
            (Pic{"........", ".RRRRRR.", ".RBBBR..", ".RBBR...", ".RBR....", ".RR.....", ".R......", "........"}));
}

// The left pentagon marker's region: vertices (x-8,y) (x-3,y-5) (x+9,y-5)
// (x+9,y+6) (x-3,y+6).  Row y+k spans x-8+|k| .. x+8 for k = -5..5 (the
// slanted lower edge rounds up at the half rows), 157 pixels in all.
TEST_F(Fills, PentagonRegionPixels) {
  auto pentagon = [](int x, int y) {
    const POINT v[] = {{x - 8, y}, {x - 3, y - 5}, {x + 9, y - 5}, {x + 9, y + 6}, {x - 3, y + 6}};
    return CreatePolygonRgn(v, 5, ALTERNATE);
  };
  Canvas c(40, 40);
  HRGN rgn = pentagon(20, 20);
  HBRUSH b = CreateSolidBrush(0);
  ASSERT_TRUE(FillRgn(c.dc, rgn, b));
  const int starts[] = {-3, -4, -5, -6, -7, -8, -7, -6, -5, -4, -3};
  int total = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      int k = y - 20;
      bool expected = k >= -5 && k <= 5 && x - 20 >= starts[k + 5] && x - 20 <= 8;
      EXPECT_EQ(c.At(x, y) == 0, expected) << x << "," << y;
      total += c.At(x, y) == 0;
    }
  EXPECT_EQ(total, 157);
  RECT box{};
  EXPECT_EQ(GetRgnBox(rgn, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 12);
  EXPECT_EQ(box.top, 15);
  EXPECT_EQ(box.right, 29);
  EXPECT_EQ(box.bottom, 26);
  EXPECT_TRUE(PtInRegion(rgn, 12, 20));
  EXPECT_FALSE(PtInRegion(rgn, 29, 20));
  EXPECT_FALSE(PtInRegion(rgn, 20, 26));
  DeleteObject(rgn);
  // At (0, 0) the region has negative coordinates; only the bitmap clips it.
  Canvas d(20, 20);
  rgn = pentagon(0, 0);
  FillRgn(d.dc, rgn, b);
  EXPECT_EQ(d.Lit().size(), 6u * 9u);
  // Moved into view through the window origin, the whole marker shows.
  d.Clear();
  SetWindowOrgEx(d.dc, -10, -10, nullptr);
  FillRgn(d.dc, rgn, b);
  EXPECT_EQ(d.Lit().size(), 157u);
  DeleteObject(rgn);
  DeleteObject(b);
}

TEST_F(Fills, RegionCombinations) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    POINT in, out;
    RECT box;
  };
  const Case cases[] = {{RGN_AND, {7, 7}, {2, 2}, {5, 5, 10, 10}},
                        {RGN_OR, {2, 12 - 10}, {2, 12}, {0, 0, 15, 15}},
                        {RGN_XOR, {12, 12}, {7, 7}, {0, 0, 15, 15}},
                        {RGN_DIFF, {2, 2}, {7, 7}, {0, 0, 10, 10}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    EXPECT_NE(CombineRgn(r, a, b, k.mode), ERROR);
    EXPECT_TRUE(PtInRegion(r, k.in.x, k.in.y));
    EXPECT_FALSE(PtInRegion(r, k.out.x, k.out.y));
    RECT box{};
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, k.box.left);
    EXPECT_EQ(box.top, k.box.top);
    EXPECT_EQ(box.right, k.box.right);
    EXPECT_EQ(box.bottom, k.box.bottom);
  }
  EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_AND), ERROR);
  EXPECT_EQ(CombineRgn(r, a, b, 99), ERROR);
  EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_COPY), SIMPLEREGION);
  for (HRGN h : {a, b, r}) DeleteObject(h);
}

TEST_F(Fills, EllipseIsSymmetricAndFitsItsBox) {
  for (int size : {5, 10, 11, 24}) {
    SCOPED_TRACE(size);
    Canvas c(size + 4, size + 4);
    Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
    Ellipse(c.dc, 2, 2, 2 + size, 2 + size);
    int lo = 2, hi = 2 + size - 1;
    bool top = false, left = false, bottom = false, right = false;
    for (int y = 0; y < size + 4; ++y)
      for (int x = 0; x < size + 4; ++x) {
        COLORREF v = c.At(x, y);
        if (v == 0xFFFFFF) continue;
        EXPECT_TRUE(x >= lo && x <= hi && y >= lo && y <= hi) << x << "," << y;
        EXPECT_EQ(c.At(lo + hi - x, y), v) << x << "," << y;
        EXPECT_EQ(c.At(x, lo + hi - y), v) << x << "," << y;
        EXPECT_EQ(c.At(y, x), v) << x << "," << y;
        top |= y == lo, bottom |= y == hi, left |= x == lo, right |= x == hi;
        // Every outline pixel touches the outside; interior pixels do not.
        bool edge = c.At(x - 1, y) == 0xFFFFFF || c.At(x + 1, y) == 0xFFFFFF || c.At(x, y - 1) == 0xFFFFFF ||
                    c.At(x, y + 1) == 0xFFFFFF;
        EXPECT_EQ(v == kRed, edge) << x << "," << y;
      }
    EXPECT_TRUE(top && bottom && left && right);
    EXPECT_EQ(c.At(2 + size / 2, 2 + size / 2), size > 2 ? kBlue : kRed);
  }
}

// Pie: counter-clockwise from the start radial (east) to the end radial
// (north) gives the upper right quarter.
TEST_F(Fills, PieSweepsCounterClockwise) {
  Canvas c(21, 21);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  ASSERT_TRUE(Pie(c.dc, 0, 0, 21, 21, 21, 10, 10, 0));
  EXPECT_EQ(c.At(15, 5), kBlue);
  EXPECT_EQ(c.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(c.At(5, 15), 0xFFFFFFu);
  EXPECT_EQ(c.At(15, 15), 0xFFFFFFu);
  EXPECT_EQ(c.At(10, 10), kRed);  // the centre lies on both radials
  c.Clear();
  // Swapped radials: the other three quarters.
  Pie(c.dc, 0, 0, 21, 21, 10, 0, 21, 10);
  EXPECT_EQ(c.At(15, 5), 0xFFFFFFu);
  EXPECT_EQ(c.At(5, 5), kBlue);
  EXPECT_EQ(c.At(5, 15), kBlue);
  EXPECT_EQ(c.At(15, 15), kBlue);
}

TEST_F(Fills, DrawEdgeGeometry) {
  const std::vector<std::pair<char, COLORREF>> key = {
      {'H', 0xFFFFFF}, {'L', 0xE3E3E3}, {'S', 0xA0A0A0}, {'D', 0x696969}, {'.', RGB(0, 128, 0)}};
  struct Case {
    UINT edge, flags;
    Pic pic;
  };
  const std::vector<Case> cases = {
      {EDGE_RAISED, BF_RECT, {"LLLLLD", "LHHHSD", "LH..SD", "LSSSSD", "DDDDDD"}},
      {EDGE_SUNKEN, BF_RECT, {"SSSSSH", "SDDDLH", "SD..LH", "SLLLLH", "HHHHHH"}},
      {EDGE_ETCHED, BF_RECT, {"SSSSSH", "SHHHSH", "SH..SH", "SSSSSH", "HHHHHH"}},
      {EDGE_BUMP, BF_RECT, {"LLLLLD", "LDDDLD", "LD..LD", "LLLLLD", "DDDDDD"}},
      {EDGE_RAISED, BF_BOTTOM, {"......", "......", "......", "SSSSSS", "DDDDDD"}},
      {EDGE_SUNKEN, BF_LEFT | BF_TOP, {"SSSSS.", "SDDDD.", "SD....", "SD....", "......"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.edge << " " << k.flags);
    Canvas c(6, 5);
    c.Clear(RGB(0, 128, 0));
    RECT rc{0, 0, 6, 5};
    EXPECT_TRUE(DrawEdge(c.dc, &rc, k.edge, k.flags));
    EXPECT_EQ(c.Picture(0, 0, 6, 5, key), k.pic);
  }
  Canvas c(6, 5);
  RECT rc{0, 0, 6, 5};
  DrawEdge(c.dc, &rc, EDGE_BUMP, BF_RECT | BF_ADJUST);
  EXPECT_EQ(rc.left, 2);
  EXPECT_EQ(rc.bottom, 3);
}

// Hatch lines every eighth row/column from the device origin; the rest takes
// the background colour under OPAQUE and stays under TRANSPARENT.
TEST_F(Fills, HatchBrushes) {
  Canvas c(16, 9);
  HBRUSH h = CreateHatchBrush(HS_CROSS, 0);
  ASSERT_NE(h, nullptr);
  RECT rc{0, 0, 16, 9};
  SetBkColor(c.dc, kRed);
  FillRect(c.dc, &rc, h);
  EXPECT_EQ(c.At(8, 3), 0u);
  EXPECT_EQ(c.At(3, 8), 0u);
  EXPECT_EQ(c.At(3, 3), kRed);
  c.Clear();
  SetBkMode(c.dc, TRANSPARENT);
  FillRect(c.dc, &rc, h);
  EXPECT_EQ(c.At(3, 3), 0xFFFFFFu);
  EXPECT_EQ(c.At(0, 5), 0u);
  EXPECT_EQ(CreateHatchBrush(17, 0), nullptr);
  DeleteObject(h);
}

TEST_F(Fills, PixelsClipAndMonochrome) {
  Canvas c(4, 4);
  EXPECT_EQ(SetPixel(c.dc, 1, 2, RGB(10, 20, 30)), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(10, 20, 30));
  for (POINT p : {POINT{-1, 0}, POINT{4, 0}, POINT{0, 4}, POINT{0, -1}}) {
    EXPECT_EQ(SetPixel(c.dc, p.x, p.y, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc, p.x, p.y), CLR_INVALID);
  }
  EXPECT_EQ(IntersectClipRect(c.dc, 1, 1, 3, 3), SIMPLEREGION);
  HBRUSH b = CreateSolidBrush(0);
  RECT all{-100, -100, 100, 100};
  FillRect(c.dc, &all, b);
  EXPECT_EQ(c.Picture(), (Pic{"....", ".##.", ".##.", "...."}));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), CLR_INVALID);  // outside the clip
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), 0xFFFFFFu);
  // On a monochrome bitmap a colour becomes the nearer of black and white.
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono, bm);
  EXPECT_EQ(SetPixel(mono, 0, 0, RGB(200, 200, 200)), 0xFFFFFFu);
  EXPECT_EQ(SetPixel(mono, 1, 0, RGB(255, 0, 0)), 0u);
  SelectObject(mono, old);
  DeleteObject(bm);
  DeleteDC(mono);
  DeleteObject(b);
}

TEST_F(Fills, HugeShapesAreClippedQuickly) {
  Canvas c(50, 50);
  Tools t(c.dc, CreatePen(PS_SOLID, 3, kRed), CreateSolidBrush(kBlue));
  EXPECT_TRUE(Rectangle(c.dc, -2000000000, -2000000000, 2000000000, 2000000000));
  EXPECT_EQ(c.At(25, 25), kBlue);
  EXPECT_TRUE(Ellipse(c.dc, -100000000, -100000000, 100000000, 100000000));
  const POINT tri[] = {{-100000000, -100000000}, {100000000, 0}, {-100000000, 100000000}};
  EXPECT_TRUE(Polygon(c.dc, tri, 3));
  HRGN r = CreatePolygonRgn(tri, 3, WINDING);
  EXPECT_TRUE(FillRgn(c.dc, r, t.brush));
  RECT box{};
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, -100000000);
  DeleteObject(r);
  EXPECT_EQ(c.At(25, 25), kBlue);
}

}  // namespace

// A one-pixel pen gives the thin outline GDI draws: a 3 x 3 box leaves its
// four corners blank, and a 1 x 1 box draws nothing at all.
TEST_F(Fills, ThinEllipseOutlineOfSmallBoxes) {
  Canvas c(80, 10);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  ASSERT_TRUE(Ellipse(c.dc, 45, 2, 48, 5));
  EXPECT_EQ(c.Picture(44, 1, 5, 5, {{'R', kRed}, {'B', kBlue}}),
            (std::vector<std::string>{".....", "..R..", ".RBR.", "..R..", "....."}));
  ASSERT_TRUE(Ellipse(c.dc, 75, 2, 76, 3));
  for (int y = 0; y < 10; ++y)
    for (int x = 70; x < 80; ++x) EXPECT_EQ(c.At(x, y), 0xFFFFFFu) << x << "," << y;
  c.Clear();
  ASSERT_TRUE(Ellipse(c.dc, 2, 2, 7, 7));
  EXPECT_EQ(c.Picture(2, 2, 5, 5, {{'R', kRed}, {'B', kBlue}}),
            (std::vector<std::string>{".RRR.", "RBBBR", "RBBBR", "RBBBR", ".RRR."}));
}

// At every size the outline is one 8-connected ring. It takes one pixel per
// row where the curve is steep and one per column where it is flat; where
// the steep part gives way to the flat one its pixels may form an L-shaped
// corner of three outline pixels, and that happens at most once in each
// quarter of the box, never elsewhere.
TEST_F(Fills, ThinEllipseOutlineIsEightConnectedWithoutShoulders) {
  for (int w : {4, 6, 9, 13, 20, 31, 40})
    for (int h : {4, 7, 12, 25, 40}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      Canvas c(w + 4, h + 4);
      Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
      Ellipse(c.dc, 2, 2, 2 + w, 2 + h);
      auto red = [&](int x, int y) { return x >= 0 && y >= 0 && x < w + 4 && y < h + 4 && c.At(x, y) == kRed; };
      std::vector<std::pair<int, int>> ring;
      int corners = 0;  // in the upper left quarter
      for (int y = 0; y < h + 4; ++y)
        for (int x = 0; x < w + 4; ++x)
          if (red(x, y)) {
            ring.emplace_back(x, y);
            bool corner = false;
            for (int sx : {-1, 1})
              for (int sy : {-1, 1}) corner |= red(x + sx, y) && red(x, y + sy) && !red(x + sx, y + sy);
            if (corner && 2 * (x - 2) <= w - 1 && 2 * (y - 2) <= h - 1) ++corners;
          }
      EXPECT_LE(corners, 1);
      ASSERT_FALSE(ring.empty());
      EXPECT_EQ(EightConnectedPiece(ring.front(), red), ring.size());
      // It touches all four sides of the box and never leaves it.
      for (auto [x, y] : ring) EXPECT_TRUE(x >= 2 && x < 2 + w && y >= 2 && y < 2 + h) << x << "," << y;
      EXPECT_TRUE(red(2, 2 + (h - 1) / 2) && red(1 + w, 2 + (h - 1) / 2));
      EXPECT_EQ(red(2 + (w - 1) / 2, 2) && red(2 + (w - 1) / 2, 1 + h), ReachesTopRow(w, h));
    }
}

// A pie's radials start at the centre pixel ((l + r) / 2, (t + b) / 2): the
// east radial of Pie(2, 20, 32, 50, ...) runs along row 35.
TEST_F(Fills, PieRadialsStartAtTheCentrePixel) {
  Canvas c(40, 60);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  ASSERT_TRUE(Pie(c.dc, 2, 20, 32, 50, 30, 35, 17, 20));
  for (int x = 17; x <= 23; ++x) EXPECT_EQ(c.At(x, 35), kRed) << x;
  for (int x = 18; x <= 23; ++x) EXPECT_EQ(c.At(x, 34), kBlue) << x;
  // The north radial runs along column 17 and nothing lies below row 35 or
  // left of column 17.
  for (int y = 22; y <= 35; ++y) EXPECT_EQ(c.At(17, y), kRed) << y;
  for (int x = 0; x < 40; ++x) EXPECT_EQ(c.At(x, 36), 0xFFFFFFu) << x;
  for (int y = 0; y < 60; ++y) EXPECT_EQ(c.At(16, y), 0xFFFFFFu) << y;
}

// At every size, even or odd, flat or tall, the one-pixel outline is one
// closed ring: symmetric about the box's centre lines, inside the box and
// touching its left and right sides (and its top and bottom but where it is
// tall and narrow), every pen pixel next to the outside and no brush pixel
// next to it.
namespace {
void ExpectThinEllipseRing(int w, int h) {
  SCOPED_TRACE(testing::Message() << w << "x" << h);
  Canvas c(w + 4, h + 4);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  ASSERT_TRUE(Ellipse(c.dc, 2, 2, 2 + w, 2 + h));
  auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w + 4 || y >= h + 4 ? 0xFFFFFFu : c.At(x, y); };
  auto red = [&](int x, int y) { return at(x, y) == kRed; };
  std::pair<int, int> first{-1, -1};
  size_t pen = 0;
  bool top = false, bottom = false, left = false, right = false;
  for (int y = 0; y < h + 4; ++y)
    for (int x = 0; x < w + 4; ++x) {
      const COLORREF v = at(x, y);
      EXPECT_EQ(at(w + 3 - x, y), v) << x << "," << y;
      EXPECT_EQ(at(x, h + 3 - y), v) << x << "," << y;
      if (v == 0xFFFFFF) continue;
      EXPECT_TRUE(x >= 2 && x < 2 + w && y >= 2 && y < 2 + h) << x << "," << y;
      const bool outside =
          at(x - 1, y) == 0xFFFFFF || at(x + 1, y) == 0xFFFFFF || at(x, y - 1) == 0xFFFFFF || at(x, y + 1) == 0xFFFFFF;
      EXPECT_EQ(v == kRed, outside) << x << "," << y;
      if (v == kRed && pen++ == 0) first = {x, y};
      top |= y == 2, bottom |= y == 1 + h, left |= x == 2, right |= x == 1 + w;
    }
  ASSERT_GT(pen, 0u);
  EXPECT_EQ(EightConnectedPiece(first, red), pen);
  EXPECT_TRUE(left && right);
  EXPECT_EQ(top && bottom, ReachesTopRow(w, h));
}
}  // namespace

TEST_F(Fills, ThinEllipseOutlineIsAClosedRingAtEverySize) {
  const std::pair<int, int> sizes[] = {{8, 8},   {16, 16}, {10, 15}, {15, 10}, {12, 24}, {24, 12}, {17, 21},
                                       {2, 9},   {9, 2},   {3, 7},   {7, 3},   {20, 12}, {12, 20}, {30, 30},
                                       {31, 31}, {40, 6},  {6, 40},  {2, 2},   {4, 4},   {64, 33}};
  for (auto [w, h] : sizes) ExpectThinEllipseRing(w, h);
  Canvas c(12, 12);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  ASSERT_TRUE(Ellipse(c.dc, 2, 2, 10, 10));
  EXPECT_EQ(c.Picture(2, 2, 8, 8, kKey),
            (Pic{"..RRRR..", ".RBBBBR.", "RBBBBBBR", "RBBBBBBR", "RBBBBBBR", "RBBBBBBR", ".RBBBBR.", "..RRRR.."}));
}

// Every box up to 40 x 40 gives such a ring: where the steep part of the
// curve meets the flat one, the ring still closes and the brush never
// reaches the outside.
TEST_F(Fills, ThinEllipseOutlineIsAClosedRingAtEverySmallSize) {
  for (int w = 2; w <= 40; ++w)
    for (int h = 2; h <= 40; ++h) {
      ExpectThinEllipseRing(w, h);
      if (HasFailure()) return;
    }
}

// The thin outlines of a flat ellipse (the reference picture of a 20 x 12
// box) and of two pies on a 30 x 30 box: the east and north radials of the
// first run along the centre pixel's row and column.
TEST_F(Fills, ThinOutlinesOfAFlatEllipseAndTwoPies) {
  Canvas c(80, 52);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  ASSERT_TRUE(Ellipse(c.dc, 52, 2, 72, 14));
  ASSERT_TRUE(Pie(c.dc, 2, 20, 32, 50, 30, 35, 17, 20));
  ASSERT_TRUE(Pie(c.dc, 40, 20, 70, 50, 41, 49, 69, 49));
  EXPECT_EQ(c.Picture(51, 1, 22, 14, kKey),
            (Pic{"......................", ".......RRRRRRRR.......", ".....RRBBBBBBBBRR.....", "...RRBBBBBBBBBBBBRR...",
                 "..RBBBBBBBBBBBBBBBBR..", ".RBBBBBBBBBBBBBBBBBBR.", ".RBBBBBBBBBBBBBBBBBBR.", ".RBBBBBBBBBBBBBBBBBBR.",
                 ".RBBBBBBBBBBBBBBBBBBR.", "..RBBBBBBBBBBBBBBBBR..", "...RRBBBBBBBBBBBBRR...", ".....RRBBBBBBBBRR.....",
                 ".......RRRRRRRR.......", "......................"}));
  EXPECT_EQ(
      c.Picture(16, 19, 17, 18, kKey),
      (Pic{".................", ".RRRR............", ".RBBBRR..........", ".RBBBBBRR........", ".RBBBBBBBR.......",
           ".RBBBBBBBBR......", ".RBBBBBBBBBR.....", ".RBBBBBBBBBBR....", ".RBBBBBBBBBBBR...", ".RBBBBBBBBBBBR...",
           ".RBBBBBBBBBBBBR..", ".RBBBBBBBBBBBBR..", ".RBBBBBBBBBBBBBR.", ".RBBBBBBBBBBBBBR.", ".RBBBBBBBBBBBBBR.",
           ".RBBBBBBBBBBBBBR.", ".RRRRRRRRRRRRRRR.", "................."}));
  EXPECT_EQ(
      c.Picture(44, 34, 23, 17, kKey),
      (Pic{".......................", "...........R...........", "..........RBR..........", ".........RBBBR.........",
           "........RBBBBBR........", ".......RBBBBBBBR.......", "......RBBBBBBBBR.......", ".....RBBBBBBBBBBR......",
           "....RBBBBBBBBBBBBR.....", "...RBBBBBBBBBBBBBBR....", "..RBBBBBBBBBBBBBBBBR...", ".RBBBBBBBBBBBBBBBBBBR..",
           "..RBBBBBBBBBBBBBBBBR...", "...RRBBBBBBBBBBBBRR....", ".....RRBBBBBBBBRR......", ".......RRRRRRRR........",
           "......................."}));
}

// With a one-pixel pen a pie's and an arc's curve is the outline Ellipse
// draws in the same box: where the ellipse has its pen the pie has its pen
// or nothing (never its brush), the pie stays inside the ellipse, and the
// arc's pixels are the ellipse's outline pixels, which the pie draws too.
TEST_F(Fills, ThinPieAndArcFollowTheEllipseOutline) {
  struct Case {
    RECT box;
    POINT from, to;
  };
  const Case cases[] = {{{2, 20, 32, 50}, {30, 35}, {17, 20}},  {{40, 20, 70, 50}, {41, 49}, {69, 49}},
                        {{5, 5, 25, 17}, {25, 11}, {5, 11}},    {{50, 2, 58, 10}, {50, 2}, {58, 10}},
                        {{10, 30, 17, 55}, {17, 30}, {10, 30}}, {{-1, -1, 88, 88}, {0, 87}, {87, 87}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.box.left << "," << k.box.top << "," << k.box.right << "," << k.box.bottom);
    Canvas e(90, 90), pie(90, 90), arc(90, 90);
    const RECT& b = k.box;
    {
      Tools t(e.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
      ASSERT_TRUE(Ellipse(e.dc, b.left, b.top, b.right, b.bottom));
    }
    {
      Tools t(pie.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
      ASSERT_TRUE(Pie(pie.dc, b.left, b.top, b.right, b.bottom, k.from.x, k.from.y, k.to.x, k.to.y));
    }
    {
      Tools t(arc.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
      ASSERT_TRUE(Arc(arc.dc, b.left, b.top, b.right, b.bottom, k.from.x, k.from.y, k.to.x, k.to.y));
    }
    size_t arcPixels = 0, piePixels = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 90; ++x) {
        const COLORREF ev = e.At(x, y), pv = pie.At(x, y), av = arc.At(x, y);
        if (pv != 0xFFFFFF) {
          ++piePixels;
          EXPECT_NE(ev, 0xFFFFFFu) << x << "," << y;
        }
        if (ev == kRed) {
          EXPECT_NE(pv, kBlue) << x << "," << y;
        }
        EXPECT_TRUE(av == 0xFFFFFF || av == kRed) << x << "," << y;
        if (av == kRed) {
          ++arcPixels;
          EXPECT_EQ(ev, kRed) << x << "," << y;
          EXPECT_EQ(pv, kRed) << x << "," << y;
        }
      }
    EXPECT_GT(arcPixels, 0u);
    EXPECT_GT(piePixels, arcPixels);
  }
}

// A one-pixel pen on a huge box traces only the visible part of the curve.
TEST_F(Fills, HugeThinShapesAreClippedQuickly) {
  Canvas c(50, 50);
  Tools t(c.dc, CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kBlue));
  const int big = 1000000000;
  EXPECT_TRUE(Ellipse(c.dc, -big, -big, big, big));
  EXPECT_EQ(c.At(25, 25), kBlue);
  c.Clear();
  // The upper left quarter: only its centre pixel, on both radials, shows.
  EXPECT_TRUE(Pie(c.dc, -big, -big, big, big, 0, -big, -big, 0));
  EXPECT_EQ(c.At(0, 0), kRed);
  EXPECT_EQ(c.At(25, 25), 0xFFFFFFu);
  c.Clear();
  EXPECT_TRUE(Arc(c.dc, -big, -big, big, big, 0, -big, -big, 0));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) EXPECT_EQ(c.At(x, y), 0xFFFFFFu) << x << "," << y;
  // The top of an upper half arc runs flat along row 10 through the view.
  EXPECT_TRUE(Arc(c.dc, -big, 10, big, big, big, big / 2, -big, big / 2));
  for (int x = 0; x < 50; ++x) {
    EXPECT_EQ(c.At(x, 9), 0xFFFFFFu) << x;
    EXPECT_EQ(c.At(x, 10), kRed) << x;
    EXPECT_EQ(c.At(x, 11), 0xFFFFFFu) << x;
  }
}

// A thin pie's two radials share pixels near the centre when its sweep is
// narrow; each outline pixel is still set once, so under R2_XORPEN the
// changed pixels are exactly those the plain copy mode paints.
TEST_F(Fills, ThinPieSetsEachOutlinePixelOnce) {
  const RECT boxes[] = {{2, 2, 11, 11}, {2, 20, 32, 50}};
  const POINT radials[][2] = {{{44, -5}, {37, -19}}, {{40, 0}, {41, 0}}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RECT& b = boxes[i];
    Canvas copy(60, 60), xored(60, 60);
    for (Canvas* c : {&copy, &xored}) {
      HPEN pen = CreatePen(PS_SOLID, 1, kRed);
      HGDIOBJ oldPen = SelectObject(c->dc, pen);
      HGDIOBJ oldBrush = SelectObject(c->dc, GetStockObject(NULL_BRUSH));
      if (c == &xored) SetROP2(c->dc, R2_XORPEN);
      ASSERT_TRUE(Pie(c->dc, b.left, b.top, b.right, b.bottom, radials[i][0].x, radials[i][0].y, radials[i][1].x,
                      radials[i][1].y));
      SelectObject(c->dc, oldPen);
      SelectObject(c->dc, oldBrush);
      DeleteObject(pen);
    }
    size_t painted = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool red = copy.At(x, y) == kRed;
        painted += red ? 1 : 0;
        EXPECT_EQ(xored.At(x, y), red ? (0xFFFFFFu ^ kRed) : 0xFFFFFFu) << x << "," << y;
      }
    EXPECT_GT(painted, 3u);
  }
}
