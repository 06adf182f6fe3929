#include "platform/aa/aa_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace plat::aa {
namespace {

// A small RGB32 bitmap of our own.
struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  Canvas(int width, int height, uint32_t fill) : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
  GdiPixels pixels() { return GdiPixels{px.data(), w, h, w * 4}; }
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  int red(int x, int y) const { return int((at(x, y) >> 16) & 0xFF); }
  int green(int x, int y) const { return int((at(x, y) >> 8) & 0xFF); }
  int blue(int x, int y) const { return int(at(x, y) & 0xFF); }
  // Coverage of a white shape on black, 0..1.
  double cov(int x, int y) const { return red(x, y) / 255.0; }
  double ink() const {
    double s = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s += cov(x, y);
    return s;
  }
};

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
const Color kWhiteColor(255, 255, 255);

Graphics Smooth(Canvas& c) {
  Graphics g(c.pixels());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  return g;
}

TEST(AaGraphics, PixelCentresLieOnIntegerCoordinates) {
  Canvas c(20, 12, kBlack);
  Graphics g = Smooth(c);
  ASSERT_EQ(g.DrawLine(Pen(kWhiteColor, 1), 0, 5, 10, 5), Ok);
  // Row 5 is covered exactly; the rows beside it are untouched.
  for (int x = 1; x < 10; ++x) {
    EXPECT_EQ(c.red(x, 5), 255) << x;
    EXPECT_EQ(c.at(x, 4), kBlack);
    EXPECT_EQ(c.at(x, 6), kBlack);
  }
  // The end points are pixel centres, so the end pixels are half covered.
  EXPECT_NEAR(c.red(0, 5), 128, 1);
  EXPECT_NEAR(c.red(10, 5), 128, 1);
  EXPECT_EQ(c.at(11, 5), kBlack);
}

TEST(AaGraphics, TwoPixelLinesAreSymmetricAndCoverLengthTimesWidth) {
  struct Case {
    float x1, y1, x2, y2;
  };
  const Case cases[] = {
      {5, 10, 45, 10},   // horizontal: rows 9 and 11 half covered
      {20, 3, 20, 37},   // vertical
      {10, 10, 40, 30},  // shallow diagonal
      {8.25f, 30.5f, 33.75f, 4.5f},
  };
  for (const auto& k : cases) {
    Canvas c(50, 40, kBlack);
    Graphics g = Smooth(c);
    ASSERT_EQ(g.DrawLine(Pen(kWhiteColor, 2), k.x1, k.y1, k.x2, k.y2), Ok);
    const double len = std::hypot(k.x2 - k.x1, k.y2 - k.y1);
    EXPECT_NEAR(c.ink(), len * 2, 1.0) << k.x1 << "," << k.y1;
    // Point symmetry about the segment's midpoint (mx, my): pixel x maps
    // to 2 * mx - x.
    const double sx = double(k.x1) + k.x2, sy = double(k.y1) + k.y2;
    if (sx != std::floor(sx) || sy != std::floor(sy)) continue;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int mx = int(sx) - x, my = int(sy) - y;
        if (mx < 0 || my < 0 || mx >= c.w || my >= c.h) continue;
        EXPECT_NEAR(c.red(x, y), c.red(mx, my), 2) << x << "," << y;
      }
  }
  // The horizontal case in detail: half, full, half.
  Canvas c(50, 40, kBlack);
  Graphics g = Smooth(c);
  g.DrawLine(Pen(kWhiteColor, 2), 5, 10, 45, 10);
  EXPECT_NEAR(c.red(20, 9), 128, 1);
  EXPECT_EQ(c.red(20, 10), 255);
  EXPECT_NEAR(c.red(20, 11), 128, 1);
}

TEST(AaGraphics, SourceOverBlendingWithAlpha) {
  struct Case {
    Color color;
    uint32_t background;
    int r, g, b;
  };
  const Case cases[] = {
      {Color(128, 0, 0, 0), kWhite, 127, 127, 127}, {Color(128, 255, 0, 0), kWhite, 255, 127, 127},
      {Color(200, 0, 0, 255), kBlack, 0, 0, 200},   {Color(0, 255, 255, 255), kBlack, 0, 0, 0},
      {Color(255, 12, 34, 56), kWhite, 12, 34, 56},
  };
  for (const auto& k : cases) {
    for (SmoothingMode mode : {SmoothingModeAntiAlias, SmoothingModeNone}) {
      Canvas c(10, 10, k.background);
      Graphics g(c.pixels());
      g.SetSmoothingMode(mode);
      ASSERT_EQ(g.FillRectangle(SolidBrush(k.color), 2, 2, 5, 5), Ok);
      EXPECT_NEAR(c.red(4, 4), k.r, 1);
      EXPECT_NEAR(c.green(4, 4), k.g, 1);
      EXPECT_NEAR(c.blue(4, 4), k.b, 1);
      EXPECT_EQ(c.at(4, 4) >> 24, 0xFFu) << "the bitmap stays opaque";
    }
  }
}

TEST(AaGraphics, OverlappingStrokePiecesBlendOnce) {
  // A translucent zigzag: where segments and joins overlap, the colour must
  // still be applied once, as for one shape.
  Canvas c(60, 40, kWhite);
  Graphics g = Smooth(c);
  const PointF pts[] = {{5, 5}, {30, 30}, {35, 5}, {40, 30}, {55, 30}, {55, 10}};
  ASSERT_EQ(g.DrawLines(Pen(Color(128, 0, 0, 0), 2), pts, 6), Ok);
  int darkest = 255;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) darkest = std::min(darkest, c.red(x, y));
  EXPECT_GE(darkest, 126);
  EXPECT_LE(darkest, 128);
  // The right-angle corner at (55, 30) is mitred: its tip (56, 31) covers
  // a quarter of that pixel, which a bevel would leave white.
  EXPECT_NEAR(c.red(56, 31), 255 - 32, 2);
}

TEST(AaGraphics, EllipsesAreSymmetricWithTheRightArea) {
  Canvas fill(60, 50, kBlack);
  Graphics g = Smooth(fill);
  ASSERT_EQ(g.FillEllipse(SolidBrush(kWhiteColor), 10, 10, 40, 30), Ok);
  EXPECT_NEAR(fill.ink(), 3.14159265 * 20 * 15, 2.0);
  Canvas ring(60, 50, kBlack);
  Graphics h = Smooth(ring);
  ASSERT_EQ(h.DrawEllipse(Pen(kWhiteColor, 1), 10, 10, 40, 30), Ok);
  EXPECT_NEAR(ring.ink(), 2 * 3.14159265 * std::sqrt((20.0 * 20 + 15.0 * 15) / 2), 3.0);  // circumference
  // Centre (30, 25): mirror images left/right and top/bottom.
  for (const Canvas* c : {&fill, &ring})
    for (int y = 0; y < c->h; ++y)
      for (int x = 0; x < c->w; ++x) {
        if (60 - x < c->w) {
          EXPECT_NEAR(c->red(x, y), c->red(60 - x, y), 2) << x << "," << y;
        }
        if (50 - y < c->h) {
          EXPECT_NEAR(c->red(x, y), c->red(x, 50 - y), 2) << x << "," << y;
        }
      }
  EXPECT_EQ(ring.at(30, 25), kBlack) << "an outline leaves the inside alone";
}

TEST(AaGraphics, ArcsAndPiesRunClockwiseFromTheXAxis) {
  // 0..90 degrees is the lower-right quarter (y points down); a negative
  // sweep goes the other way, into the upper-right quarter.
  struct Case {
    float start, sweep;
    int qx, qy;  // the quarter that gets ink: sign of x - 25, y - 25
  };
  const Case cases[] = {{0, 90, 1, 1}, {0, -90, 1, -1}, {180, 90, -1, -1}, {90, 90, -1, 1}, {450, 90, -1, 1}};
  for (const auto& k : cases) {
    for (bool pie : {false, true}) {
      Canvas c(51, 51, kBlack);
      Graphics g = Smooth(c);
      const Status st = pie ? g.FillPie(SolidBrush(kWhiteColor), 5, 5, 40, 40, k.start, k.sweep)
                            : g.DrawArc(Pen(kWhiteColor, 1), 5, 5, 40, 40, k.start, k.sweep);
      ASSERT_EQ(st, Ok);
      EXPECT_GT(c.ink(), pie ? 250.0 : 25.0);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          if (c.at(x, y) == kBlack) continue;
          EXPECT_GE((x - 25) * k.qx, -1) << k.start << "+" << k.sweep << " at " << x << "," << y;
          EXPECT_GE((y - 25) * k.qy, -1) << k.start << "+" << k.sweep << " at " << x << "," << y;
        }
    }
  }
  // 270 degrees from 135 leaves the bottom quarter open.
  Canvas c(51, 51, kBlack);
  Graphics g = Smooth(c);
  g.DrawArc(Pen(kWhiteColor, 1), 5, 5, 40, 40, 135, 270);
  EXPECT_EQ(c.at(25, 45), kBlack);
  EXPECT_GT(c.red(25, 5), 100);
  EXPECT_GT(c.red(5, 25), 100);
  EXPECT_GT(c.red(45, 25), 100);
}

TEST(AaGraphics, GradientEndsTakeTheEndColours) {
  const Color red(255, 255, 0, 0), blue(255, 0, 0, 255);
  Canvas c(200, 4, kBlack);
  Graphics g(c.pixels());
  LinearGradientBrush brush(PointF(0, 0), PointF(100, 0), red, blue);
  ASSERT_EQ(g.FillRectangle(brush, 0, 0, 200, 4), Ok);
  EXPECT_EQ(c.at(0, 1), 0xFFFF0000u);
  EXPECT_NEAR(c.red(99, 1), 3, 1);
  EXPECT_NEAR(c.blue(99, 1), 252, 1);
  EXPECT_NEAR(c.red(50, 1), 128, 1);
  EXPECT_NEAR(c.blue(50, 1), 128, 1);
  // Past the second point the band repeats.
  EXPECT_EQ(c.at(100, 1), c.at(0, 1));
  EXPECT_EQ(c.at(150, 1), c.at(50, 1));

  // Over a square, forward diagonal: top-left c1, bottom-right near c2,
  // the other two corners in the middle.
  Canvas d(70, 70, kBlack);
  Graphics h(d.pixels());
  LinearGradientBrush diag(RectF(0, 0, 69, 69), Color(220, 220, 220), Color(110, 110, 110),
                           LinearGradientModeForwardDiagonal);
  h.FillRectangle(diag, 0, 0, 69, 69);
  EXPECT_EQ(d.red(0, 0), 220);
  EXPECT_NEAR(d.red(68, 68), 112, 1);
  EXPECT_NEAR(d.red(68, 0), 166, 1);
  EXPECT_EQ(d.red(68, 0), d.red(0, 68));
}

TEST(AaGraphics, WithoutSmoothingPixelsAreAllOrNothing) {
  Canvas c(50, 50, kBlack);
  Graphics g(c.pixels());
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeNone);
  g.DrawLine(Pen(kWhiteColor, 2), 3, 4, 40, 27);
  g.FillEllipse(SolidBrush(kWhiteColor), 10.3f, 20.7f, 25, 17);
  g.DrawArc(Pen(kWhiteColor, 1), 2, 2, 46, 46, 200, 100);
  int lit = 0;
  for (uint32_t p : c.px) {
    EXPECT_TRUE(p == kBlack || p == kWhite);
    lit += p == kWhite;
  }
  EXPECT_GT(lit, 300);
  EXPECT_EQ(g.SetSmoothingMode(SmoothingModeInvalid), InvalidParameter);
  EXPECT_EQ(g.SetSmoothingMode(SmoothingModeHighQuality), Ok);
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeAntiAlias);
}

TEST(AaGraphics, FarOutsideDrawsNothingAndNonFiniteIsRefused) {
  Canvas c(32, 32, kWhite);
  Graphics g = Smooth(c);
  const Pen pen(Color(255, 0, 0, 0), 2);
  const SolidBrush brush(Color(255, 0, 0, 0));
  const float big = 1e8f, huge = FLT_MAX;
  EXPECT_EQ(g.DrawLine(pen, -big, -big, -big + 10, big), Ok);
  EXPECT_EQ(g.DrawLine(pen, 40, -huge, 40, huge), Ok);
  EXPECT_EQ(g.DrawLine(pen, -huge, -5, huge, -5), Ok);
  EXPECT_EQ(g.FillEllipse(brush, big, big, 100, 100), Ok);
  EXPECT_EQ(g.DrawEllipse(pen, -huge, -huge, 10, 10), Ok);
  EXPECT_EQ(g.FillRectangle(brush, 33, 0, big, big), Ok);
  EXPECT_EQ(g.DrawArc(pen, -big, -big, 50, 50, 0, 1e30f), Ok);
  const PointF far[] = {{-big, 5}, {-big + 1, 6}, {-big, 7}};
  EXPECT_EQ(g.DrawLines(pen, far, 3), Ok);
  for (uint32_t p : c.px) ASSERT_EQ(p, kWhite);

  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(g.DrawLine(pen, nan, 1, 20, 20), InvalidParameter);
  EXPECT_EQ(g.DrawLine(pen, 1, 1, inf, 20), InvalidParameter);
  EXPECT_EQ(g.FillEllipse(brush, 1, 1, nan, 10), InvalidParameter);
  EXPECT_EQ(g.DrawArc(pen, 1, 1, 20, 20, nan, 90), InvalidParameter);
  EXPECT_EQ(g.FillPie(brush, 1, 1, 20, 20, 0, inf), InvalidParameter);
  const PointF bad[] = {{1, 1}, {nan, 5}, {20, 20}};
  EXPECT_EQ(g.DrawLines(pen, bad, 3), InvalidParameter);
  EXPECT_EQ(g.DrawLines(pen, nullptr, 3), InvalidParameter);
  EXPECT_EQ(g.DrawLines(pen, bad, -1), InvalidParameter);
  EXPECT_EQ(g.DrawLine(Pen(Color(255, 0, 0, 0), nan), 1, 1, 20, 20), InvalidParameter);
  EXPECT_EQ(g.FillRectangle(brush, 5, 5, -3, 4), Ok);
  for (uint32_t p : c.px) ASSERT_EQ(p, kWhite);

  // Huge shapes that do cross the bitmap are drawn there (and quickly).
  EXPECT_EQ(g.FillEllipse(brush, -1e7f, -1e7f, 2e7f + 32, 2e7f + 32), Ok);
  for (uint32_t p : c.px) ASSERT_EQ(p, kBlack);
  Canvas d(32, 32, kWhite);
  Graphics h = Smooth(d);
  EXPECT_EQ(h.DrawLine(Pen(Color(255, 0, 0, 0), 1), -big, 16, big, 16), Ok);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(d.at(x, 16), kBlack);
}

// Curves of the kinds the waveform editor draws: steep, flat, zig-zag with
// many points per pixel column, one running off every edge; and a wide fill.
struct ShapeCase {
  const char* name;
  std::vector<PointF> points;  // a 1-pixel polyline, or empty for the fill
};

std::vector<ShapeCase> ShapeCases() {
  std::vector<ShapeCase> cases;
  cases.push_back({"steep", {{10, 2}, {14, 120}, {15, 3}, {40, 118}}});
  cases.push_back({"flat", {{2, 60}, {200, 61}, {210, 60}, {260, 64}}});
  std::vector<PointF> zig;
  for (int i = 0; i <= 2000; ++i)
    zig.emplace_back(float(5 + i * 250 / 2000), float(60 + ((i * 37) % 50) - 25 + (i % 2 ? 0.5f : 0.0f)));
  cases.push_back({"zig-zag", zig});
  std::vector<PointF> off;
  for (int i = 0; i <= 600; ++i) off.emplace_back(float(-30 + i / 2), float(-20 + (i * 13) % 170));
  cases.push_back({"off the edges", off});
  cases.push_back({"fill", {}});
  return cases;
}

void DrawCase(Graphics& g, const ShapeCase& c, float dx, float dy) {
  if (c.points.empty()) {
    ASSERT_EQ(g.FillRectangle(SolidBrush(Color(200, 255, 255, 255)), 3.3f + dx, 20.6f + dy, 240.2f, 70.1f), Ok);
    return;
  }
  std::vector<PointF> moved = c.points;
  for (PointF& p : moved) p = PointF(p.X + dx, p.Y + dy);
  ASSERT_EQ(g.DrawLines(Pen(kWhiteColor, 1), moved.data(), int(moved.size())), Ok);
}

// The rasteriser works in row bands and column blocks and passes untouched
// blocks in one step: moving a shape by whole pixels, so that those
// boundaries fall elsewhere, moves its pixels and changes none of them.
TEST(AaGraphics, WholePixelMovesChangeNoPixel) {
  for (const ShapeCase& c : ShapeCases()) {
    if (c.name == std::string("off the edges")) continue;  // clipped differently once moved
    for (const auto& [dx, dy] : {std::pair{37, 13}, std::pair{1, 31}, std::pair{64, 0}}) {
      Canvas a(340, 200, kBlack), b(340, 200, kBlack);
      Graphics ga = Smooth(a), gb = Smooth(b);
      DrawCase(ga, c, 0, 0);
      DrawCase(gb, c, float(dx), float(dy));
      int differ = 0;
      for (int y = 0; y + dy < b.h; ++y)
        for (int x = 0; x + dx < b.w; ++x) differ += a.at(x, y) != b.at(x + dx, y + dy);
      EXPECT_EQ(differ, 0) << c.name << " moved by " << dx << "," << dy;
      EXPECT_GT(a.ink(), 10.0) << c.name;
    }
  }
}

// Drawn onto a window of a larger bitmap (clipped at the window's edges),
// every shape gives the window the pixels the whole bitmap has there, to
// within one level per channel.
TEST(AaGraphics, ClippedToAWindowTheSamePixelsAsUnclipped) {
  constexpr int kOx = 45, kOy = 33, kWw = 150, kWh = 70;
  for (const ShapeCase& c : ShapeCases()) {
    Canvas whole(300, 180, kBlack), framed(300, 180, kBlack);
    Graphics gw = Smooth(whole);
    DrawCase(gw, c, 0, 0);
    const GdiPixels window{framed.px.data() + size_t(kOy) * size_t(framed.w) + kOx, kWw, kWh, framed.w * 4};
    Graphics gf(window);
    gf.SetSmoothingMode(SmoothingModeAntiAlias);
    DrawCase(gf, c, -float(kOx), -float(kOy));
    int worst = 0, outside = 0;
    for (int y = 0; y < framed.h; ++y)
      for (int x = 0; x < framed.w; ++x) {
        const bool in = x >= kOx && x < kOx + kWw && y >= kOy && y < kOy + kWh;
        if (!in) {
          outside += framed.at(x, y) != kBlack;
          continue;
        }
        worst = std::max(
            {worst, std::abs(whole.red(x, y) - framed.red(x, y)), std::abs(whole.green(x, y) - framed.green(x, y))});
      }
    EXPECT_LE(worst, 1) << c.name;
    EXPECT_EQ(outside, 0) << c.name;
  }
}

TEST(AaGraphics, BadBuffersAndContexts) {
  Graphics none(GdiPixels{nullptr, 10, 10, 40});
  EXPECT_EQ(none.DrawLine(Pen(kWhiteColor, 1), 0, 0, 9, 9), Ok);
  EXPECT_EQ(none.Width(), 0);
  std::vector<uint32_t> store(100, kWhite);
  for (const GdiPixels& bad : {GdiPixels{store.data(), 10, 10, 39}, GdiPixels{store.data(), 10, 10, 38},
                               GdiPixels{store.data(), -10, 10, 40}, GdiPixels{store.data(), 10, 0, 40}}) {
    Graphics g(bad);
    EXPECT_EQ(g.FillRectangle(SolidBrush(Color(255, 0, 0, 0)), 0, 0, 10, 10), Ok);
    EXPECT_EQ(g.Width(), 0);
  }
  for (uint32_t p : store) ASSERT_EQ(p, kWhite);
  EXPECT_EQ(Graphics::FromHDC(nullptr), nullptr);
  // A fresh compatible DC holds the 1x1 monochrome stock bitmap.
  HDC mono = CreateCompatibleDC(nullptr);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(Graphics::FromHDC(mono), nullptr);
  DeleteDC(mono);
  EXPECT_EQ(Graphics::FromHDC(mono), nullptr) << "a deleted DC";
}

TEST(AaGraphics, FromHdcDrawsIntoTheDcBitmap) {
  HDC dc = GdiCreateMemoryDC(40, 30);
  ASSERT_NE(dc, nullptr);
  {
    auto g = Graphics::FromHDC(dc);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 40);
    EXPECT_EQ(g->Height(), 30);
    g->SetSmoothingMode(SmoothingModeAntiAlias);
    g->FillEllipse(SolidBrush(Color::FromCOLORREF(RGB(0, 128, 255))), 5, 5, 20, 20);
  }
  GdiPixels px{};
  ASSERT_TRUE(GdiGetDCPixels(dc, &px));
  auto pixel = [&](int x, int y) { return px.bits[size_t(y) * size_t(px.stride / 4) + size_t(x)]; };
  EXPECT_EQ(pixel(15, 15), 0xFF0080FFu);
  EXPECT_EQ(pixel(35, 25), 0xFFFFFFFFu);
  DeleteDC(dc);
}

TEST(AaGraphics, ColorConversions) {
  const Color c = Color::FromCOLORREF(RGB(1, 2, 3));
  EXPECT_EQ(c.GetValue(), 0xFF010203u);
  EXPECT_EQ(c.ToCOLORREF(), RGB(1, 2, 3));
  EXPECT_EQ(Color(10, 20, 30, 40).GetValue(), 0x0A141E28u);
  EXPECT_EQ(Color().GetValue(), 0xFF000000u);
}

}  // namespace
}  // namespace plat::aa
