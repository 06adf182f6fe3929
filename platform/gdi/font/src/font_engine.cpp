// Windows logical fonts on fontconfig and FreeType.
//
// Locking: one library mutex guards fontconfig and the creation and
// destruction of FreeType faces (the FT_Library is shared); each Font has its
// own mutex for its faces and glyph caches. The font cache has a third mutex.
// Order: cache -> font -> library; no path takes them the other way round.
#include "platform/gdi/font/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace plat::font {

namespace {

// Used only for height 0. Create turns that into a positive request, so it is sized by the cell
// rule like any positive height.
constexpr int kDefaultCellHeight = 16;  // height 0: the system font's cell
// Caps the em in pixels. Cell heights are capped at twice this before an em is derived, and
// requested widths are capped at this value.
constexpr int64_t kMaxEm = 32768;       // larger requests are clamped
// Normalize cuts the face name to this many characters, then cuts it again at the first NUL.
constexpr size_t kMaxFaceName = 31;     // LF_FACESIZE - 1
// A glyph whose outline box, plus one pixel each way, is at most this area is rendered whole and
// cached per font. Larger glyphs are rendered on each call, cut to the clip, and not kept.
constexpr int kCachedGlyphMaxArea = 512 * 512;
// Limit on entries in each font's character table and glyph-bitmap cache. When a table passes it,
// the whole table is cleared rather than trimmed.
constexpr size_t kGlyphCacheLimit = 8192;
// Byte budget for one font's cached glyph bitmaps: coverage bytes plus one GlyphBitmap header per
// entry. 4 << 20 is 4 MiB, and RenderMask clears the cache once it is exceeded.
constexpr size_t kGlyphCacheBytes = size_t(4) << 20;  // per font
// Once the font cache holds this many fonts, Open drops the entries no one else holds before
// adding a new one. Fonts still in use stay, so the cache can grow past this number.
constexpr size_t kFontCacheLimit = 256;
// Without a clip box, RenderMask clips to [-4096, 4096) in both directions, so a mask is at most
// 8192 by 8192.
constexpr int kDefaultClip = 4096;  // mask limit without a clip box

const char* const kSans = "Liberation Sans";
const char* const kSerif = "Liberation Serif";
const char* const kMono = "Liberation Mono";
const char* const kCjk = "WenQuanYi Micro Hei";

// A function-local static, so the mutex exists before any caller, including the atexit handler
// that EnsureFontconfig registers.
std::mutex& LibraryMutex() {
  static std::mutex m;
  return m;
}

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_FONT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_FONT_LEAK_CHECKED 1
#endif
#endif

// Starts fontconfig once; caller holds the library mutex. fontconfig keeps
// part of its parsed configuration unreachable until FcFini, so leak-checked
// builds release it at exit to keep the leak report to our own memory.
void EnsureFontconfig() {
  // A plain bool is enough because every caller (MatchFamily and MatchCharacter) holds the library
  // mutex.
  static bool started = false;
  if (started) return;
  started = true;
  FcInit();
#ifdef PLATFORM_FONT_LEAK_CHECKED
  // The handler takes the library mutex, so FcFini cannot run while another thread is inside
  // fontconfig.
  std::atexit([] {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    FcFini();
  });
#endif
}

// The shared FreeType library; null when FreeType cannot start.
FT_Library Library() {
  // Initialised once under the static-initialisation rules. A failed FT_Init_FreeType leaves null
  // for every later call, and OpenFace then returns SizedFace objects with no face.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Saturating conversion. NaN gives 0, values outside the int range give INT_MAX or INT_MIN, and
// the rest round half away from zero (2.5 -> 3, -2.5 -> -3).
int RoundToInt(double v) {
  // v == v is false only for NaN.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(std::lround(v));
}

// Only ASCII letters are folded. "ARIAL" matches "arial", but the CJK names must match exactly.
char32_t AsciiLower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Face names compare as the font mapper does: case-insensitive (ASCII).
bool SameName(std::u32string_view a, std::u32string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// One row of the substitution table: a requested face name, the family looked up in its place, and
// whether that face forces crisp rendering.
struct Substitute {
  const char32_t* from;
  const char* to;
  bool bitmapFont;  // a raster font on the original platform: never smoothed
};

// Create searches this table in order with SameName and the first match wins. A name not listed
// goes to fontconfig as written.
const Substitute kSubstitutes[] = {
    {U"Arial", kSans, false},
    {U"MS Shell Dlg", kSans, false},
    {U"MS Shell Dlg 2", kSans, false},
    {U"Tahoma", kSans, false},
    {U"Microsoft Sans Serif", kSans, false},
    {U"MS Sans Serif", kSans, false},
    {U"Segoe UI", kSans, false},
    {U"Times New Roman", kSerif, false},
    {U"Courier New", kMono, false},
    {U"Fixedsys", kMono, true},
    {U"System", kMono, true},
    {U"Terminal", kMono, true},
    {U"SimSun", kCjk, false},
    {U"NSimSun", kCjk, false},
    {U"SimHei", kCjk, false},
    {U"\u5B8B\u4F53", kCjk, false},        // SimSun
    {U"\u65B0\u5B8B\u4F53", kCjk, false},  // NSimSun
    {U"\u9ED1\u4F53", kCjk, false},        // SimHei
    {U"Microsoft YaHei", kCjk, false},
    {U"\u5FAE\u8F6F\u96C5\u9ED1", kCjk, false},  // Microsoft YaHei
};

// The charsets for which Create checks that the chosen face has a glyph of the script, and
// otherwise switches to a CJK face.
bool IsCjkCharset(uint8_t cs) {
  return cs == kShiftJisCharset || cs == kHangulCharset || cs == kGb2312Charset || cs == kChineseBig5Charset;
}

// A character the face must have to serve the charset.
char32_t CharsetProbe(uint8_t cs) {
  // Only Shift-JIS and Hangul get their own probe character; GB2312, Big5 and every other charset
  // fall through to the ideograph.
  switch (cs) {
    case kShiftJisCharset:
      return 0x3042;  // HIRAGANA LETTER A
    case kHangulCharset:
      return 0xAC00;  // HANGUL SYLLABLE GA
    default:
      return 0x4E00;  // CJK UNIFIED IDEOGRAPH "one"
  }
}

// Called when the face is empty or not installed under its own name. Example with an ANSI charset:
// 0x31 (FF_MODERN | FIXED_PITCH) gives the mono family, and 0x12 gives serif because the 0x10
// family test runs first.
const char* FamilyForHint(uint8_t pitchAndFamily, uint8_t charset) {
  if (IsCjkCharset(charset)) return kCjk;
  // The upper nibble is the FF_ family and the low two bits are the pitch. The CJK charset test
  // above overrides both.
  const uint8_t family = pitchAndFamily & 0xF0;
  const uint8_t pitch = pitchAndFamily & 0x03;
  if (family == 0x10) return kSerif;               // FF_ROMAN
  if (family == 0x30 || pitch == 1) return kMono;  // FF_MODERN, FIXED_PITCH
  return kSans;
}

// A face file found by fontconfig.
struct FaceRef {
  // Filled from a fontconfig match. valid is set only when a file path was found; familyMatched is
  // set only by MatchFamily.
  std::string file;
  int index = 0;
  std::string family;
  bool familyMatched = false;
  bool valid = false;
};

// A pattern without FC_FILE gives an invalid ref. A missing index defaults to 0, and a missing
// family to empty.
FaceRef RefFromPattern(FcPattern* m) {
  FaceRef ref;
  FcChar8* file = nullptr;
  if (FcPatternGetString(m, FC_FILE, 0, &file) != FcResultMatch || !file) return ref;
  ref.file = reinterpret_cast<const char*>(file);
  int v = 0;
  if (FcPatternGetInteger(m, FC_INDEX, 0, &v) == FcResultMatch) ref.index = v;
  FcChar8* fam = nullptr;
  if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
    ref.family = reinterpret_cast<const char*>(fam);
  ref.valid = true;
  return ref;
}

// Weight, slant and scalability go into the pattern before substitution, so fontconfig ranks faces
// of the wanted style first.
void AddStyle(FcPattern* p, bool bold, bool italic) {
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // This is only a preference. MatchCharacter still checks FC_SCALABLE on each sorted candidate
  // itself.
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
}

// Best installed face for a family name; familyMatched tells whether the
// family itself (not a generic default) was found. Caller holds the library
// mutex.
FaceRef MatchFamily(const std::string& family, bool bold, bool italic) {
  EnsureFontconfig();
  FaceRef ref;
  FcPattern* p = FcPatternCreate();
  if (!p) return ref;
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  AddStyle(p, bold, italic);
  // Configuration and default substitution must run before FcFontMatch; otherwise the match
  // ignores aliases and default properties.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res = FcResultNoMatch;
  // FcFontMatch returns a best face even when the family is not installed, so the family list is
  // compared below to set familyMatched.
  FcPattern* m = FcFontMatch(nullptr, p, &res);
  if (m) {
    ref = RefFromPattern(m);
    FcChar8* fam = nullptr;
    // A face may list several family names, such as localised ones. Any of them equal to the
    // request, ignoring case, counts as a match.
    for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
      if (fam && FcStrCmpIgnoreCase(fam, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
        ref.familyMatched = true;
        break;
      }
    }
    FcPatternDestroy(m);
  }
  FcPatternDestroy(p);
  return ref;
}

// A face that has the character, found by fontconfig's charset coverage.
// Caller holds the library mutex.
FaceRef MatchCharacter(char32_t c, const std::string& preferFamily, bool bold, bool italic) {
  EnsureFontconfig();
  FaceRef ref;
  FcPattern* p = FcPatternCreate();
  // Both objects are freed on every path: here when an allocation fails, otherwise after the sort.
  FcCharSet* cs = FcCharSetCreate();
  if (!p || !cs) {
    if (p) FcPatternDestroy(p);
    if (cs) FcCharSetDestroy(cs);
    return ref;
  }
  FcCharSetAddChar(cs, c);
  FcPatternAddCharSet(p, FC_CHARSET, cs);
  if (!preferFamily.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(preferFamily.c_str()));
  AddStyle(p, bold, italic);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res = FcResultNoMatch;
  // The trimmed list comes sorted by closeness to the pattern. The loop takes the first candidate
  // not marked unscalable whose charset really contains c; preferFamily only affects the order.
  FcFontSet* fs = FcFontSort(nullptr, p, FcTrue, nullptr, &res);
  if (fs) {
    for (int i = 0; i < fs->nfont && !ref.valid; ++i) {
      FcCharSet* fcs = nullptr;
      FcBool scalable = FcFalse;
      // A candidate reporting FC_SCALABLE false is skipped. One that lacks the property is still
      // considered.
      if (FcPatternGetBool(fs->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      if (FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &fcs) == FcResultMatch && fcs && FcCharSetHasChar(fcs, c))
        ref = RefFromPattern(fs->fonts[i]);
    }
    FcFontSetDestroy(fs);
  }
  FcPatternDestroy(p);
  FcCharSetDestroy(cs);
  return ref;
}

// Fallback faces per character and style, shared by all fonts.
FaceRef FallbackFor(char32_t c, const std::string& preferFamily, bool bold, bool italic) {
  // Keyed by character, preferred family and style. Failed searches (invalid refs) are stored too,
  // so a character no face covers is not searched for again.
  static std::map<std::tuple<char32_t, std::string, bool, bool>, FaceRef> cache;
  // The library mutex guards both this static map and the fontconfig calls made inside
  // MatchCharacter.
  std::lock_guard<std::mutex> lock(LibraryMutex());
  auto key = std::make_tuple(c, preferFamily, bold, italic);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FaceRef ref = MatchCharacter(c, preferFamily, bold, italic);
  // Past 4096 entries the whole map is dropped rather than trimmed, which bounds its size.
  if (cache.size() > 4096) cache.clear();
  cache.emplace(key, ref);
  return ref;
}

// A rendered glyph. left and top place the bitmap relative to the pen and the baseline, and
// coverage holds width*height bytes, rows top-down.
struct GlyphBitmap {
  int left = 0;  // columns relative to the pen position
  int top = 0;   // rows relative to the baseline (negative is above)
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

// A FreeType face at one size, with the style the file lacks synthesised.
struct SizedFace {
  // Owned by this object. The destructor frees it under the library mutex because FT_Done_Face
  // uses the shared FT_Library.
  FT_Face face = nullptr;
  // Set by OpenFace when bold is wanted but the file is not bold. Synthesize then widens outlines
  // and Char adds one pixel to the advance.
  bool embolden = false;
  // Set when italic is wanted but FreeType does not flag the face italic. Synthesize then slants
  // outlines.
  bool oblique = false;

  SizedFace() = default;
  // Copying is deleted, so each FT_Face has exactly one owner.
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;
  ~SizedFace() {
    if (face) {
      std::lock_guard<std::mutex> lock(LibraryMutex());
      FT_Done_Face(face);
    }
  }
};

// Opens and sizes a face; null face on failure.
std::unique_ptr<SizedFace> OpenFace(const FaceRef& ref, int em, int xEm, bool wantBold, bool wantItalic) {
  // An object is always returned, so callers test ->face rather than the pointer.
  auto sf = std::make_unique<SizedFace>();
  FT_Library lib = Library();
  if (!ref.valid || !lib) return sf;
  {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    // Only face creation takes the library mutex. The sizing and table reads below run on a face
    // no other thread can reach yet.
    if (FT_New_Face(lib, ref.file.c_str(), ref.index, &sf->face) != 0) sf->face = nullptr;
  }
  if (!sf->face) return sf;
  if (FT_IS_SCALABLE(sf->face)) {
    // At 72 dpi a point is a pixel, so this sets em pixels of height and xEm pixels of width in
    // 26.6 units (em 16 -> 1024). If it fails, the face is sized by height alone, capped at 65535.
    if (FT_Set_Char_Size(sf->face, FT_F26Dot6(xEm) * 64, FT_F26Dot6(em) * 64, 72, 72) != 0)
      FT_Set_Pixel_Sizes(sf->face, FT_UInt(std::min(em, 0xFFFF)), 0);
  } else if (sf->face->num_fixed_sizes > 0) {
    // A bitmap-only face gets its first strike, whatever size was requested.
    FT_Select_Size(sf->face, 0);
  }
  // Synthesise what the file itself lacks (fontconfig's own match may claim
  // a bold or italic style it would only synthesise).
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(sf->face, FT_SFNT_OS2));
  // A file counts as bold when FreeType flags it bold or its OS/2 weight class is 600 or more. An
  // OS/2 version of 0xFFFF is treated as no table.
  const bool fileBold =
      (sf->face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600);
  sf->embolden = wantBold && !fileBold;
  sf->oblique = wantItalic && !(sf->face->style_flags & FT_STYLE_FLAG_ITALIC);
  return sf;
}

// Copies a FreeType bitmap into coverage bytes (0..255; 0/255 for mono).
void CopyBitmap(const FT_Bitmap& bm, bool antialias, GlyphBitmap& out) {
  out.width = int(bm.width);
  out.height = int(bm.rows);
  out.coverage.assign(size_t(out.width) * size_t(out.height), 0);
  // A negative pitch means the rows are stored bottom-up. They are then read from the end, so out
  // is always top-down.
  const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  for (int r = 0; r < out.height; ++r) {
    const unsigned char* row = bm.buffer + size_t(bm.pitch < 0 ? out.height - 1 - r : r) * size_t(pitch);
    uint8_t* dst = &out.coverage[size_t(r) * size_t(out.width)];
    for (int c = 0; c < out.width; ++c) {
      unsigned v = 0;
      switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
          // Mono bitmaps pack eight pixels per byte, most significant bit first. For example,
          // column 10 is bit 0x20 of byte 1.
          v = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
          break;
        case FT_PIXEL_MODE_GRAY: {
          // Scales num_grays levels to 0..255. With 256 levels the divisor is 255 and values pass
          // through unchanged; num_grays of 0 or 1 is treated as 256 levels.
          const unsigned levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
          v = std::min(255u, unsigned(row[c]) * 255u / levels);
          break;
        }
        case FT_PIXEL_MODE_BGRA:
          // A colour glyph contributes only its alpha byte.
          v = row[c * 4 + 3];
          break;
        default:
          v = 0;
      }
      // Crisp output thresholds at half coverage: 127 becomes 0 and 128 becomes 255.
      if (!antialias) v = v >= 128 ? 255 : 0;
      dst[c] = uint8_t(v);
    }
  }
}

FT_Int32 LoadFlags(bool antialias) {
  // Crisp text is hinted for the monochrome rasteriser and smooth text for grey output. Char
  // always passes false, so advances never depend on the quality.
  return antialias ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
}

// Synthetic bold widens the outline by one pixel, as the original platform's
// emboldening adds one pixel to the advance.
void Synthesize(const SizedFace& sf, FT_GlyphSlot slot) {
  // Bitmap glyphs cannot be slanted or widened, so they are drawn as stored.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  if (sf.oblique) FT_GlyphSlot_Oblique(slot);
  // 64 units in 26.6 is one pixel of horizontal strength, with none vertically.
  if (sf.embolden) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
}

// Renders the loaded glyph. With a clip (pixel box relative to the pen and
// baseline) only that part is rasterised.
bool RenderSlot(FT_GlyphSlot slot, bool antialias, const ClipBox* clip, GlyphBitmap& out) {
  // The output is reset first, so a failed or empty render never leaves a previous glyph's bitmap
  // behind.
  out = GlyphBitmap{};
  if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
    CopyBitmap(slot->bitmap, antialias, out);
    out.left = slot->bitmap_left;
    // FreeType's bitmap_top counts rows above the baseline, while the mask counts rows downward,
    // hence the negation.
    out.top = -slot->bitmap_top;
    return true;
  }
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  // Pixel box: columns [x0, x1), rows [r0, r1) with row = -y - 1.
  int64_t x0 = int64_t(box.xMin) >> 6;
  // Columns round outward: xMin is floored and xMax ceiled. Example: xMin 70 and xMax 600 in 26.6
  // give columns [1, 10).
  int64_t x1 = (int64_t(box.xMax) + 63) >> 6;
  // Rows mirror y. Example: yMax 704 gives r0 = -11, and yMin -130 floors to -3, so r1 = 3. That
  // is rows [-11, 3): eleven above the baseline and three below.
  int64_t r0 = -((int64_t(box.yMax) + 63) >> 6);
  int64_t r1 = -(int64_t(box.yMin) >> 6);
  // The clip is in the same pen-relative coordinates, so only the visible part of the glyph is
  // rasterised.
  if (clip) {
    x0 = std::max<int64_t>(x0, clip->left);
    x1 = std::min<int64_t>(x1, clip->right);
    r0 = std::max<int64_t>(r0, clip->top);
    r1 = std::min<int64_t>(r1, clip->bottom);
  }
  // An empty intersection counts as success with an empty bitmap, which the caller places but
  // never draws.
  if (x1 <= x0 || r1 <= r0) return true;
  // Boxes larger than this are refused as failures, and callers skip the glyph.
  if ((x1 - x0) > 65536 || (r1 - r0) > 65536) return false;
  const int w = int(x1 - x0);
  const int h = int(r1 - r0);
  FT_Bitmap bm;
  std::memset(&bm, 0, sizeof bm);
  bm.width = unsigned(w);
  bm.rows = unsigned(h);
  // Mono rows are padded to whole 16-bit words. Example: w 20 needs 2 words, so the pitch is 4
  // bytes.
  bm.pitch = antialias ? w : ((w + 15) >> 4) << 1;
  bm.pixel_mode = antialias ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
  bm.num_grays = antialias ? 256 : 2;
  std::vector<unsigned char> buffer(size_t(bm.pitch) * size_t(h), 0);
  bm.buffer = buffer.data();
  // Move the wanted box to the bitmap's origin (y up: its bottom is -r1).
  FT_Outline_Translate(&slot->outline, FT_Pos(-x0 * 64), FT_Pos(r1 * 64));
  const FT_Error err = FT_Outline_Get_Bitmap(slot->library, &slot->outline, &bm);
  // The outline is shifted back whatever the result, so the glyph slot stays as it was loaded.
  FT_Outline_Translate(&slot->outline, FT_Pos(x0 * 64), FT_Pos(-r1 * 64));
  if (err != 0) return false;
  CopyBitmap(bm, antialias, out);
  out.left = int(x0);
  out.top = int(r0);
  return true;
}

}  // namespace

// Per-font state. Request and metrics are fixed at creation. Under mu it holds the faces and two
// lazily filled caches: character to glyph and advance, and rendered bitmaps.
struct Font::Impl {
  FontRequest request;
  Metrics metrics;
  // False for NONANTIALIASED quality or a raster-font substitute. antialiasedByDefault reports it.
  bool smooth = true;
  // weight >= 700. It is passed to every face opened, so fallback faces get the same emboldening
  // as the primary.
  bool bold = false;
  // The pixel sizes the primary face was set to. Fallbacks are opened at the same sizes, and
  // RenderMask uses them to bound how far a glyph reaches.
  int em = 0;
  int xEm = 0;

  mutable std::mutex mu;
  // Never null after Create, but its face is null when no font could be opened.
  std::unique_ptr<SizedFace> primary;
  // Fallback faces by file and index, opened on first use.
  mutable std::map<std::pair<std::string, int>, std::unique_ptr<SizedFace>> fallbacks;

  // Where a character is drawn from. face is null only when the primary has no face, and glyph 0
  // is the face's missing-glyph box.
  struct CharInfo {
    SizedFace* face = nullptr;
    FT_UInt glyph = 0;
    int advance = 0;
  };
  mutable std::unordered_map<char32_t, CharInfo> chars;
  // Example keys: 'A' smoothed is 0x41 << 1 | 1 = 0x83, and 'A' crisp is 0x82, so the two
  // renderings are cached apart.
  mutable std::unordered_map<uint64_t, GlyphBitmap> bitmaps;  // key: char << 1 | aa
  // Running total checked against kGlyphCacheBytes. It is reset only together with clearing the
  // map.
  mutable size_t bitmapBytes = 0;

  // Caller holds mu.
  const CharInfo& Char(char32_t c) const;
  // Loads the glyph into its face's slot with the quality's hinting and applies the synthetic
  // style. The slot holds it only until the next load on that face, so callers use it at once
  // under mu.
  bool Load(const CharInfo& ci, bool antialias) const;
};

// Resolves a character once and caches it: the primary face's glyph if it has one, otherwise a
// fallback face's glyph, plus the advance.
const Font::Impl::CharInfo& Font::Impl::Char(char32_t c) const {
  auto it = chars.find(c);
  if (it != chars.end()) return it->second;
  // Clearing invalidates references returned earlier, so callers read an entry before they call
  // Char again.
  if (chars.size() > kGlyphCacheLimit) chars.clear();  // glyph bitmaps are trimmed by RenderMask
  CharInfo ci;
  if (primary->face) {
    ci.face = primary.get();
    ci.glyph = FT_Get_Char_Index(primary->face, FT_ULong(c));
    // Control characters show the face's own glyph (usually the box).
    if (ci.glyph == 0 && c >= 0x20 && c != 0x7F) {
      // The fallback search prefers the primary's resolved family and style. If the face found
      // still lacks the glyph once opened, the primary's glyph 0 is kept.
      const FaceRef ref = FallbackFor(c, metrics.family, bold, request.italic);
      if (ref.valid) {
        // Fallback faces are shared per file and index, so many characters served by one file open
        // it only once.
        auto& slot = fallbacks[{ref.file, ref.index}];
        if (!slot) slot = OpenFace(ref, em, xEm, bold, request.italic);
        if (slot->face) {
          const FT_UInt g = FT_Get_Char_Index(slot->face, FT_ULong(c));
          if (g != 0) {
            ci.face = slot.get();
            ci.glyph = g;
          }
        }
      }
    }
    // Advances are the design widths rounded to whole pixels, the same for
    // smoothed and crisp text, so extents never depend on the quality.
    if (FT_Load_Glyph(ci.face->face, ci.glyph, LoadFlags(false)) == 0) {
      const FT_GlyphSlot slot = ci.face->face->glyph;
      // Scalable faces use the unhinted 16.16 advance, rounded half up (0x78000 = 7.5 px gives 8).
      // Bitmap faces use the 26.6 advance, rounded the same way.
      ci.advance = FT_IS_SCALABLE(ci.face->face) ? int((slot->linearHoriAdvance + 0x8000) >> 16)
                                                 : int((slot->advance.x + 32) >> 6);
      // Synthetic bold adds one pixel to match the widened outline.
      if (ci.face->embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) ci.advance += 1;
    }
  } else {
    // With no face at all, each character advances by the average width, so extents stay non-zero.
    ci.advance = metrics.aveCharWidth;
  }
  return chars.emplace(c, ci).first->second;
}

bool Font::Impl::Load(const CharInfo& ci, bool antialias) const {
  // This fails for a font with no face, so RenderMask skips such characters while still moving the
  // pen.
  if (!ci.face || !ci.face->face) return false;
  if (FT_Load_Glyph(ci.face->face, ci.glyph, LoadFlags(antialias)) != 0) return false;
  Synthesize(*ci.face, ci.face->face->glyph);
  return true;
}

namespace {

// Windows metrics of a sized face.
void ComputeMetrics(FT_Face face, const FontRequest& rq, int64_t cellHeight, int em, int xEm, Metrics& m) {
  // A units-per-em of zero is replaced by 2048, so the scales below never divide by zero.
  const double upem = face->units_per_EM > 0 ? double(face->units_per_EM) : 2048.0;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // An OS/2 version of 0xFFFF is treated as no table, so the face's ascender and descender are
  // used instead.
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  double winA = os2 ? double(os2->usWinAscent) : double(face->ascender);
  double winD = os2 ? double(os2->usWinDescent) : double(-face->descender);
  // A face without vertical metrics gets 0.9 em above the baseline and 0.2 em below.
  if (winA + winD <= 0) {
    winA = upem * 0.9;
    winD = upem * 0.2;
  }
  const double yScale = em / upem;
  const double xScale = xEm / upem;
  // Cell rule: the cell is split in the ratio winA:winD. Example: cell 16 with winA 1854 and winD
  // 434 (sum 2288) gives ascent round(12.97) = 13 and descent 3.
  if (cellHeight > 0) {
    const double cellScale = double(cellHeight) / (winA + winD);
    m.ascent = RoundToInt(winA * cellScale);
    m.height = int(cellHeight);
    // The descent is the remainder, so ascent + descent equals the cell exactly despite rounding.
    m.descent = m.height - m.ascent;
  } else {
    // Character-height rule: ascent and descent are rounded separately, so height can differ by
    // one from the unrounded em*(winA+winD)/upem.
    m.ascent = RoundToInt(winA * yScale);
    m.descent = RoundToInt(winD * yScale);
    m.height = m.ascent + m.descent;
  }
  m.emPixels = em;
  // Clamped at 0 for the case where rounding makes the cell smaller than the em.
  m.internalLeading = std::max(0, m.height - em);
  if (hhea) {
    const double hheaHeight = double(hhea->Ascender) - double(hhea->Descender);
    // External leading is the hhea line gap minus the amount by which the Windows ascent+descent
    // exceeds the hhea height. A negative result becomes 0.
    const double gap = double(hhea->Line_Gap) - ((winA + winD) - hheaHeight);
    m.externalLeading = std::max(0, RoundToInt(gap * yScale));
  }
  if (os2 && os2->xAvgCharWidth > 0) {
    m.aveCharWidth = RoundToInt(os2->xAvgCharWidth * xScale);
  } else {
    const FT_UInt g = FT_Get_Char_Index(face, 'x');
    if (g && FT_Load_Glyph(face, g, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
      m.aveCharWidth = int((face->glyph->advance.x + 32) >> 6);
  }
  // A requested width replaces the measured average. Its sign is dropped and it is capped at
  // kMaxEm.
  if (rq.width != 0) m.aveCharWidth = int(std::min<int64_t>(kMaxEm, std::llabs(int64_t(rq.width))));
  m.maxCharWidth = RoundToInt(double(face->max_advance_width) * xScale);
  // Keeps the maximum width at least the average, which a requested width could otherwise exceed.
  if (m.maxCharWidth < m.aveCharWidth) m.maxCharWidth = m.aveCharWidth;

  // Underline and strikeout: the face's post and OS/2 values.
  const int thickU = std::max(1, RoundToInt(face->underline_thickness * yScale));
  // FreeType's underline_position is the line's centre in font units, negative below the baseline.
  // Negating it gives rows counted downward.
  const double centreU = -double(face->underline_position) * yScale;  // below the baseline
  // The top row of the line is the centre minus half the thickness. Example: centre 2.3 and
  // thickness 1 give round(1.8) = 2.
  int rowU = RoundToInt(centreU - thickU / 2.0);
  // Keep one clear row under the baseline when the descent has room, and
  // the line inside the cell.
  rowU = std::clamp(rowU, m.descent > thickU ? 1 : 0, std::max(0, m.descent - thickU));
  m.underlineOffset = rowU;
  m.underlineThickness = thickU;
  // OS/2 strikeout values are used when present; the position is negated into the downward row
  // convention.
  if (os2 && os2->yStrikeoutSize > 0) {
    m.strikeoutThickness = std::max(1, RoundToInt(os2->yStrikeoutSize * yScale));
    m.strikeoutOffset = -RoundToInt(os2->yStrikeoutPosition * yScale);
  } else {
    m.strikeoutThickness = thickU;
    // Without OS/2 data, the stroke sits near 0.3 of the ascent above the baseline. Example:
    // ascent 13, thickness 1 gives -round(3.9) - 0 = -4.
    m.strikeoutOffset = -RoundToInt(m.ascent * 0.3) - thickU / 2;
  }
  // Bit 0x01 is set for a variable-pitch face, as TEXTMETRIC has it. 0x02 and 0x04 are always set,
  // and the request's family nibble passes through.
  m.pitchAndFamily = uint8_t((FT_IS_FIXED_WIDTH(face) ? 0 : 0x01) | 0x02 | 0x04 | (rq.pitchAndFamily & 0xF0));
}

// Puts requests in one form before the cache lookup, so requests that differ only past the name
// limit, after a NUL, or in an out-of-range weight share one entry. Weight <= 0 becomes 400;
// weight above 1000 becomes 1000.
FontRequest Normalize(FontRequest rq) {
  if (rq.face.size() > kMaxFaceName) rq.face.resize(kMaxFaceName);
  // The NUL cut runs after truncation, so a NUL within the first 31 characters ends the name.
  const size_t nul = rq.face.find(U'\0');
  if (nul != std::u32string::npos) rq.face.resize(nul);
  if (rq.weight <= 0) rq.weight = 400;
  if (rq.weight > 1000) rq.weight = 1000;
  return rq;
}

// Builds a font in order: substitute the face name, match a family, size the face by the height
// rule, swap to a CJK face if the charset needs one, then compute the metrics.
std::shared_ptr<const Font> Create(const FontRequest& rq) {
  auto impl = std::make_unique<Font::Impl>();
  impl->request = rq;
  impl->bold = rq.weight >= 700;

  // Face name -> family to look up.
  std::string family;
  bool bitmapFont = false;
  bool substituted = false;
  for (const auto& s : kSubstitutes) {
    if (SameName(rq.face, s.from)) {
      family = s.to;
      bitmapFont = s.bitmapFont;
      substituted = true;
      break;
    }
  }
  // An unlisted name goes to fontconfig as UTF-8. An empty face goes straight to the hint family
  // below.
  if (!substituted) family = rq.face.empty() ? std::string() : Utf32ToUtf8(rq.face);
  // Raster-font substitutes such as Fixedsys stay crisp whatever quality is requested.
  impl->smooth = rq.quality != kNonAntialiasedQuality && !bitmapFont;

  FaceRef ref;
  {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    if (!family.empty()) ref = MatchFamily(family, impl->bold, rq.italic);
    // A family fontconfig only approximated is dropped in favour of the pitch and family hint, so
    // an unknown face gets one of the fixed defaults rather than fontconfig's generic choice.
    if (!ref.valid || !ref.familyMatched) {
      family = FamilyForHint(rq.pitchAndFamily, rq.charset);
      ref = MatchFamily(family, impl->bold, rq.italic);
    }
  }

  // Size: negative height is the em, positive the Windows cell.
  int64_t cell = 0;
  int64_t req = rq.height;
  if (req == 0) req = kDefaultCellHeight;
  // A positive height is a cell, capped at twice kMaxEm. sizedOpen derives the em from it
  // separately for each face.
  if (req > 0) cell = std::min<int64_t>(req, kMaxEm * 2);
  // A negative height is the em itself: -12 gives charHeight 12 and cell 0.
  const int64_t charHeight = req < 0 ? std::min<int64_t>(-req, kMaxEm) : 0;

  // A probe face at 1 em to read the design metrics for the cell rule and
  // the width rule, then the real one.
  auto sizedOpen = [&](const FaceRef& r) -> std::tuple<std::unique_ptr<SizedFace>, int, int> {
    int em = int(charHeight);
    int xEm = em;
    auto probe = OpenFace(r, 64, 64, impl->bold, rq.italic);
    // Even with no face, the sizes come back at least 1, so metrics derived from them stay
    // positive.
    if (!probe->face) return {std::move(probe), std::max(em, 1), std::max(xEm, 1)};
    const double upem = probe->face->units_per_EM > 0 ? probe->face->units_per_EM : 2048.0;
    if (cell > 0) {
      const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(probe->face, FT_SFNT_OS2));
      double winA = os2 && os2->version != 0xFFFF ? os2->usWinAscent : probe->face->ascender;
      double winD = os2 && os2->version != 0xFFFF ? os2->usWinDescent : -probe->face->descender;
      // A face with no vertical metrics uses its em as the whole cell.
      if (winA + winD <= 0) winA = upem, winD = 0;
      // Example: cell 16 on a 2048-upem face with winA+winD 2288 gives em llround(16*2048/2288) =
      // llround(14.32) = 14.
      em = int(std::clamp<int64_t>(std::llround(double(cell) * upem / (winA + winD)), 1, kMaxEm));
    }
    em = std::max(em, 1);
    xEm = em;
    // A requested width scales the horizontal em until the face's average width equals it.
    // Example: width 8, xAvgCharWidth 1176, upem 2048 gives xEm llround(13.93) = 14.
    if (rq.width != 0) {
      const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(probe->face, FT_SFNT_OS2));
      const double avg = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
      const double w = double(std::min<int64_t>(kMaxEm, std::llabs(int64_t(rq.width))));
      xEm = int(std::clamp<int64_t>(std::llround(w * upem / avg), 1, kMaxEm));
    }
    probe.reset();
    return {OpenFace(r, em, xEm, impl->bold, rq.italic), em, xEm};
  };

  auto [face, em, xEm] = sizedOpen(ref);
  // A CJK charset needs a face with that script.
  if (face->face && IsCjkCharset(rq.charset) && FT_Get_Char_Index(face->face, CharsetProbe(rq.charset)) == 0) {
    FaceRef cjk;
    {
      std::lock_guard<std::mutex> lock(LibraryMutex());
      cjk = MatchFamily(kCjk, impl->bold, rq.italic);
      // When the CJK family is not installed under that name, any face that covers the probe
      // character is taken.
      if (!cjk.valid || !cjk.familyMatched)
        cjk = MatchCharacter(CharsetProbe(rq.charset), std::string(), impl->bold, rq.italic);
    }
    if (cjk.valid) {
      auto [f2, em2, xEm2] = sizedOpen(cjk);
      if (f2->face) {
        face = std::move(f2);
        em = em2;
        xEm = xEm2;
        // ref is updated so that metrics.family names the face actually in use.
        ref = cjk;
      }
    }
  }

  impl->em = em;
  impl->xEm = xEm;
  Metrics& m = impl->metrics;
  m.weight = rq.weight;
  m.italic = rq.italic;
  m.underlined = rq.underline;
  m.struckOut = rq.strikeout;
  m.charset = rq.charset;
  if (face->face) {
    // cell is 0 for character heights, which makes ComputeMetrics use the character-height rule.
    ComputeMetrics(face->face, rq, cell, em, xEm, m);
    m.family = ref.family;
  } else {
    // No usable font on the system: plausible metrics, no glyphs.
    m.emPixels = em;
    // Fallback metrics without a face: a cell splits 80/20, while an em gets 0.9 em above and 0.2
    // em below. Example: cell 16 gives ascent 13 and descent 3.
    m.ascent = cell > 0 ? RoundToInt(double(cell) * 0.8) : RoundToInt(em * 0.9);
    m.descent = cell > 0 ? int(cell) - m.ascent : RoundToInt(em * 0.2);
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - em);
    m.aveCharWidth = std::max(1, xEm / 2);
    m.maxCharWidth = xEm;
    m.underlineOffset = std::max(0, m.descent / 2);
    m.strikeoutOffset = -m.ascent / 3;
    // Reports the default sans family name, although no face was opened.
    m.family = kSans;
  }
  impl->primary = std::move(face);
  return std::make_shared<Font>(std::move(impl));
}

// Orders requests by every field, escapement included, so two requests share a cache entry only
// when all their fields are equal.
struct CacheKey {
  FontRequest rq;
  bool operator<(const CacheKey& o) const {
    auto t = [](const FontRequest& r) {
      return std::tie(r.face, r.height, r.width, r.weight, r.italic, r.underline, r.strikeout, r.charset, r.escapement,
                      r.quality, r.pitchAndFamily);
    };
    return t(rq) < t(o.rq);
  }
};

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}

std::map<CacheKey, std::shared_ptr<const Font>>& Cache() {
  // The map is never destroyed, so it and its fonts stay usable by code that runs during static
  // destruction.
  static auto* cache = new std::map<CacheKey, std::shared_ptr<const Font>>();
  return *cache;
}

}  // namespace

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Releases fallbacks and then the primary. Each SizedFace takes the library mutex while freeing
// its face.
Font::~Font() {
  if (impl_) {
    impl_->fallbacks.clear();
    impl_->primary.reset();
  }
}

// Creation also runs under the cache mutex, so threads asking for the same request get one object.
// Create takes the library mutex inside it, which follows the cache -> library order.
std::shared_ptr<const Font> Font::Open(const FontRequest& request) {
  const FontRequest rq = Normalize(request);
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto& cache = Cache();
  auto it = cache.find(CacheKey{rq});
  if (it != cache.end()) return it->second;
  // Eviction runs only when the cache is full, and only removes entries the cache alone holds (use
  // count 1).
  if (cache.size() >= kFontCacheLimit) {
    for (auto i = cache.begin(); i != cache.end();) {
      if (i->second.use_count() == 1)
        i = cache.erase(i);
      else
        ++i;
    }
  }
  auto font = Create(rq);
  cache.emplace(CacheKey{rq}, font);
  return font;
}

size_t CachedFontCount() {
  std::lock_guard<std::mutex> lock(CacheMutex());
  return Cache().size();
}

const FontRequest& Font::request() const { return impl_->request; }
const Metrics& Font::metrics() const { return impl_->metrics; }
bool Font::antialiasedByDefault() const { return impl_->smooth; }

// CharAdvance, Advance and PartialAdvances each take the font's mutex because Char fills the
// shared character table.
int Font::CharAdvance(char32_t c) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->Char(c).advance;
}

int Font::Advance(std::u32string_view text) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  int64_t sum = 0;
  for (char32_t c : text) sum += impl_->Char(c).advance;
  // The sum is clamped to [0, INT_MAX].
  return int(std::clamp<int64_t>(sum, 0, std::numeric_limits<int>::max()));
}

std::vector<int> Font::PartialAdvances(std::u32string_view text) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<int> out;
  out.reserve(text.size());
  int64_t sum = 0;
  for (char32_t c : text) {
    sum += impl_->Char(c).advance;
    // Clamped the same way as Advance, so out.back() equals Advance(text), and the result is empty
    // for "".
    out.push_back(int(std::clamp<int64_t>(sum, 0, std::numeric_limits<int>::max())));
  }
  return out;
}

// Places each character at the running pen and renders or fetches its bitmap. It then builds one
// mask over the union of glyph boxes and decoration lines, cut to the clip.
TextMask Font::RenderMask(std::u32string_view text, bool antialias, const ClipBox* clipIn) const {
  const Impl& im = *impl_;
  const Metrics& m = im.metrics;
  ClipBox clip = clipIn ? *clipIn : ClipBox{-kDefaultClip, -kDefaultClip, kDefaultClip, kDefaultClip};
  TextMask mask;
  // An empty or inverted clip returns an empty mask before any lock is taken.
  if (clip.right <= clip.left || clip.bottom <= clip.top) return mask;

  std::lock_guard<std::mutex> lock(im.mu);
  // Trimming happens only here, at the start of a call, so bitmap pointers collected in placed
  // stay valid for the whole call.
  if (im.bitmaps.size() > kGlyphCacheLimit || im.bitmapBytes > kGlyphCacheBytes) {
    im.bitmaps.clear();
    im.bitmapBytes = 0;
  }

  struct Placed {
    int64_t x;
    const GlyphBitmap* bmp;
  };
  std::vector<Placed> placed;
  // A deque keeps element addresses fixed as it grows, so placed can point into it.
  std::deque<GlyphBitmap> uncached;
  // A wide vertical band for the text, at least two ems above the baseline and one below. It is
  // used only to test whether any glyph can meet the clip.
  const int64_t rowTop = std::min<int64_t>(-int64_t(m.ascent), -int64_t(m.emPixels) * 2);
  const int64_t rowBottom = std::max<int64_t>(m.descent, m.emPixels);
  int64_t pen = 0;
  for (char32_t c : text) {
    const auto& ci = im.Char(c);
    const int64_t x = pen;
    pen += ci.advance;
    // A character with no face still moves the pen.
    if (!ci.face) continue;
    // Skip glyphs that cannot reach the clip (a glyph stays within a few
    // ems of its pen position).
    const int64_t reach = int64_t(std::max(im.em, im.xEm)) * 3 + 2;
    // Once a glyph lies past the right edge the loop stops, treating all later characters as
    // further right.
    if (x + reach <= clip.left || x - reach >= clip.right) {
      if (x - reach >= clip.right) break;
      continue;
    }
    // If the text's band cannot meet the clip vertically, no character can, so the loop ends.
    if (rowBottom + reach <= clip.top || rowTop - reach >= clip.bottom) break;
    const uint64_t key = (uint64_t(c) << 1) | (antialias ? 1u : 0u);
    auto it = im.bitmaps.find(key);
    if (it != im.bitmaps.end()) {
      placed.push_back({x, &it->second});
      continue;
    }
    if (!im.Load(ci, antialias)) continue;
    FT_GlyphSlot slot = ci.face->face->glyph;
    FT_BBox box{};
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Get_CBox(&slot->outline, &box);
    // Area in pixels with one extra row and column. Bitmap glyphs keep a zero box, so they are
    // always cached.
    const double area = (double(box.xMax - box.xMin) / 64.0 + 1) * (double(box.yMax - box.yMin) / 64.0 + 1);
    if (area <= kCachedGlyphMaxArea) {
      GlyphBitmap g;
      // Cached glyphs are rendered unclipped, so one bitmap serves every later clip.
      if (!RenderSlot(slot, antialias, nullptr, g)) continue;
      im.bitmapBytes += g.coverage.size() + sizeof(GlyphBitmap);
      auto ins = im.bitmaps.emplace(key, std::move(g)).first;
      placed.push_back({x, &ins->second});
    } else {
      // Shifts the clip into this glyph's pen-relative coordinates, clamped to the int range.
      const int64_t lx = std::clamp<int64_t>(int64_t(clip.left) - x, INT32_MIN, INT32_MAX);
      const int64_t rx = std::clamp<int64_t>(int64_t(clip.right) - x, INT32_MIN, INT32_MAX);
      const ClipBox rel{int(lx), clip.top, int(rx), clip.bottom};
      GlyphBitmap g;
      if (!RenderSlot(slot, antialias, &rel, g)) continue;
      uncached.push_back(std::move(g));
      placed.push_back({x, &uncached.back()});
    }
  }

  // The mask's box: the glyphs and the decoration lines, cut to the clip.
  int64_t bx0 = INT64_MAX, bx1 = INT64_MIN, by0 = INT64_MAX, by1 = INT64_MIN;
  // Grows the mask box by a rectangle cut to the clip; a rectangle wholly outside the clip adds
  // nothing.
  auto grow = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = std::max<int64_t>(x0, clip.left);
    y0 = std::max<int64_t>(y0, clip.top);
    x1 = std::min<int64_t>(x1, clip.right);
    y1 = std::min<int64_t>(y1, clip.bottom);
    if (x1 <= x0 || y1 <= y0) return;
    bx0 = std::min(bx0, x0);
    by0 = std::min(by0, y0);
    bx1 = std::max(bx1, x1);
    by1 = std::max(by1, y1);
  };
  for (const auto& p : placed)
    if (p.bmp->width > 0 && p.bmp->height > 0)
      grow(p.x + p.bmp->left, p.bmp->top, p.x + p.bmp->left + p.bmp->width, int64_t(p.bmp->top) + p.bmp->height);
  // The full pen advance, which is also the length of the decoration lines.
  const int64_t total = pen;
  // Decorations span x from 0 to the total advance, and only when that advance is positive.
  if (m.underlined && total > 0) grow(0, m.underlineOffset, total, int64_t(m.underlineOffset) + m.underlineThickness);
  if (m.struckOut && total > 0) grow(0, m.strikeoutOffset, total, int64_t(m.strikeoutOffset) + m.strikeoutThickness);
  // Nothing visible inside the clip, neither glyph pixels nor decorations, gives an empty mask.
  if (bx1 <= bx0 || by1 <= by0) return mask;

  mask.left = int(bx0);
  mask.top = int(by0);
  mask.width = int(bx1 - bx0);
  mask.height = int(by1 - by0);
  mask.coverage.assign(size_t(mask.width) * size_t(mask.height), 0);
  for (const auto& p : placed) {
    const GlyphBitmap& g = *p.bmp;
    const int64_t gx = p.x + g.left;
    // Each glyph is copied only where it overlaps the mask box.
    const int64_t c0 = std::max<int64_t>(gx, bx0), c1 = std::min<int64_t>(gx + g.width, bx1);
    const int64_t r0 = std::max<int64_t>(g.top, by0), r1 = std::min<int64_t>(int64_t(g.top) + g.height, by1);
    // A glyph wholly outside the box's columns has no element to point at.
    if (c1 <= c0) continue;
    for (int64_t r = r0; r < r1; ++r) {
      const uint8_t* src = &g.coverage[size_t(r - g.top) * size_t(g.width) + size_t(c0 - gx)];
      uint8_t* dst = &mask.coverage[size_t(r - by0) * size_t(mask.width) + size_t(c0 - bx0)];
      // Overlapping glyphs combine by maximum rather than sum, so coverage never exceeds 255.
      for (int64_t c = c0; c < c1; ++c, ++src, ++dst)
        if (*src > *dst) *dst = *src;
    }
  }
  // Decoration rows get full coverage over [0, total) cut to the box, whether or not the text is
  // antialiased.
  auto bar = [&](int64_t row, int thickness) {
    const int64_t r0 = std::max<int64_t>(row, by0), r1 = std::min<int64_t>(row + thickness, by1);
    const int64_t c0 = std::max<int64_t>(0, bx0), c1 = std::min<int64_t>(total, bx1);
    for (int64_t r = r0; r < r1; ++r)
      for (int64_t c = c0; c < c1; ++c) mask.coverage[size_t(r - by0) * size_t(mask.width) + size_t(c - bx0)] = 255;
  };
  // Drawn after the glyphs, so the lines overwrite glyph coverage with 255.
  if (m.underlined) bar(m.underlineOffset, m.underlineThickness);
  if (m.struckOut) bar(m.strikeoutOffset, m.strikeoutThickness);
  return mask;
}

void Font::Render(std::u32string_view text, int originX, int baselineY, bool antialias,
                  const std::function<void(int x, int y, uint8_t coverage)>& plot) const {
  // No clip box is passed, so only pixels within kDefaultClip of the origin can be plotted.
  const TextMask mk = RenderMask(text, antialias);
  for (int r = 0; r < mk.height; ++r)
    for (int c = 0; c < mk.width; ++c)
      if (const uint8_t v = mk.at(c, r)) {
        const int64_t x = int64_t(originX) + mk.left + c;
        const int64_t y = int64_t(baselineY) + mk.top + r;
        // Pixels whose device coordinates fall outside the int range are dropped.
        if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) plot(int(x), int(y), v);
      }
}

}  // namespace plat::font
