/*
 * Exercises the dravelin trace-drawing exports against the draw fixture's recording device
 * context, which keeps every pixel, polyline and segment drawn so each test can compare exact
 * coordinates. Each test builds a sample array, often the repeating Ramp, calls one export with a
 * rectangle, window, index, zero level and scales, and then reads the recorded calls back by name.
 * Expected rows follow the level rule stated above the first test, turned into a row by trunc((255
 * - level) * 256 / 255). The last test sweeps degenerate windows, indices, scales and rectangles
 * over arrays sized exactly to their count, and checks that no GDI object is left alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dravelin/dravelin.h"
#include "draw_fixture.h"

namespace {

// Passed as a time, volts or step scale to check that NaN input is refused or drawn without a
// fault.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fills n samples that climb by one from -100 to 99 and repeat every 200, so sample 0 is -100,
// sample 100 is 0 and sample 450 is -50; later tests derive their expected rows from these values.
std::vector<int16_t> Ramp(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(static_cast<int>(i % 200) - 100);
  return s;
}

// Level = sample / volts + 255 - zero; with zero 128 and volts 1 a sample of
// 0 is level 127, which on a 256-row rectangle is row 128.
TEST(WaveInYT, WindowBelowOneSampleSetsOnePixelAtTheCentre) {
  // The test expects a single pixel at x 50, halfway between left 0 and right 100, on row 128 for
  // a zero sample. It also expects no line segments, and the colour passed in comes back as the
  // return value.
  DrawDC dc(200, 300);
  const std::vector<int16_t> s(20, 0);
  const int32_t r =
      VXDrawWaveInYT(dc.hdc(), 0, 0, 100, 255, RGB(255, 0, 0), 0, s.data(), 20, 10, 5, 128, 0.05, 1.0, 0, 0);
  const auto px = dc.PixelsSet();
  ASSERT_EQ(px.size(), 1u);
  EXPECT_EQ(px[0], (POINT{50, 128}));
  EXPECT_EQ(static_cast<COLORREF>(r), RGB(255, 0, 0));
  EXPECT_TRUE(dc.Segments().empty());
  // Roll type with no samples in the window draws nothing.
  dc.Clear();
  VXDrawWaveInYT(dc.hdc(), 0, 0, 100, 255, RGB(255, 0, 0), 0, s.data(), 20, 10, 5, 128, 0.05, 1.0, 2, 0);
  EXPECT_TRUE(dc.records().empty());
}

TEST(WaveInYT, IndexZeroStartsAtTheCentreColumn) {
  DrawDC dc(300, 300);
  const auto s = Ramp(1000);
  // Index 0 sits on the centre column 100 of 0..200, and only the right half of the 100-sample
  // window has data, which gives 50 points from x 100 to 200. Sample 0 is -100, so its level is 27
  // and its row is trunc(228 * 256 / 255) = 228.
  EXPECT_EQ(VXDrawWaveInYT(dc.hdc(), 0, 0, 200, 255, 0xFF, 0, s.data(), 1000, 100, 0, 128, 1.0, 1.0, 0, 0), 0);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0]->points.size(), 50u);  // samples 0 .. rest - 1
  EXPECT_EQ(polys[0]->points.front().x, 100);
  EXPECT_EQ(polys[0]->points.back().x, 200);
  EXPECT_EQ(polys[0]->points.front().y, static_cast<int>((255 - (s[0] + 127)) * 256.0 / 255));
}

TEST(WaveInYT, WindowInsideFillsTheRectangle) {
  DrawDC dc(300, 300);
  const auto s = Ramp(1000);
  // With index 500 the 100-sample window covers samples 450..549, all of which exist, so the
  // polyline spans the whole width from left 10 to right 210.
  VXDrawWaveInYT(dc.hdc(), 10, 0, 210, 255, 0xFF, 0, s.data(), 1000, 100, 500, 128, 1.0, 1.0, 0, 0);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0]->points.size(), 100u);
  EXPECT_EQ(polys[0]->points.front().x, 10);
  EXPECT_EQ(polys[0]->points.back().x, 210);
  // Sample 450 is the first: level -50 + 127 = 77, row trunc((255 - 77) * 256 / 255).
  EXPECT_EQ(polys[0]->points.front().y, static_cast<int>((255 - (s[450] + 127)) * 256.0 / 255));
}

TEST(WaveInYT, EndPastTheDataShrinksTheRightEdge) {
  DrawDC dc(300, 300);
  const auto s = Ramp(120);
  // n = 100 around index 100: samples 50 .. 119 exist, 30 are missing.
  VXDrawWaveInYT(dc.hdc(), 0, 0, 199, 255, 0xFF, 0, s.data(), 120, 100, 100, 128, 1.0, 1.0, 0, 0);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  // 120 - 50 = 70 samples remain to be drawn.
  EXPECT_EQ(polys[0]->points.size(), 70u);
  EXPECT_EQ(polys[0]->points.front().x, 0);
  EXPECT_EQ(polys[0]->points.back().x, 199 - 60);  // right - trunc(30 * 2)
}

TEST(WaveInYT, SingleSampleLineStyleIsAPixel) {
  DrawDC dc(100, 300);
  const std::vector<int16_t> s(1, 10);
  // One sample cannot form a line, so even line style 0 falls back to a single pixel.
  VXDrawWaveInYT(dc.hdc(), 0, 0, 99, 255, 0xFF, 0, s.data(), 1, 1, 0, 128, 1.0, 1.0, 0, 0);
  EXPECT_EQ(dc.PixelsSet().size(), 1u);
  EXPECT_TRUE(dc.Calls("Polyline").empty());
}

TEST(WaveInYT, PixelGapLeavesTwoHundredAndOneSamples) {
  const auto s = Ramp(1000);
  const struct {
    int16_t type;
    int32_t gap;
    size_t pixels;
  } cases[] = {{1, 0, 1000}, {1, 100, 799}, {0, 100, 1000}, {1, 900, 900}, {1, -50, 849}};
  for (const auto& c : cases) {
    DrawDC dc(1100, 300);
    VXDrawWaveInYT(dc.hdc(), 0, 0, 999, 255, 0xFF, 1, s.data(), 1000, 1000, 500, 128, 1.0, 1.0, c.type, c.gap);
    EXPECT_EQ(dc.PixelsSet().size(), c.pixels) << c.type << " " << c.gap;
  }
}

TEST(WaveInYT, DensePointsReduceToTheColumnExtremes) {
  std::vector<int16_t> s(64000, 0);
  s[32000] = 100;  // one spike
  s[32001] = -100;
  DrawDC dc(1100, 300);
  // 64000 samples over 1000 columns are reduced to at most two points per column, that column's
  // extremes, hence the bound of 2000.
  VXDrawWaveInYT(dc.hdc(), 0, 0, 999, 255, 0xFF, 0, s.data(), 64000, 64000, 32000, 128, 1.0, 1.0, 0, 0);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  const auto& p = polys[0]->points;
  EXPECT_LE(p.size(), 2000u);
  EXPECT_EQ(p.front().x, 0);
  EXPECT_EQ(p.back().x, 999);
  // The spike's column keeps both extremes, the larger sample first.
  const int top = static_cast<int>((255 - 227) * 256.0 / 255), bottom = static_cast<int>((255 - 27) * 256.0 / 255);
  auto it = std::find_if(p.begin(), p.end(), [&](const POINT& q) { return q.y == top; });
  ASSERT_NE(it, p.end());
  ASSERT_NE(it + 1, p.end());
  EXPECT_EQ((it + 1)->y, bottom);
  EXPECT_EQ((it + 1)->x, it->x);
  // Columns never go back.
  for (size_t i = 1; i < p.size(); ++i) ASSERT_GE(p[i].x, p[i - 1].x);
}

TEST(WaveInYT, DenseGapSkipsElevenColumns) {
  const auto s = Ramp(64000);
  DrawDC dc(1100, 300);
  VXDrawWaveInYT(dc.hdc(), 0, 0, 999, 255, 0xFF, 0, s.data(), 64000, 64000, 32000, 128, 1.0, 1.0, 1, 32000);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 2u);
  // trunc(32000 * 1000 / 63999) = 500, so the first line stops before column 500 and the second
  // starts at 510.
  const int gapColumn = static_cast<int>(32000 * (1000.0 / 63999));
  EXPECT_LT(polys[0]->points.back().x, gapColumn);
  EXPECT_EQ(polys[1]->points.front().x, gapColumn + 10);
}

TEST(WaveInYTVB, ColourFromThreeSlots) {
  DrawDC dc(100, 300);
  const std::vector<int16_t> s(1, 0);
  // Each slot gives its low byte to one channel: 0x110, 0x220 and 0x330 make RGB(0x10, 0x20,
  // 0x30).
  VXDrawWaveInYTVB(dc.hdc(), 0, 0, 99, 255, 0x110, 0x220, 0x330, 1, s.data(), 1, 1, 0, 128, 1.0, 1.0, 0, 0);
  const auto px = dc.Calls("SetPixel");
  ASSERT_EQ(px.size(), 1u);
  EXPECT_EQ(px[0]->color, RGB(0x10, 0x20, 0x30));
}

TEST(WaveInYTNew, PositionSitsOnTheCentreColumn) {
  const auto s = Ramp(100);
  DrawDC dc(1100, 300);
  // W = 1000, window 100: 10 pixels per sample; H = 255: one row per unit.
  EXPECT_NE(VXDrawWaveInYTNew(dc.hdc(), 0, 0, 999, 254, 0xFF, 0, s.data(), 100, 100, -10, 50, 1.0, 1.0, 0, 0), 0);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0]->points.size(), 40u);  // samples 0 .. position + rest - 1
  EXPECT_EQ(polys[0]->points[0], (POINT{600, 50 - s[0]}));
  EXPECT_EQ(polys[0]->points[1], (POINT{610, 50 - s[1]}));
  // These windows hold no data: 150 - 50 = 100 is past the last index, and -50 + 50 - 1 = -1 is
  // before the first. Together with both int64 extremes, they must draw nothing and return 0.
  for (int64_t pos : {int64_t{150}, int64_t{-50}, INT64_MAX, INT64_MIN}) {
    dc.Clear();
    EXPECT_EQ(VXDrawWaveInYTNew(dc.hdc(), 0, 0, 999, 254, 0xFF, 0, s.data(), 100, 100, pos, 50, 1.0, 1.0, 0, 0), 0);
    EXPECT_TRUE(dc.records().empty()) << pos;
  }
}

TEST(SquareWave, EqualSamplesDrawOneLineAcross) {
  const std::vector<int16_t> s(10, 0);
  DrawDC dc(200, 300);
  VXDrawSquareWaveInYT(dc.hdc(), 5, 0, 105, 255, 0xFF, 0, s.data(), 10, 10, 0, 128, 1.0, 1.0, 0, 0);
  const auto segs = dc.Segments();
  ASSERT_FALSE(segs.empty());
  // A zero sample is level 127, which is row 128 for every segment.
  for (const Segment& g : segs) EXPECT_EQ(g.a.y, 128);
  EXPECT_EQ(segs.front().a.x, 5);
  EXPECT_EQ(segs.back().b.x, 105);
}

TEST(SquareWave, StepsHorizontallyThenVertically) {
  const std::vector<int16_t> s = {0, 10, -10};
  DrawDC dc(200, 300);
  // n = 3 over W = 99: points at 0, 33, 66.
  VXDrawSquareWaveInYT(dc.hdc(), 0, 0, 98, 255, 0xFF, 0, s.data(), 3, 3, 7, 128, 1.0, 1.0, 5, 9);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  // Samples 0, 10 and -10 are levels 127, 137 and 117. Each level is held flat until the next
  // sample's column, then steps vertically, and the last level runs on to the right edge 98.
  auto row = [](int level) { return static_cast<int>((255 - level) * 256.0 / 255); };
  const std::vector<POINT> want = {{0, row(127)},  {33, row(127)}, {33, row(137)},
                                   {66, row(137)}, {66, row(117)}, {98, row(117)}};
  EXPECT_EQ(polys[0]->points, want);
}

TEST(SquareWave, NeverReadsPastTheCount) {
  auto s = std::make_unique<int16_t[]>(3);
  s[0] = s[1] = s[2] = 0;
  DrawDC dc(200, 300);
  // A window of 1000 asks for far more than the three samples in an exactly sized array, so the
  // address sanitizer flags any read past s[2]; no more than one pixel per sample may appear.
  VXDrawSquareWaveInYT(dc.hdc(), 0, 0, 98, 255, 0xFF, 1, s.get(), 3, 1000, 0, 128, 1.0, 1.0, 0, 0);
  EXPECT_LE(dc.PixelsSet().size(), 3u);
}

TEST(WaveInXY, InsetAndWholeRectanglePlots) {
  const std::vector<int16_t> xs = {-255, 0, 1000, -200}, ys = {0, 255, -1000, 20};
  DrawDC dc(300, 300);
  // The expected points shift x by 255, scale it into 25..230 and clamp it there, and clamp y to
  // 0..255. So x -200 becomes 55, x 1000 is held at 230 and y -1000 at 0.
  VXDrawWaveInXY(dc.hdc(), 0, 0, 255, 255, xs.data(), ys.data(), 0, 0, 4, 0xFF);
  // left' = 25, right' = 230; the scale is single precision.
  const float sx = 205.0f / 255.0f;
  auto scaled = [&](int v) { return 25 + static_cast<int>(static_cast<float>(v) * sx); };
  const std::vector<POINT> inset = {{25, 0}, {std::min(230, scaled(255)), 255}, {230, 0}, {scaled(55), 20}};
  EXPECT_EQ(dc.PixelsSet(), inset);
  dc.Clear();
  // XYNew adds offsets 5 and 3 and clamps to the whole rectangle. So x -255 + 5 becomes 0, y 255 +
  // 3 becomes 255 and y 20 + 3 is 23.
  VXDrawWaveInXYNew(dc.hdc(), 0, 0, 255, 255, xs.data(), ys.data(), 5, 3, 4, 0xFF);
  const std::vector<POINT> whole = {{0, 3}, {5, 255}, {255, 0}, {0, 23}};
  EXPECT_EQ(dc.PixelsSet(), whole);
}

TEST(LogicSignal, MaskZeroIsAFlatLowLineToBothEdges) {
  std::vector<uint32_t> s(200, 0xFFFFFFFF);
  const RECT rc{0, 0, 100, 50};
  DrawDC dc(200, 100);
  // The last argument, 0, masks every bit, so all-ones samples still draw low. Every segment lies
  // on row 47 of the 0..50 rectangle, the trace reaches x 0 and x 100, and the return is nonzero.
  EXPECT_NE(VXDrawLASquareSignal(dc.hdc(), &rc, 0xFF, s.data(), 200, 100, 1.0, 0), 0);
  int minX = INT_MAX, maxX = INT_MIN;
  for (const Segment& g : dc.Segments()) {
    EXPECT_EQ(g.a.y, 47);
    EXPECT_EQ(g.b.y, 47);
    minX = std::min({minX, static_cast<int>(g.a.x), static_cast<int>(g.b.x)});
    maxX = std::max({maxX, static_cast<int>(g.a.x), static_cast<int>(g.b.x)});
  }
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(maxX, 100);
}

TEST(LogicSignal, EdgesRiseAndFallAtTheSampleColumns) {
  const std::vector<uint32_t> s = {0, 1, 1, 0};
  const RECT rc{0, 10, 100, 40};
  DrawDC dc(200, 100);
  // Index 1 falls on the centre column 50 with 10 columns per sample, and mask 1 selects bit 0. In
  // the 10..40 rectangle the high row is 12 and the low row 37.
  VXDrawLASquareSignal(dc.hdc(), &rc, 0xFF, s.data(), 4, 1, 10.0, 1);
  // Rightward from (50, high): flat to 60, stays high, flat to 70, falls.
  // Leftward: falls at 50 to the low row, runs to 40.
  const std::vector<Segment> want = {{{50, 12}, {60, 12}, 0, 0}, {{60, 12}, {60, 12}, 0, 0},
                                     {{60, 12}, {70, 12}, 0, 0}, {{70, 12}, {70, 37}, 0, 0},
                                     {{50, 12}, {50, 37}, 0, 0}, {{50, 37}, {40, 37}, 0, 0}};
  EXPECT_EQ(dc.Segments(), want);
}

TEST(LogicSignal, NullRectangleOrSamplesAreRefused) {
  DrawDC dc(100, 100);
  const std::vector<uint32_t> s(4, 1);
  const RECT rc{0, 0, 50, 50};
  // A null rectangle, null samples or a NaN step each return 0 before anything is recorded.
  EXPECT_EQ(VXDrawLASquareSignal(dc.hdc(), nullptr, 0xFF, s.data(), 4, 1, 1.0, 1), 0);
  EXPECT_EQ(VXDrawLASquareSignal(dc.hdc(), &rc, 0xFF, nullptr, 4, 1, 1.0, 1), 0);
  EXPECT_EQ(VXDrawLASquareSignal(dc.hdc(), &rc, 0xFF, s.data(), 4, 1, kNaN, 1), 0);
  EXPECT_TRUE(dc.records().empty());
}

TEST(Roll, NewestSamplesOnTheRightOfTheShrunkRectangle) {
  const auto s = Ramp(100);
  DrawDC dc(2600, 300);
  Backup_VXDrawWaveInRoll(dc.hdc(), 0, 0, 2499, 255, s.data(), 100, 100, 0, 128, 0, 1.0f, 0xFF, 0);
  const auto polys = dc.Calls("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0]->points.front().x, 2499 - 99);  // right - trunc(100 * 2499 / 2500)
  EXPECT_EQ(polys[0]->points.back().x, 2499);
  // Under 50 samples the line style becomes pixels.
  dc.Clear();
  // A window of 49 is under the 50-sample limit, so one pixel is set per sample and no polyline is
  // drawn.
  Backup_VXDrawWaveInRoll(dc.hdc(), 0, 0, 2499, 255, s.data(), 100, 49, 0, 128, 0, 1.0f, 0xFF, 0);
  EXPECT_TRUE(dc.Calls("Polyline").empty());
  EXPECT_EQ(dc.PixelsSet().size(), 49u);
}

TEST(Roll, BackupYTComputesButDrawsNothing) {
  const auto s = Ramp(100);
  DrawDC dc(300, 300);
  // The call runs on valid input, yet the recorder must stay empty.
  Backup1_VXDrawWaveInYT(dc.hdc(), 0, 0, 299, 255, s.data(), 100, 100, 0, 128, 0, 1.0f, 0xFF, 0);
  EXPECT_TRUE(dc.records().empty());
}

// Every trace export reads its arrays only inside 0..count-1, whatever the
// window, index and scale; the arrays here are exactly count long so the
// address sanitizer sees any read past them.
TEST(TraceBounds, ExtremeWindowsStayInsideTheArrays) {
  // The inputs include degenerate values: zero and NaN scales, a reversed rectangle and a
  // rectangle near the int limits.
  const uint32_t counts[] = {1, 2, 7, 300};
  const double times[] = {1.0, 0.5, 1e9, 0.0, kNaN};
  const double volts[] = {1.0, 0.0, kNaN};
  const RECT rects[] = {{0, 0, 199, 99}, {150, 80, 10, 5}, {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2}};
  // The live GDI object count is taken after the memory DC exists, so only objects left behind by
  // the exports change it.
  HDC hdc = GdiCreateMemoryDC(200, 100);
  const size_t live = GdiLiveObjectCount();
  for (uint32_t count : counts) {
    auto s = std::make_unique<int16_t[]>(count);
    auto bits = std::make_unique<uint32_t[]>(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Sample and bit values vary with the index; the products wrap to int16 and uint32.
      s[i] = static_cast<int16_t>(i * 977);
      bits[i] = i * 0x9E3779B9u;
    }
    // For count 1, count - 1 is 0. The values count + 5 and UINT32_MAX lie far past the data.
    const uint32_t indices[] = {0, 1, count - 1, count, count + 5, UINT32_MAX};
    const uint32_t windows[] = {0, 1, 2, count, 10 * count, UINT32_MAX};
    for (const RECT& r : rects)
      for (uint32_t index : indices)
        for (uint32_t window : windows) {
          for (double t : times)
            for (double v : volts)
              for (int16_t type : {int16_t{0}, int16_t{1}, int16_t{2}}) {
                VXDrawWaveInYT(hdc, r.left, r.top, r.right, r.bottom, 0xFF, type == 1, s.get(), count, window, index,
                               128, t, v, type, static_cast<int32_t>(index));
                VXDrawSquareWaveInYT(hdc, r.left, r.top, r.right, r.bottom, 0xFF, type == 1, s.get(), count, window,
                                     index, 128, t, v, type, 0);
              }
          // Positions cover the index, its negation and values next to both int64 limits.
          for (int64_t pos : {int64_t{index}, -int64_t{index}, INT64_MIN, INT64_MAX - 1})
            for (double t : times)
              VXDrawWaveInYTNew(hdc, r.left, r.top, r.right, r.bottom, 0xFF, 0, s.get(), count, window, pos, 128, t,
                                1.0, 0, 0);
          for (double step : {1.0, 0.0, -1.0, 1e-9, 1e9})
            VXDrawLASquareSignal(hdc, &r, 0xFF, bits.get(), count, index, step, window);
          for (float fv : {1.0f, 0.0f, 1e-30f})
            for (int16_t style : {int16_t{0}, int16_t{1}}) {
              Backup_VXDrawWaveInRoll(hdc, r.left, r.top, r.right, r.bottom, s.get(), count, window, index, 128, 0, fv,
                                      0xFF, style);
              Backup1_VXDrawWaveInYT(hdc, r.left, r.top, r.right, r.bottom, s.get(), count, window, index, 128, 0, fv,
                                     0xFF, style);
            }
        }
    for (const RECT& r : rects)
      for (uint16_t off : {uint16_t{0}, uint16_t{65535}}) {
        VXDrawWaveInXY(hdc, r.left, r.top, r.right, r.bottom, s.get(), s.get(), off, off, count, 0xFF);
        VXDrawWaveInXYNew(hdc, r.left, r.top, r.right, r.bottom, s.get(), s.get(), off, off, count, 0xFF);
      }
  }
  // The object count must be back where it was before the sweep.
  EXPECT_EQ(GdiLiveObjectCount(), live);
  DeleteDC(hdc);
}

}  // namespace
