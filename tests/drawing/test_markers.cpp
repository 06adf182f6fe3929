/*
 * Checks the marker and label exports against a drawing context whose calls can be listed and
 * whose pixels can be read: UserRound's rounding and saturation, the four pentagon markers, and
 * VXDrawDefineText. The pentagon tests read the single FillRgn record for its colour and its five
 * vertices placed relative to the anchor. The text tests read TextOutW records for text, position
 * and modes, and compare whole bitmaps with text drawn through a font made directly with
 * CreateFontW.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "dravelin/dravelin.h"
#include "draw_fixture.h"

namespace {

// Rounding is half away from zero, so 2.5 gives 3 and -0.5 gives -1. A result outside int32
// saturates: 2147483646.5 rounds to 2147483647, still in range, and -2147483647.5 rounds to
// -2147483648, which is INT_MIN itself. Infinities saturate the same way, and NaN gives 0.
TEST(UserRound, HalfAwayFromZeroAndSaturating) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {-0.4, 0},
      {0.49, 0},
      {-1.5, -2},
      {0.5, 1},
      {-0.5, -1},
      {1.4999, 1},
      {-0.0, 0},
      {2147483646.4, 2147483646},
      {2147483646.5, 2147483647},
      {2147483647.0, INT_MAX},
      {1e300, INT_MAX},
      {inf, INT_MAX},
      {-2147483647.5, INT_MIN},
      {-2147483648.0, INT_MIN},
      {-1e300, INT_MIN},
      {-inf, INT_MIN},
      {nan, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(UserRound(c.in), c.out) << c.in;
}

struct PentagonCase {
  const char* name;
  BOOL (*fn)(HDC, int32_t, int32_t, COLORREF);
  POINT v[5];  // relative to the anchor
};

// Each shape's tip lies on the side it is named for, eight or nine pixels from the anchor. The
// left one, for example, has its tip at (-8, 0) and a body spanning x -3..9 and y -5..6.
const PentagonCase kPentagons[] = {
    {"left", VXDrawLeftPentagon, {{-8, 0}, {-3, -5}, {9, -5}, {9, 6}, {-3, 6}}},
    {"right", VXDrawRightPentagon, {{8, 0}, {1, 6}, {-9, 6}, {-9, -5}, {1, -6}}},
    {"top", VXDrawTopPentagon, {{0, -9}, {6, -3}, {6, 8}, {-5, 8}, {-5, -3}}},
    {"bottom", VXDrawBottomPentagon, {{0, 9}, {-5, 3}, {-5, -6}, {6, -6}, {6, 3}}},
};

TEST(Pentagons, FillTheirFiveVerticesWithoutOutline) {
  for (const PentagonCase& c : kPentagons) {
    DrawDC dc(100, 100);
    EXPECT_NE(c.fn(dc.hdc(), 40, 50, RGB(10, 200, 30)), 0) << c.name;
    ASSERT_EQ(dc.records().size(), 1u) << c.name;  // one fill, nothing outlined
    const GdiRecord& r = dc.records()[0];
    EXPECT_EQ(r.function, "FillRgn");
    EXPECT_EQ(r.brushColor, RGB(10, 200, 30));
    ASSERT_EQ(r.points.size(), 5u) << c.name;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.points[i], (POINT{40 + c.v[i].x, 50 + c.v[i].y})) << c.name << i;
    // The anchor itself is inside every marker.
    EXPECT_EQ(dc.At(40, 50), RGB(10, 200, 30)) << c.name;
  }
}

TEST(Pentagons, AtTheOriginOnlyTheContextClips) {
  DrawDC dc(20, 20);
  VXDrawLeftPentagon(dc.hdc(), 0, 0, RGB(255, 0, 0));
  ASSERT_EQ(dc.records().size(), 1u);
  // The vertex left of the origin is recorded at (-8, 0) as given, so the export itself neither
  // clamps nor drops points that fall off the surface.
  EXPECT_EQ(dc.records()[0].points[0], (POINT{-8, 0}));
  // The visible part is the body right of and below the anchor.
  EXPECT_EQ(dc.At(0, 0), RGB(255, 0, 0));
  // (8, 5) falls inside the left body's x -3..9, y -5..6. (12, 2) lies right of x 9 and (2, 8)
  // lies below y 6, so both keep the white background.
  EXPECT_EQ(dc.At(8, 5), RGB(255, 0, 0));
  EXPECT_EQ(dc.At(12, 2), RGB(255, 255, 255));
  EXPECT_EQ(dc.At(2, 8), RGB(255, 255, 255));
}

TEST(DefineText, WritesTheGivenCharactersAtThePosition) {
  DrawDC dc(200, 60);
  SetTextColor(dc.hdc(), RGB(0, 0, 255));
  // Only the first 3 of the 10 characters are drawn. TRANSPARENT is recorded on the TextOutW call,
  // yet afterwards the context reports OPAQUE again.
  EXPECT_NE(VXDrawDefineText(dc.hdc(), -14, L"Arial", TRANSPARENT, L"CH1 offset", 3, 12, 7), 0);
  const auto texts = dc.Calls("TextOutW");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, L"CH1");
  EXPECT_EQ(texts[0]->x, 12);
  EXPECT_EQ(texts[0]->y, 7);
  EXPECT_EQ(texts[0]->bkMode, TRANSPARENT);
  EXPECT_EQ(texts[0]->textColor, RGB(0, 0, 255));
  EXPECT_EQ(GetBkMode(dc.hdc()), OPAQUE);
}

TEST(DefineText, StopsAtTheTerminatorAndIgnoresEmptyText) {
  DrawDC dc(200, 60);
  // A count of 1000 on the two-character "AB" still writes only AB.
  EXPECT_NE(VXDrawDefineText(dc.hdc(), 12, L"Arial", OPAQUE, L"AB", 1000, 0, 0), 0);
  ASSERT_EQ(dc.Calls("TextOutW").size(), 1u);
  EXPECT_EQ(dc.Calls("TextOutW")[0]->text, L"AB");
  dc.Clear();
  // A null text, a null face name or a negative count still returns success but writes nothing.
  EXPECT_NE(VXDrawDefineText(dc.hdc(), 12, L"Arial", OPAQUE, nullptr, 5, 0, 0), 0);
  EXPECT_NE(VXDrawDefineText(dc.hdc(), 12, nullptr, OPAQUE, L"AB", -3, 0, 0), 0);
  EXPECT_TRUE(dc.Calls("TextOutW").empty());
}

// Pixels of "Xg" drawn by hand with a font of this height.
std::vector<uint32_t> ByHand(int height) {
  HDC hdc = GdiCreateMemoryDC(80, 60);
  HFONT f = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, L"Arial");
  HGDIOBJ old = SelectObject(hdc, f);
  TextOutW(hdc, 2, 2, L"Xg", 2);
  SelectObject(hdc, old);
  DeleteObject(f);
  GdiPixels px{};
  GdiGetDCPixels(hdc, &px);
  std::vector<uint32_t> out(px.bits, px.bits + px.width * px.height);
  DeleteDC(hdc);
  return out;
}

std::vector<uint32_t> ByLibrary(int16_t height) {
  HDC hdc = GdiCreateMemoryDC(80, 60);
  // This uses the same 80x60 context and the same position (2, 2) as ByHand, so the two bitmaps
  // compare pixel for pixel.
  VXDrawDefineText(hdc, height, L"Arial", OPAQUE, L"Xg", 2, 2, 2);
  GdiPixels px{};
  GdiGetDCPixels(hdc, &px);
  std::vector<uint32_t> out(px.bits, px.bits + px.width * px.height);
  DeleteDC(hdc);
  return out;
}

TEST(DefineText, HeightKeepsItsSignAndWrapsAtSixteenBits) {
  // Negative asks for a character height, positive for a cell height: the
  // library's font is the one the caller would make by hand.
  EXPECT_EQ(ByLibrary(-30), ByHand(-30));
  EXPECT_EQ(ByLibrary(30), ByHand(30));
  // If the sign were ignored, the two checks above would prove nothing, so the two heights must
  // give different pixels.
  EXPECT_NE(ByHand(-30), ByHand(30));
  // 65506 in the 16-bit slot is -30.
  const uint32_t slot = 65506;
  EXPECT_EQ(ByLibrary(static_cast<int16_t>(slot)), ByHand(-30));
}

}  // namespace
