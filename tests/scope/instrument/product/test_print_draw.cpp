// The product's print drawing: everything of the screen's picture but the
// screen's black background and graticule, for a white page.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <scope/instrument/measure.h>
#include <scope/model/core/display_type.h>
#include <scope/model/trigger/cursor_meas.h>

#include "product_fixture.h"

using namespace product_test;

namespace {

std::unique_ptr<CDataDSO> Ramp(CHorizontal* h, int n = 4000) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(20 * std::sin(i / 300.0)));
  return Record(h, std::move(s));
}

constexpr COLORREF kWhite = 0xFFFFFF;

}  // namespace

TEST(ProductPrint, DrawForPrintLeavesThePageAndDrawsWhatTheScreenDraws) {
  const int display_type = GetDisplayType();
  for (int type : {kDisplayVectors, kDisplayDots}) {
    SCOPED_TRACE(type);
    SetDisplayType(type);
    auto p = MakeProduct();
    Install(*p, 0, Ramp(p->GetHorizontal()));
    Install(*p, 1, Constant(p->GetHorizontal(), -30));
    Bitmap screen(kScreen.right, kScreen.bottom, 0x000000);
    Bitmap page(kScreen.right, kScreen.bottom, kWhite);
    p->Draw(screen.dc());
    p->DrawForPrint(page.dc());

    const RECT g = p->GetScreen()->GetGridRect();
    // No black background, no screen graticule: black is left only where a
    // marker's digit is.
    const auto black = page.PixelsOf(0x000000);
    const auto screen_black = screen.PixelsOf(0x000000);
    for (const auto& pt : black) EXPECT_TRUE(screen_black.count(pt)) << pt.first << "," << pt.second;
    EXPECT_LT(black.size(), 400u);
    EXPECT_TRUE(page.PixelsOf(CScreen::kGridColor).empty());
    EXPECT_FALSE(screen.PixelsOf(CScreen::kGridColor).empty());
    // The traces and markers of both channels lie where the screen has them,
    // in the colour's shade for paper.
    for (int ch : {0, 1}) {
      SCOPED_TRACE(ch);
      const COLORREF c = p->GetChannel(ch)->GetPenColor();
      const auto on_page = page.PixelsOf(GdiPaperShade(c));
      const auto inside = page.PixelsOf(GdiPaperShade(c), g);
      EXPECT_GT(inside.size(), static_cast<size_t>(g.right - g.left) / 2);
      EXPECT_EQ(on_page, screen.PixelsOf(c));
    }
    // The rest of the page inside the grid stays white.
    size_t white = page.PixelsOf(kWhite, g).size();
    EXPECT_GT(white, static_cast<size_t>((g.right - g.left) * (g.bottom - g.top)) * 9 / 10);
  }
  SetDisplayType(display_type);
}

TEST(ProductPrint, DrawForPrintWithoutScreenOrDCDrawsNothing) {
  CProduct bare;
  Bitmap bmp(50, 50, 0x123456);
  bare.DrawForPrint(bmp.dc());
  EXPECT_EQ(bmp.At(10, 10), 0x123456u);
  auto p = MakeProduct();
  p->DrawForPrint(nullptr);
  CDC empty;
  p->DrawForPrint(&empty);
}

// Yellow CH1, its yellow measurements and the cyan CH2 cursor readout read
// on white paper: each is printed in a darker shade of its hue, and nothing
// is left in the screen colour.
TEST(ProductPrint, ColoursThatLackContrastOnWhitePrintDarker) {
  auto p = MakeProduct();
  Install(*p, 0, Ramp(p->GetHorizontal()));
  Install(*p, 1, Constant(p->GetHorizontal(), -30));
  CMeasure& m = *p->GetMeasure();
  m.SetSource(0);
  for (int i : {CMeasure::kMaximum, CMeasure::kMinimum}) m.SetItem(i, i);
  m.MeasureAll();
  CCursorMeas& c = *p->GetCursorMeas();
  c.SetSource(1);
  c.SetMode(1);
  c.FormatReadout();
  Bitmap page(kScreen.right, kScreen.bottom, kWhite);
  p->DrawForPrint(page.dc());
  EXPECT_FALSE(page.dc()->IsPrinting());

  const RECT g = p->GetScreen()->GetGridRect();
  const COLORREF yellow = p->GetChannel(0)->GetPenColor();
  const COLORREF cyan = p->GetChannel(1)->GetPenColor();
  ASSERT_EQ(yellow, 0x00FFFFu);
  ASSERT_EQ(cyan, 0xFFFF00u);
  for (COLORREF screenColour : {yellow, cyan, COLORREF{CCursorMeas::kLineColor}}) {
    SCOPED_TRACE(screenColour);
    const COLORREF shade = GdiPaperShade(screenColour);
    EXPECT_NE(shade, screenColour);
    EXPECT_TRUE(page.PixelsOf(screenColour).empty());
    EXPECT_FALSE(page.PixelsOf(shade).empty());
  }
  // The measurement texts (top of the block) and the readout line (on the
  // grid's bottom edge) are there in the shades.
  const RECT block{g.left, g.bottom - 100, g.right, g.bottom - 80};
  EXPECT_GT(page.PixelsOf(GdiPaperShade(yellow), block).size(), 20u);
  const RECT readout{g.left, g.bottom - 25, g.left + 200, g.bottom + 1};
  EXPECT_GT(page.PixelsOf(GdiPaperShade(cyan), readout).size(), 20u);
  // The screen still draws its own colours.
  Bitmap screen(kScreen.right, kScreen.bottom, 0);
  p->Draw(screen.dc());
  EXPECT_FALSE(screen.PixelsOf(yellow).empty());
  EXPECT_TRUE(screen.PixelsOf(GdiPaperShade(yellow)).empty());
}
