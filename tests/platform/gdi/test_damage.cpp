// Damage: the boxes GdiEndDamage gives hold every pixel the drawing calls
// wrote since GdiBeginDamage, whatever the call, pen, brush, mode, clip or
// mapping; and they stay near what was written.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace {

using Damage = NoLeaks;

// The last tile column and row are partial (203 = 12 * 16 + 11, 157 = 9 * 16 + 13), so any box
// reaching them must be cut to the bitmap, as the horizontal line case checks.
constexpr int kW = 203, kH = 157;  // not multiples of the 16-pixel tiles

// A background every raster operation changes somewhere.
void Scramble(Canvas& c) {
  // The pixels are handed out for writing here, which the damage tests run before GdiBeginDamage,
  // since handing them out during damage makes GdiEndDamage fail.
  GdiPixels px{};
  ASSERT_TRUE(GdiGetDCPixels(c.dc, &px));
  // Each pixel gets a colour mixed from its x and y with alpha forced opaque, so neighbours differ
  // and even a self-copy or XOR leaves visible changes.
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x)
      px.bits[y * px.width + x] = 0xFF000000u | ((static_cast<uint32_t>(x) * 2654435761u + y * 40503u) & 0xFFFFFFu);
}

// Copies the pixels, in rows of width, so the later comparison does not depend on the DC's buffer.
std::vector<uint32_t> Snapshot(HDC dc) {
  GdiConstPixels px{};
  // EXPECT rather than ASSERT, since gtest's ASSERT_* only works in functions returning void.
  EXPECT_TRUE(GdiReadDCPixels(dc, &px));
  // The size_t product keeps width times height from overflowing int.
  return std::vector<uint32_t>(px.bits, px.bits + static_cast<size_t>(px.width) * static_cast<size_t>(px.height));
}

// Boxes are half open like RECT: left and top inside, right and bottom outside.
bool InAnyBox(const std::vector<RECT>& boxes, int x, int y) {
  return std::any_of(boxes.begin(), boxes.end(),
                     [&](const RECT& b) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; });
}

// `what` labels the case in SCOPED_TRACE; `draw` makes the call on the DC under test.
struct Call {
  const char* what;
  std::function<void(HDC)> draw;
};

// The drawing calls, each with the objects it needs made and removed
// around it.
std::vector<Call> Calls() {
  // The call with a pen or brush that `make` creates selected around it.
  auto with = [](std::function<HGDIOBJ()> make, std::function<void(HDC)> f) {
    // The object is made on each run, so the same Call can draw on many canvases.
    return [=](HDC dc) {
      HGDIOBJ object = make();
      HGDIOBJ old = SelectObject(dc, object);
      f(dc);
      // The old object goes back before DeleteObject, because GDI objects must not be deleted
      // while selected into a DC.
      SelectObject(dc, old);
      DeleteObject(object);
    };
  };
  // Width 0 gives GDI's one-pixel pen.
  auto withPen = [=](int style, int width, COLORREF c, std::function<void(HDC)> f) {
    return with([=] { return static_cast<HGDIOBJ>(CreatePen(style, width, c)); }, f);
  };
  // A negative hatch asks for a solid brush; the cases pass -1 for that.
  auto withBrush = [=](COLORREF c, int hatch, std::function<void(HDC)> f) {
    return with([=] { return static_cast<HGDIOBJ>(hatch < 0 ? CreateSolidBrush(c) : CreateHatchBrush(hatch, c)); }, f);
  };
  // Both shapes reach past the bitmap or cross themselves, so clipping and fill rules get
  // exercised; [=] copies these arrays into each lambda.
  const POINT zigzag[] = {{-30, 20}, {40, 140}, {90, 5}, {150, 150}, {260, 30}};
  const POINT star[] = {{100, 2}, {130, 150}, {20, 50}, {190, 50}, {70, 150}};
  return {
      {"LineTo thin", withPen(PS_SOLID, 0, RGB(255, 0, 0),
                              [](HDC dc) {
                                MoveToEx(dc, 3, 150, nullptr);
                                LineTo(dc, 200, 7);
                              })},
      {"LineTo steep, clipped ends", withPen(PS_SOLID, 1, RGB(0, 255, 0),
                                             [](HDC dc) {
                                               // Both ends lie far outside the 157 rows, so the
                                               // line is clipped at top and bottom.
                                               MoveToEx(dc, 60, -500, nullptr);
                                               LineTo(dc, 75, 900);
                                             })},
      {"LineTo dashed opaque", withPen(PS_DASHDOT, 1, RGB(0, 0, 255),
                                       [](HDC dc) {
                                         // OPAQUE paints the gaps of the dash pattern with the
                                         // background colour, so those pixels are written too.
                                         SetBkMode(dc, OPAQUE);
                                         MoveToEx(dc, 0, 40, nullptr);
                                         LineTo(dc, 202, 90);
                                       })},
      {"LineTo xor", withPen(PS_SOLID, 1, RGB(255, 255, 255),
                             [](HDC dc) {
                               // White XOR changes every pixel under the line on the scrambled
                               // background.
                               SetROP2(dc, R2_XORPEN);
                               MoveToEx(dc, 150, 150, nullptr);
                               LineTo(dc, 10, 10);
                             })},
      {"LineTo wide", withPen(PS_SOLID, 7, RGB(10, 20, 30),
                              [](HDC dc) {
                                // A seven-pixel pen writes well beside the ideal line; the boxes
                                // must cover that width.
                                MoveToEx(dc, 20, 20, nullptr);
                                LineTo(dc, 180, 130);
                              })},
      {"Polyline thin", withPen(PS_SOLID, 1, RGB(1, 2, 3), [=](HDC dc) { Polyline(dc, zigzag, 5); })},
      {"Polyline wide", withPen(PS_SOLID, 4, RGB(1, 2, 3), [=](HDC dc) { Polyline(dc, zigzag, 5); })},
      {"Polyline of columns", withPen(PS_SOLID, 1, RGB(200, 100, 0),
                                      [](HDC dc) {
                                        std::vector<POINT> pts;
                                        // Successive y values jump, for example x = 7 gives 78 +
                                        // 49 - 30 = 97 and x = 8 gives 78 + 4 - 30 = 52, so each
                                        // segment is short and steep, and x runs past both edges.
                                        for (int x = -5; x < 210; ++x) pts.push_back({x, 78 + (x * x) % 60 - 30});
                                        Polyline(dc, pts.data(), static_cast<int>(pts.size()));
                                      })},
      {"GdiPolylineColumns", withPen(PS_SOLID, 1, RGB(0, 200, 100),
                                     [](HDC dc) {
                                       // The 120 counts of 2 add up to the 240 ys built below.
                                       std::vector<uint32_t> counts(120, 2);
                                       std::vector<LONG> ys;
                                       for (int i = 0; i < 240; ++i) ys.push_back(40 + (i * 37) % 90);
                                       GdiPolylineColumns(dc, 50, counts.data(), counts.size(), ys.data(), ys.size());
                                     })},
      {"Polygon winding hatched", withBrush(RGB(9, 9, 9), HS_DIAGCROSS,
                                            [=](HDC dc) {
                                              // WINDING also fills the star's inner pentagon,
                                              // which ALTERNATE would leave empty.
                                              SetPolyFillMode(dc, WINDING);
                                              Polygon(dc, star, 5);
                                            })},
      {"Rectangle", withBrush(RGB(50, 60, 70), -1, [](HDC dc) { Rectangle(dc, 30, 30, 80, 120); })},
      {"Ellipse", withBrush(RGB(50, 60, 70), -1, [](HDC dc) { Ellipse(dc, 10, 100, 190, 156); })},
      {"Ellipse wide pen", withPen(PS_SOLID, 5, RGB(90, 0, 0), [](HDC dc) { Ellipse(dc, 120, 10, 200, 80); })},
      {"Pie", withBrush(RGB(5, 200, 5), -1, [](HDC dc) { Pie(dc, 0, 0, 150, 150, 150, 0, 0, 75); })},
      {"Arc", [](HDC dc) { Arc(dc, 40, 40, 160, 140, 160, 90, 40, 40); }},
      {"FillRect",
       [](HDC dc) {
         HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
         // The rectangle runs far past the bitmap's right and bottom edges.
         RECT r{170, 120, 400, 400};
         FillRect(dc, &r, b);
         DeleteObject(b);
       }},
      {"FrameRect",
       [](HDC dc) {
         HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
         RECT r{5, 5, 100, 60};
         FrameRect(dc, &r, b);
         DeleteObject(b);
       }},
      {"InvertRect",
       [](HDC dc) {
         // A single column, one pixel wide.
         RECT r{33, 17, 34, 140};
         InvertRect(dc, &r);
       }},
      {"DrawEdge",
       [](HDC dc) {
         RECT r{60, 60, 140, 100};
         DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
       }},
      {"SetPixel", [](HDC dc) { SetPixel(dc, 202, 156, RGB(255, 0, 255)); }},
      {"FillRgn ellipse",
       [](HDC dc) {
         HRGN r = CreateEllipticRgn(20, 20, 90, 70);
         HBRUSH b = CreateSolidBrush(RGB(7, 7, 7));
         FillRgn(dc, r, b);
         DeleteObject(b);
         DeleteObject(r);
       }},
      {"PaintRgn polygon", withBrush(RGB(3, 3, 3), -1,
                                     [=](HDC dc) {
                                       // PaintRgn fills with the brush withBrush selected.
                                       HRGN r = CreatePolygonRgn(star, 5, ALTERNATE);
                                       PaintRgn(dc, r);
                                       DeleteObject(r);
                                     })},
      {"BitBlt from another bitmap",
       [](HDC dc) {
         HDC src = GdiCreateMemoryDC(50, 40);
         // The destination runs to 200 x 160, past the bottom at 157.
         BitBlt(dc, 150, 120, 50, 40, src, 0, 0, SRCINVERT);
         DeleteDC(src);
       }},
      {"BitBlt onto itself", [](HDC dc) { BitBlt(dc, 10, 10, 60, 60, dc, 100, 80, SRCCOPY); }},
      {"PatBlt through BitBlt", [](HDC dc) { BitBlt(dc, 90, 0, 20, 157, nullptr, 0, 0, DSTINVERT); }},
      {"StretchBlt mirrored",
       [](HDC dc) {
         HDC src = GdiCreateMemoryDC(20, 20);
         // Negative destination extents mirror the copy into the box from 80 to 180 across and 80
         // to 150 down.
         StretchBlt(dc, 180, 150, -100, -70, src, 0, 0, 20, 20, SRCCOPY);
         DeleteDC(src);
       }},
      {"AlphaBlend",
       [](HDC dc) {
         HDC src = GdiCreateMemoryDC(10, 10);
         // A constant source alpha of 128 blends about half of the source into the destination.
         BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
         AlphaBlend(dc, 40, 90, 70, 30, src, 0, 0, 10, 10, bf);
         DeleteDC(src);
       }},
      {"TextOut",
       [](HDC dc) {
         // TRANSPARENT leaves the cell background alone, so only glyph pixels change.
         SetBkMode(dc, TRANSPARENT);
         TextOutW(dc, 120, 140, L"Xy 42", 5);
       }},
      {"ExtTextOut opaque",
       [](HDC dc) {
         RECT r{0, 0, 70, 30};
         // ETO_OPAQUE fills r with the background colour; ETO_CLIPPED keeps the text inside r.
         ExtTextOutW(dc, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, L"Hello", 5, nullptr);
       }},
      {"DrawText",
       [](HDC dc) {
         RECT r{100, 50, 203, 157};
         // A length of -1 has DrawText measure the string up to its terminator.
         DrawTextW(dc, L"one\ntwo", -1, &r, DT_RIGHT | DT_BOTTOM);
       }},
  };
}

// How each call is made: on the plain DC, through a clip, and with the
// logical origin moved.
struct Setting {
  const char* what;
  // Null means the plain DC; the test uses that to decide whether a case must draw.
  std::function<void(HDC)> set;
};
// With the viewport origin at (-37, -21), logical (40, 90) lands on device pixel (3, 69); boxes
// are checked in device pixels.
const Setting kSettings[] = {
    {"plain", nullptr},
    {"clipped", [](HDC dc) { IntersectClipRect(dc, 25, 35, 170, 120); }},
    {"moved origin", [](HDC dc) { SetViewportOrgEx(dc, -37, -21, nullptr); }},
};

TEST_F(Damage, TheBoxesHoldEveryPixelEachCallWrites) {
  for (const Setting& setting : kSettings) {
    // Calls() is built afresh for each setting.
    const std::vector<Call> calls = Calls();
    size_t drew = 0;
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(setting.what) + ": " + call.what);
      // Each case gets a fresh canvas and background, so no case sees another's writes.
      Canvas c(kW, kH);
      Scramble(c);
      // The DC state is saved before the setting so that the clip, origin and any mode the call
      // sets are undone after damage ends.
      const int saved = SaveDC(c.dc);
      if (setting.set) setting.set(c.dc);
      // The first snapshot is read before damage starts, outside the window being measured.
      const std::vector<uint32_t> before = Snapshot(c.dc);
      ASSERT_TRUE(GdiBeginDamage(c.dc));
      call.draw(c.dc);
      std::vector<RECT> boxes;
      ASSERT_TRUE(GdiEndDamage(c.dc, &boxes));
      RestoreDC(c.dc, saved);
      const std::vector<uint32_t> after = Snapshot(c.dc);
      // Only changed pixels are checked; a write that leaves a pixel's value alone cannot be seen
      // here.
      int changed = 0, outside = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const size_t i = static_cast<size_t>(y) * kW + static_cast<size_t>(x);
          if (after[i] == before[i]) continue;
          ++changed;
          if (!InAnyBox(boxes, x, y)) ++outside;
        }
      // Through the clip a few calls draw nothing; on the plain DC each must.
      if (setting.set == nullptr) {
        // Clipped or moved calls may miss the bitmap entirely, so only the plain setting requires
        // a change.
        EXPECT_GT(changed, 0) << "the call drew nothing: the case shows nothing";
      }
      drew += changed > 0 ? 1 : 0;
      EXPECT_EQ(outside, 0) << "pixels written outside every box";
      // Every box must be non-empty and lie within the bitmap.
      for (const RECT& b : boxes) {
        EXPECT_GE(b.left, 0);
        EXPECT_GE(b.top, 0);
        EXPECT_LE(b.right, kW);
        EXPECT_LE(b.bottom, kH);
        EXPECT_LT(b.left, b.right);
        EXPECT_LT(b.top, b.bottom);
      }
    }
    // Multiplying instead of dividing keeps the four fifths exact: with 30 calls, drew must reach
    // 24.
    EXPECT_GE(drew * 5, calls.size() * 4) << setting.what << ": too few calls drew anything to show";
  }
}

// Small writes give small boxes: the tiles they touch, nothing more.
TEST_F(Damage, BoxesStayNearWhatWasWritten) {
  Canvas c(kW, kH);
  std::vector<RECT> boxes;
  ASSERT_TRUE(GdiBeginDamage(c.dc));
  ASSERT_TRUE(GdiEndDamage(c.dc, &boxes));
  // A begin followed at once by an end reports no boxes.
  EXPECT_TRUE(boxes.empty()) << "nothing drawn, nothing damaged";

  ASSERT_TRUE(GdiBeginDamage(c.dc));
  SetPixel(c.dc, 40, 20, RGB(1, 2, 3));
  ASSERT_TRUE(GdiEndDamage(c.dc, &boxes));
  ASSERT_EQ(boxes.size(), 1u);
  // Pixel (40, 20) falls in tile column 40 / 16 = 2 and row 20 / 16 = 1, giving the tile from 32
  // to 48 across and 16 to 32 down.
  EXPECT_EQ(boxes[0].left, 32);
  EXPECT_EQ(boxes[0].top, 16);
  EXPECT_EQ(boxes[0].right, 48);
  EXPECT_EQ(boxes[0].bottom, 32);

  // A horizontal line in the last, partial row of tiles: one box, cut to
  // the bitmap.
  ASSERT_TRUE(GdiBeginDamage(c.dc));
  MoveToEx(c.dc, 0, 150, nullptr);
  LineTo(c.dc, kW, 150);
  ASSERT_TRUE(GdiEndDamage(c.dc, &boxes));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].left, 0);
  // Row 150 lies in tile row 9, from 144 to 160, cut at 157; all the tiles along the row merge
  // into one box.
  EXPECT_EQ(boxes[0].top, 144);
  EXPECT_EQ(boxes[0].right, kW);
  EXPECT_EQ(boxes[0].bottom, kH);

  // A trace across the width keeps to the rows of tiles it passes through.
  ASSERT_TRUE(GdiBeginDamage(c.dc));
  std::vector<POINT> pts;
  // y stays in 70..77, inside tile row 4 from 64 to 80; only the rows are checked, not how many
  // boxes.
  for (int x = 0; x < kW; ++x) pts.push_back({x, 70 + (x % 8)});
  Polyline(c.dc, pts.data(), static_cast<int>(pts.size()));
  ASSERT_TRUE(GdiEndDamage(c.dc, &boxes));
  for (const RECT& b : boxes) {
    EXPECT_GE(b.top, 64);
    EXPECT_LE(b.bottom, 80);
  }
}

// What the tiles cannot follow makes the damage unknown; a new start
// forgets what was kept.
TEST_F(Damage, UnknownWhenPixelsAreHandedOutOrNothingWasKept) {
  Canvas c(kW, kH);
  std::vector<RECT> boxes{RECT{1, 1, 2, 2}};
  // Without a begin, GdiEndDamage fails and still empties the vector that held a box.
  EXPECT_FALSE(GdiEndDamage(c.dc, &boxes)) << "never started";
  EXPECT_TRUE(boxes.empty());

  ASSERT_TRUE(GdiBeginDamage(c.dc));
  GdiPixels px{};
  ASSERT_TRUE(GdiGetDCPixels(c.dc, &px));
  // The first end fails because the pixels were handed out, and it also ends the damage, so the
  // second end fails too.
  EXPECT_FALSE(GdiEndDamage(c.dc, &boxes)) << "the pixels went out for writing";
  EXPECT_FALSE(GdiEndDamage(c.dc, &boxes)) << "ended already";

  ASSERT_TRUE(GdiBeginDamage(c.dc));
  // The same holds when the pixels are taken from the bitmap selected into the DC.
  ASSERT_TRUE(GdiGetBitmapPixels(static_cast<HBITMAP>(GetCurrentObject(c.dc, OBJ_BITMAP)), &px));
  EXPECT_FALSE(GdiEndDamage(c.dc, &boxes));

  // Handed out for one box: that box is the damage.
  ASSERT_TRUE(GdiBeginDamage(c.dc));
  ASSERT_TRUE(
      GdiGetBitmapPixelsInBox(static_cast<HBITMAP>(GetCurrentObject(c.dc, OBJ_BITMAP)), RECT{100, 100, 101, 101}, &px));
  ASSERT_TRUE(GdiEndDamage(c.dc, &boxes));
  ASSERT_EQ(boxes.size(), 1u);
  // Pixel (100, 100) falls in the tile starting at 96, 100 / 16 = 6.
  EXPECT_EQ(boxes[0].left, 96);
  EXPECT_EQ(boxes[0].top, 96);

  ASSERT_TRUE(GdiBeginDamage(c.dc));
  SetPixel(c.dc, 5, 5, 0);
  // A second begin restarts the count, so the write at (5, 5) is dropped.
  ASSERT_TRUE(GdiBeginDamage(c.dc));  // again: the pixel is forgotten
  ASSERT_TRUE(GdiEndDamage(c.dc, &boxes));
  EXPECT_TRUE(boxes.empty());

  // A DC without a bitmap of its own, and a DIB section, keep none.
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(GdiBeginDamage(bare));
  DeleteDC(bare);
  // A null DC fails both to begin and to end.
  EXPECT_FALSE(GdiBeginDamage(nullptr));
  EXPECT_FALSE(GdiEndDamage(nullptr, &boxes));
}

}  // namespace
