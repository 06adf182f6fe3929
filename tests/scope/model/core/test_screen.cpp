#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/screen/grid.h"
#include "common/screen/screen.h"
#include "model_fixture.h"

namespace {

struct LayoutCase {
  RECT screen;
  int xy;
  RECT main;
  RECT second;
};

void ExpectRect(const RECT& got, const RECT& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.right, want.right) << what;
  EXPECT_EQ(got.bottom, want.bottom) << what;
}

}  // namespace

TEST(ModelScreen, LayoutSnapsGridsToWholeMinorTicks) {
  const LayoutCase cases[] = {
      // 770 mod 50 = 20: 10 off each side; 560 is a multiple of 40.
      {{0, 0, 800, 600}, 0, {25, 15, 775, 575}, {300, 600, 500, 800}},
      // XY: 340 mod 40 = 20; the square grid goes 25 below the main one.
      {{0, 0, 800, 600}, 1, {25, 25, 775, 345}, {300, 370, 500, 570}},
      // Odd remainders: 771 mod 50 = 21 -> left += 10, right -= 11;
      // 561 mod 40 = 1 -> top += 0, bottom -= 1.
      {{0, 0, 801, 601}, 0, {25, 15, 775, 575}, {300, 600, 500, 800}},
      // Offset screen, 49 mod 50 and 39 mod 40 remainders.
      {{100, 50, 179, 129}, 0, {139, 84, 139, 84}, {39, 109, 239, 309}},
      // A window smaller than the insets: the grid collapses to zero size.
      {{0, 0, 20, 20}, 0, {10, 5, 10, 5}, {-90, 30, 110, 230}},
      {{0, 0, 0, 0}, 1, {0, -115, 0, -115}, {-100, -90, 100, 110}},
  };
  for (const LayoutCase& c : cases) {
    CScreen screen;
    screen.CreateGrids();
    screen.SetXYFlag(c.xy);
    screen.SetRect(c.screen);
    ExpectRect(screen.GetRect(), c.screen, "screen");
    ExpectRect(screen.GetGridRect(), c.main, "main grid");
    ExpectRect(screen.GetSecondGrid()->GetRect(), c.second, "second grid");
  }
}

TEST(ModelScreen, EditorScreenHasOneGridInsetOnAllSides) {
  CScreen screen(CScreen::Variant::Editor);
  screen.CreateGrids();
  EXPECT_EQ(screen.GetSecondGrid(), nullptr);
  screen.SetXYFlag(1);
  EXPECT_EQ(screen.GetXYFlag(), 0) << "the editor never shows the XY grid";
  screen.SetRect(RECT{0, 0, 800, 600});
  // 770 mod 50 = 20 -> 10 off each side; 570 mod 40 = 10 -> 5 off each side.
  ExpectRect(screen.GetGridRect(), RECT{25, 20, 775, 580}, "main grid");
}

TEST(ModelScreen, XYChangeReLaysOutWithinTheStoredRectangle) {
  CScreen screen;
  screen.CreateGrids();
  screen.SetRect(RECT{0, 0, 800, 600});
  screen.SetXYFlag(1);
  screen.LayoutGrids();
  ExpectRect(screen.GetGridRect(), RECT{25, 25, 775, 345}, "main grid");
}

TEST(ModelScreen, GridWithoutDivisionsKeepsItsRectangle) {
  CGridDSO grid(0x4F6F00, 0, 0);
  RECT r{3, 4, 77, 91};
  grid.SetRect(r);
  ExpectRect(grid.GetRect(), RECT{3, 4, 77, 91}, "grid");
  EXPECT_FALSE(grid.SetDivisions(-1, 8));
  EXPECT_FALSE(grid.SetDivisions(10, CGrid::kMaxDivisions + 1));
}

namespace {

constexpr COLORREF kLine = 0x4F6F00;

// Lit rows of one column of the graticule.
std::set<int> Column(const model_test::Bitmap& bmp, int x, int top, int bottom) {
  std::set<int> out;
  for (int y = top; y <= bottom; ++y)
    if (bmp.At(x, y) == kLine) out.insert(y);
  return out;
}
std::set<int> Row(const model_test::Bitmap& bmp, int y, int left, int right) {
  std::set<int> out;
  for (int x = left; x <= right; ++x)
    if (bmp.At(x, y) == kLine) out.insert(x);
  return out;
}
void AddRange(std::set<int>& s, int from, int to) {
  for (int v = from; v <= to; ++v) s.insert(v);
}

}  // namespace

// The main grid of 500 x 400 pixels at (10, 10): minor steps of 10 pixels,
// centre lines at +250 and +200, dotted division lines.
TEST(ModelScreen, GraticuleColumnsAndRowsAreExact) {
  model_test::Bitmap bmp(530, 430, RGB(0, 0, 0));
  const int l = 10, t = 10, r = 510, b = 410, xc = 260, yc = 210;
  DrawGraticule(bmp.hdc(), l, t, r, b, kLine, kLine, 10, 8);

  std::set<int> centre;
  AddRange(centre, t, b);
  EXPECT_EQ(Column(bmp, xc, 0, 429), centre);
  std::set<int> middle;
  AddRange(middle, l, r);
  EXPECT_EQ(Row(bmp, yc, 0, 529), middle);

  // A division line: 5-pixel ticks at both edges, the centre cross, a dot
  // every minor step.
  std::set<int> division;
  AddRange(division, t, t + 4);
  AddRange(division, b - 4, b);
  AddRange(division, yc - 2, yc + 2);
  for (int k = 1; k < 40; ++k) division.insert(t + 10 * k);
  EXPECT_EQ(Column(bmp, l + 50, 0, 429), division);

  // A minor column: 3-pixel ticks, the centre cross, and the dots of the
  // horizontal division lines.
  std::set<int> minor;
  AddRange(minor, t, t + 2);
  AddRange(minor, b - 2, b);
  AddRange(minor, yc - 2, yc + 2);
  for (int k = 1; k < 8; ++k) minor.insert(t + 50 * k);
  EXPECT_EQ(Column(bmp, l + 10, 0, 429), minor);

  // Between minor steps only the frame and the centre line are lit.
  EXPECT_EQ(Column(bmp, l + 15, 0, 429), (std::set<int>{t, yc, b}));

  // A minor row near the top, and the frame's left column.
  std::set<int> minorRow;
  AddRange(minorRow, l, l + 2);
  AddRange(minorRow, r - 2, r);
  AddRange(minorRow, xc - 2, xc + 2);
  for (int k = 1; k < 10; ++k)
    if (k != 5) minorRow.insert(l + 50 * k);
  EXPECT_EQ(Row(bmp, t + 10, 0, 529), minorRow);
  std::set<int> frame;
  AddRange(frame, t, b);
  EXPECT_EQ(Column(bmp, l, 0, 429), frame);
  // Nothing outside the frame.
  EXPECT_TRUE(Column(bmp, r + 1, 0, 429).empty());
  EXPECT_TRUE(Row(bmp, b + 1, 0, 529).empty());
}

// A 2 x 2 division grid of 20 x 20 pixels at (1, 1): minor steps of 2
// pixels, every pixel of the result.
TEST(ModelScreen, SmallGraticuleEveryPixel) {
  static const char* const kWant[] = {
      ".......................", ".#####################.", ".#.#.#.#.#.#.#.#.#.#.#.", ".###.#.#.#####.#.#.###.",
      ".#.........#.........#.", ".###.....#####.....###.", ".#.........#.........#.", ".###.....#####.....###.",
      ".#.........#.........#.", ".###.#.#.#####.#.#.###.", ".#.#.#.#.#.#.#.#.#.#.#.", ".#####################.",
      ".#.#.#.#.#.#.#.#.#.#.#.", ".###.#.#.#####.#.#.###.", ".#.........#.........#.", ".###.....#####.....###.",
      ".#.........#.........#.", ".###.....#####.....###.", ".#.........#.........#.", ".###.#.#.#####.#.#.###.",
      ".#.#.#.#.#.#.#.#.#.#.#.", ".#####################.", ".......................",
  };
  model_test::Bitmap bmp(23, 23, RGB(0, 0, 0));
  DrawGraticule(bmp.hdc(), 1, 1, 21, 21, kLine, kLine, 2, 2);
  for (int y = 0; y < 23; ++y) {
    std::string got;
    for (int x = 0; x < 23; ++x) got += bmp.At(x, y) == kLine ? '#' : '.';
    EXPECT_EQ(got, kWant[y]) << "row " << y;
  }
}

TEST(ModelScreen, GraticuleOfAZeroSizeOrDivisionlessGridStaysDefined) {
  model_test::Bitmap bmp(20, 20, RGB(0, 0, 0));
  DrawGraticule(bmp.hdc(), 5, 5, 5, 5, kLine, kLine, 10, 8);
  DrawGraticule(bmp.hdc(), 2, 2, 12, 12, kLine, kLine, 0, 0);
  // The second call drew only its frame.
  EXPECT_EQ(bmp.At(2, 2), kLine);
  EXPECT_EQ(bmp.At(12, 12), kLine);
  EXPECT_NE(bmp.At(7, 7), kLine);
}

TEST(ModelScreen, DrawFillsBlackAndDrawsTheXYGridOnlyInXYMode) {
  for (int xy : {0, 1}) {
    model_test::Bitmap bmp(800, 600, RGB(255, 255, 255));
    CScreen screen;
    screen.CreateGrids();
    screen.SetXYFlag(xy);
    screen.SetRect(RECT{0, 0, 800, 600});
    screen.Draw(bmp.dc());
    EXPECT_EQ(bmp.At(0, 0), 0u);
    EXPECT_EQ(bmp.At(799, 599), 0u);
    const RECT second = screen.GetSecondGrid()->GetRect();
    EXPECT_EQ(bmp.At(second.left, second.top) == kLine, xy == 1) << xy;
  }
  CScreen screen;
  screen.CreateGrids();
  screen.Draw(nullptr);  // nothing, no crash
}

TEST(ModelScreen, MemoryDCFollowsTheScreenSize) {
  const size_t before = GdiLiveObjectCount();
  {
    model_test::Bitmap window(10, 10);
    CScreen screen;
    screen.CreateGrids();
    EXPECT_FALSE(screen.CreateMemoryDC(nullptr));
    screen.SetRect(RECT{10, 10, 330, 250});
    ASSERT_TRUE(screen.CreateMemoryDC(window.dc()));
    ASSERT_NE(screen.GetMemoryDC(), nullptr);
    GdiPixels px{};
    ASSERT_TRUE(GdiGetDCPixels(screen.GetMemoryDC()->GetSafeHdc(), &px));
    EXPECT_EQ(px.width, 320);
    EXPECT_EQ(px.height, 240);
    // A zero-size screen keeps no bitmap; the next resize brings one back.
    screen.SetRect(RECT{0, 0, 0, 0});
    EXPECT_FALSE(screen.CreateMemoryDC(window.dc()));
    EXPECT_FALSE(screen.HasBitmap());
    screen.SetRect(RECT{0, 0, 64, 32});
    EXPECT_TRUE(screen.CreateMemoryDC(window.dc()));
    EXPECT_TRUE(screen.HasBitmap());
  }
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

namespace {

std::vector<uint32_t> PixelsOf(HDC hdc) {
  GdiPixels px{};
  if (!GdiGetDCPixels(hdc, &px)) return {};
  return std::vector<uint32_t>(px.bits, px.bits + static_cast<size_t>(px.width) * static_cast<size_t>(px.height));
}

// What one change asks of the screen, applied alike to the screen under test
// and to a fresh one drawn into a plain bitmap.
struct ScreenChange {
  const char* what;
  void (*apply)(CScreen& screen, HDC dc);
};

}  // namespace

// The screen keeps its grids' pixels between frames of its own bitmap: every
// frame must still equal a screen drawn from scratch, whatever changed, and
// whatever was drawn over the last frame.
TEST(ModelScreen, KeptGraticuleFollowsEveryChange) {
  const ScreenChange changes[] = {
      {"first frame", [](CScreen&, HDC) {}},
      {"same again", [](CScreen&, HDC) {}},
      {"grid colour", [](CScreen& s, HDC) { s.GetMainGrid()->SetColor(RGB(200, 10, 30)); }},
      {"XY grid on", [](CScreen& s, HDC) { s.SetXYFlag(1), s.LayoutGrids(); }},
      {"XY grid colour", [](CScreen& s, HDC) { s.GetSecondGrid()->SetColor(RGB(1, 2, 3)); }},
      {"divisions", [](CScreen& s, HDC) { s.GetMainGrid()->SetDivisions(8, 6), s.LayoutGrids(); }},
      {"XY grid off", [](CScreen& s, HDC) { s.SetXYFlag(0), s.LayoutGrids(); }},
      {"clip", [](CScreen&, HDC dc) { IntersectClipRect(dc, 100, 50, 300, 200); }},
      {"clip gone", [](CScreen&, HDC dc) { SelectClipRgn(dc, nullptr); }},
      {"XOR lines", [](CScreen&, HDC dc) { SetROP2(dc, R2_XORPEN); }},
      {"copy lines", [](CScreen&, HDC dc) { SetROP2(dc, R2_COPYPEN); }},
      {"viewport", [](CScreen&, HDC dc) { SetViewportOrgEx(dc, 7, 3, nullptr); }},
      {"viewport back", [](CScreen&, HDC dc) { SetViewportOrgEx(dc, 0, 0, nullptr); }},
  };
  model_test::Bitmap window(1, 1);
  CScreen screen;
  screen.CreateGrids();
  screen.SetRect(RECT{0, 0, 640, 480});
  ASSERT_TRUE(screen.CreateMemoryDC(window.dc()));
  CDC* dc = screen.GetMemoryDC();
  CScreen fresh;
  fresh.CreateGrids();
  fresh.SetRect(RECT{0, 0, 640, 480});
  model_test::Bitmap reference(640, 480);
  const HDC mine = dc->GetSafeHdc(), theirs = reference.hdc();
  auto scribble = [](HDC h, int step) {
    // Traces of the last frame, which the next background must clear.
    for (int x = 0; x < 640; x += 3) SetPixelV(h, x, (x * 7 + step) % 480, RGB(255, 255, 0));
  };
  int step = 0;
  for (const ScreenChange& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply(screen, mine);
    c.apply(fresh, theirs);
    for (int frame = 0; frame < 2; ++frame, ++step) {
      scribble(mine, step);
      scribble(theirs, step);
      screen.Draw(dc);
      fresh.Draw(reference.dc());
      ASSERT_EQ(PixelsOf(mine), PixelsOf(theirs)) << frame;
      POINT a{}, b{};
      GetCurrentPositionEx(mine, &a);
      GetCurrentPositionEx(theirs, &b);
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
    }
  }
}

// After a frame that tells what it drew over the background, the next Draw
// onto the same untouched bitmap restores only those boxes; any write
// through the drawing layer in between brings the whole background back.
// The XY grid, on a bitmap that is not the screen's own, takes the same way.
TEST(ModelScreen, AFrameThatNamesItsBoxesGetsBackOnlyThose) {
  for (int xy : {0, 1}) {
    SCOPED_TRACE(xy);
    model_test::Bitmap target(640, 480);
    CScreen screen;
    screen.CreateGrids();
    screen.SetXYFlag(xy);
    screen.SetRect(RECT{0, 0, 640, 480});
    CScreen fresh;
    fresh.CreateGrids();
    fresh.SetXYFlag(xy);
    fresh.SetRect(RECT{0, 0, 640, 480});
    model_test::Bitmap reference(640, 480);
    fresh.Draw(reference.dc());
    const HDC h = target.hdc();
    for (int frame = 0; frame < 2; ++frame) {  // the second from the kept copy
      screen.Draw(target.dc());
      ASSERT_EQ(PixelsOf(h), PixelsOf(reference.hdc())) << frame;
    }
    // The frame: a box drawn in, named.
    target.dc()->FillSolidRect(100, 100, 50, 40, RGB(255, 255, 0));
    std::vector<RECT> boxes{RECT{100, 100, 150, 140}};
    screen.KeepDrawnOver(target.dc(), &boxes);
    // A pixel outside the box, changed behind the layer's back (no drawing
    // call would leave the stamp), and one inside the box.
    GdiConstPixels px{};
    ASSERT_TRUE(GdiReadDCPixels(h, &px));
    auto* bits = const_cast<uint32_t*>(px.bits);
    const size_t outside = 3 * 640 + 637, inside = 120 * 640 + 120;
    bits[outside] = 0xFF123456u;
    screen.Draw(target.dc());
    EXPECT_EQ(bits[outside], 0xFF123456u) << "the whole background was copied back";
    EXPECT_EQ(bits[inside], PixelsOf(reference.hdc())[inside]);
    // Written through the layer: everything comes back.
    boxes = {RECT{100, 100, 150, 140}};
    screen.KeepDrawnOver(target.dc(), &boxes);
    ::SetPixelV(h, 637, 3, RGB(0x12, 0x34, 0x56));
    screen.Draw(target.dc());
    EXPECT_EQ(PixelsOf(h), PixelsOf(reference.hdc()));
  }
}
