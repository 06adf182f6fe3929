// Handles, stock defaults, selection rules, saved states, live counts and
// the call recorder.
#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "canvas.h"

namespace {

using Objects = NoLeaks;

// A fresh memory DC is expected to hold the stock black pen, white brush and system font, plus a
// 1x1 one-bit bitmap, yet report 96 dots per inch and 32 bits per pixel through GetDeviceCaps.
TEST_F(Objects, NewMemoryDCHasStockDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  BITMAP bm{};
  ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetTextColor(dc), 0x000000u);
  EXPECT_EQ(GetBkColor(dc), 0xFFFFFFu);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
  // Seeded with {5,5} so the test proves GetCurrentPositionEx actually writes the origin back
  // rather than leaving the input untouched.
  POINT cp{5, 5};
  EXPECT_TRUE(GetCurrentPositionEx(dc, &cp));
  EXPECT_EQ(cp, (POINT{0, 0}));
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Objects, SelectReturnsPreviousAndSelectedObjectsCannotBeDeleted) {
  // Live counts are taken relative to a base so objects left by earlier tests or stock objects do
  // not matter; here the DC, the pen and the brush each add one, giving base + 3.
  size_t base = GdiLiveObjectCount();
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  EXPECT_EQ(GdiLiveObjectCount(), base + 3);
  HGDIOBJ oldPen = SelectObject(dc, red);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, blue), GetStockObject(WHITE_BRUSH));
  // While red is selected, DeleteObject must fail and leave the handle usable; only after the
  // stock pen is selected back does the delete succeed.
  EXPECT_FALSE(DeleteObject(red));  // still selected: refused, object stays valid
  EXPECT_EQ(GetObjectType(red), OBJ_PEN);
  EXPECT_EQ(SelectObject(dc, oldPen), red);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetObjectType(red), 0u);
  EXPECT_FALSE(DeleteObject(red));  // second delete: stale handle
  // A deleted handle is stale: selecting it returns null instead of the previous pen.
  EXPECT_EQ(SelectObject(dc, red), nullptr);
  // Deleting the DC releases its selections.
  EXPECT_TRUE(DeleteDC(dc));
  // Blue was still selected into dc, so this delete only succeeds because DeleteDC released it
  // first; the count then falls back to base.
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_EQ(GdiLiveObjectCount(), base);
}

TEST_F(Objects, BitmapIsSelectedIntoOneDCAtATime) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(a, bmp);
  EXPECT_NE(old, nullptr);
  // bmp is already in a, so b cannot take it and gets null; DeleteObject is refused for the same
  // reason.
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  EXPECT_FALSE(DeleteObject(bmp));
  // Putting the stock bitmap back into a frees bmp, which b can then select.
  SelectObject(a, old);
  EXPECT_NE(SelectObject(b, bmp), nullptr);  // free again
  // The stock 1x1 bitmap may sit in many DCs.
  EXPECT_NE(SelectObject(a, old), nullptr);
  // bmp stays selected into b until b is deleted, so the DeleteObject below depends on this order.
  DeleteDC(b);  // releases bmp
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(a);
}

TEST_F(Objects, StockObjectsAreNeverDeletedOrCounted) {
  size_t base = GdiLiveObjectCount();
  for (int i : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, HOLLOW_BRUSH, BLACK_PEN, WHITE_PEN, NULL_PEN, DEFAULT_GUI_FONT,
                SYSTEM_FONT, ANSI_VAR_FONT}) {
    HGDIOBJ h = GetStockObject(i);
    ASSERT_NE(h, nullptr) << i;
    // Deleting a stock object reports success but the handle keeps its type, and the live count
    // never moves.
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_NE(GetObjectType(h), 0u) << i;
  }
  // Indices outside the set the library supplies, such as 9 and -1 here, yield null.
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GdiLiveObjectCount(), base);
}

TEST_F(Objects, BitmapSizes) {
  HDC mono = CreateCompatibleDC(nullptr);
  // Compatible with a fresh memory DC means monochrome, as in GDI.
  HBITMAP m = CreateCompatibleBitmap(mono, 8, 8);
  // A DC with nothing but its stock one-bit bitmap makes compatible bitmaps one bit deep, while a
  // DC holding a 32-bit bitmap makes 32-bit ones.
  EXPECT_EQ(GdiGetBitmapBitsPerPixel(m), 1);
  Canvas c(4, 4);
  HBITMAP colour = CreateCompatibleBitmap(c.dc, 8, 8);
  EXPECT_EQ(GdiGetBitmapBitsPerPixel(colour), 32);
  // Zero size gives the 1x1 stock bitmap; negative or absurd sizes fail.
  HBITMAP zero = CreateCompatibleBitmap(c.dc, 0, 5);
  BITMAP bm{};
  ASSERT_NE(zero, nullptr);
  GetObject(zero, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // 1 << 30 by 1 << 30 pixels overflows any 32-bit byte count, so the create must fail rather than
  // wrap to a small size.
  EXPECT_EQ(CreateCompatibleBitmap(c.dc, -1, 5), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(c.dc, 1 << 30, 1 << 30), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
  // Only one plane is accepted, and 24 bits per pixel is refused for CreateBitmap.
  EXPECT_EQ(CreateBitmap(4, 4, 1, 24, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 2, 1, nullptr), nullptr);
  EXPECT_EQ(GdiCreateMemoryDC(0, 10), nullptr);
  // Monochrome bits: rows padded to 16 bits, most significant bit first.
  const unsigned char bits[] = {0xA0, 0x00, 0x50, 0x00};
  // Row 0 is bytes 0xA0 0x00, so pixel 0 has its bit set and pixel 1 not; row 1 starts at the next
  // 16-bit boundary, where 0x50 sets pixel 1.
  HBITMAP pat = CreateBitmap(4, 2, 1, 1, bits);
  GdiPixels px{};
  ASSERT_TRUE(GdiGetBitmapPixels(pat, &px));
  // A set bit reads back as opaque white and a clear bit as opaque black in the 32-bit pixel
  // store.
  EXPECT_EQ(px.bits[0], 0xFFFFFFFFu);
  EXPECT_EQ(px.bits[1], 0xFF000000u);
  EXPECT_EQ(px.bits[4 + 1], 0xFFFFFFFFu);
  for (HGDIOBJ h : {HGDIOBJ(m), HGDIOBJ(colour), HGDIOBJ(zero), HGDIOBJ(pat)}) EXPECT_TRUE(DeleteObject(h));
  DeleteDC(mono);
}

TEST_F(Objects, DIBSectionSharesTheStore) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 3;
  // A negative height makes the DIB top-down, so row 1 column 2 of a 3-wide image sits at index 1
  // * 3 + 2 = 5.
  bi.bmiHeader.biHeight = -2;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(b, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  SetPixel(dc, 2, 1, RGB(1, 2, 3));
  // Writing through the DC shows up at once in the pointer handed out by CreateDIBSection, with
  // the top byte set to 0xFF.
  EXPECT_EQ(static_cast<uint32_t*>(bits)[5], 0xFF010203u);
  bi.bmiHeader.biBitCount = 24;
  // A 24-bit section is refused, and the out pointer is cleared to null on that failure.
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
}

TEST_F(Objects, MemoryDCOwnsItsBitmap) {
  size_t base = GdiLiveObjectCount();
  HDC dc = GdiCreateMemoryDC(10, 10);
  // The DC and the bitmap it owns count as two live objects, and DeleteDC releases both.
  EXPECT_EQ(GdiLiveObjectCount(), base + 2);
  EXPECT_EQ(GetPixel(dc, 3, 3), 0xFFFFFFu);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 10);
  DeleteDC(dc);
  EXPECT_EQ(GdiLiveObjectCount(), base);
}

TEST_F(Objects, SaveAndRestoreState) {
  Canvas c(8, 8);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  // Levels count up from 1; a later SaveDC returns 2 and RestoreDC(-1) pops just that latest
  // level.
  int level = SaveDC(c.dc);
  EXPECT_EQ(level, 1);
  HGDIOBJ old = SelectObject(c.dc, red);
  SetTextColor(c.dc, RGB(1, 2, 3));
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 10, 10, nullptr);
  SetViewportExtEx(c.dc, 20, 20, nullptr);
  IntersectClipRect(c.dc, 0, 0, 1, 1);
  EXPECT_EQ(SaveDC(c.dc), 2);
  SetBkMode(c.dc, TRANSPARENT);
  EXPECT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), red);
  // Restoring the first level drops the pen, text colour, mapping and clip set after it, and the
  // level above it as well.
  EXPECT_TRUE(RestoreDC(c.dc, level));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), old);
  EXPECT_EQ(GetTextColor(c.dc), 0u);
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  EXPECT_NE(SetPixel(c.dc, 5, 5, 0), CLR_INVALID);  // clip gone
  // Once level 1 is restored nothing remains saved, so restoring it again fails, as does level 0.
  EXPECT_FALSE(RestoreDC(c.dc, 1));                 // nothing left to restore
  EXPECT_FALSE(RestoreDC(c.dc, 0));
  // Red was selected after the save, so the restore released it and the delete is allowed.
  EXPECT_TRUE(DeleteObject(red));  // restore released it
}

// Every call refuses a null, deleted or foreign handle and touches nothing.
TEST_F(Objects, BadHandlesAreRefused) {
  HDC deleted = CreateCompatibleDC(nullptr);
  DeleteDC(deleted);
  int local = 0;
  // The address of a local int and a pen reinterpreted as a DC stand for handles the library never
  // made as DCs.
  HDC foreign = reinterpret_cast<HDC>(&local);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HDC penAsDC = reinterpret_cast<HDC>(pen);
  HDC good = GdiCreateMemoryDC(4, 4);
  POINT pts[3] = {{0, 0}, {2, 2}, {3, 0}};
  RECT rc{0, 0, 2, 2};
  SIZE sz{};
  TEXTMETRICW tm{};
  for (HDC bad : {HDC(nullptr), deleted, foreign, penAsDC}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
    // Each lambda returns true when the call failed as it should, so one loop covers every entry.
    std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"DeleteDC", [&] { return !DeleteDC(bad); }},
        {"CreateCompatibleDC", [&] { return bad == nullptr || CreateCompatibleDC(bad) == nullptr; }},
        {"SelectObject", [&] { return SelectObject(bad, GetStockObject(BLACK_PEN)) == nullptr; }},
        {"MoveToEx", [&] { return !MoveToEx(bad, 1, 1, nullptr); }},
        {"LineTo", [&] { return !LineTo(bad, 1, 1); }},
        {"Polyline", [&] { return !Polyline(bad, pts, 3); }},
        {"Polygon", [&] { return !Polygon(bad, pts, 3); }},
        {"Rectangle", [&] { return !Rectangle(bad, 0, 0, 2, 2); }},
        {"Ellipse", [&] { return !Ellipse(bad, 0, 0, 2, 2); }},
        {"FillRect", [&] { return !FillRect(bad, &rc, HBRUSH(GetStockObject(BLACK_BRUSH))); }},
        {"DrawEdge", [&] { return !DrawEdge(bad, &rc, EDGE_BUMP, BF_RECT); }},
        {"SetPixel", [&] { return SetPixel(bad, 0, 0, 0) == CLR_INVALID; }},
        {"GetPixel", [&] { return GetPixel(bad, 0, 0) == CLR_INVALID; }},
        {"BitBlt dst", [&] { return !BitBlt(bad, 0, 0, 2, 2, good, 0, 0, SRCCOPY); }},
        {"BitBlt src", [&] { return !BitBlt(good, 0, 0, 2, 2, bad, 0, 0, SRCCOPY); }},
        {"StretchBlt", [&] { return !StretchBlt(good, 0, 0, 2, 2, bad, 0, 0, 1, 1, SRCCOPY); }},
        {"AlphaBlend",
         [&] {
           return !AlphaBlend(good, 0, 0, 2, 2, bad, 0, 0, 1, 1, BLENDFUNCTION{0, 0, 128, 0});
         }},
        {"TextOutW", [&] { return !TextOutW(bad, 0, 0, L"x", 1); }},
        {"DrawTextW", [&] { return DrawTextW(bad, L"x", 1, &rc, 0) == 0; }},
        {"GetTextExtent", [&] { return !GetTextExtentPoint32W(bad, L"x", 1, &sz); }},
        {"GetTextMetrics", [&] { return !GetTextMetricsW(bad, &tm); }},
        {"SetTextColor", [&] { return SetTextColor(bad, 0) == CLR_INVALID; }},
        {"SetBkMode", [&] { return SetBkMode(bad, OPAQUE) == 0; }},
        {"SetMapMode", [&] { return SetMapMode(bad, MM_TEXT) == 0; }},
        {"SaveDC", [&] { return SaveDC(bad) == 0; }},
        {"GetDeviceCaps", [&] { return GetDeviceCaps(bad, HORZRES) == 0; }},
        {"GdiGetDCPixels",
         [&] {
           GdiPixels p{};
           return !GdiGetDCPixels(bad, &p);
         }},
        {"GdiSetRecorder", [&] { return !GdiSetRecorder(bad, nullptr); }},
    };
    for (auto& [name, failed] : calls) EXPECT_TRUE(failed()) << name;
  }
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_FALSE(DeleteObject(foreign));
  // DeleteObject refuses a DC handle; DCs are freed with DeleteDC only.
  EXPECT_FALSE(DeleteObject(good));  // a DC is not an object to DeleteObject
  // Objects of the wrong kind are refused too.
  EXPECT_EQ(FillRect(good, &rc, reinterpret_cast<HBRUSH>(pen)), 0);
  EXPECT_FALSE(FillRgn(good, reinterpret_cast<HRGN>(pen), HBRUSH(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(GdiGetBitmapBitsPerPixel(reinterpret_cast<HBITMAP>(pen)), 0);
  // Counts and pointers.
  EXPECT_FALSE(Polyline(good, pts, 1));
  EXPECT_FALSE(Polyline(good, pts, 0));
  EXPECT_FALSE(Polyline(good, pts, -5));
  EXPECT_FALSE(Polyline(good, nullptr, 3));
  EXPECT_FALSE(Polygon(good, pts, -1));
  EXPECT_EQ(CreatePolygonRgn(pts, 1, ALTERNATE), nullptr);
  // 7 is outside the fill modes CreatePolygonRgn accepts, so no region is made.
  EXPECT_EQ(CreatePolygonRgn(pts, 3, 7), nullptr);
  EXPECT_FALSE(TextOutW(good, 0, 0, L"x", -1));
  EXPECT_FALSE(TextOutW(good, 0, 0, nullptr, 3));
  EXPECT_EQ(CreatePen(9, 1, 0), nullptr);
  EXPECT_EQ(GdiGetDCPixels(good, nullptr), false);
  DeleteObject(pen);
  DeleteDC(good);
}

TEST_F(Objects, RecorderSeesLogicalCallsAndDrawingStillHappens) {
  Canvas c(20, 20);
  GdiRecordLog log;
  ASSERT_TRUE(GdiSetRecorder(c.dc, &log));
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 128, 0));
  HGDIOBJ old = SelectObject(c.dc, pen);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 100, 100, nullptr);
  // Window 100 maps to viewport 10, so logical (0,50) lands on device (0,5), where the pixel
  // checked at the end lies.
  SetViewportExtEx(c.dc, 10, 10, nullptr);
  MoveToEx(c.dc, 0, 50, nullptr);
  LineTo(c.dc, 100, 50);
  POINT pts[2] = {{0, 0}, {50, 50}};
  Polyline(c.dc, pts, 2);
  TextOutW(c.dc, 30, 40, L"Hi", 2);
  SelectObject(c.dc, old);
  DeleteObject(pen);
  GdiSetRecorder(c.dc, nullptr);
  LineTo(c.dc, 0, 0);  // not recorded
  // Only the four drawing calls are logged; SelectObject, SetMapMode, the extent calls and
  // DeleteObject add no records, and the LineTo after the recorder is cleared adds none.
  ASSERT_EQ(log.records.size(), 4u);
  EXPECT_EQ(log.records[0].function, "MoveToEx");
  const GdiRecord& line = log.records[1];
  EXPECT_EQ(line.function, "LineTo");
  ASSERT_EQ(line.points.size(), 2u);
  // Points are kept in logical units as passed, not the device pixels they become.
  EXPECT_EQ(line.points[0], (POINT{0, 50}));
  EXPECT_EQ(line.points[1], (POINT{100, 50}));
  EXPECT_EQ(line.penColor, RGB(0, 128, 0));
  EXPECT_EQ(line.penStyle, PS_DOT);
  EXPECT_EQ(log.records[2].function, "Polyline");
  EXPECT_EQ(log.records[2].points.size(), 2u);
  EXPECT_EQ(log.records[3].function, "TextOutW");
  EXPECT_EQ(log.records[3].text, L"Hi");
  EXPECT_EQ(log.records[3].x, 30);
  EXPECT_EQ(c.At(0, 5), RGB(0, 128, 0));  // drawn, in device pixels
}

// Separate DCs on separate threads, objects created and deleted meanwhile.
TEST_F(Objects, ThreadsUseTheirOwnDCs) {
  // Each thread makes, draws into and deletes its own DC and pen 200 times, so only the object
  // tables are shared between the two.
  auto work = [](COLORREF colour) {
    for (int i = 0; i < 200; ++i) {
      HDC dc = GdiCreateMemoryDC(16, 16);
      HPEN pen = CreatePen(PS_SOLID, 1, colour);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, 0, i % 16, nullptr);
      // The end pixel at x 16 is excluded and lies outside anyway; pixel 3 of row i % 16 must
      // carry this thread's colour.
      LineTo(dc, 16, i % 16);
      EXPECT_EQ(GetPixel(dc, 3, i % 16), colour);
      SelectObject(dc, old);
      DeleteObject(pen);
      DeleteDC(dc);
    }
  };
  std::thread a(work, RGB(255, 0, 0)), b(work, RGB(0, 0, 255));
  a.join();
  b.join();
}

}  // namespace

namespace {

// Converts each sRGB component to linear light, weights them into luminance l, and returns the
// contrast against white (luminance 1): black gives 1.05 / 0.05 = 21, white gives 1.
double PaperContrast(COLORREF c) {
  auto lin = [](int v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const double l = 0.2126 * lin(GetRValue(c)) + 0.7152 * lin(GetGValue(c)) + 0.0722 * lin(GetBValue(c));
  return 1.05 / (l + 0.05);
}

}  // namespace

TEST(PaperShade, LightColoursDarkenInTheirOwnHueAndDarkOnesStay) {
  struct Case {
    COLORREF colour;
    bool changes;
  };
  const Case cases[] = {
      {RGB(255, 255, 0), true},   {RGB(0, 255, 255), true},   {RGB(0, 200, 255), true}, {RGB(255, 128, 0), true},
      {RGB(255, 255, 255), true}, {RGB(255, 160, 204), true}, {RGB(0, 255, 0), true},   {RGB(0, 0, 0), false},
      {RGB(0, 0, 255), false},    {RGB(128, 0, 0), false},    {RGB(80, 80, 80), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    const COLORREF s = GdiPaperShade(c.colour);
    // Light colours must change and dark ones stay; either way the result must reach a contrast of
    // at least 4.5 against white.
    EXPECT_EQ(s != c.colour, c.changes);
    EXPECT_GE(PaperContrast(s), 4.5);
    // One factor for all three components: the ratios stay (within the
    // rounding down of each).
    const int r = GetRValue(c.colour), g = GetGValue(c.colour), b = GetBValue(c.colour);
    const int mx = std::max({r, g, b});
    if (mx > 0) {
      // k is the factor the largest component was scaled by; each component must match its
      // original times k within one step of rounding down.
      const double k = static_cast<double>(std::max({GetRValue(s), GetGValue(s), GetBValue(s)})) / mx;
      EXPECT_NEAR(GetRValue(s), r * k, 1.0);
      EXPECT_NEAR(GetGValue(s), g * k, 1.0);
      EXPECT_NEAR(GetBValue(s), b * k, 1.0);
    }
    if (c.changes) {
      // The lightest such shade: one step lighter would lack contrast.
      const int mxs = std::max({GetRValue(s), GetGValue(s), GetBValue(s)});
      // Scaling by (mxs + 1.5) / mx makes the largest component roughly one above the returned
      // shade, e.g. mxs + 1 when mx is 255, and that lighter shade must fall below 4.6.
      const double k2 = (mxs + 1.5) / mx;
      const COLORREF lighter = RGB(static_cast<BYTE>(std::min(255.0, std::floor(r * k2))),
                                   static_cast<BYTE>(std::min(255.0, std::floor(g * k2))),
                                   static_cast<BYTE>(std::min(255.0, std::floor(b * k2))));
      EXPECT_LT(PaperContrast(lighter), 4.6);
    }
    GdiPaperShade(c.colour | 0x02000000u);  // flag bits ride along
    // The top byte is not part of the colour: 0x02000000 passed in must come back unchanged while
    // only the low three bytes are shaded.
    EXPECT_EQ(GdiPaperShade(c.colour | 0x02000000u) & 0xFF000000u, 0x02000000u);
  }
}

namespace {

// The write stamp: new on every way the pixels may be written, kept by
// reading them, never the same for two bitmaps.
TEST_F(Objects, WriteStampChangesOnEveryWriteAndNotOnReads) {
  HDC dc = GdiCreateMemoryDC(20, 10);
  ASSERT_NE(dc, nullptr);
  const uint64_t first = GdiGetDCWriteStamp(dc);
  // A memory DC that owns its bitmap starts with a non-zero stamp; zero is reserved for DCs whose
  // stamp cannot be trusted.
  EXPECT_NE(first, 0u);
  GdiConstPixels read{};
  ASSERT_TRUE(GdiReadDCPixels(dc, &read));
  EXPECT_EQ(read.width, 20);
  EXPECT_EQ(read.height, 10);
  (void)GetPixel(dc, 3, 3);
  EXPECT_EQ(GdiGetDCWriteStamp(dc), first) << "reads leave the stamp";
  const std::pair<const char*, std::function<void()>> writes[] = {
      {"SetPixel", [&] { SetPixel(dc, 1, 1, RGB(1, 2, 3)); }},
      {"a fill",
       [&] {
         RECT r{0, 0, 5, 5};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }},
      {"a text", [&] { TextOutW(dc, 0, 0, L"a", 1); }},
      {"a blit", [&] { BitBlt(dc, 0, 0, 4, 4, nullptr, 0, 0, WHITENESS); }},
      {"the pixels handed out",
       [&] {
         // Handing out writable pixels counts as a write, since the caller may change them without
         // any GDI call.
         GdiPixels px{};
         ASSERT_TRUE(GdiGetDCPixels(dc, &px));
       }},
  };
  // Each write is compared with the stamp after the one before, so every kind must advance it on
  // its own.
  uint64_t before = first;
  for (const auto& [what, write] : writes) {
    write();
    const uint64_t now = GdiGetDCWriteStamp(dc);
    EXPECT_NE(now, before) << what;
    before = now;
  }
  HDC other = GdiCreateMemoryDC(20, 10);
  ASSERT_NE(other, nullptr);
  // A second bitmap of the same size must get a stamp different from the first's latest.
  EXPECT_NE(GdiGetDCWriteStamp(other), before) << "two bitmaps";
  DeleteDC(other);
  DeleteDC(dc);
}

TEST_F(Objects, WriteStampIsZeroWhereNoStampCanBeTrusted) {
  EXPECT_EQ(GdiGetDCWriteStamp(nullptr), 0u);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // The stock bitmap has no stamp and its pixels cannot be read through GdiReadDCPixels.
  EXPECT_EQ(GdiGetDCWriteStamp(dc), 0u) << "the stock bitmap";
  GdiConstPixels read{};
  EXPECT_FALSE(GdiReadDCPixels(dc, &read));
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = 8;
  bmi.bmiHeader.biHeight = -8;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  // A DIB section's memory can be written directly through its bits pointer, bypassing GDI, so it
  // reports zero too.
  EXPECT_EQ(GdiGetDCWriteStamp(dc), 0u) << "a DIB section is written at will";
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

}  // namespace
