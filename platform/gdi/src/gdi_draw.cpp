// Drawing calls: lines, shapes, fills, regions, 3-D edges and pixels.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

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

// The thin outline a one-pixel pen gives an ellipse in [l, r) x [t, b), w x h
// pixels, the way the platform draws it. It is walked one pixel at a time
// in coordinates doubled about the box's centre: a pixel in column i and
// row j sits at X = 2i - (w - 1), Y = 2j - (h - 1), the curve runs through
// the centres of the box's outermost pixels (semi-axes A = w - 1 and
// B = h - 1 in these units) and a pixel scores |F|, F = X²B² + Y²A² - A²B².
//  - The upper left quarter starts at the left end of the middle row (the
//    row above the middle for an even height), X = -A, and climbs steeply:
//    each step goes a row up, and a column in as well where that scores no
//    more (never past the middle column, X = 0, or X = -1 for an even
//    width). At the middle column a steep step whose row above lies
//    outside the curve (F > 0) ends the quarter.
//  - It turns flat once A²(1 - Y) >= B²(-X), or when the next row up would
//    be the top row away from the middle column. A flat step goes a column
//    in, and a row up as well where that scores no more; the quarter ends
//    at the middle column.
//  - The other quarters mirror it. A tall narrow ellipse thus leaves its
//    top and bottom rows out, as the platform's do.
// The brush fills each row between its outline pixels. A box one or two
// pixels wide or high is all outline; a 1 x 1 box draws nothing.
// Boxes larger than kThinOutlineLimit either way are drawn from
// EllipseRows like a wider pen's.
constexpr int64_t kThinOutlineLimit = int64_t{1} << 16;

bool ThinOutlineFits(int64_t w, int64_t h) {
  return w >= 1 && h >= 1 && w <= kThinOutlineLimit && h <= kThinOutlineLimit;
}

// Visits the upper left quarter's pixels in order, (X, Y) as above.
template <class Visit>
void WalkThinQuarter(int64_t w, int64_t h, Visit visit) {
  using i128 = __int128;
  const i128 A = w - 1, B = h - 1, A2 = A * A, B2 = B * B, A2B2 = A2 * B2;
  auto f = [&](int64_t X, int64_t Y) { return static_cast<i128>(X) * X * B2 + static_cast<i128>(Y) * Y * A2 - A2B2; };
  auto score = [&](int64_t X, int64_t Y) {
    const i128 v = f(X, Y);
    return v < 0 ? -v : v;
  };
  const int64_t top = -(h - 1), middle = w % 2 != 0 ? 0 : -1;
  int64_t X = -(w - 1), Y = h % 2 != 0 ? 0 : -1;
  visit(X, Y);
  bool steep = true;
  for (;;) {
    if (steep && (A2 * (1 - Y) >= B2 * -X || Y - 2 < top || (Y - 2 == top && X < middle))) steep = false;
    if (steep) {
      if (X == middle && f(X, Y - 2) > 0) break;
      if (X + 2 <= middle && score(X + 2, Y - 2) <= score(X, Y - 2)) X += 2;
      Y -= 2;
    } else {
      if (X >= middle) break;
      if (Y - 2 >= top && score(X + 2, Y - 2) <= score(X + 2, Y)) Y -= 2;
      X += 2;
    }
    visit(X, Y);
  }
}

void DrawThinEllipse(const Surface& s, int64_t l, int64_t t, int64_t r, int64_t b, const LinePen& pen,
                     const BrushPaint& bp, int rop2) {
  const int64_t w = r - l, h = b - t;
  if (w < 1 || h < 1 || (w == 1 && h == 1)) return;
  if (w <= 2 || h <= 2) {
    for (int64_t y = std::max<int64_t>(t, s.cy0); y < std::min<int64_t>(b, s.cy1); ++y)
      HSpan(s, y, l, r, pen.color, rop2);
    return;
  }
  // One row of the upper half and its mirror: the quarter's pixels lo..hi.
  auto row = [&](int64_t y, int64_t lo, int64_t hi) {
    const int64_t mlo = l + r - 1 - hi, mhi = l + r - 1 - lo;
    const int64_t mirror = t + b - 1 - y;
    for (int64_t yy : {y, mirror}) {
      if (yy < s.cy0 || yy >= s.cy1) continue;
      if (mlo <= hi + 1) {
        HSpan(s, yy, lo, mhi + 1, pen.color, rop2);
      } else {
        BrushSpan(s, yy, hi + 1, mlo, bp, rop2);
        HSpan(s, yy, lo, hi + 1, pen.color, rop2);
        HSpan(s, yy, mlo, mhi + 1, pen.color, rop2);
      }
      if (mirror == y) break;
    }
  };
  bool have = false;
  int64_t y = 0, lo = 0, hi = 0;
  WalkThinQuarter(w, h, [&](int64_t X, int64_t Y) {
    const int64_t px = l + (X + w - 1) / 2, py = t + (Y + h - 1) / 2;
    if (have && py == y) {
      hi = px;
      return;
    }
    if (have) row(y, lo, hi);
    have = true, y = py, lo = hi = px;
  });
  if (have) row(y, lo, hi);
}

// The thin outline's pixels all round, counter-clockwise as seen on the
// screen from the right end of the middle row; for a box one or two pixels
// wide or high, its pixels along the border the same way round.
std::vector<std::pair<int64_t, int64_t>> ThinRing(int64_t l, int64_t t, int64_t r, int64_t b) {
  const int64_t w = r - l, h = b - t;
  std::vector<std::pair<int64_t, int64_t>> ring;
  if (w <= 2 || h <= 2) {
    const int64_t mid = t + (h - 1) / 2;
    std::set<std::pair<int64_t, int64_t>> seen;
    auto add = [&](int64_t x, int64_t y) {
      if (seen.emplace(x, y).second) ring.emplace_back(x, y);
    };
    for (int64_t y = mid; y >= t; --y) add(r - 1, y);
    for (int64_t x = r - 2; x >= l; --x) add(x, t);
    for (int64_t y = t + 1; y < b; ++y) add(l, y);
    for (int64_t x = l + 1; x < r; ++x) add(x, b - 1);
    for (int64_t y = b - 2; y > mid; --y) add(r - 1, y);
    return ring;
  }
  std::vector<std::pair<int64_t, int64_t>> q;
  WalkThinQuarter(w, h, [&](int64_t X, int64_t Y) { q.emplace_back(X, Y); });
  auto at = [&](int64_t X, int64_t Y) { return std::make_pair(l + (X + w - 1) / 2, t + (Y + h - 1) / 2); };
  auto add = [&](std::pair<int64_t, int64_t> p) {
    if (ring.empty() || ring.back() != p) ring.push_back(p);
  };
  for (const auto& [X, Y] : q) add(at(-X, Y));  // upper right, up to the top
  for (size_t i = q.size(); i-- > 0;) add(at(q[i].first, q[i].second));
  for (const auto& [X, Y] : q) add(at(X, -Y));
  for (size_t i = q.size(); i-- > 0;) add(at(-q[i].first, -q[i].second));
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  return ring;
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

// A pie or an arc with a one-pixel pen. Its curve is the thin outline's
// ring, the pixels whose direction from the centre pixel lies in the
// sweep, taken in order from the start radial. Where the width (height) is
// even the centre pixel is the right (lower) one of the middle two, and a
// pixel left of (above) it is measured from the one beside it, so each
// half of the ring is measured from its own middle pixel. An arc is those
// pixels; a pie is the polygon from the centre pixel along them and back,
// its inside filled with the brush (alternate rule, right and bottom edges
// left out) and its edges drawn as lines.
void DrawThinPieOrArc(const Surface& s, const DevRect& d, int64_t cx, int64_t cy, const Sector& sec, bool pie,
                      const LinePen& pen, const BrushPaint& bp, int rop2) {
  const int64_t w = d.r - d.l, h = d.b - d.t;
  if (w == 1 && h == 1) return;
  // A pixel exactly on the end radial that way counts only when the box's
  // true centre sees it on the sweep's side of that radial (one on the
  // start radial always counts), and pixels the same way round go in the
  // order the true centre sees them.
  const double ox = static_cast<double>(d.l + d.r - 1) / 2, oy = static_cast<double>(d.t + d.b - 1) / 2;
  const double a2 = sec.a1 + sec.span;
  struct Step {
    double along, exact;
    std::pair<int64_t, int64_t> p;
  };
  std::vector<Step> sweep;
  for (const auto& p : ThinRing(d.l, d.t, d.r, d.b)) {
    double px = static_cast<double>(p.first - cx), py = static_cast<double>(cy - p.second);
    if (w % 2 == 0 && p.first < cx) px += 1;
    if (h % 2 == 0 && p.second < cy) py -= 1;
    const double along = std::fmod(std::atan2(py, px) - sec.a1 + 4 * kPi, 2 * kPi);
    if (along > sec.span) continue;
    const double ex = static_cast<double>(p.first) - ox, ey = oy - static_cast<double>(p.second);
    if (along == sec.span && std::cos(a2) * ey - std::sin(a2) * ex > 0) continue;
    sweep.push_back({along, std::remainder(std::atan2(ey, ex) - sec.a1, 2 * kPi), p});
  }
  std::stable_sort(sweep.begin(), sweep.end(), [](const Step& u, const Step& v) {
    return u.along < v.along || (u.along == v.along && u.exact < v.exact);
  });
  if (!pie) {
    for (const Step& k : sweep) Plot(s, k.p.first, k.p.second, pen.color, rop2);
    return;
  }
  Pts poly{{cx, cy}};
  for (const Step& k : sweep) poly.push_back(k.p);
  // The brush: each edge's crossings of the rows it spans, [top, bottom).
  int64_t ylo = cy, yhi = cy;
  for (const auto& p : poly) ylo = std::min(ylo, p.second), yhi = std::max(yhi, p.second);
  ylo = std::max<int64_t>(ylo, s.cy0), yhi = std::min<int64_t>(yhi, int64_t{s.cy1} - 1);
  if (!bp.null && ylo <= yhi) {
    std::vector<std::vector<int64_t>> cross(static_cast<size_t>(yhi - ylo + 1));
    for (size_t i = 0; i < poly.size(); ++i) {
      auto [xa, ya] = poly[i];
      auto [xb, yb] = poly[(i + 1) % poly.size()];
      if (ya == yb) continue;
      if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
      for (int64_t y = std::max(ya, ylo); y < std::min(yb, yhi + 1); ++y) {
        const int64_t num = xa * (yb - ya) + (y - ya) * (xb - xa), den = yb - ya;
        cross[static_cast<size_t>(y - ylo)].push_back(num / den + (num % den > 0 ? 1 : 0));
      }
    }
    for (size_t k = 0; k < cross.size(); ++k) {
      std::vector<int64_t>& xs = cross[k];
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        BrushSpan(s, ylo + static_cast<int64_t>(k), xs[i], xs[i + 1], bp, rop2);
    }
  }
  // The edges' pixels as lines draw them (each without its last pixel, the
  // minor coordinate rounded to the nearer pixel, a tie to the smaller),
  // every pixel set once in the pen's colour, as the ellipse's outline is.
  std::vector<std::pair<int64_t, int64_t>> edge{{cx, cy}};
  for (size_t i = 0; poly.size() > 1 && i < poly.size(); ++i) {
    const auto [x0, y0] = poly[i];
    const auto [x1, y1] = poly[(i + 1) % poly.size()];
    const int64_t dx = x1 - x0, dy = y1 - y0, adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xmajor = adx >= ady;
    const int64_t n = xmajor ? adx : ady, amin = xmajor ? ady : adx;
    const int64_t sm = (xmajor ? dx : dy) < 0 ? -1 : 1, sn = (xmajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t c = sn > 0 ? n - 1 : n;
    for (int64_t k = 0; k < n; ++k) {
      const int64_t q = (2 * k * amin + c) / (2 * n);
      edge.emplace_back(xmajor ? x0 + sm * k : x0 + sn * q, xmajor ? y0 + sn * q : y0 + sm * k);
    }
  }
  std::sort(edge.begin(), edge.end());
  edge.erase(std::unique(edge.begin(), edge.end()), edge.end());
  for (const auto& [x, y] : edge) Plot(s, x, y, pen.color, rop2);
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
  } else if (pen.width == 1 && ThinOutlineFits(d.r - d.l, d.b - d.t)) {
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
  if (!pen.null && pen.width == 1 && ThinOutlineFits(d.r - d.l, d.b - d.t)) {
    DrawThinPieOrArc(sf, d, centreX, centreY, sec, fill, pen, bp, s.rop2);
    return TRUE;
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
  Damage(sf, dx, dy, dx + 1, dy + 1);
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
