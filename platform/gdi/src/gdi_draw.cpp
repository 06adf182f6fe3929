// Drawing calls: lines, shapes, fills, regions, 3-D edges and pixels.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "gdi_internal.h"

using namespace gdi;

namespace {

using Pts = std::vector<std::pair<int64_t, int64_t>>;

constexpr double kPi = 3.14159265358979323846;

LONG Sat(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

Pts MapPoints(const DCState& s, const POINT* p, size_t n) {
  Pts out;
  out.reserve(n + 1);
  if (s.mapMode == MM_TEXT) {
    // A plain offset: LONG coordinates plus offsets far inside the device
    // limit need no clamping, the rest goes the general way.
    const int64_t ox = s.vox - s.wox, oy = s.voy - s.woy;
    static_assert(kDevLimit / 2 > std::numeric_limits<LONG>::max());
    if (ox > -kDevLimit / 2 && ox < kDevLimit / 2 && oy > -kDevLimit / 2 && oy < kDevLimit / 2) {
      for (size_t i = 0; i < n; ++i) out.emplace_back(p[i].x + ox, p[i].y + oy);
      return out;
    }
  }
  for (size_t i = 0; i < n; ++i) out.emplace_back(MapX(s, p[i].x), MapY(s, p[i].y));
  return out;
}

struct DevRect {
  int64_t l, t, r, b;
};
DevRect MapRect(const DCState& s, int l, int t, int r, int b, bool normalise) {
  DevRect d{MapX(s, l), MapY(s, t), MapX(s, r), MapY(s, b)};
  if (normalise || s.mapMode != MM_TEXT) {
    if (d.l > d.r) std::swap(d.l, d.r);
    if (d.t > d.b) std::swap(d.t, d.b);
  }
  return d;
}

void Record(const DCObj& dc, const char* fn, std::vector<POINT> pts, const RECT* rc = nullptr) {
  if (!Recording(dc)) return;
  GdiRecord r = MakeRecord(dc, fn);
  r.points = std::move(pts);
  if (rc) {
    r.rect = *rc;
    r.hasRect = true;
  }
  Emit(dc, r);
}

// Draws an ellipse's outline (pen width w) and fills its interior.
void DrawEllipseRows(const Surface& s, const EllipseRows& e, const LinePen& pen, const BrushPaint& bp, int rop2) {
  int w = pen.null ? 0 : pen.width;
  int64_t y0 = std::max<int64_t>(e.top, s.cy0), y1 = std::min<int64_t>(e.bottom, s.cy1);
  for (int64_t y = y0; y < y1; ++y) {
    auto [a, b] = e.Row(y);
    if (a > b) continue;
    int64_t i0 = a + w, i1 = b - w;
    for (int k = 1; k <= w; ++k) {
      auto u = e.Row(y - k), d = e.Row(y + k);
      i0 = std::max({i0, u.first, d.first});
      i1 = std::min({i1, u.second, d.second});
    }
    if (i0 <= i1) {
      BrushSpan(s, y, i0, i1 + 1, bp, rop2);
      if (w > 0) {
        HSpan(s, y, a, i0, pen.color, rop2);
        HSpan(s, y, i1 + 1, b + 1, pen.color, rop2);
      }
    } else if (w > 0) {
      HSpan(s, y, a, b + 1, pen.color, rop2);
    } else {
      BrushSpan(s, y, a, b + 1, bp, rop2);
    }
  }
}

// The thin outline a one-pixel pen gives an ellipse in [l, r) x [t, b), the
// way the platform draws it: the curve through the centres of the box's
// outermost pixels is four cubic Beziers, flattened into chords and the
// chords drawn as lines.
//  - Coordinates are in 1/16 pixel from the centre of the box's top left
//    pixel. The upper left quarter runs from the north point (8W, 0) to the
//    west point (0, 8H), W = r - l - 1, H = b - t - 1, with the control
//    points (8W - k, 0) and (0, 8H - m), k and m the nearest integers to
//    0.5522847498 * 8W and * 8H. The other quarters mirror it.
//  - The curve is split in halves (de Casteljau, every midpoint halved with
//    an arithmetic shift, so it stays on the 1/16 grid) at least once, and
//    again until both inner control points lie within one pixel of the
//    piece's chord (at most 16 times).
//  - A chord flatter than 45 degrees (or at 45) takes one pixel in each
//    column whose centre lies past its end (the last chord's end included)
//    up to its start, the row nearest the chord there (ties outward); a
//    steeper one takes one pixel in each row likewise. The north and west
//    points take their pixels, and where two chords meet without their
//    pixels touching, the pixel nearest the vertex joins them.
// The brush fills the pixels whose centres lie inside the chords, and the
// outline covers those it takes. A 1 x 1 box draws nothing. Pies and arcs
// drawn with a one-pixel pen follow the same outline.
class ThinEllipse {
 public:
  ThinEllipse(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    l_ = l, t_ = t, r_ = r, b_ = b;
    empty_ = r - l < 1 || b - t < 1 || (r - l == 1 && b - t == 1);
    if (!empty_) Flatten(r - l - 1, b - t - 1);
  }
  bool Empty() const { return empty_; }
  int64_t Left() const { return l_; }
  int64_t Top() const { return t_; }
  int64_t Right() const { return r_; }
  int64_t Bottom() const { return b_; }

  // Finds the outline's pixels in columns [x0, x1) and rows [y0, y1).
  void Trace(int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    x0 = std::max(x0, l_), x1 = std::min(x1, r_), y0 = std::max(y0, t_), y1 = std::min(y1, b_);
    rows_.clear();
    ty0_ = y0;
    if (empty_ || y0 >= y1 || x0 >= x1) return;
    rows_.resize(static_cast<size_t>(y1 - y0));
    // The quarter's columns and rows whose mirror images fall in the window.
    const Range qx[2] = {{x0 - l_, x1 - 1 - l_}, {r_ - x1, r_ - 1 - x0}};
    const Range qy[2] = {{y0 - t_, y1 - 1 - t_}, {b_ - y1, b_ - 1 - y0}};
    auto put = [&](int64_t qcol, int64_t qrow) {
      for (int64_t x : {l_ + qcol, r_ - 1 - qcol})
        for (int64_t y : {t_ + qrow, b_ - 1 - qrow})
          if (x >= x0 && x < x1 && y >= y0 && y < y1) rows_[static_cast<size_t>(y - y0)].push_back(x);
    };
    put(CeilDiv(v_.front().first - 8, 16), 0);  // the north point
    put(0, FloorDiv(v_.back().second, 16));     // the west point
    bool havePrev = false;
    Pt prev{0, 0};
    const size_t n = v_.size() - 1;
    for (size_t i = 0; i < n; ++i) {
      const Chord c(v_[i], v_[i + 1], i + 1 == n);
      if (c.steps.lo > c.steps.hi) continue;
      const Pt first = c.At(c.flat ? c.steps.hi : c.steps.lo);
      if (havePrev && std::max(std::llabs(first.first - prev.first), std::llabs(first.second - prev.second)) > 1)
        put(CeilDiv(v_[i].first - 8, 16), CeilDiv(v_[i].second - 8, 16));
      prev = c.At(c.flat ? c.steps.lo : c.steps.hi), havePrev = true;
      // Only the steps whose pixels can fall in the window.
      const Range* along = c.flat ? qx : qy;
      const Range* across = c.flat ? qy : qx;
      const Range reach = c.Across();
      if (!Meets(reach, across[0]) && !Meets(reach, across[1])) continue;
      for (int j = 0; j < 2; ++j)
        for (int64_t s = std::max(c.steps.lo, along[j].lo); s <= std::min(c.steps.hi, along[j].hi); ++s) {
          const Pt p = c.At(s);
          put(p.first, p.second);
        }
    }
    for (std::vector<int64_t>& xs : rows_) {
      std::sort(xs.begin(), xs.end());
      xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    }
  }
  // The traced outline pixels of row y, sorted (none outside the traced rows).
  const std::vector<int64_t>& Outline(int64_t y) const {
    static const std::vector<int64_t> kNone;
    if (y < ty0_ || y - ty0_ >= static_cast<int64_t>(rows_.size())) return kNone;
    return rows_[static_cast<size_t>(y - ty0_)];
  }
  bool OnOutline(int64_t x, int64_t y) const {
    const std::vector<int64_t>& xs = Outline(y);
    return std::binary_search(xs.begin(), xs.end(), x);
  }
  // Pixels [from, to) of row y whose centres lie inside the chords.
  std::pair<int64_t, int64_t> Interior(int64_t y) const {
    if (empty_ || y < t_ || y >= b_) return {0, 0};
    const int64_t Y = 16 * std::min(y - t_, b_ - 1 - y);
    // The first chord that reaches row Y and is not level.
    size_t i = static_cast<size_t>(
        std::lower_bound(v_.begin() + 1, v_.end(), Y, [](const Pt& p, int64_t v) { return p.second < v; }) -
        v_.begin() - 1);
    while (i + 1 < v_.size() && v_[i + 1].second == v_[i].second) ++i;
    if (i + 1 >= v_.size() || v_[i].second > Y) return {0, 0};
    const auto [xa, ya] = v_[i];
    const auto [xb, yb] = v_[i + 1];
    const int64_t from = CeilDiv(static_cast<i128>(xa) * (yb - ya) - static_cast<i128>(Y - ya) * (xa - xb),
                                 static_cast<i128>(16) * (yb - ya));
    return {l_ + from, r_ - from};
  }
  // The outline or the interior (the traced rows' outline only).
  bool Contains(int64_t x, int64_t y) const {
    const auto [from, to] = Interior(y);
    return (x >= from && x < to) || OnOutline(x, y);
  }

 private:
  using i128 = __int128;
  using Pt = std::pair<int64_t, int64_t>;
  struct Range {
    int64_t lo, hi;  // inclusive
  };
  static bool Meets(const Range& a, const Range& b) { return a.lo <= b.hi && b.lo <= a.hi; }
  static int64_t FloorDiv(i128 a, i128 b) {  // b > 0
    i128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return static_cast<int64_t>(q);
  }
  static int64_t CeilDiv(i128 a, i128 b) { return -FloorDiv(-a, b); }

  // One chord of the upper left quarter, from a (nearer the north point) to
  // b: its pixels are indexed by column (flat) or row (steep).
  struct Chord {
    Pt a, b;
    bool flat = false;
    Range steps{0, -1};
    Chord(Pt pa, Pt pb, bool last) : a(pa), b(pb) {
      const int64_t dx = a.first - b.first, dy = b.second - a.second;
      if (dx == 0 && dy == 0) return;
      flat = dx >= dy;
      if (flat)
        steps = {last ? CeilDiv(b.first, 16) : FloorDiv(b.first, 16) + 1, FloorDiv(a.first, 16)};
      else
        steps = {CeilDiv(a.second, 16), last ? FloorDiv(b.second, 16) : CeilDiv(b.second, 16) - 1};
    }
    // The pixel of step s: the row (column) nearest the chord, ties outward.
    Pt At(int64_t s) const {
      const i128 dx = a.first - b.first, dy = b.second - a.second;
      if (flat) {
        const i128 num = static_cast<i128>(a.second) * dx + (a.first - 16 * static_cast<i128>(s)) * dy;
        return {s, CeilDiv(2 * num - 16 * dx, 32 * dx)};
      }
      const i128 num = static_cast<i128>(a.first) * dy - (16 * static_cast<i128>(s) - a.second) * dx;
      return {CeilDiv(2 * num - 16 * dy, 32 * dy), s};
    }
    // The rows (flat) or columns (steep) its pixels can take.
    Range Across() const {
      if (flat) return {FloorDiv(a.second - 8, 16), CeilDiv(b.second + 8, 16)};
      return {FloorDiv(b.first - 8, 16), CeilDiv(a.first + 8, 16)};
    }
  };
  using Bez = std::array<Pt, 4>;

  void Flatten(int64_t w, int64_t h) {
    constexpr double kKappa = 0.5522847498;
    const int64_t k = static_cast<int64_t>(std::floor(kKappa * 8.0 * static_cast<double>(w) + 0.5));
    const int64_t m = static_cast<int64_t>(std::floor(kKappa * 8.0 * static_cast<double>(h) + 0.5));
    struct Piece {
      Bez q;
      int depth;
    };
    std::vector<Piece> stack{{{Pt{8 * w, 0}, Pt{8 * w - k, 0}, Pt{0, 8 * h - m}, Pt{0, 8 * h}}, 0}};
    v_.assign(1, Pt{8 * w, 0});
    auto mid = [](const Pt& u, const Pt& v) { return Pt{(u.first + v.first) >> 1, (u.second + v.second) >> 1}; };
    while (!stack.empty()) {
      const Piece p = stack.back();
      stack.pop_back();
      if (p.depth >= 1 && (p.depth >= 16 || FlatEnough(p.q))) {
        v_.push_back(p.q[3]);
        continue;
      }
      const Pt p01 = mid(p.q[0], p.q[1]), p12 = mid(p.q[1], p.q[2]), p23 = mid(p.q[2], p.q[3]);
      const Pt p012 = mid(p01, p12), p123 = mid(p12, p23), c = mid(p012, p123);
      stack.push_back({{c, p123, p23, p.q[3]}, p.depth + 1});
      stack.push_back({{p.q[0], p01, p012, c}, p.depth + 1});
    }
  }
  // Both inner control points within one pixel (16 units) of the chord.
  static bool FlatEnough(const Bez& q) {
    const i128 dx = q[3].first - q[0].first, dy = q[3].second - q[0].second;
    const i128 len2 = dx * dx + dy * dy;
    if (len2 == 0) return true;
    for (int j = 1; j <= 2; ++j) {
      i128 cross = dx * (q[j].second - q[0].second) - (q[j].first - q[0].first) * dy;
      if (cross < 0) cross = -cross;
      if (cross >= (i128{1} << 62) || cross * cross > 256 * len2) return false;
    }
    return true;
  }

  int64_t l_ = 0, t_ = 0, r_ = 0, b_ = 0;
  bool empty_ = true;
  std::vector<Pt> v_;  // the upper left quarter's vertices, north to west
  int64_t ty0_ = 0;
  std::vector<std::vector<int64_t>> rows_;
};

void DrawThinEllipse(const Surface& s, int64_t l, int64_t t, int64_t r, int64_t b, const LinePen& pen,
                     const BrushPaint& bp, int rop2) {
  ThinEllipse e(l, t, r, b);
  if (e.Empty()) return;
  const int64_t y0 = std::max<int64_t>(e.Top(), s.cy0), y1 = std::min<int64_t>(e.Bottom(), s.cy1);
  const int64_t x0 = std::max<int64_t>(e.Left(), s.cx0), x1 = std::min<int64_t>(e.Right(), s.cx1);
  if (y0 >= y1 || x0 >= x1) return;
  e.Trace(x0, x1, y0, y1);
  for (int64_t y = y0; y < y1; ++y) {
    const std::vector<int64_t>& xs = e.Outline(y);
    // Brush: centres inside the curve that the outline does not take.
    auto [from, to] = e.Interior(y);
    from = std::max(from, x0);
    to = std::min(to, x1);
    for (int64_t x : xs) {
      if (x >= to) break;
      if (x >= from) BrushSpan(s, y, from, x, bp, rop2);
      from = std::max(from, x + 1);
    }
    if (from < to) BrushSpan(s, y, from, to, bp, rop2);
    for (int64_t x : xs) Plot(s, x, y, pen.color, rop2);
  }
}

// Counter-clockwise sweep (as seen on the screen) from the start radial to
// the end radial, both measured from the centre pixel ((l + r) / 2,
// (t + b) / 2), as GDI measures them.
struct Sector {
  double cx, cy, a1, span;
  Sector(int64_t centreX, int64_t centreY, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
      : cx(static_cast<double>(centreX)), cy(static_cast<double>(centreY)) {
    a1 = std::atan2(cy - static_cast<double>(y1), static_cast<double>(x1) - cx);
    double a2 = std::atan2(cy - static_cast<double>(y2), static_cast<double>(x2) - cx);
    span = std::fmod(a2 - a1 + 4 * kPi, 2 * kPi);
    if (span <= 1e-12) span = 2 * kPi;
  }
  bool Contains(int64_t x, int64_t y) const {
    double dx = static_cast<double>(x) - cx, dy = cy - static_cast<double>(y);
    if (std::fabs(dx) < 0.5 && std::fabs(dy) < 0.5) return true;
    double d = std::fmod(std::atan2(dy, dx) - a1 + 4 * kPi, 2 * kPi);
    return d <= span + 1e-9;
  }
};

// Per-pixel outline/interior of a set (pies and arcs).
void DrawSet(const Surface& s, int64_t l, int64_t t, int64_t r, int64_t b,
             const std::function<bool(int64_t, int64_t)>& in, const std::function<bool(int64_t, int64_t)>& outlineOnly,
             const LinePen& pen, const BrushPaint& bp, int rop2) {
  int w = pen.null ? 0 : pen.width;
  int64_t x0 = std::max<int64_t>(l, s.cx0), x1 = std::min<int64_t>(r, s.cx1);
  int64_t y0 = std::max<int64_t>(t, s.cy0), y1 = std::min<int64_t>(b, s.cy1);
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x) {
      if (!in(x, y)) continue;
      bool edge = false;
      for (int k = 1; k <= std::max(w, 1) && !edge; ++k)
        edge = !in(x - k, y) || !in(x + k, y) || !in(x, y - k) || !in(x, y + k);
      if (outlineOnly) {
        if (edge && w > 0 && outlineOnly(x, y)) Plot(s, x, y, pen.color, rop2);
        continue;
      }
      if (edge && w > 0)
        Plot(s, x, y, pen.color, rop2);
      else
        BrushSpan(s, y, x, x + 1, bp, rop2);
    }
}

std::shared_ptr<BrushObj> LookupBrush(HBRUSH h) { return Lookup<BrushObj>(h, Kind::Brush); }

}  // namespace

// ---------------------------------------------------------------------------
// Lines
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.cp;
  dc->st.cp = POINT{x, y};
  Record(*dc, "MoveToEx", {POINT{x, y}});
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT p) {
  auto dc = LookupDC(hdc);
  if (!dc || p == nullptr) return FALSE;
  *p = dc->st.cp;
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  DCState& s = dc->st;
  Record(*dc, "LineTo", {s.cp, POINT{x, y}});
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, s);
  Pts pts{{MapX(s, s.cp.x), MapY(s, s.cp.y)}, {MapX(s, x), MapY(s, y)}};
  DrawPath(sf, pen, pts, false);
  s.cp = POINT{x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  auto dc = LookupDC(hdc);
  if (!dc || apt == nullptr || cpt < 2) return FALSE;
  if (Recording(*dc)) Record(*dc, "Polyline", std::vector<POINT>(apt, apt + cpt));
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, dc->st);
  DrawPath(sf, pen, MapPoints(dc->st, apt, static_cast<size_t>(cpt)), true);
  return TRUE;
}

BOOL GdiPolylineColumns(HDC hdc, LONG x0, const uint32_t* counts, size_t columns, const LONG* ys, size_t n) {
  if (counts == nullptr || ys == nullptr || columns < 1 || n < 2 || n > static_cast<size_t>(INT_MAX)) return FALSE;
  if (columns - 1 > static_cast<size_t>(std::numeric_limits<LONG>::max() - static_cast<int64_t>(x0))) return FALSE;
  size_t total = 0;
  for (size_t c = 0; c < columns; ++c) {
    if (counts[c] < 1 || counts[c] > n - total) return FALSE;
    total += counts[c];
  }
  if (total != n) return FALSE;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  const DCState& s = dc->st;
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, s);
  const int64_t ox = s.vox - s.wox, oy = s.voy - s.woy;
  // What Polyline draws as column runs, mapped by a plain offset (see
  // MapPoints); any other pen, mapping, a recorder or a single segment go
  // through Polyline itself.
  if (n > 2 && !Recording(*dc) && s.mapMode == MM_TEXT && ox > -kDevLimit / 2 && ox < kDevLimit / 2 &&
      oy > -kDevLimit / 2 && oy < kDevLimit / 2 && ThinCopyPen(sf, pen)) {
    DrawColumnPath(sf, pen.color, x0 + ox, counts, columns, ys, oy);
    return TRUE;
  }
  std::vector<POINT> pts;
  pts.reserve(n);
  for (size_t c = 0; c < columns; ++c)
    for (uint32_t k = 0; k < counts[c]; ++k)
      pts.push_back(POINT{static_cast<LONG>(x0 + static_cast<int64_t>(c)), ys[pts.size()]});
  dc.reset();
  return Polyline(hdc, pts.data(), static_cast<int>(n));
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  auto dc = LookupDC(hdc);
  if (!dc || apt == nullptr || cpt < 1 || cpt > (1u << 30)) return FALSE;
  DCState& s = dc->st;
  std::vector<POINT> all{s.cp};
  all.insert(all.end(), apt, apt + cpt);
  Record(*dc, "PolylineTo", all);
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, s);
  DrawPath(sf, pen, MapPoints(s, all.data(), all.size()), true);
  s.cp = apt[cpt - 1];
  return TRUE;
}

BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
  auto dc = LookupDC(hdc);
  if (!dc || apt == nullptr || asz == nullptr || csz < 1 || csz > (1u << 30)) return FALSE;
  uint64_t total = 0;
  for (DWORD i = 0; i < csz; ++i) {
    if (asz[i] < 2) return FALSE;
    total += asz[i];
  }
  if (total > (1u << 30)) return FALSE;
  if (Recording(*dc)) {
    GdiRecord r = MakeRecord(*dc, "PolyPolyline");
    r.points.assign(apt, apt + total);
    r.counts.assign(asz, asz + csz);
    Emit(*dc, r);
  }
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, dc->st);
  const POINT* p = apt;
  for (DWORD i = 0; i < csz; ++i) {
    DrawPath(sf, pen, MapPoints(dc->st, p, asz[i]), true);
    p += asz[i];
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Shapes
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  RECT rc{left, top, right, bottom};
  Record(*dc, "Rectangle", {}, &rc);
  DCState& s = dc->st;
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, s);
  BrushPaint bp = MakeBrushPaint(sf, s, s.brush.get());
  DevRect d = MapRect(s, left, top, right, bottom, true);
  if (d.r - d.l < 1 || d.b - d.t < 1) return TRUE;
  // The outline runs along the rectangle's inside edge (right - 1 and
  // bottom - 1 are its last column and row); without a pen the fill covers
  // [left, right - 1) x [top, bottom - 1).
  int64_t inset = pen.null ? 0 : 1;
  for (int64_t y = std::max(d.t + inset, int64_t(sf.cy0)); y < std::min(d.b - 1, int64_t(sf.cy1)); ++y)
    BrushSpan(sf, y, d.l + inset, d.r - 1, bp, s.rop2);
  if (!pen.null) {
    Pts path{{d.l, d.t}, {d.r - 1, d.t}, {d.r - 1, d.b - 1}, {d.l, d.b - 1}, {d.l, d.t}};
    if (d.r - d.l == 1 || d.b - d.t == 1) path = Pts{{d.l, d.t}, {d.r - 1, d.b - 1}, {d.r, d.b}};
    DrawPath(sf, pen, path, true);
  }
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  RECT rc{left, top, right, bottom};
  Record(*dc, "Ellipse", {}, &rc);
  DCState& s = dc->st;
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, s);
  BrushPaint bp = MakeBrushPaint(sf, s, s.brush.get());
  DevRect d = MapRect(s, left, top, right, bottom, true);
  if (pen.null) {
    d.r -= 1;
    d.b -= 1;
  } else if (pen.width == 1) {
    DrawThinEllipse(sf, d.l, d.t, d.r, d.b, pen, bp, s.rop2);
    return TRUE;
  }
  DrawEllipseRows(sf, EllipseRows(d.l, d.t, d.r, d.b), pen, bp, s.rop2);
  return TRUE;
}

static BOOL PieOrArc(HDC hdc, const char* fn, bool fill, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  RECT rc{l, t, r, b};
  Record(*dc, fn, {POINT{x1, y1}, POINT{x2, y2}}, &rc);
  DCState& s = dc->st;
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, s);
  BrushPaint bp = MakeBrushPaint(sf, s, fill ? s.brush.get() : nullptr);
  DevRect d = MapRect(s, l, t, r, b, true);
  const EllipseRows e(d.l, d.t, d.r, d.b);
  if (e.Empty()) return TRUE;
  const int64_t centreX = (d.l + d.r) / 2 - ((d.l + d.r) % 2 != 0 && d.l + d.r < 0 ? 1 : 0);
  const int64_t centreY = (d.t + d.b) / 2 - ((d.t + d.b) % 2 != 0 && d.t + d.b < 0 ? 1 : 0);
  Sector sec(centreX, centreY, MapX(s, x1), MapY(s, y1), MapX(s, x2), MapY(s, y2));
  // A pie is its curve's inside cut to the sector; an arc is the curve's
  // outline, drawn where the sector lies.
  auto draw = [&](const std::function<bool(int64_t, int64_t)>& inside) {
    if (fill)
      DrawSet(
          sf, d.l, d.t, d.r, d.b, [&](int64_t x, int64_t y) { return inside(x, y) && sec.Contains(x, y); }, nullptr,
          pen, bp, s.rop2);
    else
      DrawSet(
          sf, d.l, d.t, d.r, d.b, inside, [&](int64_t x, int64_t y) { return sec.Contains(x, y); }, pen, bp, s.rop2);
    return TRUE;
  };
  if (!pen.null && pen.width == 1) {
    // The curve is the thin outline Ellipse draws in the same box; the
    // radials are the pie's pixels next to the outside of the sector.
    ThinEllipse te(d.l, d.t, d.r, d.b);
    if (!te.Empty()) {
      te.Trace(int64_t{sf.cx0} - 1, int64_t{sf.cx1} + 1, int64_t{sf.cy0} - 1, int64_t{sf.cy1} + 1);
      return draw([&](int64_t x, int64_t y) { return te.Contains(x, y); });
    }
  }
  return draw([&](int64_t x, int64_t y) { return e.Contains(x, y); });
}

BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return PieOrArc(hdc, "Pie", true, l, t, r, b, x1, y1, x2, y2);
}

BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return PieOrArc(hdc, "Arc", false, l, t, r, b, x1, y1, x2, y2);
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  auto dc = LookupDC(hdc);
  if (!dc || apt == nullptr || cpt < 2) return FALSE;
  if (Recording(*dc)) Record(*dc, "Polygon", std::vector<POINT>(apt, apt + cpt));
  DCState& s = dc->st;
  Surface sf = MakeSurface(*dc);
  LinePen pen = MakeLinePen(sf, s);
  BrushPaint bp = MakeBrushPaint(sf, s, s.brush.get());
  Pts pts = MapPoints(s, apt, static_cast<size_t>(cpt));
  if (!bp.null) {
    int64_t ylo = pts[0].second, yhi = pts[0].second;
    for (auto& p : pts) ylo = std::min(ylo, p.second), yhi = std::max(yhi, p.second);
    std::vector<Span> row;
    for (int64_t y = std::max<int64_t>(ylo, sf.cy0); y < std::min<int64_t>(yhi, sf.cy1); ++y) {
      PolygonRow(pts, s.polyFill, y, row);
      for (auto& sp : row) BrushSpan(sf, y, sp.x0, sp.x1, bp, s.rop2);
    }
  }
  pts.push_back(pts[0]);
  DrawPath(sf, pen, pts, true);
  return TRUE;
}

namespace {
// One record for a call that paints a rectangle with a brush.
template <typename DCType, typename BrushType>
void RecordBrushRect(DCType& dc, const char* name, const RECT& rc, const BrushType& br) {
  if (!Recording(dc)) return;
  GdiRecord r = MakeRecord(dc, name);
  r.rect = rc;
  r.hasRect = true;
  r.brushColor = br.color;
  r.brushStyle = br.style;
  Emit(dc, r);
}
}  // namespace

int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  auto dc = LookupDC(hdc);
  auto br = LookupBrush(hbr);
  if (!dc || !br || rc == nullptr) return 0;
  RecordBrushRect(*dc, "FillRect", *rc, *br);
  if (rc->right <= rc->left || rc->bottom <= rc->top) return 1;
  Surface sf = MakeSurface(*dc);
  BrushPaint bp = MakeBrushPaint(sf, dc->st, br.get());
  DevRect d = MapRect(dc->st, rc->left, rc->top, rc->right, rc->bottom, false);
  for (int64_t y = std::max<int64_t>(d.t, sf.cy0); y < std::min<int64_t>(d.b, sf.cy1); ++y)
    BrushSpan(sf, y, d.l, d.r, bp, R2_COPYPEN);
  return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  auto dc = LookupDC(hdc);
  auto br = LookupBrush(hbr);
  if (!dc || !br || rc == nullptr) return 0;
  RecordBrushRect(*dc, "FrameRect", *rc, *br);
  if (rc->right <= rc->left || rc->bottom <= rc->top) return 1;
  Surface sf = MakeSurface(*dc);
  BrushPaint bp = MakeBrushPaint(sf, dc->st, br.get());
  DevRect d = MapRect(dc->st, rc->left, rc->top, rc->right, rc->bottom, false);
  BrushSpan(sf, d.t, d.l, d.r, bp, R2_COPYPEN);
  if (d.b - 1 > d.t) BrushSpan(sf, d.b - 1, d.l, d.r, bp, R2_COPYPEN);
  for (int64_t y = std::max<int64_t>(d.t + 1, sf.cy0); y < std::min<int64_t>(d.b - 1, sf.cy1); ++y) {
    BrushSpan(sf, y, d.l, d.l + 1, bp, R2_COPYPEN);
    if (d.r - 1 > d.l) BrushSpan(sf, y, d.r - 1, d.r, bp, R2_COPYPEN);
  }
  return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rc) {
  auto dc = LookupDC(hdc);
  if (!dc || rc == nullptr) return FALSE;
  Record(*dc, "InvertRect", {}, rc);
  Surface sf = MakeSurface(*dc);
  DevRect d = MapRect(dc->st, rc->left, rc->top, rc->right, rc->bottom, false);
  for (int64_t y = std::max<int64_t>(d.t, sf.cy0); y < std::min<int64_t>(d.b, sf.cy1); ++y)
    HSpan(sf, y, d.l, d.r, 0, R2_NOT);
  return TRUE;
}

// Two-pixel 3-D frames.  Each border draws its top and left lines in its
// top-left colour, stopping one pixel short of the far corner, and its
// bottom and right lines at full length in its bottom-right colour; the
// inner border sits one pixel inside the outer on every side drawn.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT flags) {
  auto dc = LookupDC(hdc);
  if (!dc || qrc == nullptr) return FALSE;
  if (Recording(*dc)) {
    GdiRecord r = MakeRecord(*dc, "DrawEdge");
    r.rect = *qrc;
    r.hasRect = true;
    r.flags = edge;
    r.flags2 = flags;
    Emit(*dc, r);
  }
  DCState& s = dc->st;
  Surface sf = MakeSurface(*dc);
  DevRect d = MapRect(s, qrc->left, qrc->top, qrc->right, qrc->bottom, false);
  auto border = [&](COLORREF tl, COLORREF br) {
    if (d.r <= d.l || d.b <= d.t) return;
    uint32_t ctl = DevColor(sf, tl), cbr = DevColor(sf, br);
    if (flags & BF_TOP) HSpan(sf, d.t, d.l, d.r - 1, ctl, R2_COPYPEN);
    if (flags & BF_LEFT)
      for (int64_t y = d.t; y < d.b - 1; ++y) HSpan(sf, y, d.l, d.l + 1, ctl, R2_COPYPEN);
    if (flags & BF_BOTTOM) HSpan(sf, d.b - 1, d.l, d.r, cbr, R2_COPYPEN);
    if (flags & BF_RIGHT)
      for (int64_t y = d.t; y < d.b; ++y) HSpan(sf, y, d.r - 1, d.r, cbr, R2_COPYPEN);
    if (flags & BF_LEFT) ++d.l;
    if (flags & BF_TOP) ++d.t;
    if (flags & BF_RIGHT) --d.r;
    if (flags & BF_BOTTOM) --d.b;
  };
  // Bound the loops by the clip rows (the edges may lie far outside).
  d.t = std::max<int64_t>(d.t, std::min<int64_t>(d.b, sf.cy0 - 2));
  d.b = std::min<int64_t>(d.b, std::max<int64_t>(d.t, sf.cy1 + 2));
  if (edge & BDR_RAISEDOUTER)
    border(GDI_COLOR_3DLIGHT, GDI_COLOR_3DDKSHADOW);
  else if (edge & BDR_SUNKENOUTER)
    border(GDI_COLOR_3DSHADOW, GDI_COLOR_3DHILIGHT);
  if (edge & BDR_RAISEDINNER)
    border(GDI_COLOR_3DHILIGHT, GDI_COLOR_3DSHADOW);
  else if (edge & BDR_SUNKENINNER)
    border(GDI_COLOR_3DDKSHADOW, GDI_COLOR_3DLIGHT);
  if (flags & BF_MIDDLE) {
    uint32_t face = DevColor(sf, GDI_COLOR_3DFACE);
    for (int64_t y = std::max<int64_t>(d.t, sf.cy0); y < std::min<int64_t>(d.b, sf.cy1); ++y)
      HSpan(sf, y, d.l, d.r, face, R2_COPYPEN);
  }
  if (flags & BF_ADJUST) {
    int inset = ((edge & BDR_OUTER) ? 1 : 0) + ((edge & BDR_INNER) ? 1 : 0);
    if (flags & BF_LEFT) qrc->left += inset;
    if (flags & BF_TOP) qrc->top += inset;
    if (flags & BF_RIGHT) qrc->right -= inset;
    if (flags & BF_BOTTOM) qrc->bottom -= inset;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Pixels
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  if (Recording(*dc)) {
    GdiRecord r = MakeRecord(*dc, "SetPixel");
    r.points = {POINT{x, y}};
    r.x = x;
    r.y = y;
    r.color = color;
    Emit(*dc, r);
  }
  Surface sf = MakeSurface(*dc);
  int64_t dx = MapX(dc->st, x), dy = MapY(dc->st, y);
  if (dx < sf.cx0 || dx >= sf.cx1 || dy < sf.cy0 || dy >= sf.cy1) return CLR_INVALID;
  uint32_t p = DevColor(sf, color);
  sf.px[static_cast<size_t>(dy) * static_cast<size_t>(sf.width) + static_cast<size_t>(dx)] = p;
  return PixelToColorref(p);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  std::shared_ptr<BitmapObj> b;
  {
    std::lock_guard<std::mutex> g(TableLock());
    b = dc->st.bitmap;
  }
  if (!b) return CLR_INVALID;
  int64_t dx = MapX(dc->st, x), dy = MapY(dc->st, y);
  if (dx < 0 || dy < 0 || dx >= b->width || dy >= b->height) return CLR_INVALID;
  if (dc->st.hasClip &&
      (dx < dc->st.clip.left || dx >= dc->st.clip.right || dy < dc->st.clip.top || dy >= dc->st.clip.bottom))
    return CLR_INVALID;
  return PixelToColorref(b->pixels[static_cast<size_t>(dy) * static_cast<size_t>(b->width) + static_cast<size_t>(dx)]);
}

// ---------------------------------------------------------------------------
// Regions
namespace {

HRGN NewRegion(ShapePtr shape) {
  auto r = std::make_shared<RegionObj>();
  r->shape = std::move(shape);
  return reinterpret_cast<HRGN>(Register(r));
}

ShapePtr MapShape(const Shape& sh, const std::function<POINT(POINT)>& f) {
  auto out = std::make_shared<Shape>(sh);
  switch (sh.type) {
    case Shape::Rect:
    case Shape::Ellipse: {
      POINT a = f(POINT{sh.rect.left, sh.rect.top}), b = f(POINT{sh.rect.right, sh.rect.bottom});
      out->rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      break;
    }
    case Shape::Poly:
      for (POINT& p : out->points) p = f(p);
      break;
    case Shape::Combine:
      if (sh.a) out->a = MapShape(*sh.a, f);
      if (sh.b) out->b = MapShape(*sh.b, f);
      break;
  }
  return out;
}

int Complexity(const ShapePtr& sh) {
  if (!sh) return NULLREGION;
  RECT box = ShapeBox(*sh);
  if (BoxEmpty(box)) return NULLREGION;
  return sh->type == Shape::Rect ? SIMPLEREGION : COMPLEXREGION;
}

BOOL PaintShape(const std::shared_ptr<DCObj>& dc, const RegionObj& rg, const BrushObj& br, const char* fn) {
  if (Recording(*dc)) {
    GdiRecord r = MakeRecord(*dc, fn);
    if (rg.shape && rg.shape->type == Shape::Poly) r.points = rg.shape->points;
    if (rg.shape) {
      r.rect = ShapeBox(*rg.shape);
      r.hasRect = true;
    }
    r.brushColor = br.color;
    r.brushStyle = br.style;
    Emit(*dc, r);
  }
  if (!rg.shape) return TRUE;
  const DCState& s = dc->st;
  ShapePtr sh = rg.shape;
  bool identity = s.mapMode == MM_TEXT && s.wox == s.vox && s.woy == s.voy;
  if (!identity) sh = MapShape(*sh, [&](POINT p) { return POINT{Sat(MapX(s, p.x)), Sat(MapY(s, p.y))}; });
  Surface sf = MakeSurface(*dc);
  BrushPaint bp = MakeBrushPaint(sf, s, &br);
  RECT box = ShapeBox(*sh);
  std::vector<Span> row;
  for (int64_t y = std::max<int64_t>(box.top, sf.cy0); y < std::min<int64_t>(box.bottom, sf.cy1); ++y) {
    ShapeRow(*sh, y, row);
    for (auto& sp : row) BrushSpan(sf, y, sp.x0, sp.x1, bp, R2_COPYPEN);
  }
  return TRUE;
}

}  // namespace

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  auto sh = std::make_shared<Shape>();
  sh->type = Shape::Rect;
  sh->rect = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return NewRegion(sh);
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* r) {
  if (r == nullptr) return nullptr;
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

HRGN WINAPI CreatePolygonRgn(const POINT* pts, int n, int mode) {
  if (pts == nullptr || n < 2 || n > (1 << 24) || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  auto sh = std::make_shared<Shape>();
  sh->type = Shape::Poly;
  sh->points.assign(pts, pts + n);
  sh->fillMode = mode;
  return NewRegion(sh);
}

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  auto sh = std::make_shared<Shape>();
  sh->type = Shape::Ellipse;
  sh->rect = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return NewRegion(sh);
}

int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  auto d = Lookup<RegionObj>(dst, Kind::Region);
  auto a = Lookup<RegionObj>(src1, Kind::Region);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->shape = a->shape;
    return Complexity(d->shape);
  }
  auto b = Lookup<RegionObj>(src2, Kind::Region);
  if (!b) return ERROR;
  auto sh = std::make_shared<Shape>();
  sh->type = Shape::Combine;
  sh->op = mode;
  sh->a = a->shape;
  sh->b = b->shape;
  d->shape = sh;
  return Complexity(d->shape);
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  auto dc = LookupDC(hdc);
  auto rg = Lookup<RegionObj>(hrgn, Kind::Region);
  auto br = LookupBrush(hbr);
  if (!dc || !rg || !br) return FALSE;
  return PaintShape(dc, *rg, *br, "FillRgn");
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  auto dc = LookupDC(hdc);
  auto rg = Lookup<RegionObj>(hrgn, Kind::Region);
  if (!dc || !rg) return FALSE;
  std::shared_ptr<BrushObj> br = dc->st.brush;
  if (!br) return FALSE;
  return PaintShape(dc, *rg, *br, "PaintRgn");
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto rg = Lookup<RegionObj>(hrgn, Kind::Region);
  if (!rg || !rg->shape) return FALSE;
  return ShapeContains(*rg->shape, x, y) ? TRUE : FALSE;
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT rc) {
  auto rg = Lookup<RegionObj>(hrgn, Kind::Region);
  if (!rg || rc == nullptr) return ERROR;
  *rc = rg->shape ? ShapeBox(*rg->shape) : RECT{0, 0, 0, 0};
  return Complexity(rg->shape);
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  auto rg = Lookup<RegionObj>(hrgn, Kind::Region);
  if (!rg) return ERROR;
  if (rg->shape)
    rg->shape = MapShape(*rg->shape, [&](POINT p) { return POINT{Sat(int64_t(p.x) + x), Sat(int64_t(p.y) + y)}; });
  return Complexity(rg->shape);
}
