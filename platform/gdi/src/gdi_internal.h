// Internal structures of the device-context layer.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"

namespace plat::font {
class Font;
}

namespace gdi {

enum class Kind : uint8_t { Pen = 1, Brush = 2, DC = 3, Font = 6, Bitmap = 7, Region = 8 };

struct DCObj;

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  uintptr_t handle = 0;
  int selectCount = 0;  // DCs that have it selected now (guarded by the table lock)
};

struct PenObj : Object {
  PenObj() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 0;  // logical
  COLORREF color = 0;
};

struct BrushObj : Object {
  BrushObj() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
};

struct FontObj : Object {
  FontObj() : Object(Kind::Font) {}
  LOGFONTW lf{};
  std::mutex mutex;  // guards the cache below
  int cachedHeight = 0, cachedWidth = 0;
  std::shared_ptr<const plat::font::Font> cached;
};

// Pixel stores of deleted bitmaps are kept for reuse (bounded), so the
// short-lived full-frame bitmaps of a composition do not fault in fresh
// pages on every call.
std::vector<uint32_t> TakePixelStore(size_t n, uint32_t fill);
void GivePixelStore(std::vector<uint32_t>&& store);

// What drawing calls wrote on a bitmap since GdiBeginDamage, as tiles of
// kTile x kTile pixels: a tile is set when any of its pixels may have been
// written. `all` once something wrote where the tiles cannot follow (its
// pixels handed out for writing, written by handle).
struct DamageTiles {
  static constexpr int kShift = 4;
  static constexpr int kTile = 1 << kShift;
  int columns = 0, rows = 0;
  bool all = false;
  std::vector<uint8_t> tiles;  // rows x columns
};
// Sets the tiles of the pixels [x0, x1) x [y0, y1), which lie inside the
// bitmap, in tiles of `columns` a row.
inline void MarkTiles(uint8_t* tiles, int columns, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 >= x1 || y0 >= y1) return;
  const int shift = DamageTiles::kShift;
  const auto c0 = static_cast<size_t>(x0 >> shift), c1 = static_cast<size_t>((x1 - 1) >> shift);
  const auto stride = static_cast<size_t>(columns);
  for (auto r = static_cast<size_t>(y0 >> shift); r <= static_cast<size_t>((y1 - 1) >> shift); ++r)
    for (size_t c = c0; c <= c1; ++c) tiles[r * stride + c] = 1;
}

struct BitmapObj : Object {
  BitmapObj() : Object(Kind::Bitmap) {}
  ~BitmapObj() override { GivePixelStore(std::move(pixels)); }
  int width = 1, height = 1;
  int bpp = 1;  // 1 or 32
  std::vector<uint32_t> pixels;
  DCObj* owner = nullptr;  // DC it is selected into (guarded by the table lock)
  // Changed to a number never used before whenever the pixels may be
  // written (GdiGetDCWriteStamp); a DIB section's pixels are the caller's
  // to write at any time, so it has none.
  std::atomic<uint64_t> stamp{0};
  bool dibSection = false;
  // Kept only between GdiBeginDamage and GdiEndDamage, on the thread that
  // draws on the bitmap.
  std::unique_ptr<DamageTiles> damage;
};
// Gives the bitmap a new write stamp.
void MarkWritten(BitmapObj& b);

// A region: an immutable tree of shapes and combinations; its pixels are
// computed one row at a time, so huge coordinates cost nothing up front.
struct Shape;
using ShapePtr = std::shared_ptr<const Shape>;
struct Shape {
  enum Type { Rect, Poly, Ellipse, Combine } type = Rect;
  RECT rect{0, 0, 0, 0};      // Rect, Ellipse: bounds; others: bounding box
  std::vector<POINT> points;  // Poly (device == logical for regions)
  int fillMode = ALTERNATE;
  int op = RGN_OR;
  ShapePtr a, b;
};

struct RegionObj : Object {
  RegionObj() : Object(Kind::Region) {}
  ShapePtr shape;  // null: empty region
};

struct Span {
  int64_t x0, x1;  // [x0, x1)
};
// Ellipses.  The ellipse inscribed in [l, r) x [t, b) (right and bottom
// exclusive) has its centre at ((l + r - 1) / 2, (t + b - 1) / 2) and
// semi-axes (r - l) / 2 and (b - t) / 2; row y holds the pixels whose
// distance from the centre line is within the ellipse's half-width there.
// Ellipse fills, regions, and ellipses and pies drawn without a pen or with
// a wider one take their rows from here (a one-pixel pen draws the thin
// outline of gdi_draw.cpp, but on boxes over 65536 pixels either way).
struct EllipseRows {
  double cx, cy, A, B;
  int64_t top, bottom;  // rows [top, bottom)
  EllipseRows(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    cx = (static_cast<double>(l) + static_cast<double>(r) - 1) / 2;
    cy = (static_cast<double>(t) + static_cast<double>(b) - 1) / 2;
    A = (static_cast<double>(r) - static_cast<double>(l)) / 2;
    B = (static_cast<double>(b) - static_cast<double>(t)) / 2;
    top = t;
    bottom = b;
  }
  bool Empty() const { return A < 0.5 || B < 0.5; }
  // Pixels [x0, x1] of row y. A row without pixels gives a far-apart pair
  // (x0 huge, x1 very negative), so a max of starts and a min of ends over
  // several rows stays empty when any of them is.
  std::pair<int64_t, int64_t> Row(int64_t y) const {
    constexpr int64_t kNone = std::numeric_limits<int64_t>::max() / 4;
    if (y < top || y >= bottom || Empty()) return {kNone, -kNone};
    const double d = (static_cast<double>(y) - cy) / B;
    const double k = 1 - d * d;
    if (k < 0) return {kNone, -kNone};
    const double h = A * std::sqrt(k);
    return {static_cast<int64_t>(std::ceil(cx - h - 1e-9)), static_cast<int64_t>(std::floor(cx + h + 1e-9))};
  }
  bool Contains(int64_t x, int64_t y) const {
    const auto [x0, x1] = Row(y);
    return x >= x0 && x <= x1;
  }
};

// Pixels of a shape on row y, sorted and disjoint.
void ShapeRow(const Shape& s, int64_t y, std::vector<Span>& out);
bool ShapeContains(const Shape& s, int64_t x, int64_t y);
// Bounding box of the shape's pixels (may be loose for combinations).
RECT ShapeBox(const Shape& s);
bool BoxEmpty(const RECT& r);

struct DCState {
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<BitmapObj> bitmap;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretch = BLACKONWHITE;
  UINT align = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
  int wox = 0, woy = 0, wex = 1, wey = 1;
  int vox = 0, voy = 0, vex = 1, vey = 1;
  bool hasClip = false;
  RECT clip{0, 0, 0, 0};  // device coordinates
  POINT cp{0, 0};         // logical
};

struct DCObj : Object {
  DCObj() : Object(Kind::DC) {}
  DCState st;
  std::vector<DCState> saved;
  std::atomic<GdiRecorder*> recorder{nullptr};
  std::shared_ptr<BitmapObj> ownedBitmap;  // GdiCreateMemoryDC
};

// ---------------------------------------------------------------------------
// Handle table
std::mutex& TableLock();
std::shared_ptr<Object> LookupAny(const void* h);
template <class T>
std::shared_ptr<T> Lookup(const void* h, Kind k) {
  std::shared_ptr<Object> o = LookupAny(h);
  if (!o || o->kind != k) return nullptr;
  return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<DCObj> LookupDC(HDC h) { return Lookup<DCObj>(h, Kind::DC); }
uintptr_t Register(std::shared_ptr<Object> o);
uintptr_t RegisterLocked(std::shared_ptr<Object> o);
bool UnregisterLocked(const Object& o);
std::shared_ptr<Object> LookupLocked(const void* h);
size_t LiveCount();
std::shared_ptr<PenObj> StockPen(int index);
std::shared_ptr<BrushObj> StockBrush(int index);
std::shared_ptr<FontObj> StockFont(int index);
std::shared_ptr<BitmapObj> StockBitmap();

template <class H>
inline H ToHandle(const Object& o) {
  return reinterpret_cast<H>(o.handle);
}

// ---------------------------------------------------------------------------
// Coordinates
int64_t MapX(const DCState& s, int64_t x);
int64_t MapY(const DCState& s, int64_t y);
int64_t ScaleW(const DCState& s, int64_t w);  // a logical width in device units (magnitude)
int64_t ScaleH(const DCState& s, int64_t h);

// ---------------------------------------------------------------------------
// Raster surface: the selected bitmap, clipped.
struct Surface {
  uint32_t* px = nullptr;
  int width = 0, height = 0;
  bool mono = false;
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;  // clip, exclusive right/bottom
  // The bitmap's damage tiles while they are kept, else null: every write
  // below marks the tiles it touches.
  uint8_t* damage = nullptr;
  int damageColumns = 0;
  bool Empty() const { return cx0 >= cx1 || cy0 >= cy1; }
};
Surface MakeSurface(const DCObj& dc);
uint32_t DevColor(const Surface& s, COLORREF c);
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);

// Marks the tiles of the pixels [x0, x1) x [y0, y1), which lie inside the
// surface's clip.
inline void Damage(const Surface& s, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (s.damage != nullptr) MarkTiles(s.damage, s.damageColumns, x0, y0, x1, y1);
}
// A box given by two corners in any order, clipped to the surface.
inline void DamageCorners(const Surface& s, int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
  if (s.damage == nullptr) return;
  if (xa > xb) std::swap(xa, xb);
  if (ya > yb) std::swap(ya, yb);
  Damage(s, std::max<int64_t>(xa, s.cx0), std::max<int64_t>(ya, s.cy0), std::min<int64_t>(xb + 1, s.cx1),
         std::min<int64_t>(yb + 1, s.cy1));
}

inline void Plot(const Surface& s, int64_t x, int64_t y, uint32_t c, int rop2) {
  if (x < s.cx0 || x >= s.cx1 || y < s.cy0 || y >= s.cy1) return;
  if (s.damage != nullptr)
    s.damage[static_cast<size_t>(y >> DamageTiles::kShift) * static_cast<size_t>(s.damageColumns) +
             static_cast<size_t>(x >> DamageTiles::kShift)] = 1;
  uint32_t& d = s.px[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
  d = rop2 == R2_COPYPEN ? c : ApplyRop2(rop2, c, d);
}
// Device coordinates are clamped to +-kDevLimit.
inline constexpr int64_t kDevLimit = int64_t(1) << 40;

void HSpan(const Surface& s, int64_t y, int64_t x0, int64_t x1, uint32_t c, int rop2);  // [x0, x1)

// Fills a horizontal run with a brush (solid or hatched); no ROP2 (PATCOPY).
struct BrushPaint {
  bool null = true;
  bool hatched = false;
  int hatch = 0;
  uint32_t color = 0;
  uint32_t bk = 0;
  bool opaque = true;
};
BrushPaint MakeBrushPaint(const Surface& s, const DCState& st, const BrushObj* b);
void BrushSpan(const Surface& s, int64_t y, int64_t x0, int64_t x1, const BrushPaint& bp, int rop2);

// Cosmetic and wide lines, device coordinates.
struct LinePen {
  bool null = false;
  int width = 1;                     // device pixels
  const uint8_t* pattern = nullptr;  // on/off run lengths, pixels
  int patternLen = 0;
  int period = 0;
  uint32_t color = 0;
  uint32_t bk = 0;
  bool opaque = true;
  int rop2 = R2_COPYPEN;
};
LinePen MakeLinePen(const Surface& s, const DCState& st);
// Draws from a to b excluding b; phase is the pattern position, advanced.
void DrawSegment(const Surface& s, const LinePen& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t& phase);
// A connected path with the pen (wide pens: round joins and caps).
void DrawPath(const Surface& s, const LinePen& pen, const std::vector<std::pair<int64_t, int64_t>>& pts,
              bool carryPattern);
// A solid 1-pixel pen under the plain copy mode, on a surface with pixels to
// draw: the pen of the column runs.
bool ThinCopyPen(const Surface& s, const LinePen& pen);
// The path of points given column by column, its pixels set as column runs
// (DrawPath's way for such a pen and path): column c at x0 + c holds
// counts[c] >= 1 points, point i at row ys[i] + dy (device coordinates).
void DrawColumnPath(const Surface& s, uint32_t color, int64_t x0, const uint32_t* counts, size_t columns,
                    const LONG* ys, int64_t dy);

// Polygon scan conversion (device coordinates): the pixels of row y.
void PolygonRow(const std::vector<std::pair<int64_t, int64_t>>& pts, int mode, int64_t y, std::vector<Span>& out);

// Recording
bool Recording(const DCObj& dc);
GdiRecord MakeRecord(const DCObj& dc, const char* fn);
void Emit(const DCObj& dc, const GdiRecord& r);

}  // namespace gdi
