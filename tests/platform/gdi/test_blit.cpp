// Block transfers, monochrome <-> colour conversion, stretching and alpha.
#include <cstdlib>

#include "canvas.h"

namespace {

using Blits = NoLeaks;

// Each raster operation is applied to a 4 x 4 source copied into a 6 x 6 destination at (1, 1),
// and the expected colours are the per-channel bit results, e.g. SRCAND gives 0x0F & 0x33 = 0x03,
// 0xF0 & 0x33 = 0x30, 0x55 & 0xF0 = 0x50, and SRCERASE (source AND NOT destination) gives 0x0F &
// 0xCC = 0x0C.
TEST_F(Blits, RasterOperationsOnEqualSizes) {
  const COLORREF s = RGB(0x0F, 0xF0, 0x55), d = RGB(0x33, 0x33, 0xF0);
  struct Case {
    DWORD rop;
    COLORREF expect;
  };
  const Case cases[] = {{SRCCOPY, s},
                        {SRCAND, RGB(0x03, 0x30, 0x50)},
                        {SRCPAINT, RGB(0x3F, 0xF3, 0xF5)},
                        {SRCINVERT, RGB(0x3C, 0xC3, 0xA5)},
                        {NOTSRCCOPY, RGB(0xF0, 0x0F, 0xAA)},
                        {BLACKNESS, 0},
                        {WHITENESS, 0xFFFFFF},
                        {DSTINVERT, RGB(0xCC, 0xCC, 0x0F)},
                        {SRCERASE, RGB(0x0C, 0xC0, 0x05)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rop);
    Canvas src(4, 4), dst(6, 6);
    src.Clear(s);
    dst.Clear(d);
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 4, 4, src.dc, 0, 0, k.rop));
    // Two opposite corners of the copied block must carry the result, and the ring around it must
    // keep the destination colour, so the operation covers exactly the 4 x 4 block.
    EXPECT_EQ(dst.At(1, 1), k.expect);
    EXPECT_EQ(dst.At(4, 4), k.expect);
    EXPECT_EQ(dst.At(0, 0), d);
    EXPECT_EQ(dst.At(5, 5), d);
  }
}

TEST_F(Blits, SourceOutsideItsBitmapLeavesTheDestination) {
  Canvas src(4, 4), dst(8, 8);
  src.Clear(0);
  // Destination columns 0 and 1 map to source columns -2 and -1, which lie outside the 4 x 4
  // bitmap, and columns 6 and 7 map past its right edge, so those pixels keep the canvas's white.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, -2, -2, SRCCOPY));
  EXPECT_EQ(dst.At(1, 1), 0xFFFFFFu);
  EXPECT_EQ(dst.At(2, 2), 0u);
  EXPECT_EQ(dst.At(5, 5), 0u);
  EXPECT_EQ(dst.At(6, 6), 0xFFFFFFu);
  // Far away, huge or zero sizes: nothing drawn, no failure.
  EXPECT_TRUE(BitBlt(dst.dc, 2000000000, 0, 5, 5, src.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(dst.dc, -1000000000, -1000000000, 2000000000, 2000000000, src.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 0, 5, src.dc, 0, 0, SRCCOPY));
  // Overlapping copy inside one bitmap reads the source before writing.
  Canvas c(6, 1);
  // Each pixel's red value equals its column, so a shifted copy can be traced pixel by pixel.
  for (int x = 0; x < 6; ++x) SetPixel(c.dc, x, 0, RGB(x, 0, 0));
  // Source and destination overlap here; copying left to right in place would spread pixel 0 along
  // the whole row instead of shifting it by one.
  BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(c.At(x, 0), RGB(x - 1, 0, 0));
}

// Colour -> mono: the source DC's background colour becomes 1 (white), all
// else 0.  Mono -> colour: 0 bits take the destination's text colour, 1 bits
// its background colour.
TEST_F(Blits, MonochromeConversions) {
  Canvas colour(3, 1);
  SetPixel(colour.dc, 0, 0, RGB(1, 2, 3));
  SetPixel(colour.dc, 1, 0, RGB(255, 255, 255));
  SetPixel(colour.dc, 2, 0, RGB(0, 0, 0));
  // The background colour equals pixel 0, so only pixel 0 becomes a 1 bit; pure white at pixel 1
  // still becomes 0, which shows the test is against the background colour and not brightness.
  SetBkColor(colour.dc, RGB(1, 2, 3));
  HDC mono = CreateCompatibleDC(nullptr);
  // One plane and one bit per pixel make this a monochrome bitmap.
  HBITMAP mb = CreateBitmap(3, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono, mb);
  BitBlt(mono, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(mono, 1, 0), 0u);
  EXPECT_EQ(GetPixel(mono, 2, 0), 0u);
  Canvas out(3, 1);
  SetTextColor(out.dc, RGB(10, 20, 30));
  SetBkColor(out.dc, RGB(200, 100, 50));
  BitBlt(out.dc, 0, 0, 3, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(0, 0), RGB(200, 100, 50));
  EXPECT_EQ(out.At(1, 0), RGB(10, 20, 30));
  // The bitmap is deselected before it is deleted, since a selected object is not freed.
  SelectObject(mono, old);
  DeleteObject(mb);
  DeleteDC(mono);
}

// The model's transparent composition: black source pixels let the
// destination show through, at equal size and enlarged.
void TransparentCopy(HDC dst, int x, int y, int w, int h, HDC src, int sw, int sh) {
  // The copy gets the bit depth of a DC compatible with dst, so the later blits into dst involve
  // no depth conversion.
  HDC copy = CreateCompatibleDC(dst);
  HBITMAP copyBmp = CreateBitmap(sw, sh, 1, GetDeviceCaps(copy, BITSPIXEL), nullptr);
  HGDIOBJ oc = SelectObject(copy, copyBmp);
  BitBlt(copy, 0, 0, sw, sh, src, 0, 0, SRCCOPY);
  HDC mask = CreateCompatibleDC(dst);
  HBITMAP maskBmp = CreateBitmap(sw, sh, 1, 1, nullptr);
  HGDIOBJ om = SelectObject(mask, maskBmp);
  SetBkColor(mask, 0);
  SetTextColor(mask, 0xFFFFFF);
  // BLACKNESS reads no source, so a null source DC is accepted; it clears the mask to all 0 bits.
  BitBlt(mask, 0, 0, sw, sh, nullptr, 0, 0, BLACKNESS);
  SetBkColor(copy, 0);
  // With the copy's background colour at black, black source pixels convert to 1 and all others to
  // 0; XOR onto the cleared mask leaves 1 exactly where the source is black.
  BitBlt(mask, 0, 0, sw, sh, copy, 0, 0, SRCINVERT);
  SetBkColor(copy, 0);
  SetTextColor(copy, 0xFFFFFF);
  // Mono to colour, mask 0 bits become white and 1 bits black, so the AND forces the copy to black
  // wherever the mask is set and leaves every other pixel unchanged.
  BitBlt(copy, 0, 0, sw, sh, mask, 0, 0, SRCAND);
  HDC bigMask = CreateCompatibleDC(dst);
  HBITMAP bigMaskBmp = CreateBitmap(w, h, 1, GetDeviceCaps(bigMask, BITSPIXEL), nullptr);
  HGDIOBJ obm = SelectObject(bigMask, bigMaskBmp);
  // COLORONCOLOR takes one source pixel per destination pixel instead of combining pixels, so the
  // enlarged mask keeps hard 0 and 1 edges.
  SetStretchBltMode(bigMask, COLORONCOLOR);
  StretchBlt(bigMask, 0, 0, w, h, mask, 0, 0, sw, sh, SRCCOPY);
  SelectObject(mask, om);
  DeleteObject(maskBmp);
  DeleteDC(mask);
  HDC bigImg = CreateCompatibleDC(dst);
  HBITMAP bigImgBmp = CreateBitmap(w, h, 1, GetDeviceCaps(bigMask, BITSPIXEL), nullptr);
  HGDIOBJ obi = SelectObject(bigImg, bigImgBmp);
  StretchBlt(bigImg, 0, 0, w, h, copy, 0, 0, sw, sh, SRCCOPY);
  SelectObject(copy, oc);
  DeleteObject(copyBmp);
  DeleteDC(copy);
  // Where the source was black, the enlarged mask is white and the AND keeps the destination;
  // everywhere else it is black and clears the destination.
  BitBlt(dst, x, y, w, h, bigMask, 0, 0, SRCAND);
  // OR then adds the source colour into the cleared pixels; black source pixels add nothing, so
  // the destination shows through there.
  BitBlt(dst, x, y, w, h, bigImg, 0, 0, SRCPAINT);
  SelectObject(bigMask, obm);
  DeleteObject(bigMaskBmp);
  DeleteDC(bigMask);
  SelectObject(bigImg, obi);
  DeleteObject(bigImgBmp);
  DeleteDC(bigImg);
}

TEST_F(Blits, TransparentCompositionEqualAndEnlarged) {
  Canvas src(10, 5);
  src.Clear(0);
  SetPixel(src.dc, 1, 1, RGB(255, 0, 0));
  // RGB(1, 1, 1) is nearly black but must still be drawn, which checks that only exact black
  // counts as transparent.
  SetPixel(src.dc, 8, 3, RGB(1, 1, 1));
  SetPixel(src.dc, 4, 0, RGB(255, 255, 255));
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    Canvas dst(20, 10);
    dst.Clear(RGB(0, 100, 0));
    TransparentCopy(dst.dc, 0, 0, 10 * scale, 5 * scale, src.dc, 10, 5);
    for (int y = 0; y < 5 * scale; ++y)
      for (int x = 0; x < 10 * scale; ++x) {
        // Nearest-neighbour mapping: at scale 2, destination (3, 1) takes source (1, 0).
        COLORREF s = src.At(x / scale, y / scale);
        EXPECT_EQ(dst.At(x, y), s == 0 ? RGB(0, 100, 0) : s) << x << "," << y;
      }
  }
}

TEST_F(Blits, StretchMapsPixelCentres) {
  Canvas src(3, 1);
  for (int x = 0; x < 3; ++x) SetPixel(src.dc, x, 0, RGB(x + 1, 0, 0));
  struct Case {
    int dstW;
    std::vector<int> expect;  // source column of each destination column
  };
  // The expected column is floor((2i + 1) * 3 / (2 * dstW)), the source pixel under each
  // destination pixel's centre; for dstW 7, column 4 gives 27 / 14 = 1.
  const Case cases[] = {
      {6, {0, 0, 1, 1, 2, 2}}, {3, {0, 1, 2}}, {2, {0, 2}}, {7, {0, 0, 1, 1, 1, 2, 2}}, {-3, {2, 1, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dstW);
    Canvas dst(8, 1);
    // Without COLORONCOLOR the shrink to 2 columns would combine the dropped middle pixel into its
    // neighbours.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    // A negative width draws right to left from x0, so with x0 = 3 and width -3 columns 0 to 2 are
    // filled mirrored and column 0 gets source column 2.
    int x0 = k.dstW < 0 ? -k.dstW : 0;
    ASSERT_TRUE(StretchBlt(dst.dc, x0, 0, k.dstW, 1, src.dc, 0, 0, 3, 1, SRCCOPY));
    for (size_t i = 0; i < k.expect.size(); ++i)
      EXPECT_EQ(dst.At(static_cast<int>(i), 0), RGB(k.expect[i] + 1, 0, 0)) << i;
  }
  // BLACKONWHITE (the default) ANDs the pixels a shrink drops.
  Canvas two(2, 1), one(1, 1);
  SetPixel(two.dc, 0, 0, RGB(0xF0, 0xFF, 0x0F));
  SetPixel(two.dc, 1, 0, RGB(0x3C, 0x0F, 0xFF));
  StretchBlt(one.dc, 0, 0, 1, 1, two.dc, 0, 0, 2, 1, SRCCOPY);
  // BLACKONWHITE: 0xF0 & 0x3C = 0x30, 0xFF & 0x0F = 0x0F, 0x0F & 0xFF = 0x0F.
  EXPECT_EQ(one.At(0, 0), RGB(0x30, 0x0F, 0x0F));
  SetStretchBltMode(one.dc, WHITEONBLACK);
  StretchBlt(one.dc, 0, 0, 1, 1, two.dc, 0, 0, 2, 1, SRCCOPY);
  // WHITEONBLACK ORs instead: 0xF0 | 0x3C = 0xFC and the other channels give 0xFF.
  EXPECT_EQ(one.At(0, 0), RGB(0xFC, 0xFF, 0xFF));
}

TEST_F(Blits, AlphaBlendWithinOne) {
  for (int alpha : {0, 1, 77, 128, 200, 254, 255}) {
    for (auto [s, d] : {std::pair<int, int>{150, 20}, {0, 255}, {255, 0}, {13, 240}}) {
      Canvas src(4, 4), dst(4, 4);
      src.Clear(RGB(s, s / 2, 255 - s));
      dst.Clear(RGB(d, 255 - d, d / 3));
      // The fields are the operation, flags, a constant alpha for the whole source, and an alpha
      // format of 0, so no per-pixel alpha is used.
      ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 4, 4,
                             BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0}));
      COLORREF got = dst.At(2, 2);
      // For alpha 128, s 150 and d 20 the exact red is (19200 + 2540) / 255 = 85.25, so 84 to 86
      // passes.
      auto exact = [&](int sc, int dc) { return (sc * alpha + dc * (255 - alpha)) / 255.0; };
      EXPECT_LE(std::abs(GetRValue(got) - exact(s, d)), 1.0);
      EXPECT_LE(std::abs(GetGValue(got) - exact(s / 2, 255 - d)), 1.0);
      EXPECT_LE(std::abs(GetBValue(got) - exact(255 - s, d / 3)), 1.0);
    }
  }
}

// The translucent box: a w x h grey source onto (w-1) x (h-1) pixels.
TEST_F(Blits, AlphaBlendStretchesAndChecksItsSource) {
  Canvas dst(30, 30), src(10, 10);
  src.Clear(0x969696);
  dst.Clear(0);
  // Ten source pixels each way are squeezed into nine destination pixels covering (11, 11) to (19,
  // 19).
  ASSERT_TRUE(AlphaBlend(dst.dc, 11, 11, 9, 9, src.dc, 0, 0, 10, 10, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
  int blended = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) blended += dst.At(x, y) != 0;
  EXPECT_EQ(blended, 81);
  // Grey 0x96 (150) at alpha 128 over black gives 150 * 128 / 255 = 75.3.
  EXPECT_NEAR(GetRValue(dst.At(11, 11)), 0x96 * 128 / 255.0, 1.0);
  EXPECT_EQ(dst.At(10, 10), 0u);
  EXPECT_EQ(dst.At(20, 20), 0u);
  // A source rectangle outside the source bitmap, negative sizes or another
  // operation are refused.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 5, 5, src.dc, 8, 8, 5, 5, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -5, 5, src.dc, 0, 0, 5, 5, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
  // Operation 1 is not AC_SRC_OVER, the only operation accepted.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 5, 5, src.dc, 0, 0, 5, 5, BLENDFUNCTION{1, 0, 128, 0}));
}

// A BitBlt into a scaled mapping (a page mapped MM_ANISOTROPIC at 600 dpi,
// one logical unit a 96 dpi screen pixel) stretches the source over the
// destination rectangle's device pixels, as GDI does; a plain mapping still
// copies one to one.
TEST_F(Blits, BitBltIntoAScaledMappingStretches) {
  constexpr COLORREF kRedPixel = RGB(255, 0, 0), kBluePixel = RGB(0, 0, 255);
  Canvas src(4, 2), page(40, 20);
  src.Clear(0);
  SetPixel(src.dc, 0, 0, kRedPixel);
  SetPixel(src.dc, 3, 1, kBluePixel);
  SetMapMode(page.dc, MM_ANISOTROPIC);
  SetWindowExtEx(page.dc, 96, 96, nullptr);
  // Window 96 to viewport 600 scales each logical unit to 6.25 device pixels.
  SetViewportExtEx(page.dc, 600, 600, nullptr);
  ASSERT_TRUE(BitBlt(page.dc, 1, 1, 4, 2, src.dc, 0, 0, SRCCOPY));
  // The destination rectangle in device pixels, as the page maps it
  // (about 6.25 device pixels a unit: each source pixel about 6 x 6).
  POINT corners[2] = {{1, 1}, {5, 3}};
  LPtoDP(page.dc, corners, 2);
  const int l = corners[0].x, t = corners[0].y, r = corners[1].x, b = corners[1].y;
  // Four units map to at least 24 device pixels and two to at least 12 whatever the rounding, so
  // the sampling below has room for every source pixel.
  ASSERT_GE(r - l, 24);
  ASSERT_GE(b - t, 12);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= l && x < r && y >= t && y < b;
      if (!inside) {
        EXPECT_EQ(page.At(x, y), 0xFFFFFFu) << x << "," << y;
        continue;
      }
      // Each device pixel takes the source pixel under its centre, floor((x - l + 0.5) * 4 / (r -
      // l)); with r - l = 25, x - l = 6 gives 52 / 50 = column 1.
      const int sx = (2 * (x - l) + 1) * 4 / (2 * (r - l)), sy = (2 * (y - t) + 1) * 2 / (2 * (b - t));
      const COLORREF want = sx == 0 && sy == 0 ? kRedPixel : (sx == 3 && sy == 1 ? kBluePixel : 0);
      EXPECT_EQ(page.At(x, y), want) << x << "," << y;
    }
  // Unscaled: one to one.
  Canvas plain(8, 4);
  // In the default mapping the same call lands on pixels (1, 1) to (4, 2), one source pixel each.
  ASSERT_TRUE(BitBlt(plain.dc, 1, 1, 4, 2, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(plain.At(1, 1), kRedPixel);
  EXPECT_EQ(plain.At(2, 1), 0u);
  EXPECT_EQ(plain.At(4, 2), kBluePixel);
  EXPECT_EQ(plain.At(5, 2), 0xFFFFFFu);
}

}  // namespace
