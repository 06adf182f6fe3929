// Font engine of the device-context layer: Windows-style logical fonts on top
// of fontconfig and FreeType.
//
// The engine knows nothing about device contexts; the GDI core builds
// TextOutW, DrawTextW, GetTextExtentPoint32W and GetTextMetricsW on it.
//
// Height rules (as the Windows font mapper applies LOGFONT::lfHeight):
//   height < 0  character height: the em size is |height| pixels.
//   height > 0  cell height: the em size is chosen so that the face's Windows
//               ascent + descent (OS/2 usWinAscent + usWinDescent, or the hhea
//               values when the table is missing) equals height pixels.
//   height == 0 the default size, a 16-pixel cell (the system font's).
// Metrics are whole pixels: ascent = round(winAscent * scale),
// descent = round(winDescent * scale), height = ascent + descent,
// internalLeading = height - em.
//
// Face substitution (applied before fontconfig matching, case-insensitive):
//   Arial, MS Shell Dlg, MS Shell Dlg 2, Tahoma, Microsoft Sans Serif,
//   MS Sans Serif, Segoe UI                 -> Liberation Sans
//   Times New Roman                         -> Liberation Serif
//   Courier New                             -> Liberation Mono
//   Fixedsys, System, Terminal              -> Liberation Mono
//   SimSun, NSimSun, SimHei, 宋体, 新宋体, 黑体,
//   Microsoft YaHei, 微软雅黑               -> WenQuanYi Micro Hei
//   empty or unknown face                   -> by the pitch and family hint:
//                                              FF_ROMAN Liberation Serif,
//                                              FF_MODERN or FIXED_PITCH
//                                              Liberation Mono, else
//                                              Liberation Sans (a CJK face
//                                              for a CJK charset).
//   charset SHIFTJIS, HANGUL, GB2312 or CHINESEBIG5 with a face that has no glyphs of that script
//                                           -> WenQuanYi Micro Hei
// Characters the face lacks are drawn and measured with a fallback face that
// fontconfig finds by charset coverage; the advance is the fallback glyph's.
//
// Weight 700 (FW_BOLD) and above picks a bold face, or emboldens the regular
// one when no bold face exists. Escapement is ignored (text is horizontal).
//
// Font objects are immutable and may be used from any thread; Open() keeps a
// process-wide cache, so equal requests share one object.
//
// Rules: the fontconfig + FreeType font engine
// (`platform/gdi/font/font_engine.h`), on UTF-32 text.
// What holds:
//   - Height < 0 is an em of abs(h) px, > 0 a cell (winAscent + winDescent
//     scaled to h), 0 a 16 px cell.
//   - Substitution: Arial/MS Shell Dlg/Tahoma/Segoe UI/... -> Liberation Sans,
//     Times New Roman -> Liberation Serif, Courier New/Fixedsys/System/Terminal
//     -> Liberation Mono, CJK faces and charsets -> WenQuanYi Micro Hei.
//   - Missing glyphs (U+25B3, CJK) come from a fallback face by charset
//     coverage.
//   - Escapement is ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"

namespace plat::font {

// LOGFONT::lfQuality values.
enum Quality : uint8_t {
  kDefaultQuality = 0,
  kDraftQuality = 1,
  kProofQuality = 2,
  kNonAntialiasedQuality = 3,
  kAntialiasedQuality = 4,
  kClearTypeQuality = 5,
  kClearTypeNaturalQuality = 6,
};

// LOGFONT::lfCharSet values the engine reacts to.
enum Charset : uint8_t {
  kAnsiCharset = 0,
  kDefaultCharset = 1,
  kSymbolCharset = 2,
  kShiftJisCharset = 128,
  kHangulCharset = 129,
  kGb2312Charset = 134,
  kChineseBig5Charset = 136,
  kOemCharset = 255,
};

// The fields of LOGFONT, with the face as UTF-32.
struct FontRequest {
  std::u32string face;   // lfFaceName (at most 31 characters are used)
  int32_t height = 0;    // lfHeight, see the height rules above
  int32_t width = 0;     // lfWidth, 0 = the face's own aspect
  int32_t weight = 400;  // lfWeight, 0 = FW_DONTCARE (400)
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  uint8_t charset = kDefaultCharset;
  int32_t escapement = 0;  // tenths of a degree; ignored
  uint8_t quality = kDefaultQuality;
  uint8_t pitchAndFamily = 0;

  bool operator==(const FontRequest&) const = default;
};

// TEXTMETRIC's values in whole pixels, plus the decoration lines.
struct Metrics {
  int ascent = 0;           // tmAscent
  int descent = 0;          // tmDescent
  int height = 0;           // tmHeight = ascent + descent
  int internalLeading = 0;  // tmInternalLeading = height - em size
  int externalLeading = 0;  // tmExternalLeading
  int aveCharWidth = 0;     // tmAveCharWidth (OS/2 xAvgCharWidth, else 'x')
  int maxCharWidth = 0;     // tmMaxCharWidth
  int weight = 400;         // tmWeight (the request's, 400 when 0)
  bool italic = false;
  bool underlined = false;
  bool struckOut = false;
  uint8_t charset = 0;
  uint8_t pitchAndFamily = 0;  // TMPF_FIXED_PITCH bit (0x01) SET for a
                               // variable-pitch face, as Windows has it
  int emPixels = 0;            // the em size the face is rendered at
  // Decoration lines: the first row relative to the baseline (positive is
  // below the baseline, negative above) and the thickness in rows (>= 1).
  int underlineOffset = 0;
  int underlineThickness = 1;
  int strikeoutOffset = 0;
  int strikeoutThickness = 1;
  std::string family;  // resolved family name, UTF-8 (GetTextFace)
};

// A rendered string: coverage 0..255 for each pixel of a box placed relative
// to the text origin (x = origin x, y = baseline). Pixel (col, row) of the
// mask sits at (left + col, top + row) relative to (originX, baselineY).
// Decorations (underline, strikeout) are included.
struct TextMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height bytes, rows top-down

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t at(int col, int row) const { return coverage[size_t(row) * size_t(width) + size_t(col)]; }
};

// A box relative to the text origin; right and bottom are exclusive.
struct ClipBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class Font {
 public:
  // Resolves the request (substitution, fontconfig match, size) and returns
  // the shared font object. Never fails: an unusable request gets the
  // default face; the result is never null.
  static std::shared_ptr<const Font> Open(const FontRequest& request);

  // The request this font was opened with.
  const FontRequest& request() const;
  const Metrics& metrics() const;

  // True when the request's quality asks for smoothed glyphs
  // (ANTIALIASED, CLEARTYPE, CLEARTYPE_NATURAL, and DEFAULT/DRAFT/PROOF,
  // which follow the desktop's font smoothing that is on by default).
  // NONANTIALIASED gives crisp 0/255 glyphs.
  bool antialiasedByDefault() const;

  // Integer advance of one character (fallback face where needed).
  int CharAdvance(char32_t c) const;
  // Sum of the integer advances, no kerning (as TextOut); "" gives 0.
  int Advance(std::u32string_view text) const;
  // Advance after each character (GetTextExtentExPoint's partial extents):
  // result[i] = Advance(text.substr(0, i + 1)).
  std::vector<int> PartialAdvances(std::u32string_view text) const;

  // Renders the text with its first pen position at x = 0 on the baseline
  // y = 0. antialias false gives coverage that is 0 or 255 only. With a
  // clip box (same coordinates, right/bottom exclusive) only glyphs that
  // touch it are rendered and the mask is cut to it, so a long string drawn
  // mostly off the bitmap costs only what is visible.
  TextMask RenderMask(std::u32string_view text, bool antialias, const ClipBox* clip = nullptr) const;

  // Convenience: calls plot(x, y, coverage) for every pixel with non-zero
  // coverage, the text's origin at (originX, baselineY).
  void Render(std::u32string_view text, int originX, int baselineY, bool antialias,
              const std::function<void(int x, int y, uint8_t coverage)>& plot) const;

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// Number of distinct fonts in the cache (for tests).
size_t CachedFontCount();

}  // namespace plat::font
