/*
 * Tests for the drawing helpers from gdiops: the pentagon marker, the black-keyed
 * TransparentStretchBlt and DrawTranslucentRect, each run on in-memory pixel DCs. Each test fills
 * a source and a destination pixel by pixel through Canvas, calls the operation, and reads the
 * result back with At or Pixels. GdiSetRecorder attaches a log to a DC. The tests use it to see
 * which primitives were issued and, as their own comments state, to send TransparentStretchBlt
 * down its step-by-step path so that path can be compared with the one-pass copy. Counting live
 * GDI objects before and after each call checks that nothing the operations create is left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"
#include "scope/model/gdiops/gdiops.h"
#include "testsupport/pixel_dc.h"

namespace {

// The shared pixel-reading DC, with its handle and wrapper as members for
// the CDC-taking operations.
struct Canvas : testsupport::PixelDC {
  // Base classes are built before members, so hdc and dc can be taken from the finished PixelDC.
  // dc is a reference into that same base object.
  Canvas(int w, int h) : PixelDC(w, h), hdc(PixelDC::hdc()), dc(*PixelDC::dc()) {}
  void Set(int x, int y, COLORREF c) { SetPixel(hdc, x, y, c); }
  HDC hdc;
  CDC& dc;
};

// The pattern is black wherever (x/5 + y/5) is even and coloured elsewhere. For example, (0,0) is
// black and (5,0) is RGB(6,1,200). The blue value of 200 keeps every non-black value clear of
// black. The widest source here is 100 pixels, so 1 + x never wraps the byte.
COLORREF Pattern(int x, int y) {
  // Never black except on the chequer of 5-pixel squares where it must be.
  if ((x / 5 + y / 5) % 2 == 0) return RGB(0, 0, 0);
  return RGB(static_cast<BYTE>(1 + x), static_cast<BYTE>(1 + y), static_cast<BYTE>(200));
}

// The first recorded point is the glyph's tip. Direction 0 puts it 8 pixels left of the centre, 1
// puts it 8 right, 2 puts it 9 up and 3 puts it 9 down. Both 5 and -1 give the same tip as 3. Each
// call must produce exactly one record.
TEST(DrawPentagonMarker, DirectionPicksTheGlyph) {
  const struct {
    int16_t direction;
    POINT first;  // the tip vertex of the glyph
  } cases[] = {{0, {42, 50}}, {1, {58, 50}}, {2, {50, 41}}, {3, {50, 59}}, {5, {50, 59}}, {-1, {50, 59}}};
  for (const auto& c : cases) {
    Canvas cv(100, 100);
    GdiRecordLog log;
    GdiSetRecorder(cv.hdc, &log);
    DrawPentagonMarker(&cv.dc, RGB(255, 0, 0), 50, 50, c.direction);
    GdiSetRecorder(cv.hdc, nullptr);
    ASSERT_EQ(log.records.size(), 1u) << c.direction;
    ASSERT_FALSE(log.records[0].points.empty());
    EXPECT_EQ(log.records[0].points[0].x, c.first.x) << c.direction;
    EXPECT_EQ(log.records[0].points[0].y, c.first.y) << c.direction;
  }
  // With a null DC the call must not create any pen or brush that would stay alive afterwards.
  const size_t live = GdiLiveObjectCount();
  DrawPentagonMarker(nullptr, RGB(255, 0, 0), 50, 50, 1);  // draws nothing, no crash
  EXPECT_EQ(GdiLiveObjectCount(), live);
}

// Every test in this fixture must end with the same live object count it started with. This
// applies on refused calls as well as on drawing calls.
class TransparentBlt : public ::testing::Test {
 protected:
  void SetUp() override { live_ = GdiLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(GdiLiveObjectCount(), live_); }
  size_t live_ = 0;
};

TEST_F(TransparentBlt, EqualSizeKeepsTheDestinationUnderBlack) {
  Canvas src(40, 30), dst(60, 50);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) src.Set(x, y, Pattern(x, y));
  dst.Fill(RGB(9, 99, 199));
  // The size is equal, so nothing is stretched. For example, destination (7,5) takes source (0,0),
  // which is black, so it keeps RGB(9,99,199). Destination (12,5) takes source (5,0), which is
  // RGB(6,1,200).
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 7, 5, 40, 30, src.hdc, 40, 30), 1);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= 7 && x < 47 && y >= 5 && y < 35;
      COLORREF want = RGB(9, 99, 199);
      if (inside && Pattern(x - 7, y - 5) != 0) want = Pattern(x - 7, y - 5);
      ASSERT_EQ(dst.At(x, y), want) << x << "," << y;
    }
}

// The one-pass composition of equal sizes against the step-by-step one (a
// recorder on the destination makes the call take it): sources whose runs
// of black and colour start and end anywhere, placed anywhere, clipped.
TEST_F(TransparentBlt, OnePassMatchesTheStepByStepComposition) {
  struct Case {
    const char* name;
    int run;  // length of the runs of black and of colour
    int x, y;
    bool clip;
  };
  const Case cases[] = {
      {"single pixels", 1, 0, 0, false}, {"runs of three", 3, 5, 2, false}, {"runs of four", 4, 0, 0, false},
      {"runs of nine", 9, -3, 4, false}, {"long runs", 37, 11, -6, false},  {"clipped", 5, 3, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas src(45, 31);
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 45; ++x) {
        // The runs follow x + 2y, so their edges move two columns with each row. With run 3, x +
        // 2y values 0..2 are black and 3..5 are coloured. The coloured branch is itself pure black
        // when x is even and y % 3 != 0.
        const bool black = ((x + 2 * y) / k.run) % 2 == 0;
        // Black with stray bits above the colour counts as black too.
        src.Set(x, y, black ? RGB(0, 0, 0) : RGB(static_cast<BYTE>(x % 2), 0, static_cast<BYTE>(y % 3 == 0)));
      }
    // Index 0 holds the result on an unrecorded destination and index 1 the result on a recorded
    // one. Offsets such as (-3,4) and (11,-6) push part of the source off the destination.
    std::vector<uint32_t> pictures[2];
    for (int way = 0; way < 2; ++way) {
      Canvas dst(60, 40);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) dst.Set(x, y, RGB(static_cast<BYTE>(3 * x), static_cast<BYTE>(5 * y), 77));
      if (k.clip) IntersectClipRect(dst.hdc, 9, 4, 38, 29);
      GdiRecordLog log;
      if (way == 1) GdiSetRecorder(dst.hdc, &log);
      EXPECT_EQ(TransparentStretchBlt(dst.hdc, k.x, k.y, 45, 31, src.hdc, 45, 31), 1);
      GdiSetRecorder(dst.hdc, nullptr);
      if (way == 1) {
        // A non-empty log shows that the recorded destination really drew through the recorded
        // primitives.
        EXPECT_FALSE(log.records.empty());
      }
      pictures[way] = dst.Pixels();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
  }
}

// The source is doubled on both axes, so destination (x,y) reads source (x/2,y/2). For example,
// (10,0) and (11,1) both take source (5,0), which is RGB(6,1,200).
TEST_F(TransparentBlt, EnlargedEverySourcePixelCoversTwoByTwo) {
  Canvas src(100, 50), dst(200, 100);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) src.Set(x, y, Pattern(x, y));
  dst.Fill(RGB(50, 60, 70));
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, 200, 100, src.hdc, 100, 50), 1);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF s = Pattern(x / 2, y / 2);
      ASSERT_EQ(dst.At(x, y), s == 0 ? RGB(50, 60, 70) : s) << x << "," << y;
    }
}

TEST_F(TransparentBlt, AllBlackLeavesAndNoBlackReplaces) {
  Canvas src(30, 20), dst(30, 20);
  src.Fill(RGB(0, 0, 0));
  dst.Fill(RGB(1, 2, 3));
  const auto before = dst.Pixels();
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, 30, 20, src.hdc, 30, 20), 1);
  EXPECT_EQ(dst.Pixels(), before);

  // The transparent key is exact black, so a single low blue bit is enough to make every source
  // pixel replace the destination.
  src.Fill(RGB(0, 0, 1));  // nearly black is not black
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, 30, 20, src.hdc, 30, 20), 1);
  EXPECT_EQ(dst.Pixels(), src.Pixels());
}

TEST_F(TransparentBlt, RefusesEmptySizesAndBadContextsWithoutTouching) {
  Canvas src(10, 10), dst(10, 10);
  src.Fill(RGB(200, 0, 0));
  dst.Fill(RGB(0, 200, 0));
  const auto before = dst.Pixels();
  const struct {
    int w, h, sw, sh;
  } sizes[] = {{0, 10, 10, 10}, {10, 0, 10, 10}, {10, 10, 0, 10}, {10, 10, 10, 0}, {-5, 10, 10, 10}};
  for (const auto& s : sizes) EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, s.w, s.h, src.hdc, s.sw, s.sh), 0);
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, 10, 10, nullptr, 10, 10), 0);
  // A handle that this drawing layer never created must be refused in the same way as null.
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, 10, 10, reinterpret_cast<HDC>(uintptr_t{0x77}), 10, 10), 0);
  EXPECT_EQ(TransparentStretchBlt(nullptr, 0, 0, 10, 10, src.hdc, 10, 10), 0);
  EXPECT_EQ(TransparentStretchBlt(reinterpret_cast<HDC>(uintptr_t{0x77}), 0, 0, 10, 10, src.hdc, 10, 10), 0);
  // Bitmaps too large to make.
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, 10, 10, src.hdc, 1 << 30, 1 << 30), 0);
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, 0, 0, 1 << 30, 1 << 30, src.hdc, 10, 10), 0);
  // An origin plus an extent at these limits cannot be summed in int. The call must still return 0
  // and leave the destination untouched.
  EXPECT_EQ(TransparentStretchBlt(dst.hdc, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, src.hdc, 10, 10), 0);
  EXPECT_EQ(dst.Pixels(), before);
}

// Only pixels 11..19 on each axis are blended, one pixel inside the rectangle from 10 to 20. The
// blend is half strength against grey 150, so black becomes (150 + 0) / 2 = 75, within one step
// either way.
TEST(DrawTranslucentRect, BlendsTheInsetRectangleAtHalfStrength) {
  Canvas cv(30, 30);
  cv.Fill(RGB(0, 0, 0));
  cv.Set(15, 15, RGB(255, 255, 255));
  const size_t live = GdiLiveObjectCount();
  DrawTranslucentRect(&cv.dc, 10, 10, 20, 20);
  EXPECT_EQ(GdiLiveObjectCount(), live);
  auto near = [](COLORREF c, int r, int g, int b) {
    return std::abs(GetRValue(c) - r) <= 1 && std::abs(GetGValue(c) - g) <= 1 && std::abs(GetBValue(c) - b) <= 1;
  };
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool blended = x >= 11 && x <= 19 && y >= 11 && y <= 19;
      const COLORREF c = cv.At(x, y);
      if (!blended) {
        const COLORREF was = (x == 15 && y == 15) ? RGB(255, 255, 255) : RGB(0, 0, 0);
        ASSERT_EQ(c, was) << x << "," << y;
      } else if (x == 15 && y == 15) {
        ASSERT_TRUE(near(c, 202, 202, 202)) << std::hex << c;  // (150 + 255) / 2
      } else {
        ASSERT_TRUE(near(c, 75, 75, 75)) << x << "," << y << " " << std::hex << c;
      }
    }
}

TEST(DrawTranslucentRect, EmptyOrNullDrawsNothing) {
  Canvas cv(30, 30);
  cv.Fill(RGB(0, 0, 0));
  const auto before = cv.Pixels();
  const size_t live = GdiLiveObjectCount();
  // The cases are, in order: a reversed rectangle, a zero-width one, a null DC, extreme
  // coordinates, and below them a CDC with no handle. None may change a pixel or leave an object
  // alive.
  DrawTranslucentRect(&cv.dc, 20, 20, 10, 10);
  DrawTranslucentRect(&cv.dc, 10, 10, 10, 20);
  DrawTranslucentRect(nullptr, 10, 10, 20, 20);
  DrawTranslucentRect(&cv.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  DrawTranslucentRect(&cv.dc, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
  CDC empty;
  DrawTranslucentRect(&empty, 10, 10, 20, 20);
  EXPECT_EQ(cv.Pixels(), before);
  EXPECT_EQ(GdiLiveObjectCount(), live);
}

}  // namespace

namespace {

// The one-pass copy of equal sizes must give exactly what the step-by-step
// composition gives (a recorder on the destination forces that path).
TEST(TransparentStretchBlt, OnePassMatchesTheComposition) {
  struct Case {
    int x, y, w, h;
    // The cases cover a source fully inside the destination, offset, hanging past each edge,
    // mostly off the left side at -100, and a single pixel, with one clipped case.
    RECT clip;  // right == 0: no clip
  } cases[] = {{0, 0, 64, 48, {0, 0, 0, 0}},   {10, 7, 64, 48, {0, 0, 0, 0}},   {-20, -9, 64, 48, {0, 0, 0, 0}},
               {60, 40, 64, 48, {0, 0, 0, 0}}, {5, 5, 64, 48, {12, 9, 50, 30}}, {-100, 0, 64, 48, {0, 0, 0, 0}},
               {0, 0, 1, 1, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    Canvas src(c.w, c.h);
    for (int yy = 0; yy < c.h; ++yy)
      for (int xx = 0; xx < c.w; ++xx) src.Set(xx, yy, Pattern(xx, yy));
    Canvas fast(80, 60), slow(80, 60);
    for (Canvas* cv : {&fast, &slow}) {
      for (int yy = 0; yy < 60; ++yy)
        for (int xx = 0; xx < 80; ++xx) cv->Set(xx, yy, RGB(xx * 3, 255 - yy, 77));
      if (c.clip.right != 0) IntersectClipRect(cv->hdc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    }
    GdiRecordLog log;
    // Only the slow canvas is recorded, so the fast canvas takes the one-pass copy. The live count
    // is taken after both canvases exist.
    GdiSetRecorder(slow.hdc, &log);
    const size_t live = GdiLiveObjectCount();
    EXPECT_EQ(TransparentStretchBlt(slow.hdc, c.x, c.y, c.w, c.h, src.hdc, c.w, c.h), 1);
    GdiSetRecorder(slow.hdc, nullptr);
    EXPECT_FALSE(log.records.empty()) << "the recorded destination went the step-by-step way";
    EXPECT_EQ(TransparentStretchBlt(fast.hdc, c.x, c.y, c.w, c.h, src.hdc, c.w, c.h), 1);
    EXPECT_EQ(GdiLiveObjectCount(), live);
    EXPECT_EQ(fast.Pixels(), slow.Pixels()) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

}  // namespace
