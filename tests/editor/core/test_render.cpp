#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "editor/core/curve_picture.h"
#include "editor/core/product.h"
#include "editor_grid.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi_bits.h"
#include "testsupport/pixel_dc.h"

namespace {

using quennet::CProduct;

// A 530 x 430 screen: its grid lies at (15, 15, 515, 415), 500 x 400 pixels.
constexpr int kW = 530, kH = 430;
using editor_test::B;
using editor_test::L;
using editor_test::R;
using editor_test::T;
constexpr COLORREF kGrid = 0x4F6F00;
constexpr COLORREF kCurve = RGB(0xFF, 0xA0, 0xCC);
constexpr COLORREF kLabel = RGB(128, 255, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class EditorRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(hdc, nullptr);
    p.Layout(RECT{0, 0, kW, kH});
    p.drawingEnabled = true;
    // 501 samples: curve point i lies at grid x = i. The first half sits at
    // +0.5 (grid row 100), the second at -0.25 (grid row 250).
    p.SetSampleCount(501);
    auto& s = p.MutableSamples();
    for (int i = 0; i <= 500; ++i) s[static_cast<std::size_t>(i)] = i <= 250 ? 0.5 : -0.25;
  }
  COLORREF At(int x, int y) const { return screen.At(x, y); }
  int Count(COLORREF c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) n += At(x, y) == c;
    return n;
  }
  // Text size in the labels' font, measured apart from the product.
  static SIZE Extent(const std::wstring& text) {
    HDC m = GdiCreateMemoryDC(4, 4);
    HFONT f = CreateFontW(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    HGDIOBJ old = SelectObject(m, f);
    SIZE s{0, 0};
    GetTextExtentPoint32W(m, text.c_str(), static_cast<int>(text.size()), &s);
    SelectObject(m, old);
    DeleteObject(f);
    DeleteDC(m);
    return s;
  }

  testsupport::PixelDC screen{kW, kH};
  HDC hdc = screen.hdc();
  CDC& dc = *screen.dc();
  CProduct p;
};

TEST_F(EditorRender, GraticuleOnBlackAtTheInset) {
  p.Draw(&dc);
  // Frame lines of the grid.
  EXPECT_EQ(At(L + 37, T), kGrid);
  EXPECT_EQ(At(L + 37, B), kGrid);
  EXPECT_EQ(At(L, T + 185), kGrid);
  EXPECT_EQ(At(R, T + 185), kGrid);
  // Centre lines at half the grid.
  EXPECT_EQ(At(L + 250, T + 37), kGrid);
  EXPECT_EQ(At(L + 137, T + 200), kGrid);
  // Black margins and black inside the grid between the lines.
  for (auto [x, y] : {std::pair{5, 200}, {524, 200}, {265, 425}, {265, 5}, {L + 37, T + 37}, {L + 37, T + 99}})
    EXPECT_EQ(At(x, y), kBlack) << x << "," << y;
}

TEST_F(EditorRender, CurveAtTheRowsItsValuesGive) {
  p.Draw(&dc);
  for (int x = 1; x < 250; ++x) {
    ASSERT_EQ(At(L + x, T + 100), kCurve) << x;
    // A one-pixel line on a pixel row covers nothing of the rows beside it.
    if (x % 10 != 0) {
      ASSERT_EQ(At(L + x, T + 99), kBlack) << x;
      ASSERT_EQ(At(L + x, T + 101), kBlack) << x;
    }
  }
  for (int x = 252; x < 500; ++x) ASSERT_EQ(At(L + x, T + 250), kCurve) << x;
  // The step between the halves is drawn, anti-aliased: every row between
  // has curve pixels (the only red on the grid) at the step's columns.
  for (int y = T + 101; y < T + 250; ++y) {
    int red = 0;
    for (int x = L + 249; x <= L + 252; ++x) red += GetRValue(At(x, y)) > 0;
    ASSERT_GT(red, 0) << y;
  }
  // Nowhere else.
  EXPECT_EQ(Count(kCurve, L + 1, T + 102, L + 249, T + 248), 0);
}

TEST_F(EditorRender, CurveOfAZoomedWindow) {
  p.viewStart = 100;
  p.viewEnd = 300;  // 200 steps over 500 pixels: point i at x = 2.5 i
  p.Draw(&dc);
  EXPECT_EQ(At(L + 200, T + 100), kCurve);
  EXPECT_EQ(At(L + 370, T + 100), kCurve);
  EXPECT_EQ(At(L + 380, T + 250), kCurve);
  EXPECT_EQ(At(L + 499, T + 250), kCurve);
}

TEST_F(EditorRender, LabelsAtTheGridEdges) {
  GdiRecordLog log;
  GdiSetRecorder(hdc, &log);
  p.viewStart = 120;
  p.viewEnd = 480;
  p.Draw(&dc);
  GdiSetRecorder(hdc, nullptr);
  std::vector<GdiRecord> texts;
  for (const auto& r : log.records)
    if (r.function == "TextOutW") texts.push_back(r);
  ASSERT_EQ(texts.size(), 4u);
  const SIZE top = Extent(L"100%"), bottom = Extent(L"-100%"), last = Extent(L"480");
  EXPECT_EQ(texts[0].text, L"100%");
  EXPECT_EQ(texts[0].x, L - top.cx / 2);
  EXPECT_EQ(texts[0].y + top.cy, T - 1);
  EXPECT_EQ(texts[1].text, L"-100%");
  EXPECT_EQ(texts[1].x, L - bottom.cx / 2);
  EXPECT_EQ(texts[1].y, B + 1);
  EXPECT_EQ(texts[2].text, L"120");
  EXPECT_EQ(texts[2].x, L + 1);
  EXPECT_EQ(texts[2].y, (T + B) / 2 + 1);
  EXPECT_EQ(texts[3].text, L"480");
  EXPECT_EQ(texts[3].x + last.cx, R - 1);
  EXPECT_EQ(texts[3].y, (T + B) / 2 + 1);
  for (const auto& t : texts) {
    EXPECT_EQ(t.textColor, kLabel);
    EXPECT_EQ(t.bkMode, TRANSPARENT);
  }
  // The labels are on the screen in their colour.
  EXPECT_GT(Count(kLabel, 0, 0, L + top.cx, T), 0);
  EXPECT_GT(Count(kLabel, 0, B + 1, L + bottom.cx, kH), 0);
  EXPECT_GT(Count(kLabel, L + 1, 216, L + 40, 216 + 15), 0);
  EXPECT_GT(Count(kLabel, R - 40, 216, R, 216 + 15), 0);
  EXPECT_EQ(Count(kLabel, L + 60, T + 1, R - 60, B), 0);
}

TEST_F(EditorRender, LeavesTheContextAsItWasAndNothingBehind) {
  const HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT);
  SetTextColor(hdc, RGB(1, 2, 3));
  SetBkMode(hdc, OPAQUE);
  const size_t live = GdiLiveObjectCount();
  p.Draw(&dc);
  EXPECT_EQ(GdiLiveObjectCount(), live);
  EXPECT_EQ(GetCurrentObject(hdc, OBJ_FONT), font);
  EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(hdc), OPAQUE);
}

TEST_F(EditorRender, RepaintingAFewHundredTimesLeavesTheLiveObjectCount) {
  p.Draw(&dc);
  const size_t live = GdiLiveObjectCount();
  for (int i = 0; i < 300; ++i) p.Draw(&dc);
  EXPECT_EQ(GdiLiveObjectCount(), live);
}

TEST_F(EditorRender, NothingUntilDrawingIsEnabledOrWithoutScreenOrContext) {
  p.drawingEnabled = false;
  p.Draw(&dc);
  EXPECT_EQ(Count(RGB(255, 255, 255), 0, 0, kW, kH), kW * kH);
  p.drawingEnabled = true;
  p.Draw(nullptr);
  CDC empty;
  p.Draw(&empty);
  p.ReleaseAll();
  p.Draw(&dc);
  EXPECT_EQ(Count(RGB(255, 255, 255), 0, 0, kW, kH), kW * kH);
}

TEST_F(EditorRender, AWindowOfOneSampleDrawsNoCurve) {
  p.viewStart = p.viewEnd = 10;
  p.Draw(&dc);
  EXPECT_EQ(Count(kCurve, 0, 0, kW, kH), 0);
  EXPECT_EQ(At(L + 37, T), kGrid);
}

TEST_F(EditorRender, ValuesFarOutsideTheRangeAndBadWindowsDrawSafely) {
  auto& s = p.MutableSamples();
  const double bad[] = {1e300,
                        -1e300,
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(),
                        3.0};
  for (int i = 0; i <= 500; ++i) s[static_cast<std::size_t>(i)] = bad[i % 6];
  p.Draw(&dc);
  // A window reaching beyond the count draws the valid samples only.
  p.viewStart = -50;
  p.viewEnd = 100000;
  p.Draw(&dc);
  // The curve stays on the grid.
  for (int y = 0; y < kH; ++y) {
    ASSERT_EQ(GetRValue(At(5, y)) > 0 && At(5, y) != kLabel, false) << y;
    ASSERT_EQ(GetRValue(At(R + 5, y)), 0) << y;
  }
}

TEST_F(EditorRender, DegenerateAndHugeLayoutsDrawSafely) {
  // Beside the screen, a bitmap whose drawing area (its clip) leaves a guard
  // border on every side: whatever the layout asks for, the drawing stays
  // inside the area and every pixel of the border keeps its colour.
  constexpr int kGuard = 8;
  constexpr COLORREF kUntouched = RGB(1, 2, 3);
  const RECT area{kGuard, kGuard, kGuard + kW, kGuard + kH};
  testsupport::PixelDC guarded(kW + 2 * kGuard, kH + 2 * kGuard);
  ASSERT_EQ(IntersectClipRect(guarded.hdc(), area.left, area.top, area.right, area.bottom), SIMPLEREGION);
  struct Case {
    RECT layout;
    bool coversArea;  // the screen's background then fills the whole area
  };
  const Case cases[] = {{RECT{0, 0, 20, 20}, false},
                        {RECT{0, 0, 0, 0}, false},
                        {RECT{100, 100, 10, 10}, false},
                        {RECT{-60, -60, kW + 60, kH + 60}, true},
                        {RECT{-40000, -40000, 40000, 40000}, true},
                        {RECT{0, 0, 1 << 30, 1 << 30}, true}};
  for (const Case& c : cases) {
    const RECT& r = c.layout;
    SCOPED_TRACE(testing::Message() << "layout " << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom);
    p.Layout(r);
    p.Draw(&dc);
    guarded.Fill(kUntouched);
    p.Draw(guarded.dc());
    int border = 0, inside = 0;
    for (int y = 0; y < guarded.height(); ++y)
      for (int x = 0; x < guarded.width(); ++x) {
        if (guarded.At(x, y) == kUntouched) continue;
        const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        ++(in ? inside : border);
      }
    EXPECT_EQ(border, 0);
    // The drawing did reach the guarded bitmap: the border was at stake.
    if (c.coversArea) {
      EXPECT_EQ(inside, kW * kH);
    }
  }
}

TEST_F(EditorRender, ScreenBitmapFollowsTheLayout) {
  CProduct q;
  q.drawingEnabled = true;
  q.Layout(RECT{0, 0, kW, kH});
  ASSERT_TRUE(q.CreateScreenDC(&dc));
  CDC* mem = q.Screen()->GetMemoryDC();
  ASSERT_NE(mem, nullptr);
  GdiPixels px{};
  ASSERT_TRUE(GdiGetDCPixels(mem->GetSafeHdc(), &px));
  EXPECT_EQ(px.width, kW);
  EXPECT_EQ(px.height, kH);
  q.Draw(mem);
  EXPECT_EQ(mem->GetPixel(L + 37, T), kGrid);
  q.Layout(RECT{0, 0, 300, 200});
  ASSERT_TRUE(q.CreateScreenDC(&dc));
  ASSERT_TRUE(GdiGetDCPixels(q.Screen()->GetMemoryDC()->GetSafeHdc(), &px));
  EXPECT_EQ(px.width, 300);
  EXPECT_EQ(px.height, 200);
  EXPECT_FALSE(q.CreateScreenDC(nullptr));
  q.ReleaseAll();
  EXPECT_FALSE(q.CreateScreenDC(&dc));
}

}  // namespace

// The screen keeps its curve picture and lays on only the rows the curve
// touches, and after a local change strokes only the columns the change
// reaches; a context with a 1:1 mapping that is not MM_TEXT takes the path
// through a fresh picture and the shared keyed blit. Both must give the same
// pixels for every kind of curve and edit (to within one level where the
// rasteriser's box starts elsewhere), and a kept picture must hold nothing
// of the curve drawn before.
class EditorRenderKeptPicture : public ::testing::Test {
 protected:
  static constexpr int kW = 530, kH = 430;
  void SetUp() override {
    kept_.Layout(RECT{0, 0, kW, kH});
    kept_.drawingEnabled = true;
    a_ = GdiCreateMemoryDC(kW, kH);
    ASSERT_NE(a_, nullptr);
    da_.Attach(a_);
  }
  void TearDown() override {
    da_.Detach();
    DeleteDC(a_);
  }
  // Draws the kept product and a fresh one with the same samples; the
  // largest channel difference and the number of pixels that differ.
  std::pair<int, int> DrawBoth(int* curve) {
    kept_.Draw(&da_);
    CProduct fresh;
    fresh.Layout(RECT{0, 0, kW, kH});
    fresh.drawingEnabled = true;
    fresh.MutableSamples() = kept_.Samples();
    fresh.viewStart = kept_.viewStart;
    fresh.viewEnd = kept_.viewEnd;
    HDC b = GdiCreateMemoryDC(kW, kH);
    EXPECT_NE(b, nullptr);
    ::SetMapMode(b, MM_ANISOTROPIC);
    ::SetWindowExtEx(b, 1, 1, nullptr);
    ::SetViewportExtEx(b, 1, 1, nullptr);
    CDC db;
    db.Attach(b);
    fresh.Draw(&db);
    int worst = 0, differ = 0;
    *curve = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const COLORREF ca = GetPixel(a_, x, y), cb = GetPixel(b, x, y);
        differ += ca != cb;
        *curve += cb == kCurve;
        worst = std::max({worst, std::abs(GetRValue(ca) - GetRValue(cb)), std::abs(GetGValue(ca) - GetGValue(cb)),
                          std::abs(GetBValue(ca) - GetBValue(cb))});
      }
    db.Detach();
    DeleteDC(b);
    return {worst, differ};
  }
  static double Kind(int kind, int i, int n) {
    const double t = static_cast<double>(i) / n;
    switch (kind) {
      case 0:
        return i % 800 < 400 ? 0.9 : -0.9;  // steep edges
      case 1:
        return 0.01 * std::sin(t * 6.283);  // flat
      case 2:
        return (i % 7) * 0.25 - 0.75;  // zig-zag, many points a column
      case 3:
        return 1.6 * std::sin(t * 31.4);  // clipped at the top and bottom
      default:
        return std::numeric_limits<double>::quiet_NaN();  // bad values
    }
  }

  CProduct kept_;
  HDC a_ = nullptr;
  CDC da_;
};

TEST_F(EditorRenderKeptPicture, SamePixelsAsAFreshPictureForEveryKindOfCurve) {
  for (int kind = 0; kind <= 4; ++kind) {
    auto& s = kept_.MutableSamples();
    const int n = kept_.SampleCount();
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = Kind(kind, i, n);
    int curve = 0;
    const auto [worst, differ] = DrawBoth(&curve);  // over the picture of the kind before
    EXPECT_EQ(differ, 0) << "kind " << kind;
    if (kind < 4) {
      EXPECT_GT(curve, 300) << "kind " << kind;
    }
  }
}

TEST_F(EditorRenderKeptPicture, LocalEditsRedrawOnlyWhatTheyReachAndLookTheSame) {
  auto& s = kept_.MutableSamples();
  const int n = kept_.SampleCount();
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = Kind(3, i, n);
  int curve = 0;
  ASSERT_EQ(DrawBoth(&curve).second, 0);
  // Freehand-like steps: a few samples at a time, at the start, the end, in
  // the middle, a wide jump, and a step that puts the old values back.
  const std::pair<int, int> edits[] = {{0, 3}, {n - 4, n - 1}, {4000, 4010}, {100, 2500}, {7000, 7001}, {7000, 7001}};
  double value = 0.95;
  for (const auto& [from, to] : edits) {
    for (int i = from; i <= to; ++i) s[static_cast<std::size_t>(i)] = value;
    value = -value * 0.7;
    const auto [worst, differ] = DrawBoth(&curve);
    EXPECT_LE(worst, 1) << from << ".." << to;
    EXPECT_LT(differ, 20) << from << ".." << to;
    EXPECT_GT(curve, 300);
  }
}

// The background and graticule are laid on from a copy once drawn; a new
// layout or mix mode draws them again.
TEST_F(EditorRenderKeptPicture, ANewLayoutOrMixModeDrawsTheBackgroundAgain) {
  int curve = 0;
  ASSERT_EQ(DrawBoth(&curve).second, 0);
  ASSERT_EQ(DrawBoth(&curve).second, 0);  // from the copy
  ::SetROP2(a_, R2_NOT);
  const auto [worst, differ] = DrawBoth(&curve);
  EXPECT_GT(differ, 1000) << "the graticule's lines invert what lay below";
  ::SetROP2(a_, R2_COPYPEN);
  EXPECT_EQ(DrawBoth(&curve).second, 0);
  // A smaller screen on the same bitmap: its grid moves in.
  kept_.Layout(RECT{0, 0, 400, 300});
  kept_.Draw(&da_);
  CProduct fresh;
  fresh.Layout(RECT{0, 0, 400, 300});
  fresh.drawingEnabled = true;
  fresh.MutableSamples() = kept_.Samples();
  HDC b = GdiCreateMemoryDC(kW, kH);
  ASSERT_NE(b, nullptr);
  CDC db;
  db.Attach(b);
  fresh.Draw(&db);
  int differ2 = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) differ2 += GetPixel(a_, x, y) != GetPixel(b, x, y);
  EXPECT_EQ(differ2, 0);
  db.Detach();
  DeleteDC(b);
}

// A repaint onto the bitmap it drew last, untouched since, copies back only
// what it drew over (the curve's rows, the labels' boxes): a pixel of the
// target nothing wrote through the drawing layer stays as it is.
TEST_F(EditorRenderKeptPicture, AnUntouchedTargetGetsBackOnlyWhatTheLastRepaintDrewOver) {
  int curve = 0;
  ASSERT_EQ(DrawBoth(&curve).second, 0);
  GdiConstPixels px{};
  ASSERT_TRUE(GdiReadDCPixels(a_, &px));
  // Bypasses the layer on purpose: no drawing call would leave the stamp.
  auto* bits = const_cast<std::uint32_t*>(px.bits);
  const std::size_t corner = static_cast<std::size_t>(3) * kW + (kW - 3);  // far from the curve and labels
  bits[corner] = 0xFF123456u;
  kept_.Draw(&da_);
  EXPECT_EQ(bits[corner], 0xFF123456u) << "the whole background was copied back";
  // Drawn through the layer, the same pixel is restored with everything.
  ::SetPixel(a_, kW - 3, 3, RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(DrawBoth(&curve).second, 0);
}

// Every repaint after the first restores only what the last one drew over;
// each kind of change between them must leave no trace of the last frame.
TEST_F(EditorRenderKeptPicture, EveryChangeBetweenRepaintsLeavesNoTraceOfTheLastFrame) {
  auto& s = kept_.MutableSamples();
  const int n = kept_.SampleCount();
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = Kind(3, i, n);
  int curve = 0;
  ASSERT_EQ(DrawBoth(&curve).second, 0);
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  HBITMAP other = ::CreateCompatibleBitmap(a_, kW, kH);
  ASSERT_NE(other, nullptr);
  HGDIOBJ original = nullptr;
  const Step steps[] = {
      {"a new curve",
       [&] {
         for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = Kind(0, i, n);
       }},
      {"nothing", [] {}},
      {"a zoom", [&] { kept_.viewStart = 1000, kept_.viewEnd = 1400; }},
      {"a scroll", [&] { kept_.viewStart = 5555, kept_.viewEnd = 5955; }},
      {"a flat curve",
       [&] {
         for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = Kind(1, i, n);
       }},
      {"back to the full view", [&] { kept_.viewStart = 0, kept_.viewEnd = n - 1; }},
      {"the window drew a box", [&] { da_.FillSolidRect(40, 40, 400, 300, RGB(0x20, 0x40, 0x60)); }},
      {"a text drawn in the grid", [&] { ::TextOutW(a_, 100, 100, L"XYZ", 3); }},
      {"the pixels handed out and written",
       [&] {
         GdiPixels px{};
         ASSERT_TRUE(GdiGetDCPixels(a_, &px));
         std::fill(px.bits + 50 * kW, px.bits + 60 * kW, 0xFFFFFFFFu);
       }},
      {"another bitmap selected",
       [&] {
         original = ::SelectObject(a_, other);
         ASSERT_NE(original, nullptr);
       }},
      {"the first bitmap back, drawn on while away",
       [&] {
         HDC side = ::CreateCompatibleDC(nullptr);
         ASSERT_NE(side, nullptr);
         HGDIOBJ stock = ::SelectObject(side, original);
         ASSERT_NE(stock, nullptr);
         ::BitBlt(side, 0, 0, kW, kH, nullptr, 0, 0, WHITENESS);
         ::SelectObject(side, stock);
         ::DeleteDC(side);
         ASSERT_EQ(::SelectObject(a_, original), other);
       }},
      {"a steep curve",
       [&] {
         for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = Kind(0, i, n);
       }},
  };
  for (const Step& step : steps) {
    step.change();
    const auto [worst, differ] = DrawBoth(&curve);
    EXPECT_EQ(differ, 0) << "after " << step.what;
    EXPECT_GT(curve, 100) << "after " << step.what;
  }
  ::DeleteObject(other);
}

// A resize: a new screen bitmap of another size and a new layout, then
// freehand steps on it, each compared with a fresh repaint.
TEST_F(EditorRenderKeptPicture, AResizeAndTheStepsAfterItLookTheSameAsAFreshPicture) {
  int curve = 0;
  ASSERT_EQ(DrawBoth(&curve).second, 0);
  constexpr int kW2 = 420, kH2 = 330;
  HDC a2 = GdiCreateMemoryDC(kW2, kH2);
  ASSERT_NE(a2, nullptr);
  CDC d2;
  d2.Attach(a2);
  kept_.Layout(RECT{0, 0, kW2, kH2});
  HDC b2 = GdiCreateMemoryDC(kW2, kH2);
  ASSERT_NE(b2, nullptr);
  CDC db2;
  db2.Attach(b2);
  auto& s = kept_.MutableSamples();
  for (int step = 0; step < 4; ++step) {
    for (int i = 2000 + step * 700; i < 2100 + step * 700; ++i) s[static_cast<std::size_t>(i)] = step % 2 ? 0.8 : -0.8;
    kept_.Draw(&d2);
    CProduct fresh;
    fresh.Layout(RECT{0, 0, kW2, kH2});
    fresh.drawingEnabled = true;
    fresh.MutableSamples() = kept_.Samples();
    fresh.Draw(&db2);
    int differ = 0;
    for (int y = 0; y < kH2; ++y)
      for (int x = 0; x < kW2; ++x) differ += GetPixel(a2, x, y) != GetPixel(b2, x, y);
    EXPECT_LT(differ, 20) << "step " << step;  // a local edit strokes anew only what it reaches
  }
  db2.Detach();
  DeleteDC(b2);
  d2.Detach();
  DeleteDC(a2);
}

TEST(EditorCurvePoints, MergingVerticalRunsKeepsTurnsAndEnds) {
  using plat::aa::PointF;
  std::vector<PointF> pts{{0, 0}, {0, 0}, {0, 3}, {0, 5}, {0, 9}, {0, 4}, {0, 2}, {1, 2}, {1, 2}, {2, 7}, {2, 8}};
  quennet::MergeVerticalRuns(pts);
  const std::vector<std::pair<float, float>> want{{0, 0}, {0, 9}, {0, 2}, {1, 2}, {2, 7}, {2, 8}};
  ASSERT_EQ(pts.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(pts[i].X, want[i].first) << i;
    EXPECT_EQ(pts[i].Y, want[i].second) << i;
  }
}
