// Fonts and text output on top of the font engine: alignment, colours,
// background cells, DrawText placement and the logical -> device mapping.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "platform/text/text.h"

#ifdef GDI_HAVE_FONT_ENGINE
#include "platform/gdi/font/font_engine.h"
#endif

using namespace gdi;

namespace {

// Clamps a 64-bit result into the LONG range before it is stored in a LONG field, so a value such
// as 3e9 becomes the LONG maximum instead of wrapping.
LONG Sat(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// Copies the DC's selected font pointer under the table lock; the returned shared_ptr keeps the
// font object alive for the caller after the lock is released.
std::shared_ptr<FontObj> SelectedFont(const DCObj& dc) {
  std::lock_guard<std::mutex> g(TableLock());
  return dc.st.font;
}

// Logical <-> device sizes (text extents are reported in logical units).
int64_t ToLogicalW(const DCState& s, int64_t w) {
  // MM_TEXT needs no conversion, and a zero viewport extent would divide by zero, so both return
  // the width unchanged. Otherwise w * wex / vex is rounded to nearest by adding vex to twice the
  // numerator: w=10, wex=1, vex=2 gives (20+2)/4 = 5. Extents may be negative for flipped axes, so
  // the sign is dropped and sizes stay positive.
  if (s.mapMode == MM_TEXT || s.vex == 0) return w;
  int64_t v = (w * s.wex * 2 + s.vex) / (2 * s.vex);
  return v < 0 ? -v : v;
}
// Same rounding as ToLogicalW, using the vertical extents.
int64_t ToLogicalH(const DCState& s, int64_t h) {
  if (s.mapMode == MM_TEXT || s.vey == 0) return h;
  int64_t v = (h * s.wey * 2 + s.vey) / (2 * s.vey);
  return v < 0 ? -v : v;
}

bool Antialiased(const LOGFONTW& lf) {
  // These three quality values make DrawRun blend partial coverage; every other quality thresholds
  // coverage to fully on or off.
  return lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY || lf.lfQuality == 6;
}

}  // namespace

// ---------------------------------------------------------------------------
// Font objects
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  // A null LOGFONTW gives a null handle.
  if (lf == nullptr) return nullptr;
  auto f = std::make_shared<FontObj>();
  f->lf = *lf;
  // Forces a terminator into the last face slot so later loops that stop at NUL stay inside the
  // array.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(Register(f));
}

namespace {

// Compares every numeric field, then the face names only up to their first NUL, so characters
// after the terminator never make two fonts differ.
bool SameLogFont(const LOGFONTW& a, const LOGFONTW& b) {
  if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
      a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
      a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
      a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision || a.lfQuality != b.lfQuality ||
      a.lfPitchAndFamily != b.lfPitchAndFamily)
    return false;
  for (int i = 0; i < LF_FACESIZE; ++i) {
    if (a.lfFaceName[i] != b.lfFaceName[i]) return false;
    // Both names end at the same index with equal characters before it, so the fonts match.
    if (a.lfFaceName[i] == 0) return true;
  }
  // All LF_FACESIZE characters were equal and none was NUL.
  return true;
}

}  // namespace

// Hands out one handle per distinct LOGFONTW, so equal requests share a font object. The handle is
// marked stock and kept in a process-wide list capped at 64 entries.
HFONT GdiSharedFont(const LOGFONTW* lf) {
  constexpr size_t kMaxShared = 64;
  if (lf == nullptr) return nullptr;
  LOGFONTW key = *lf;
  key.lfFaceName[LF_FACESIZE - 1] = 0;
  struct Shared {
    LOGFONTW lf;
    HFONT font;
  };
  static std::mutex mutex;
  // Allocated once and never freed, so the list remains usable for every later call.
  static std::vector<Shared>* const shared = new std::vector<Shared>();  // never destroyed
  std::lock_guard<std::mutex> g(mutex);
  // Linear search under the mutex: an equal key returns the handle created earlier.
  for (const Shared& s : *shared)
    if (SameLogFont(s.lf, key)) return s.font;
  // Once 64 distinct fonts are cached, a new request gets null rather than growing the list.
  if (shared->size() >= kMaxShared) return nullptr;
  auto f = std::make_shared<FontObj>();
  f->lf = key;
  f->stock = true;
  shared->reserve(kMaxShared);
  const HFONT font = reinterpret_cast<HFONT>(Register(f));
  // Only a successfully registered handle is cached, so a failed Register is attempted again on
  // the next call.
  if (font != nullptr) shared->push_back(Shared{key, font});
  return font;
}

// Packs the arguments into a LOGFONTW; the DWORD flags are truncated to BYTE.
HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // Copies at most LF_FACESIZE - 1 characters into the zero-initialised array, so the name stays
  // terminated and a longer name is cut.
  if (face != nullptr)
    for (int i = 0; i < LF_FACESIZE - 1 && face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

#ifdef GDI_HAVE_FONT_ENGINE

namespace {

using plat::font::Font;

// The font for the DC's current scale (heights are logical units).
std::shared_ptr<const Font> DeviceFont(FontObj& f, const DCState& s) {
  // In mapped modes, sizes are scaled to device pixels. A negative lfHeight keeps its sign after
  // scaling, so the sign of the requested height is preserved.
  int64_t h = f.lf.lfHeight, w = f.lf.lfWidth;
  if (s.mapMode != MM_TEXT) {
    h = (h < 0 ? -1 : 1) * ScaleH(s, h);
    w = ScaleW(s, w);
  }
  // Clamped before the cache check, so the cached size compares against exactly what the engine
  // was asked for.
  h = std::clamp<int64_t>(h, -4096, 4096);
  w = std::clamp<int64_t>(w, 0, 4096);
  // Each FontObj caches one opened device font behind its own mutex; a change of scale reopens it
  // and replaces the cached one.
  std::lock_guard<std::mutex> g(f.mutex);
  if (f.cached && f.cachedHeight == h && f.cachedWidth == w) return f.cached;
  plat::font::FontRequest rq;
  for (int i = 0; i < LF_FACESIZE && f.lf.lfFaceName[i] != 0; ++i)
    rq.face.push_back(static_cast<char32_t>(f.lf.lfFaceName[i]));
  rq.height = static_cast<int32_t>(h);
  rq.width = static_cast<int32_t>(w);
  rq.weight = f.lf.lfWeight;
  rq.italic = f.lf.lfItalic != 0;
  rq.underline = f.lf.lfUnderline != 0;
  rq.strikeout = f.lf.lfStrikeOut != 0;
  rq.charset = f.lf.lfCharSet;
  rq.escapement = f.lf.lfEscapement;
  rq.quality = f.lf.lfQuality;
  rq.pitchAndFamily = f.lf.lfPitchAndFamily;
  f.cached = Font::Open(rq);
  f.cachedHeight = static_cast<int>(h);
  f.cachedWidth = static_cast<int>(w);
  return f.cached;
}

// Each wchar_t unit becomes one code point; values above U+10FFFF and surrogate values become
// U+FFFD.
std::u32string ToU32(LPCWSTR s, size_t n) {
  std::u32string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(s[i]);
    out.push_back(c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

// Device-pixel box with l and t inclusive and r and b exclusive, as the loops that use it show.
struct DevBox {
  int64_t l, t, r, b;
};

// Fills a device box with a colour (no ROP).
void FillBox(const Surface& sf, DevBox b, uint32_t c) {
  // Rows are limited to the surface's clip rows; the columns are passed to HSpan as given.
  for (int64_t y = std::max<int64_t>(b.t, sf.cy0); y < std::min<int64_t>(b.b, sf.cy1); ++y)
    HSpan(sf, y, b.l, b.r, c, R2_COPYPEN);
}

// Draws a run with its left end at x0 on the baseline, clipped to clip.
void DrawRun(const Surface& sf, const Font& font, const std::u32string& text, int64_t x0, int64_t baseline,
             const DevBox& clip, uint32_t color, bool aa) {
  if (text.empty()) return;
  // Intersects the caller's clip with the surface clip; an empty intersection draws nothing.
  DevBox c{std::max<int64_t>(clip.l, sf.cx0), std::max<int64_t>(clip.t, sf.cy0), std::min<int64_t>(clip.r, sf.cx1),
           std::min<int64_t>(clip.b, sf.cy1)};
  if (c.l >= c.r || c.t >= c.b) return;
  int64_t lim = int64_t(1) << 30;
  // Skips runs whose origin lies more than 2^30 pixels from the clip, so the origin-relative
  // offsets cast to int below cannot overflow.
  if (x0 - c.r > lim || c.l - x0 > lim || baseline - c.b > lim || c.t - baseline > lim) return;
  // The clip box is given relative to the pen origin (x0, baseline), so the engine renders only
  // the visible part of the run.
  plat::font::ClipBox box{static_cast<int>(c.l - x0), static_cast<int>(c.t - baseline), static_cast<int>(c.r - x0),
                          static_cast<int>(c.b - baseline)};
  plat::font::TextMask m = font.RenderMask(text, aa, &box);
  if (m.empty()) return;
  // Marks as damaged only the part of the mask that lies inside the clip.
  Damage(sf, std::max<int64_t>(x0 + m.left, c.l), std::max<int64_t>(baseline + m.top, c.t),
         std::min<int64_t>(x0 + m.left + m.width, c.r), std::min<int64_t>(baseline + m.top + m.height, c.b));
  for (int row = 0; row < m.height; ++row) {
    int64_t y = baseline + m.top + row;
    if (y < c.t || y >= c.b) continue;
    uint32_t* drow = sf.px + static_cast<size_t>(y) * static_cast<size_t>(sf.width);
    for (int col = 0; col < m.width; ++col) {
      int64_t x = x0 + m.left + col;
      if (x < c.l || x >= c.r) continue;
      uint8_t cov = m.at(col, row);
      if (cov == 0) continue;
      // Without antialiasing, or on a mono surface, coverage of 128 or more replaces the pixel and
      // anything lower leaves it untouched.
      if (!aa || sf.mono) {
        if (cov >= 128) drow[x] = color;
        continue;
      }
      // Blends each of the three 8-bit channels with rounding, and alpha is forced opaque. For
      // colour 255 over 0 at coverage 128: (32640 + 127) / 255 = 128.
      uint32_t d = drow[x], out = 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        uint32_t a = (color >> sh) & 0xFF, b = (d >> sh) & 0xFF;
        out |= ((a * cov + b * (255u - cov) + 127) / 255) << sh;
      }
      drow[x] = out;
    }
  }
}

// The core of TextOutW / ExtTextOutW.
BOOL TextCore(const std::shared_ptr<DCObj>& dc, const char* fn, int x, int y, UINT options, const RECT* rc, LPCWSTR str,
              size_t count, const INT* dx) {
  DCState& s = dc->st;
  std::shared_ptr<FontObj> fo = SelectedFont(*dc);
  if (!fo) return FALSE;
  // With TA_UPDATECP the current position replaces the x and y arguments.
  bool updateCP = (s.align & TA_UPDATECP) != 0;
  if (updateCP) {
    x = s.cp.x;
    y = s.cp.y;
  }
  // The record holds logical coordinates and the raw text; drawing still follows.
  if (Recording(*dc)) {
    GdiRecord r = MakeRecord(*dc, fn);
    r.x = x;
    r.y = y;
    r.points = {POINT{x, y}};
    if (str) r.text.assign(str, count);
    r.flags = options;
    if (rc) {
      r.rect = *rc;
      r.hasRect = true;
    }
    Emit(*dc, r);
  }
  std::shared_ptr<const Font> font = DeviceFont(*fo, s);
  const plat::font::Metrics& m = font->metrics();
  std::u32string text = str ? ToU32(str, count) : std::u32string();
  Surface sf = MakeSurface(*dc);

  // Advances in device pixels.
  std::vector<int64_t> pos;  // pen position of each character
  int64_t W = 0;
  // With dx, pos[i] is the sum of the scaled advances before character i, and W is the total. dx
  // must hold one entry per character.
  if (dx != nullptr) {
    for (size_t i = 0; i < text.size(); ++i) {
      pos.push_back(W);
      W += (dx[i] < 0 ? -1 : 1) * ScaleW(s, dx[i]);
    }
  } else {
    W = font->Advance(text);
  }
  int64_t X = MapX(s, x), Y = MapY(s, y);
  int64_t x0 = X;
  // TA_CENTER shares its bit with TA_RIGHT, so the full mask is tested first. With X=100 and W=40,
  // centred text starts at 80 and right-aligned text at 60.
  if ((s.align & TA_CENTER) == TA_CENTER)
    x0 = X - W / 2;
  else if (s.align & TA_RIGHT)
    x0 = X - W;
  // By default Y is the top of the cell, so the baseline lies one ascent below it. TA_BASELINE
  // contains the TA_BOTTOM bit, so it is tested first.
  int64_t baseline = Y + m.ascent;
  if ((s.align & TA_BASELINE) == TA_BASELINE)
    baseline = Y;
  else if (s.align & TA_BOTTOM)
    baseline = Y - m.descent;

  // 2^42 acts as "no clip" while sums with it still fit in int64.
  const int64_t big = int64_t(1) << 42;
  DevBox clip{-big, -big, big, big};
  if (rc != nullptr) {
    int64_t l = MapX(s, rc->left), r = MapX(s, rc->right), t = MapY(s, rc->top), b = MapY(s, rc->bottom);
    // Mapping can flip axes, so the edges are reordered before use.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // ETO_OPAQUE fills the whole rectangle with the background colour, whatever the background
    // mode, before any text is drawn.
    if (options & ETO_OPAQUE) FillBox(sf, DevBox{l, t, r, b}, DevColor(sf, s.bk));
    if (options & ETO_CLIPPED) clip = DevBox{l, t, r, b};
  }
  if (!text.empty()) {
    // An OPAQUE background fills the text cell from one ascent above the baseline to one descent
    // below it, across the run's width and inside the clip.
    if (s.bkMode == OPAQUE) {
      DevBox cell{std::max(x0, clip.l), std::max(baseline - m.ascent, clip.t), std::min(x0 + W, clip.r),
                  std::min(baseline + m.descent, clip.b)};
      FillBox(sf, cell, DevColor(sf, s.bk));
    }
    uint32_t color = DevColor(sf, s.text);
    bool aa = Antialiased(fo->lf);
    // Without dx the text is one run. With dx each character is drawn alone at its own pen
    // position.
    if (dx == nullptr) {
      DrawRun(sf, *font, text, x0, baseline, clip, color, aa);
    } else {
      for (size_t i = 0; i < text.size(); ++i)
        DrawRun(sf, *font, std::u32string(1, text[i]), x0 + pos[i], baseline, clip, color, aa);
    }
  }
  // The current position moves by the run width converted back to logical units: leftward for
  // TA_RIGHT, rightward otherwise. Centred text leaves it unchanged.
  if (updateCP && (s.align & TA_CENTER) != TA_CENTER) {
    int64_t lw = ToLogicalW(s, W);
    s.cp.x = Sat(s.align & TA_RIGHT ? int64_t(s.cp.x) - lw : int64_t(s.cp.x) + lw);
  }
  return TRUE;
}

// DrawText's prefix rule: "&&" shows one ampersand, a single "&" is dropped.
std::wstring StripPrefix(const std::wstring& in) {
  std::wstring out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == L'&') {
      if (i + 1 < in.size() && in[i + 1] == L'&') {
        out.push_back(L'&');
        ++i;
      }
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR str, int c) {
  auto dc = LookupDC(hdc);
  // A negative count is refused; a null string is allowed only with a count of zero.
  if (!dc || c < 0 || (str == nullptr && c > 0)) return FALSE;
  return TextCore(dc, "TextOutW", x, y, 0, nullptr, str, static_cast<size_t>(c), nullptr);
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR str, UINT c, const INT* dx) {
  auto dc = LookupDC(hdc);
  // Counts above 2^24 are refused.
  if (!dc || (str == nullptr && c > 0) || c > (1u << 24)) return FALSE;
  return TextCore(dc, "ExtTextOutW", x, y, options, rc, str, c, dx);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR str, int c, LPSIZE sz) {
  auto dc = LookupDC(hdc);
  if (!dc || sz == nullptr || c < 0 || (str == nullptr && c > 0)) return FALSE;
  auto fo = SelectedFont(*dc);
  if (!fo) return FALSE;
  auto font = DeviceFont(*fo, dc->st);
  // An empty string has width 0, but cy is still the font's height.
  int64_t w = c > 0 ? font->Advance(ToU32(str, static_cast<size_t>(c))) : 0;
  sz->cx = Sat(ToLogicalW(dc->st, w));
  sz->cy = Sat(ToLogicalH(dc->st, font->metrics().height));
  return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  auto dc = LookupDC(hdc);
  if (!dc || tm == nullptr) return FALSE;
  auto fo = SelectedFont(*dc);
  if (!fo) return FALSE;
  auto font = DeviceFont(*fo, dc->st);
  const plat::font::Metrics& m = font->metrics();
  const DCState& s = dc->st;
  *tm = TEXTMETRICW{};
  tm->tmHeight = Sat(ToLogicalH(s, m.height));
  tm->tmAscent = Sat(ToLogicalH(s, m.ascent));
  tm->tmDescent = Sat(ToLogicalH(s, m.descent));
  tm->tmInternalLeading = Sat(ToLogicalH(s, m.internalLeading));
  tm->tmExternalLeading = Sat(ToLogicalH(s, m.externalLeading));
  tm->tmAveCharWidth = Sat(ToLogicalW(s, m.aveCharWidth));
  tm->tmMaxCharWidth = Sat(ToLogicalW(s, m.maxCharWidth));
  tm->tmWeight = m.weight;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = m.italic ? 1 : 0;
  tm->tmUnderlined = m.underlined ? 1 : 0;
  tm->tmStruckOut = m.struckOut ? 1 : 0;
  // Combines the engine's low pitch bit, fixed bits and the family nibble of the requested
  // LOGFONTW.
  tm->tmPitchAndFamily = static_cast<BYTE>((m.pitchAndFamily & 0x01) | 0x06 | (fo->lf.lfPitchAndFamily & 0xF0));
  tm->tmCharSet = m.charset;
  return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR name) {
  auto dc = LookupDC(hdc);
  if (!dc) return 0;
  auto fo = SelectedFont(*dc);
  if (!fo) return 0;
  // Reports the family the engine resolved, not the requested face name.
  std::u32string fam = plat::Utf8ToUtf32(DeviceFont(*fo, dc->st)->metrics().family);
  // A null buffer asks for the size needed, including the terminator.
  if (name == nullptr) return static_cast<int>(fam.size()) + 1;
  if (c <= 0) return 0;
  // Copies at most c - 1 characters, terminates them and returns the count plus one. A
  // five-character family with c=3 copies two characters and returns 3.
  size_t n = std::min<size_t>(fam.size(), static_cast<size_t>(c) - 1);
  for (size_t i = 0; i < n; ++i) name[i] = static_cast<wchar_t>(fam[i]);
  name[n] = 0;
  return static_cast<int>(n) + 1;
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR str, int n, LPRECT rc, UINT fmt) {
  auto dc = LookupDC(hdc);
  // n = -1 means the string is NUL-terminated.
  if (!dc || rc == nullptr || n < -1 || (str == nullptr && n != 0)) return 0;
  std::wstring text = n == -1 ? std::wstring(str) : std::wstring(str ? str : L"", static_cast<size_t>(n));
  // The record gets the text before prefix stripping and tab replacement.
  if (Recording(*dc)) {
    GdiRecord r = MakeRecord(*dc, "DrawTextW");
    r.text = text;
    r.rect = *rc;
    r.hasRect = true;
    r.flags = fmt;
    Emit(*dc, r);
  }
  auto fo = SelectedFont(*dc);
  if (!fo) return 0;
  DCState& s = dc->st;
  auto font = DeviceFont(*fo, s);
  const plat::font::Metrics& m = font->metrics();
  if (!(fmt & DT_NOPREFIX)) text = StripPrefix(text);
  // Each tab becomes a single space; there is no tab expansion.
  for (auto& ch : text)
    if (ch == L'\t') ch = L' ';

  int64_t L = MapX(s, rc->left), R = MapX(s, rc->right), T = MapY(s, rc->top), B = MapY(s, rc->bottom);
  // Lines: split at line breaks (single-line mode drops them), then wrap at
  // spaces to the rectangle's width with DT_WORDBREAK.
  std::vector<std::u32string> lines;
  std::u32string all = ToU32(text.data(), text.size());
  // Single-line mode removes CR and LF characters instead of breaking at them.
  if (fmt & DT_SINGLELINE) {
    std::u32string one;
    for (char32_t ch : all)
      if (ch != U'\r' && ch != U'\n') one.push_back(ch);
    lines.push_back(one);
  } else {
    std::u32string cur;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == U'\r' || all[i] == U'\n') {
        // CRLF counts as one break, and a lone CR or LF each break too. A trailing break leaves a
        // final empty line: "a\n" gives "a" and "".
        if (all[i] == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
        lines.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(all[i]);
      }
    }
    lines.push_back(cur);
    // Words are split at single spaces. A word joins the line while the joined text fits the
    // rectangle's width; otherwise it starts a new line. A word wider than the rectangle is not
    // broken. With width 50 and 30-pixel words, "aa bb" wraps into "aa" and "bb".
    if (fmt & DT_WORDBREAK) {
      std::vector<std::u32string> wrapped;
      int64_t width = R - L;
      for (const auto& ln : lines) {
        std::u32string line;
        size_t i = 0;
        // Empty source lines are kept so that blank lines still take up height.
        if (ln.empty()) wrapped.push_back(ln);
        while (i < ln.size()) {
          size_t j = i;
          while (j < ln.size() && ln[j] != U' ') ++j;
          std::u32string word = ln.substr(i, j - i);
          std::u32string trial = line.empty() ? word : line + U' ' + word;
          if (!line.empty() && font->Advance(trial) > width) {
            wrapped.push_back(line);
            line = word;
          } else {
            line = trial;
          }
          i = j < ln.size() ? j + 1 : j;
        }
        if (!line.empty()) wrapped.push_back(line);
      }
      lines = wrapped;
    }
  }
  // Each line is one font height, with no extra leading.
  int64_t lineH = m.height;
  int64_t totalH = lineH * static_cast<int64_t>(lines.size());
  // DT_CALCRECT draws nothing. It moves only right and bottom to the widest line and the total
  // height, and returns that height in logical units.
  if (fmt & DT_CALCRECT) {
    int64_t w = 0;
    for (const auto& ln : lines) w = std::max<int64_t>(w, font->Advance(ln));
    rc->right = Sat(int64_t(rc->left) + ToLogicalW(s, w));
    rc->bottom = Sat(int64_t(rc->top) + ToLogicalH(s, totalH));
    return static_cast<int>(ToLogicalH(s, totalH));
  }
  int64_t y = T;
  // Vertical alignment applies only in single-line mode. With T=0, B=100 and lineH=20, DT_VCENTER
  // starts the line at y=40.
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER)
      y = T + (B - T - lineH) / 2;
    else if (fmt & DT_BOTTOM)
      y = B - lineH;
  }
  Surface sf = MakeSurface(*dc);
  const int64_t big = int64_t(1) << 42;
  // DT_NOCLIP lets text spill outside the rectangle.
  DevBox clip = (fmt & DT_NOCLIP) ? DevBox{-big, -big, big, big} : DevBox{L, T, R, B};
  uint32_t color = DevColor(sf, s.text);
  bool aa = Antialiased(fo->lf);
  int64_t ly = y;
  for (const auto& ln : lines) {
    int64_t w = font->Advance(ln);
    int64_t x = L;
    // Each line is aligned on its own, from its own width.
    if (fmt & DT_CENTER)
      x = L + (R - L - w) / 2;
    else if (fmt & DT_RIGHT)
      x = R - w;
    // An opaque background fills only the cell of each non-empty line, inside the clip.
    if (s.bkMode == OPAQUE && !ln.empty())
      FillBox(sf,
              DevBox{std::max(x, clip.l), std::max(ly, clip.t), std::min(x + w, clip.r), std::min(ly + lineH, clip.b)},
              DevColor(sf, s.bk));
    DrawRun(sf, *font, ln, x, ly + m.ascent, clip, color, aa);
    ly += lineH;
  }
  // Centred or bottom single-line text adds its offset from the top: in the example above, 40 + 20
  // = 60.
  int64_t result = (fmt & (DT_VCENTER | DT_BOTTOM)) && (fmt & DT_SINGLELINE) ? (y - T) + totalH : totalH;
  return static_cast<int>(ToLogicalH(s, result));
}

#else  // no font engine: text calls fail cleanly

// Without a font engine every text call reports failure and draws nothing.
BOOL WINAPI TextOutW(HDC, int, int, LPCWSTR, int) { return FALSE; }
BOOL WINAPI ExtTextOutW(HDC, int, int, UINT, const RECT*, LPCWSTR, UINT, const INT*) { return FALSE; }
BOOL WINAPI GetTextExtentPoint32W(HDC, LPCWSTR, int, LPSIZE) { return FALSE; }
BOOL WINAPI GetTextMetricsW(HDC, TEXTMETRICW*) { return FALSE; }
int WINAPI GetTextFaceW(HDC, int, LPWSTR) { return 0; }
int WINAPI DrawTextW(HDC, LPCWSTR, int, LPRECT, UINT) { return 0; }

#endif

// ---------------------------------------------------------------------------
// UTF-8 conveniences
std::wstring GdiWidenUtf8(std::string_view utf8) { return plat::Utf8ToWide(utf8); }

namespace {
// A negative byte count means NUL-terminated text; null text becomes an empty string.
std::wstring FromUtf8(const char* text, int bytes) {
  if (text == nullptr) return std::wstring();
  return GdiWidenUtf8(std::string_view(text, bytes < 0 ? std::strlen(text) : static_cast<size_t>(bytes)));
}
}  // namespace

// The wide length is passed explicitly, so embedded NULs in the UTF-8 input are kept.
BOOL TextOutUtf8(HDC hdc, int x, int y, const char* text, int bytes) {
  std::wstring w = FromUtf8(text, bytes);
  return TextOutW(hdc, x, y, w.c_str(), static_cast<int>(w.size()));
}

int DrawTextUtf8(HDC hdc, const char* text, int bytes, LPRECT rc, UINT format) {
  std::wstring w = FromUtf8(text, bytes);
  return DrawTextW(hdc, w.c_str(), static_cast<int>(w.size()), rc, format);
}

BOOL GetTextExtentUtf8(HDC hdc, const char* text, int bytes, LPSIZE sz) {
  std::wstring w = FromUtf8(text, bytes);
  return GetTextExtentPoint32W(hdc, w.c_str(), static_cast<int>(w.size()), sz);
}
