// Text on top of the font engine: cells, alignment, background modes,
// DrawText placement, metrics and mapping.
#include <algorithm>
#include <thread>
#include <vector>

#include "canvas.h"

namespace {

using Text = NoLeaks;

// Pure red marks the background cell: BoxOf finds the cell by this colour, so it must differ from
// the black glyphs and the white canvas.
const COLORREF kBk = RGB(255, 0, 0);

// Creates a font of the given height and face, selects it into the DC, and on destruction puts the
// previous object back before deleting the font, so the font is no longer selected when it is
// deleted.
struct FontSel {
  FontSel(HDC d, int height, const wchar_t* face = L"Arial") : dc(d) {
    font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, FF_SWISS, face);
    old = SelectObject(dc, font);
  }
  ~FontSel() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HDC dc;
  HFONT font;
  HGDIOBJ old;
};

struct Box {
  // Starts inverted so the first matching pixel sets all four edges; if no pixel matches, r stays
  // below l.
  int l = 1 << 30, t = 1 << 30, r = -(1 << 30), b = -(1 << 30);
};
// Scans every pixel and grows a half-open box around those of the colour: a lone pixel at (3,4)
// gives l=3, t=4, r=4, b=5.
Box BoxOf(const Canvas& c, COLORREF colour) {
  Box box;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.At(x, y) == colour) {
        box.l = std::min(box.l, x);
        box.t = std::min(box.t, y);
        box.r = std::max(box.r, x + 1);
        box.b = std::max(box.b, y + 1);
      }
  return box;
}

TEST_F(Text, HeightRules) {
  Canvas c(10, 10);
  // A negative height asks for the character height (the cell minus internal leading), a positive
  // one for the whole cell: -20 gives tmHeight - tmInternalLeading == 20, and 20 gives tmHeight ==
  // 20.
  for (int h : {-20, 20, -11, 13}) {
    SCOPED_TRACE(h);
    FontSel f(c.dc, h);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    if (h < 0)
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h);  // character height
    else
      EXPECT_EQ(tm.tmHeight, h);  // cell height
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, L"Hello", 5, &sz));
    EXPECT_EQ(sz.cy, tm.tmHeight);
    EXPECT_GT(sz.cx, 0);
    SIZE empty{};
    // The return value is not checked, only that an empty string measures zero wide.
    GetTextExtentPoint32W(c.dc, L"", 0, &empty);
    EXPECT_EQ(empty.cx, 0);
  }
}

// Under OPAQUE the cell (advance x ascent + descent) takes the background
// colour; default quality gives two-colour text, no grey fringes.
TEST_F(Text, OpaqueCellAndMonochromeGlyphs) {
  Canvas c(120, 40);
  FontSel f(c.dc, -16);
  SetBkColor(c.dc, kBk);
  SIZE sz{};
  GetTextExtentPoint32W(c.dc, L"HxH", 3, &sz);
  // The default background mode is opaque, so the red box must equal the origin plus the measured
  // extent.
  ASSERT_TRUE(TextOutW(c.dc, 10, 5, L"HxH", 3));
  Box cell = BoxOf(c, kBk);
  EXPECT_EQ(cell.l, 10);
  EXPECT_EQ(cell.t, 5);
  EXPECT_EQ(cell.r, 10 + sz.cx);
  EXPECT_EQ(cell.b, 5 + sz.cy);
  int black = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      COLORREF v = c.At(x, y);
      // Only black glyph, red cell or white canvas may appear; any grey fringe pixel fails here.
      EXPECT_TRUE(v == 0 || v == kBk || v == 0xFFFFFF) << x << "," << y;
      black += v == 0;
    }
  // Makes sure the glyphs were really drawn.
  EXPECT_GT(black, 20);
  // Transparent: no cell, the same glyph pixels.
  Canvas t(120, 40);
  FontSel g(t.dc, -16);
  SetBkMode(t.dc, TRANSPARENT);
  TextOutW(t.dc, 10, 5, L"HxH", 3);
  int same = 0, other = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      COLORREF v = t.At(x, y);
      EXPECT_TRUE(v == 0 || v == 0xFFFFFF);
      // Black pixels of the transparent drawing are counted by whether the opaque drawing is also
      // black there.
      if (v == 0) (c.At(x, y) == 0 ? same : other)++;
    }
  // Equal counts with no strays mean the two sets of glyph pixels are identical.
  EXPECT_EQ(same, black);
  EXPECT_EQ(other, 0);
}

TEST_F(Text, AlignmentPlacesTheCell) {
  // Metrics are taken once, from the same font the cases use.
  Canvas probe(4, 4);
  FontSel pf(probe.dc, -16);
  TEXTMETRICW tm{};
  GetTextMetricsW(probe.dc, &tm);
  SIZE sz{};
  GetTextExtentPoint32W(probe.dc, L"HH", 2, &sz);
  struct Case {
    UINT align;
    int l, t;
  };
  const int x = 60, y = 30;
  // Expected top-left of the red cell per alignment; e.g. TA_RIGHT | TA_BASELINE at (60,30) puts
  // the right edge at 60 and the baseline at 30, so the top is 30 - tmAscent, and TA_CENTER with a
  // 21-pixel extent gives a left edge of 60 - 10 = 50.
  const Case cases[] = {
      {TA_LEFT | TA_TOP, x, y},
      {TA_RIGHT | TA_TOP, x - sz.cx, y},
      {TA_CENTER | TA_TOP, x - sz.cx / 2, y},
      {TA_LEFT | TA_BOTTOM, x, y - tm.tmHeight},
      {TA_RIGHT | TA_BASELINE, x - sz.cx, y - tm.tmAscent},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.align);
    // A fresh canvas per case, so cells from earlier cases cannot widen the box.
    Canvas c(120, 60);
    FontSel f(c.dc, -16);
    SetBkColor(c.dc, kBk);
    SetTextAlign(c.dc, k.align);
    TextOutW(c.dc, x, y, L"HH", 2);
    Box cell = BoxOf(c, kBk);
    EXPECT_EQ(cell.l, k.l);
    EXPECT_EQ(cell.t, k.t);
    EXPECT_EQ(cell.r - cell.l, sz.cx);
    EXPECT_EQ(cell.b - cell.t, tm.tmHeight);
  }
  // TA_UPDATECP draws at the current position and advances it.
  Canvas c(120, 60);
  FontSel f(c.dc, -16);
  SetTextAlign(c.dc, TA_UPDATECP);
  MoveToEx(c.dc, 7, 9, nullptr);
  // With TA_UPDATECP the (100,100) passed here is ignored; drawing starts at (7,9), and the
  // position moves right by the extent only.
  TextOutW(c.dc, 100, 100, L"HH", 2);
  POINT cp{};
  GetCurrentPositionEx(c.dc, &cp);
  EXPECT_EQ(cp, (POINT{7 + sz.cx, 9}));
  EXPECT_EQ(BoxOf(c, 0xFFFFFF).l, 0);
}

TEST_F(Text, DrawTextPlacementClippingAndCalcRect) {
  Canvas c(200, 80);
  FontSel f(c.dc, -14);
  SetBkColor(c.dc, kBk);
  SIZE sz{};
  GetTextExtentPoint32W(c.dc, L"Run", 3, &sz);
  RECT rc{20, 10, 180, 70};
  // Centring gives left = 20 + (160 - cx) / 2 and top = 10 + (60 - cy) / 2; with cy = 16 the top
  // is 32 and the returned height is 22 + 16 = 38, measured from the rectangle's top.
  int h = DrawTextW(c.dc, L"Run", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  Box cell = BoxOf(c, kBk);
  EXPECT_EQ(cell.l, 20 + (160 - sz.cx) / 2);
  EXPECT_EQ(cell.t, 10 + (60 - sz.cy) / 2);
  EXPECT_EQ(h, (60 - sz.cy) / 2 + sz.cy);
  // Right and bottom.
  c.Clear();
  DrawTextW(c.dc, L"Run", 3, &rc, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  cell = BoxOf(c, kBk);
  EXPECT_EQ(cell.r, 180);
  EXPECT_EQ(cell.b, 70);
  // A prefix ampersand is not drawn.
  c.Clear();
  RECT left{20, 10, 180, 70};
  DrawTextW(c.dc, L"R&un", -1, &left, DT_LEFT | DT_SINGLELINE);
  // The ampersand takes no width: the cell of "R&un" is as wide as "Run".
  EXPECT_EQ(BoxOf(c, kBk).r - 20, sz.cx);
  // Clipped to the rectangle unless DT_NOCLIP.
  c.Clear();
  RECT small{50, 20, 60, 30};
  DrawTextW(c.dc, L"Wide text here", -1, &small, DT_LEFT | DT_SINGLELINE);
  // Without DT_NOCLIP every non-white pixel must lie inside the 10 by 10 rectangle.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x)
      if (c.At(x, y) != 0xFFFFFF) {
        EXPECT_TRUE(x >= 50 && x < 60 && y >= 20 && y < 30) << x << "," << y;
      }
  // The canvas is not cleared, so red past x = 60 can only come from this unclipped call.
  DrawTextW(c.dc, L"Wide text here", -1, &small, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(BoxOf(c, kBk).r, 60);
  // DT_CALCRECT measures and draws nothing.
  c.Clear();
  RECT calc{5, 5, 6, 6};
  // Two lines measure one extent wide and two line heights tall, and the return value is that
  // height.
  int ch = DrawTextW(c.dc, L"Run\nRun", -1, &calc, DT_CALCRECT);
  EXPECT_EQ(calc.right, 5 + sz.cx);
  EXPECT_EQ(calc.bottom, 5 + 2 * sz.cy);
  EXPECT_EQ(ch, 2 * sz.cy);
  EXPECT_TRUE(c.Lit().empty());
  // A null rectangle, or a negative count other than -1, draws nothing and returns 0.
  EXPECT_EQ(DrawTextW(c.dc, L"x", 1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(c.dc, L"x", -7, &calc, 0), 0);
}

TEST_F(Text, ExtTextOutOpaqueRectangleAndClip) {
  Canvas c(100, 40);
  FontSel f(c.dc, -16);
  SetBkColor(c.dc, kBk);
  SetBkMode(c.dc, TRANSPARENT);
  RECT rc{10, 10, 30, 25};
  // ETO_OPAQUE fills the rectangle with the background colour even in transparent mode, and
  // ETO_CLIPPED keeps the six wide glyphs inside it.
  ASSERT_TRUE(ExtTextOutW(c.dc, 12, 12, ETO_OPAQUE | ETO_CLIPPED, &rc, L"WWWWWW", 6, nullptr));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 10 && y < 25;
      COLORREF v = c.At(x, y);
      if (!inside) {
        EXPECT_EQ(v, 0xFFFFFFu) << x << "," << y;
      }
      if (inside) {
        EXPECT_TRUE(v == kBk || v == 0) << x << "," << y;
      }
    }
  // No text: only the rectangle (how FillSolidRect is done).
  RECT fill{0, 30, 5, 40};
  SetBkColor(c.dc, RGB(0, 0, 255));
  // With no string only the rectangle is filled; its right edge is exclusive, so column 4 is blue
  // and column 5 stays white.
  ASSERT_TRUE(ExtTextOutW(c.dc, 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr));
  EXPECT_EQ(c.At(4, 39), RGB(0, 0, 255));
  EXPECT_EQ(c.At(5, 39), 0xFFFFFFu);
}

TEST_F(Text, AnisotropicMappingScalesText) {
  Canvas plain(300, 100), scaled(300, 100);
  SIZE a{}, b{};
  {
    FontSel f(plain.dc, -20);
    GetTextExtentPoint32W(plain.dc, L"Scale", 5, &a);
  }
  // Window extent 100 against viewport extent 200 scales both axes by two, so logical (10,5) lands
  // at device (20,10).
  SetMapMode(scaled.dc, MM_ANISOTROPIC);
  SetWindowExtEx(scaled.dc, 100, 100, nullptr);
  SetViewportExtEx(scaled.dc, 200, 200, nullptr);
  {
    FontSel f(scaled.dc, -20);
    GetTextExtentPoint32W(scaled.dc, L"Scale", 5, &b);
    SetBkColor(scaled.dc, kBk);
    TextOutW(scaled.dc, 10, 5, L"Scale", 5);
  }
  // Extents stay logical; the drawing is twice the size.
  EXPECT_NEAR(b.cx, a.cx, 2);
  EXPECT_NEAR(b.cy, a.cy, 1);
  Box cell = BoxOf(scaled, kBk);
  EXPECT_EQ(cell.l, 20);
  EXPECT_EQ(cell.t, 10);
  EXPECT_NEAR(cell.b - cell.t, 2 * a.cy, 2);
}

TEST_F(Text, BadTextIsHandled) {
  Canvas c(60, 20);
  FontSel f(c.dc, -12);
  // Invalid UTF-8, a lone surrogate, an out-of-range code unit, far-off coordinates and an empty
  // string must each still report success.
  EXPECT_TRUE(TextOutUtf8(c.dc, 0, 0, "a\xff\xfe\xc3", -1));
  const wchar_t odd[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x7FFFFFFF), L'x'};
  EXPECT_TRUE(TextOutW(c.dc, 0, 0, odd, 3));
  EXPECT_TRUE(TextOutW(c.dc, 2000000000, -2000000000, L"far", 3));
  EXPECT_TRUE(TextOutW(c.dc, 0, 0, L"", 0));
  RECT rc{0, 0, 60, 20};
  // A multi-byte sequence still yields a positive height.
  EXPECT_GT(DrawTextUtf8(c.dc, "\xe2\x96\xb3 ok", -1, &rc, DT_SINGLELINE), 0);
  // A font with absurd fields still yields a usable font.
  LOGFONTW lf{};
  // An absurd height and weight, and a face name that fills every slot with no terminating zero.
  lf.lfHeight = -1000000;
  lf.lfWeight = 12345;
  for (auto& ch : lf.lfFaceName) ch = L'Z';
  HFONT big = CreateFontIndirectW(&lf);
  ASSERT_NE(big, nullptr);
  HGDIOBJ old = SelectObject(c.dc, big);
  EXPECT_TRUE(TextOutW(c.dc, 0, 0, L"A", 1));
  SelectObject(c.dc, old);
  DeleteObject(big);
  // Only a null description yields no font.
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

// The one UTF-8 decoder of the text calls: good text passes whole, each
// byte of a bad sequence becomes one U+FFFD and never swallows what follows.
TEST(WidenUtf8, DecodesGoodTextAndReplacesEachBadByte) {
  // Each bad byte becomes its own replacement: the overlong pair gives two, the three-byte
  // surrogate three, and the four bytes above the range four.
  struct Case {
    const char* utf8;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"CH1: 5.00V/div", L"CH1: 5.00V/div"},
      {"\xc3\xa9\xe2\x96\xb3\xf0\x9f\x98\x80", L"\u00e9\u25b3\U0001F600"},
      {"a\xff"
       "b",
       L"a\ufffdb"},  // no lead byte
      {"\xc3"
       "A",
       L"\ufffdA"},                                       // lead without its continuation
      {"x\xe2\x96", L"x\ufffd\ufffd"},                    // truncated at the end
      {"\xc0\xaf", L"\ufffd\ufffd"},                      // overlong '/'
      {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"},            // a surrogate
      {"\xf4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(GdiWidenUtf8(c.utf8), c.wide) << c.utf8;
  // The explicit length keeps the embedded NUL and the byte after it.
  EXPECT_EQ(GdiWidenUtf8(std::string_view("a\0b", 3)), std::wstring(L"a\0b", 3));
}

}  // namespace

namespace {

// Builds a description with the same weight, charset and family FontSel asks for.
LOGFONTW Describe(int height, const wchar_t* face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = FF_SWISS;
  // The index bound stops at LF_FACESIZE - 1, so the zero-initialised last slot keeps the name
  // terminated.
  for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

// A shared font: one handle per description from every thread, never
// deleted nor counted, and text in it has the pixels of a font made for
// the call from the same description.
TEST_F(Text, SharedFontIsOnePerDescriptionAndDrawsLikeItsOwn) {
  const LOGFONTW lf = Describe(15, L"Arial");
  // Identical descriptions give one handle; a different height or face gives another; a null
  // description gives null.
  const HFONT shared = GdiSharedFont(&lf);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(GdiSharedFont(&lf), shared);
  LOGFONTW other = lf;
  other.lfHeight = 13;
  EXPECT_NE(GdiSharedFont(&other), shared);
  other = lf;
  other.lfFaceName[0] = L'B';
  EXPECT_NE(GdiSharedFont(&other), shared);
  EXPECT_EQ(GdiSharedFont(nullptr), nullptr);

  HFONT fromThreads[4] = {};
  std::vector<std::thread> threads;
  // Four threads ask at once; each writes only its own array slot.
  for (HFONT& h : fromThreads) threads.emplace_back([&h, &lf] { h = GdiSharedFont(&lf); });
  for (std::thread& t : threads) t.join();
  for (HFONT h : fromThreads) EXPECT_EQ(h, shared);

  // Deleting the shared handle reports success, yet it is still a live font afterwards.
  EXPECT_TRUE(DeleteObject(shared));
  EXPECT_EQ(GetObjectType(shared), static_cast<DWORD>(OBJ_FONT));

  // Draws the same line in blue on a fresh canvas and returns the pixels row by row, so two fonts
  // compare pixel for pixel.
  auto draw = [](HFONT font) {
    Canvas c(120, 30);
    c.Clear();
    HGDIOBJ old = SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 255));
    TextOutW(c.dc, 2, 2, L"CH1: 50mV/div", 13);
    SelectObject(c.dc, old);
    std::vector<COLORREF> px;
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) px.push_back(c.At(x, y));
    return px;
  };
  const HFONT own = CreateFontIndirectW(&lf);
  ASSERT_NE(own, nullptr);
  const std::vector<COLORREF> withOwn = draw(own);
  DeleteObject(own);
  const std::vector<COLORREF> withShared = draw(shared);
  // If the font made for the call drew nothing, equal pixels would prove nothing, so the test is
  // skipped.
  if (std::count(withOwn.begin(), withOwn.end(), RGB(255, 255, 255)) == static_cast<long>(withOwn.size()))
    GTEST_SKIP() << "no font on this system draws the text";
  EXPECT_EQ(withShared, withOwn);
}

}  // namespace
