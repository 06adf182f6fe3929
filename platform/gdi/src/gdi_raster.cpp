// Rasterisation: lines with cosmetic patterns and wide pens, polygons,
// rectangles, ellipses, pies, regions, 3-D edges and pixels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "gdi_internal.h"

namespace gdi {
namespace {

using i128 = __int128;

// 128-bit division is slow; most operands fit in 64 bits.
inline bool Fits(i128 v) { return v >= INT64_MIN && v <= INT64_MAX; }

int64_t FloorDiv(i128 a, i128 b) {  // b > 0
  if (Fits(a) && Fits(b)) {
    int64_t x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
    int64_t q = x / y;
    if ((x % y) != 0 && x < 0) --q;
    return q;
  }
  i128 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return static_cast<int64_t>(q);
}
int64_t CeilDiv(i128 a, i128 b) {  // b > 0
  if (Fits(a) && Fits(b)) {
    int64_t x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
    int64_t q = x / y;
    if ((x % y) != 0 && x > 0) ++q;
    return q;
  }
  i128 q = a / b;
  if ((a % b) != 0 && a > 0) ++q;
  return static_cast<int64_t>(q);
}

// Cosmetic patterns, pixels on/off starting with "on".
constexpr uint8_t kDash[] = {18, 6};
constexpr uint8_t kDot[] = {3, 3};
constexpr uint8_t kDashDot[] = {9, 6, 3, 6};
constexpr uint8_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};

struct PatternTable {
  bool on[24];
  int period;
};
PatternTable MakeTable(const uint8_t* runs, int n) {
  PatternTable t{};
  int p = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < runs[i]; ++k) t.on[p++] = (i % 2) == 0;
  t.period = p;
  return t;
}
const PatternTable kTables[4] = {MakeTable(kDash, 2), MakeTable(kDot, 2), MakeTable(kDashDot, 4),
                                 MakeTable(kDashDotDot, 6)};

}  // namespace

LinePen MakeLinePen(const Surface& s, const DCState& st) {
  LinePen p;
  const PenObj* pen = st.pen.get();
  if (pen == nullptr || pen->style == PS_NULL) {
    p.null = true;
    return p;
  }
  int64_t w = pen->width <= 1 ? 1 : std::max<int64_t>(1, ScaleW(st, pen->width));
  p.width = static_cast<int>(std::min<int64_t>(w, 1 << 20));
  p.color = DevColor(s, pen->color);
  p.bk = DevColor(s, st.bk);
  p.opaque = st.bkMode == OPAQUE;
  p.rop2 = st.rop2;
  if (p.width == 1 && pen->style >= PS_DASH && pen->style <= PS_DASHDOTDOT) {
    const PatternTable& t = kTables[pen->style - PS_DASH];
    p.pattern = reinterpret_cast<const uint8_t*>(t.on);
    p.period = t.period;
  }
  return p;
}

// One cosmetic segment.  The major axis steps one pixel at a time; the minor
// coordinate is the ideal line's value rounded to the nearest pixel, a tie
// taking the smaller device coordinate (upper row, left column) whatever
// the direction.  The last pixel is not drawn.  Clipping picks the range of
// steps inside the clip box exactly, so the pixels drawn are those of the
// unclipped line and the cost does not depend on the line's length.
void DrawSegment(const Surface& s, const LinePen& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t& phase) {
  int64_t dx = x1 - x0, dy = y1 - y0;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  bool xmajor = adx >= ady;
  int64_t n = xmajor ? adx : ady;
  if (n == 0) return;
  int64_t startPhase = phase;
  phase += n;
  if (pen.null || s.Empty()) return;
  int64_t amin = xmajor ? ady : adx;
  int sm = (xmajor ? dx : dy) < 0 ? -1 : 1;
  int sn = (xmajor ? dy : dx) < 0 ? -1 : 1;
  int64_t M0 = xmajor ? x0 : y0, m0 = xmajor ? y0 : x0;
  int64_t Mlo = xmajor ? s.cx0 : s.cy0, Mhi = (xmajor ? s.cx1 : s.cy1) - 1;
  int64_t mlo = xmajor ? s.cy0 : s.cx0, mhi = (xmajor ? s.cy1 : s.cx1) - 1;
  int64_t c = sn > 0 ? n - 1 : n;
  i128 twoN = static_cast<i128>(2) * n;

  // Steps whose major coordinate is inside.
  int64_t ilo = 0, ihi = n - 1;
  // Both ends inside the clip box (the usual short trace segment): every
  // step is inside and the range below would come out whole.
  const bool inside =
      x0 >= s.cx0 && x0 < s.cx1 && x1 >= s.cx0 && x1 < s.cx1 && y0 >= s.cy0 && y0 < s.cy1 && y1 >= s.cy0 && y1 < s.cy1;
  if (!inside) {
    if (sm > 0) {
      ilo = std::max(ilo, Mlo - M0);
      ihi = std::min(ihi, Mhi - M0);
    } else {
      ilo = std::max(ilo, M0 - Mhi);
      ihi = std::min(ihi, M0 - Mlo);
    }
    if (ilo > ihi) return;
    // Steps whose minor offset q(i) = floor((2*i*amin + c) / 2n) is inside.
    int64_t qlo = sn > 0 ? mlo - m0 : m0 - mhi;
    int64_t qhi = sn > 0 ? mhi - m0 : m0 - mlo;
    if (amin == 0) {
      if (0 < qlo || 0 > qhi) return;
    } else {
      i128 twoA = static_cast<i128>(2) * amin;
      ilo = std::max<int64_t>(ilo, CeilDiv(twoN * qlo - c, twoA));
      ihi = std::min<int64_t>(ihi, CeilDiv(twoN * (static_cast<i128>(qhi) + 1) - c, twoA) - 1);
    }
    if (ilo > ihi) return;
  }

  // From step ilo: minor offset q and remainder r of (2*ilo*amin + c) / 2n;
  // from step 0 that is 0 and c (0 <= c < 2n).
  int64_t q = 0, r = c;
  if (ilo > 0) {
    i128 num = static_cast<i128>(2) * ilo * amin + c;
    q = FloorDiv(num, twoN);
    r = static_cast<int64_t>(num - static_cast<i128>(q) * twoN);
  }
  int64_t twoNl = 2 * n, twoAl = 2 * amin;
  int64_t M = M0 + sm * ilo;
  int64_t m = m0 + sn * q;
  const size_t stride = static_cast<size_t>(s.width);
  const int64_t stepMaj = xmajor ? sm : sm * static_cast<int64_t>(stride);
  const int64_t stepMin = xmajor ? sn * static_cast<int64_t>(stride) : sn;
  int64_t x = xmajor ? M : m, y = xmajor ? m : M;
  if (s.damage != nullptr) {
    // The steps ilo..ihi lie inside the clip; the minor offset grows with
    // the step, so the two ends span the box.
    const int64_t qEnd = static_cast<int64_t>(FloorDiv(static_cast<i128>(2) * ihi * amin + c, twoN));
    const int64_t endM = M0 + sm * ihi, endm = m0 + sn * qEnd;
    DamageCorners(s, x, y, xmajor ? endM : endm, xmajor ? endm : endM);
  }
  int64_t idx = y * static_cast<int64_t>(stride) + x;
  uint32_t* const px = s.px;
  int64_t count = ihi - ilo + 1;
  const bool* pat = reinterpret_cast<const bool*>(pen.pattern);
  int64_t pos = pat ? (startPhase + ilo) % pen.period : 0;
  const int rop2 = pen.rop2;
  if (pat == nullptr && rop2 == R2_COPYPEN) {
    // The common solid pen: the same pixels, the steps without branches.
    const uint32_t color = pen.color;
    for (int64_t k = 0; k < count; ++k) {
      px[idx] = color;
      idx += stepMaj;
      r += twoAl;
      const bool carry = r >= twoNl;
      r -= carry ? twoNl : 0;
      idx += carry ? stepMin : 0;
    }
    return;
  }
  for (int64_t k = 0; k < count; ++k) {
    uint32_t color = pen.color;
    bool draw = true;
    if (pat) {
      if (!pat[pos]) {
        draw = pen.opaque;
        color = pen.bk;
      }
      if (++pos == pen.period) pos = 0;
    }
    if (draw) px[idx] = rop2 == R2_COPYPEN ? color : ApplyRop2(rop2, color, px[idx]);
    idx += stepMaj;
    r += twoAl;
    if (r >= twoNl) {
      r -= twoNl;
      idx += stepMin;
    }
  }
}

namespace {

// Wide pens: each segment is a capsule (round caps, so joins are round). A
// width-w pen covers w rows of a horizontal line: odd widths centre on the
// pixel, even widths on the corner above-left of it.
void Capsule(const Surface& s, const LinePen& pen, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  double r = pen.width / 2.0;
  double off = (pen.width % 2 == 1) ? 0.0 : 0.5;  // pixel centre relative to the path
  double Ax = static_cast<double>(ax), Ay = static_cast<double>(ay);
  double Bx = static_cast<double>(bx), By = static_cast<double>(by);
  double L = std::hypot(Bx - Ax, By - Ay);
  double ux = L > 0 ? (Bx - Ax) / L : 1, uy = L > 0 ? (By - Ay) / L : 0;
  double vx = -uy, vy = ux;
  int64_t y0 = std::max<int64_t>(s.cy0, static_cast<int64_t>(std::floor(std::min(Ay, By) - r - 1)));
  int64_t y1 = std::min<int64_t>(s.cy1 - 1, static_cast<int64_t>(std::ceil(std::max(Ay, By) + r + 1)));
  double r2 = r * r;
  for (int64_t y = y0; y <= y1; ++y) {
    double Y = static_cast<double>(y) + off;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    auto disk = [&](double cx, double cy) {
      double d = Y - cy;
      if (d * d < r2) {
        double h = std::sqrt(r2 - d * d);
        lo = std::min(lo, cx - h);
        hi = std::max(hi, cx + h);
      }
    };
    disk(Ax, Ay);
    disk(Bx, By);
    if (L > 0) {
      // 0 < (P-A).u < L and |(P-A).v| < r, P = (X, Y).
      double a1 = ux, b1 = (Y - Ay) * uy - Ax * ux;
      double a2 = vx, b2 = (Y - Ay) * vy - Ax * vx;
      double xl = -std::numeric_limits<double>::infinity(), xh = -xl;
      bool none = false;
      auto band = [&](double a, double b, double blo, double bhi) {
        if (std::fabs(a) < 1e-12) {
          if (!(b > blo && b < bhi)) none = true;
          return;
        }
        double t0 = (blo - b) / a, t1 = (bhi - b) / a;
        if (t0 > t1) std::swap(t0, t1);
        xl = std::max(xl, t0);
        xh = std::min(xh, t1);
      };
      band(a1, b1, 0, L);
      band(a2, b2, -r, r);
      if (!none && xl < xh) {
        lo = std::min(lo, xl);
        hi = std::max(hi, xh);
      }
    }
    if (!(lo < hi)) continue;
    // Pixel x is covered when lo < x + off < hi.
    int64_t px0 = static_cast<int64_t>(std::floor(lo - off)) + 1;
    int64_t px1 = static_cast<int64_t>(std::ceil(hi - off));  // exclusive
    HSpan(s, y, px0, px1, pen.color, pen.rop2);
  }
}

}  // namespace

namespace {

// A thin solid path that never goes left and never skips a column (a trace
// with at least a point per column) gives every column one run of rows: a
// segment within a column covers its rows up to the next point's; a segment
// to the next column over more than one row is y-major, its first n / 2 + 1
// of n pixels in the left column and the rest in the right one (ties of
// DrawSegment's rounding go to the smaller column); a flatter one is its
// first pixel. A column's pieces run from point to point of the path, each
// touching the next, so their rows are one run; set at once, each pixel
// once, they are the pixels of the segments drawn one by one, under the
// plain copy mode.

// The rows the segment from row py to row qy covers: add(0, a, b) for its
// column, add(1, a, b) for the next one when it goes there.
template <class Add>
inline void SegmentPieces(int64_t py, int64_t qy, bool toNextColumn, Add add) {
  const int64_t dy = qy - py;
  const int64_t n = dy < 0 ? -dy : dy;
  const int64_t step = dy < 0 ? -1 : 1;
  if (!toNextColumn) {
    if (n > 0) add(0, py, qy - step);
    return;
  }
  const int64_t h = n <= 1 ? 1 : n / 2 + 1;
  add(0, py, py + step * (h - 1));
  if (h < n) add(1, py + step * h, qy - step);
}

// The damage of a path set column by column, left to right: the rows one
// column of tiles takes, marked once that column of tiles is done.
class ColumnDamage {
 public:
  explicit ColumnDamage(const Surface& s) : s_(s) {}
  ~ColumnDamage() { Flush(); }
  ColumnDamage(const ColumnDamage&) = delete;
  ColumnDamage& operator=(const ColumnDamage&) = delete;
  // Rows y0..y1 of column x, inside the clip.
  void Add(int64_t x, int64_t y0, int64_t y1) {
    if (s_.damage == nullptr || y0 > y1) return;
    const int64_t tile = x >> DamageTiles::kShift;
    if (tile != tile_) {
      Flush();
      tile_ = tile;
      x_ = x;
      lo_ = y0;
      hi_ = y1;
      return;
    }
    lo_ = std::min(lo_, y0);
    hi_ = std::max(hi_, y1);
  }

 private:
  void Flush() {
    if (tile_ != kNoTile) Damage(s_, x_, lo_, x_ + 1, hi_ + 1);
    tile_ = kNoTile;
  }
  static constexpr int64_t kNoTile = std::numeric_limits<int64_t>::min();
  const Surface& s_;
  int64_t tile_ = kNoTile, x_ = 0, lo_ = 0, hi_ = 0;
};

// Sets the rows lo..hi of column x, clipped.
inline void SetColumn(const Surface& s, uint32_t color, int64_t x, int64_t lo, int64_t hi, ColumnDamage& damage) {
  const auto stride = static_cast<size_t>(s.width);
  const int64_t y0 = std::max<int64_t>(lo, s.cy0), y1 = std::min<int64_t>(hi, s.cy1 - 1);
  damage.Add(x, y0, y1);
  uint32_t* p = s.px + static_cast<size_t>(x);
  for (int64_t y = y0; y <= y1; ++y) p[static_cast<size_t>(y) * stride] = color;
}

// The column runs of a path given point by point; false, with nothing
// drawn, for a path that goes left or skips a column.
bool DrawColumnRuns(const Surface& s, uint32_t color, const std::vector<std::pair<int64_t, int64_t>>& pts) {
  for (size_t i = 1; i < pts.size(); ++i) {
    const int64_t dx = pts[i].first - pts[i - 1].first;
    if (dx != 0 && dx != 1) return false;
  }
  const int64_t x0 = pts.front().first;
  const auto columns = static_cast<size_t>(pts.back().first - x0 + 1);
  std::vector<std::pair<int64_t, int64_t>> runs(
      columns, {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()});
  for (size_t i = 1; i < pts.size(); ++i) {
    const int64_t px = pts[i - 1].first;
    SegmentPieces(pts[i - 1].second, pts[i].second, pts[i].first != px, [&](int64_t next, int64_t a, int64_t b) {
      auto& [lo, hi] = runs[static_cast<size_t>(px + next - x0)];
      lo = std::min({lo, a, b});
      hi = std::max({hi, a, b});
    });
  }
  const int64_t first = std::max<int64_t>(x0, s.cx0), last = std::min<int64_t>(pts.back().first, s.cx1 - 1);
  ColumnDamage damage(s);
  for (int64_t x = first; x <= last; ++x) {
    const auto [lo, hi] = runs[static_cast<size_t>(x - x0)];
    SetColumn(s, color, x, lo, hi, damage);
  }
  return true;
}

}  // namespace

bool ThinCopyPen(const Surface& s, const LinePen& pen) {
  return !pen.null && pen.width == 1 && pen.pattern == nullptr && pen.rop2 == R2_COPYPEN && !s.Empty();
}

// The path given column by column: column c (at x0 + c) holds counts[c] >= 1
// points, point i at row ys[i] + dy. A column's run is complete once the
// segment into the next column is added, and is set then; a column outside
// the clip needs only its last point.
void DrawColumnPath(const Surface& s, uint32_t color, int64_t x0, const uint32_t* counts, size_t columns,
                    const LONG* ys, int64_t dy) {
  constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  int64_t lo[2] = {kNone, kNone}, hi[2] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};
  auto add = [&](int64_t next, int64_t a, int64_t b) {
    lo[next] = std::min({lo[next], a, b});
    hi[next] = std::max({hi[next], a, b});
  };
  size_t i = 0;  // the column's first point
  ColumnDamage damage(s);
  for (size_t c = 0; c < columns; ++c) {
    const int64_t x = x0 + static_cast<int64_t>(c);
    const size_t end = i + counts[c];
    const bool shown = x >= s.cx0 && x < s.cx1;
    if (shown) {
      for (size_t k = i + 1; k < end; ++k) SegmentPieces(ys[k - 1] + dy, ys[k] + dy, false, add);
    }
    if (c + 1 < columns) SegmentPieces(ys[end - 1] + dy, ys[end] + dy, true, add);
    if (shown) SetColumn(s, color, x, lo[0], hi[0], damage);
    lo[0] = lo[1];
    hi[0] = hi[1];
    lo[1] = kNone;
    hi[1] = std::numeric_limits<int64_t>::min();
    i = end;
  }
}

void DrawPath(const Surface& s, const LinePen& pen, const std::vector<std::pair<int64_t, int64_t>>& pts,
              bool carryPattern) {
  if (pen.null || pts.size() < 2) return;
  // A single segment is drawn as quickly on its own.
  if (pts.size() > 2 && ThinCopyPen(s, pen) && DrawColumnRuns(s, pen.color, pts)) return;
  int64_t phase = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    if (!carryPattern) phase = 0;
    if (pen.width > 1)
      Capsule(s, pen, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second);
    else
      DrawSegment(s, pen, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second, phase);
  }
}

// ---------------------------------------------------------------------------
// Brushes
BrushPaint MakeBrushPaint(const Surface& s, const DCState& st, const BrushObj* b) {
  BrushPaint p;
  if (b == nullptr || b->style == BS_NULL) return p;
  p.null = false;
  p.color = DevColor(s, b->color);
  p.hatched = b->style == BS_HATCHED;
  p.hatch = b->hatch;
  p.bk = DevColor(s, st.bk);
  p.opaque = st.bkMode == OPAQUE;
  return p;
}

// Hatch lines fall on every eighth row, column or diagonal counted from the
// device origin.
static bool HatchOn(int hatch, int64_t x, int64_t y) {
  bool h = (y & 7) == 0, v = (x & 7) == 0, f = ((x - y) & 7) == 0, b = ((x + y) & 7) == 0;
  switch (hatch) {
    case HS_HORIZONTAL:
      return h;
    case HS_VERTICAL:
      return v;
    case HS_FDIAGONAL:
      return f;
    case HS_BDIAGONAL:
      return b;
    case HS_CROSS:
      return h || v;
    default:
      return f || b;
  }
}

void BrushSpan(const Surface& s, int64_t y, int64_t x0, int64_t x1, const BrushPaint& bp, int rop2) {
  if (bp.null) return;
  if (!bp.hatched) {
    HSpan(s, y, x0, x1, bp.color, rop2);
    return;
  }
  if (y < s.cy0 || y >= s.cy1) return;
  x0 = std::max<int64_t>(x0, s.cx0);
  x1 = std::min<int64_t>(x1, s.cx1);
  for (int64_t x = x0; x < x1; ++x) {
    if (HatchOn(bp.hatch, x, y))
      Plot(s, x, y, bp.color, rop2);
    else if (bp.opaque)
      Plot(s, x, y, bp.bk, rop2);
  }
}

// ---------------------------------------------------------------------------
// Polygon scan conversion.  A pixel (x, y) is inside when the point (x, y)
// is: each edge covers the rows [ymin, ymax) and a span covers [xa, xb), so
// right and bottom edges are excluded (GDI's top-left rule).
void PolygonRow(const std::vector<std::pair<int64_t, int64_t>>& pts, int mode, int64_t y, std::vector<Span>& out) {
  out.clear();
  struct Cross {
    int64_t x;
    int dir;
  };
  thread_local std::vector<Cross> xs;
  xs.clear();
  size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    auto [xa, ya] = pts[i];
    auto [xb, yb] = pts[(i + 1) % n];
    if (ya == yb) continue;
    int dir = yb > ya ? 1 : -1;
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    if (y < ya || y >= yb) continue;
    // X = xa + (y - ya) * (xb - xa) / (yb - ya); first pixel at or right of it.
    i128 num = static_cast<i128>(xa) * (yb - ya) + static_cast<i128>(y - ya) * (xb - xa);
    xs.push_back({CeilDiv(num, yb - ya), dir});
  }
  if (xs.size() < 2) return;
  std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
  if (mode == WINDING) {
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].dir;
      if (wind != 0 && xs[i].x < xs[i + 1].x) {
        if (!out.empty() && out.back().x1 == xs[i].x)
          out.back().x1 = xs[i + 1].x;
        else
          out.push_back({xs[i].x, xs[i + 1].x});
      }
    }
  } else {
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      if (xs[i].x < xs[i + 1].x) {
        if (!out.empty() && out.back().x1 >= xs[i].x)
          out.back().x1 = std::max(out.back().x1, xs[i + 1].x);
        else
          out.push_back({xs[i].x, xs[i + 1].x});
      }
  }
}

void ShapeRow(const Shape& sh, int64_t y, std::vector<Span>& out) {
  out.clear();
  switch (sh.type) {
    case Shape::Rect:
      if (y >= sh.rect.top && y < sh.rect.bottom && sh.rect.left < sh.rect.right)
        out.push_back({sh.rect.left, sh.rect.right});
      return;
    case Shape::Poly: {
      thread_local std::vector<std::pair<int64_t, int64_t>> pts;
      pts.clear();
      for (const POINT& p : sh.points) pts.emplace_back(p.x, p.y);
      PolygonRow(pts, sh.fillMode, y, out);
      return;
    }
    case Shape::Ellipse: {
      EllipseRows e(sh.rect.left, sh.rect.top, sh.rect.right, sh.rect.bottom);
      auto [a, b] = e.Row(y);
      if (a <= b) out.push_back({a, b + 1});
      return;
    }
    case Shape::Combine: {
      std::vector<Span> A, B;
      if (sh.a) ShapeRow(*sh.a, y, A);
      if (sh.b) ShapeRow(*sh.b, y, B);
      std::vector<int64_t> cuts;
      for (auto& s : A) cuts.push_back(s.x0), cuts.push_back(s.x1);
      for (auto& s : B) cuts.push_back(s.x0), cuts.push_back(s.x1);
      std::sort(cuts.begin(), cuts.end());
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
      auto in = [](const std::vector<Span>& v, int64_t x) {
        for (auto& s : v)
          if (x >= s.x0 && x < s.x1) return true;
        return false;
      };
      for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        bool ia = in(A, cuts[i]), ib = in(B, cuts[i]);
        bool keep = false;
        switch (sh.op) {
          case RGN_AND:
            keep = ia && ib;
            break;
          case RGN_OR:
            keep = ia || ib;
            break;
          case RGN_XOR:
            keep = ia != ib;
            break;
          case RGN_DIFF:
            keep = ia && !ib;
            break;
          default:
            keep = ia;
            break;
        }
        if (!keep) continue;
        if (!out.empty() && out.back().x1 == cuts[i])
          out.back().x1 = cuts[i + 1];
        else
          out.push_back({cuts[i], cuts[i + 1]});
      }
      return;
    }
  }
}

bool ShapeContains(const Shape& sh, int64_t x, int64_t y) {
  std::vector<Span> row;
  ShapeRow(sh, y, row);
  for (auto& s : row)
    if (x >= s.x0 && x < s.x1) return true;
  return false;
}

bool BoxEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

static RECT LooseBox(const Shape& sh) {
  switch (sh.type) {
    case Shape::Rect:
    case Shape::Ellipse:
      return sh.rect;
    case Shape::Poly: {
      if (sh.points.empty()) return RECT{0, 0, 0, 0};
      RECT r{sh.points[0].x, sh.points[0].y, sh.points[0].x, sh.points[0].y};
      for (const POINT& p : sh.points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
      }
      return r;
    }
    case Shape::Combine: {
      RECT a = sh.a ? LooseBox(*sh.a) : RECT{0, 0, 0, 0};
      RECT b = sh.b ? LooseBox(*sh.b) : RECT{0, 0, 0, 0};
      bool ea = BoxEmpty(a), eb = BoxEmpty(b);
      auto uni = [&] {
        if (ea) return b;
        if (eb) return a;
        return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
      };
      switch (sh.op) {
        case RGN_AND:
          return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
        case RGN_DIFF:
        case RGN_COPY:
          return a;
        default:
          return uni();
      }
    }
  }
  return RECT{0, 0, 0, 0};
}

// The exact box of the pixels where the loose box is small enough to scan.
RECT ShapeBox(const Shape& sh) {
  RECT loose = LooseBox(sh);
  if (BoxEmpty(loose)) return RECT{0, 0, 0, 0};
  if (static_cast<int64_t>(loose.bottom) - loose.top > 65536) return loose;
  RECT r{std::numeric_limits<LONG>::max(), 0, std::numeric_limits<LONG>::min(), 0};
  bool any = false;
  std::vector<Span> row;
  for (int64_t y = loose.top; y < loose.bottom; ++y) {
    ShapeRow(sh, y, row);
    if (row.empty()) continue;
    if (!any) r.top = static_cast<LONG>(y);
    any = true;
    r.bottom = static_cast<LONG>(y + 1);
    r.left = std::min<LONG>(r.left, static_cast<LONG>(row.front().x0));
    r.right = std::max<LONG>(r.right, static_cast<LONG>(row.back().x1));
  }
  return any ? r : RECT{0, 0, 0, 0};
}

}  // namespace gdi
