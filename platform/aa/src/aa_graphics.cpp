// Anti-aliased drawing: shapes become closed contours (strokes become a union
// of segment quads and join wedges, all turning the same way).
//  - Smoothed: a signed-area accumulation rasteriser (exact area coverage,
//    the non-zero rule as |winding area| limited to 1, as FreeType's and
//    AGG's rasterisers do). Its cost follows the edges' length in pixels, so
//    dense polylines stay cheap.
//  - Not smoothed: scanlines through the pixel centres, non-zero rule.
// Edges are clipped to the bitmap first, so far-away geometry costs nothing.
#include "platform/aa/aa_graphics.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace plat::aa {

namespace {

constexpr double kMiterLimit = 10.0;
constexpr double kFlatness = 0.02;  // max chord error of curves, pixels
constexpr int kMaxCurveSegments = 4096;
constexpr double kPi = 3.14159265358979323846;

struct Pt {
  double x, y;
};
using Points = std::vector<Pt>;

bool Finite(double v) { return std::isfinite(v); }

// Closed contours stored flat: contour k is pts[ends[k-1] .. ends[k]).
struct Outline {
  std::vector<Pt> pts;
  std::vector<size_t> ends;

  void Add(const Pt* p, size_t n) {
    if (n < 3) return;
    pts.insert(pts.end(), p, p + n);
    ends.push_back(pts.size());
  }
  void Add(const Points& p) { Add(p.data(), p.size()); }

  // f(a, b) for every edge of every contour.
  template <class F>
  void ForEachEdge(F&& f) const {
    size_t begin = 0;
    for (size_t end : ends) {
      for (size_t i = begin; i < end; ++i) f(pts[i], pts[i + 1 < end ? i + 1 : begin]);
      begin = end;
    }
  }
};

// Pieces of a stroke all turn the same way so that their union under the
// non-zero rule has no holes where they overlap.
void AddPiece(Outline& out, std::initializer_list<Pt> piece) {
  Pt c[4];
  size_t n = 0;
  for (const Pt& p : piece) c[n++] = p;
  double area = 0;
  for (size_t i = 0; i < n; ++i) area += c[i].x * c[(i + 1) % n].y - c[(i + 1) % n].x * c[i].y;
  if (area < 0) std::reverse(c, c + n);
  out.Add(c, n);
}

// Segments per full turn for an ellipse whose larger radius is r.
int SegmentsPerTurn(double r) {
  if (!(r > kFlatness)) return 8;
  const double step = 2.0 * std::acos(1.0 - kFlatness / r);
  const double n = std::ceil(2.0 * kPi / step);
  int segs = n > kMaxCurveSegments ? kMaxCurveSegments : int(n);
  segs = std::max(8, (segs + 3) / 4 * 4);  // a multiple of 4 keeps both axes symmetric
  return segs;
}

// Parametric angle of the point where the ray at angle theta (radians, y
// down) meets the ellipse, unwrapped to lie within a quarter turn of theta.
double ParamAngle(double theta, double rx, double ry) {
  const double base = std::atan2(rx * std::sin(theta), ry * std::cos(theta));
  return base + 2.0 * kPi * std::round((theta - base) / (2.0 * kPi));
}

// Points of an elliptic arc (angles in degrees, clockwise on screen).
Points ArcPoints(double cx, double cy, double rx, double ry, double startDeg, double sweepDeg) {
  sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
  const double t0 = startDeg * kPi / 180.0;
  const double t1 = (startDeg + sweepDeg) * kPi / 180.0;
  double p0 = ParamAngle(t0, rx, ry);
  double p1 = std::fabs(sweepDeg) >= 360.0 ? p0 + (sweepDeg > 0 ? 2 * kPi : -2 * kPi) : ParamAngle(t1, rx, ry);
  const int perTurn = SegmentsPerTurn(std::max(std::fabs(rx), std::fabs(ry)));
  const int n = std::max(1, int(std::ceil(std::fabs(p1 - p0) / (2 * kPi) * perTurn)));
  Points pts;
  pts.reserve(size_t(n) + 1);
  for (int k = 0; k <= n; ++k) {
    const double a = p0 + (p1 - p0) * k / n;
    pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return pts;
}

Points EllipsePoints(double cx, double cy, double rx, double ry) {
  const int n = SegmentsPerTurn(std::max(rx, ry));
  Points pts;
  pts.reserve(size_t(n));
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return pts;
}

// Outline of a polyline stroke: a quad per segment (flat caps) and a wedge
// on the outer side of each join (mitred, bevelled past the miter limit).
void StrokeOutline(const Points& pts, bool closed, double width, Outline& out) {
  // Drop repeated points: they have no direction.
  Points p;
  p.reserve(pts.size());
  for (const Pt& q : pts)
    if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-9) p.push_back(q);
  if (closed && p.size() > 2 && std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) <= 1e-9) p.pop_back();
  const size_t n = p.size();
  if (n < 2) return;
  if (n == 2) closed = false;
  const double hw = width / 2;
  const size_t segs = closed ? n : n - 1;
  out.pts.reserve(out.pts.size() + segs * 8);
  out.ends.reserve(out.ends.size() + segs * 2);
  std::vector<Pt> dir(segs);
  for (size_t i = 0; i < segs; ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % n];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    dir[i] = {(b.x - a.x) / len, (b.y - a.y) / len};
    if (!Finite(dir[i].x) || !Finite(dir[i].y)) dir[i] = {1, 0};
    const Pt nrm{-dir[i].y * hw, dir[i].x * hw};
    AddPiece(out, {{a.x + nrm.x, a.y + nrm.y},
                   {b.x + nrm.x, b.y + nrm.y},
                   {b.x - nrm.x, b.y - nrm.y},
                   {a.x - nrm.x, a.y - nrm.y}});
  }
  const size_t firstJoin = closed ? 0 : 1;
  const size_t lastJoin = closed ? n : n - 1;
  for (size_t v = firstJoin; v < lastJoin; ++v) {
    const Pt& d0 = dir[(v + segs - 1) % segs];
    const Pt& d1 = dir[v % segs];
    const double cross = d0.x * d1.y - d0.y * d1.x;
    if (std::fabs(cross) < 1e-12) continue;  // straight on, or a full reversal
    const double side = cross > 0 ? -1.0 : 1.0;
    const Pt o0{side * -d0.y, side * d0.x};
    const Pt o1{side * -d1.y, side * d1.x};
    const Pt& c = p[v];
    const Pt a{c.x + o0.x * hw, c.y + o0.y * hw};
    const Pt b{c.x + o1.x * hw, c.y + o1.y * hw};
    double mx = o0.x + o1.x, my = o0.y + o1.y;
    const double ml = std::hypot(mx, my);
    const double cosHalf = ml > 1e-12 ? (mx * o0.x + my * o0.y) / ml : 0.0;
    if (cosHalf > 1.0 / kMiterLimit) {
      mx /= ml;
      my /= ml;
      const double reach = hw / cosHalf;
      AddPiece(out, {c, a, {c.x + mx * reach, c.y + my * reach}, b});
    } else {
      AddPiece(out, {c, a, b});
    }
  }
}

struct Edge {
  double x0, y0, y1, slope;
  int dir;
};

struct Crossing {
  double x;
  int dir;
};

// Fills contours with the non-zero rule by scanlines through the pixel
// centres: a pixel is in (coverage 1) when its centre is. Calls blend(y, x,
// 1) for each such pixel of the w x h bitmap.
template <class Blend>
void RasterizeScanlines(const Outline& outline, int w, int h, Blend&& blend) {
  if (w <= 0 || h <= 0) return;
  std::vector<Edge> edges;
  outline.ForEachEdge([&](const Pt& a, const Pt& b) {
    if (a.y == b.y) return;
    const bool down = b.y > a.y;
    const Pt& top = down ? a : b;
    const Pt& bot = down ? b : a;
    if (bot.y <= 0 || top.y >= h) return;  // never crosses a visible row
    const double slope = (bot.x - top.x) / (bot.y - top.y);
    if (!Finite(slope)) return;  // so flat that no row centre can meet it
    edges.push_back({top.x, top.y, bot.y, slope, down ? 1 : -1});
  });
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  double ymax = 0;
  for (const Edge& e : edges) ymax = std::max(ymax, e.y1);
  const int rowEnd = int(std::min<double>(h, std::ceil(ymax)));

  std::vector<int> delta(size_t(w) + 1, 0);
  std::vector<size_t> active;
  std::vector<Crossing> xs;
  size_t next = 0;
  int row = int(std::max(0.0, std::floor(edges.front().y0)));
  while (row < rowEnd) {
    const double sy = row + 0.5;  // the row's pixel centres
    while (next < edges.size() && edges[next].y0 <= sy) active.push_back(next++);
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].y1 <= sy; }),
                 active.end());
    if (active.empty()) {
      if (next >= edges.size()) break;
      row = std::max(row + 1, int(std::min<double>(rowEnd, std::floor(edges[next].y0))));
      continue;
    }
    xs.clear();
    for (size_t i : active) {
      const Edge& e = edges[i];
      const double x = e.x0 + (sy - e.y0) * e.slope;
      xs.push_back({Finite(x) ? x : (x > 0 ? 1e300 : -1e300), e.dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int minX = w, maxX = -1;
    int wind = 0;
    double start = 0;
    for (const Crossing& c : xs) {
      const int before = wind;
      wind += c.dir;
      if (before == 0 && wind != 0) {
        start = c.x;
      } else if (before != 0 && wind == 0) {
        // The pixels whose centre x + 0.5 lies in [start, c.x).
        const double xa = std::clamp(std::ceil(start - 0.5), 0.0, double(w));
        const double xb = std::clamp(std::ceil(c.x - 0.5), 0.0, double(w));
        if (!(xb > xa)) continue;
        const int i0 = int(xa), i1 = int(xb);
        delta[size_t(i0)] += 1;
        delta[size_t(i1)] -= 1;
        minX = std::min(minX, i0);
        maxX = std::max(maxX, i1 - 1);
      }
    }
    int run = 0;
    for (int x = minX; x <= maxX; ++x) {
      run += delta[size_t(x)];
      delta[size_t(x)] = 0;
      if (run > 0) blend(row, x, 1.0f);
    }
    if (maxX >= minX) delta[size_t(maxX) + 1] = 0;
    ++row;
  }
}

// Signed-area accumulation over a box of the bitmap, [bx0, bx0 + bw) x
// [by0, by0 + bh): each edge adds, per cell it crosses, the signed area to
// its right within that row; a running sum along the row gives the coverage.
class AreaAccumulator {
 public:
  // Cells are marked touched in blocks of kBlockCells along a row; a row's
  // running sum is constant over a block no edge touched, so Emit passes it
  // in one step.
  static constexpr int kBlockShift = 3;
  static constexpr int kBlockCells = 1 << kBlockShift;
  static int BlocksPerRow(int bw) { return (bw + 2 + kBlockCells - 1) >> kBlockShift; }

  // cells: at least (bw + 2) * bh zeros, touched: at least BlocksPerRow(bw) *
  // bh zeros; both left zeroed again by Emit.
  AreaAccumulator(float* cells, uint8_t* touched, int bx0, int by0, int bw, int bh)
      : cells_(cells), touched_(touched), bx0_(bx0), by0_(by0), bw_(bw), bh_(bh), blocks_(BlocksPerRow(bw)) {}

  // An edge in bitmap coordinates; clipped here.
  void AddEdge(double x0, double y0, double x1, double y1) {
    x0 -= bx0_, x1 -= bx0_, y0 -= by0_, y1 -= by0_;
    if (y0 == y1) return;
    const double top = 0, bottom = bh_;
    if ((y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom)) return;
    // Vertical clip.
    auto xAt = [&](double y) { return x0 + (x1 - x0) * ((y - y0) / (y1 - y0)); };
    double ya = y0, yb = y1, xa = x0, xb = x1;
    if (ya < top)
      xa = xAt(top), ya = top;
    else if (ya > bottom)
      xa = xAt(bottom), ya = bottom;
    if (yb < top)
      xb = xAt(top), yb = top;
    else if (yb > bottom)
      xb = xAt(bottom), yb = bottom;
    if (ya == yb) return;
    const double right = bw_;
    if (xa >= 0 && xb >= 0 && xa <= right && xb <= right) {
      Line(xa, ya, xb, yb);
      return;
    }
    // Horizontal clip: split where the edge crosses x = 0 or x = bw; the
    // parts outside run along that border (left of the box they still
    // cover everything to their right).
    double ys[4] = {ya, 0, 0, yb};
    int n = 1;
    auto cut = [&](double xc) {
      if ((xa < xc) != (xb < xc) && xa != xc && xb != xc) ys[n++] = ya + (yb - ya) * ((xc - xa) / (xb - xa));
    };
    cut(0.0);
    cut(right);
    ys[n++] = yb;
    if (n == 4 && (ys[2] - ys[1]) * (yb - ya) < 0) std::swap(ys[1], ys[2]);
    for (int i = 0; i + 1 < n; ++i) {
      const double s0 = ys[i], s1 = ys[i + 1];
      if (s0 == s1) continue;
      const double xm = xa + (xb - xa) * (((s0 + s1) * 0.5 - ya) / (yb - ya));
      double p0 = xa + (xb - xa) * ((s0 - ya) / (yb - ya));
      double p1 = xa + (xb - xa) * ((s1 - ya) / (yb - ya));
      if (xm <= 0)
        p0 = p1 = 0;
      else if (xm >= right)
        p0 = p1 = right;
      Line(std::clamp(p0, 0.0, right), s0, std::clamp(p1, 0.0, right), s1);
    }
  }

  // Calls blend(y, x, coverage) for every pixel of the box with coverage,
  // and clears the cells.
  template <class Blend>
  void Emit(Blend&& blend) {
    for (int r = 0; r < bh_; ++r) {
      float* row = cells_ + size_t(r) * size_t(bw_ + 2);
      uint8_t* marks = touched_ + size_t(r) * size_t(blocks_);
      float acc = 0;
      for (int b = 0; b < blocks_; ++b) {
        const int c0 = b << kBlockShift;
        const int c1 = std::min(bw_, c0 + kBlockCells);
        if (marks[b]) {
          marks[b] = 0;
          for (int c = c0; c < c1; ++c) {
            acc += row[c];
            row[c] = 0;
            const float cov = std::min(1.0f, std::fabs(acc));
            if (cov > 1.0f / 512) blend(by0_ + r, bx0_ + c, cov);
          }
        } else {
          // All cells zero: the same coverage throughout.
          const float cov = std::min(1.0f, std::fabs(acc));
          if (cov > 1.0f / 512)
            for (int c = c0; c < c1; ++c) blend(by0_ + r, bx0_ + c, cov);
        }
      }
      row[bw_] = row[bw_ + 1] = 0;
    }
  }

 private:
  // A clipped edge: 0 <= x <= bw, 0 <= y <= bh.
  void Line(double px0, double py0, double px1, double py1) {
    float dir = 1.0f;
    if (py0 > py1) {
      std::swap(px0, px1);
      std::swap(py0, py1);
      dir = -1.0f;
    }
    const double dxdy = (px1 - px0) / (py1 - py0);
    double x = px0;
    const int yStart = std::max(0, int(std::floor(py0)));
    const int yEnd = std::min(bh_, int(std::ceil(py1)));
    for (int y = yStart; y < yEnd; ++y) {
      float* row = cells_ + size_t(y) * size_t(bw_ + 2);
      uint8_t* marks = touched_ + size_t(y) * size_t(blocks_);
      const double dy = std::min(double(y + 1), py1) - std::max(double(y), py0);
      const double xnext = x + dxdy * dy;
      const float d = float(dy) * dir;
      double xl = x, xr = xnext;
      if (xl > xr) std::swap(xl, xr);
      xl = std::clamp(xl, 0.0, double(bw_));
      xr = std::clamp(xr, 0.0, double(bw_));
      // Both are >= 0: truncation is floor.
      const int il = int(xl);
      const double xlFloor = il;
      const int ir = int(xr) + (xr > double(int(xr)) ? 1 : 0);
      // Cells il .. max(ir, il + 1) take a share below.
      for (int blk = il >> kBlockShift, last = std::max(ir, il + 1) >> kBlockShift; blk <= last; ++blk) marks[blk] = 1;
      if (ir <= il + 1) {
        // Within one cell: the area right of the edge's mean x.
        const float xmf = float(0.5 * (xl + xr) - xlFloor);
        row[il] += d - d * xmf;
        row[il + 1] += d * xmf;
      } else {
        const double s = 1.0 / (xr - xl);
        const double xlf = xl - xlFloor;
        const double a0 = 0.5 * s * (1 - xlf) * (1 - xlf);
        const double xrf = xr - ir + 1;
        const double am = 0.5 * s * xrf * xrf;
        row[il] += float(d * a0);
        if (ir == il + 2) {
          row[il + 1] += float(d * (1 - a0 - am));
        } else {
          const double a1 = s * (1.5 - xlf);
          row[il + 1] += float(d * (a1 - a0));
          for (int xi = il + 2; xi < ir - 1; ++xi) row[xi] += float(d * s);
          const double a2 = a1 + (ir - il - 3) * s;
          row[ir - 1] += float(d * (1 - a2 - am));
        }
        row[ir] += float(d * am);
      }
      x = xnext;
    }
  }

  float* cells_;
  uint8_t* touched_;
  int bx0_, by0_, bw_, bh_;
  int blocks_;
};

// Rows per band: a band's cells stay in the cache while its edges are added.
constexpr int kBandRows = 32;

struct AreaEdge {
  double x0, y0, x1, y1;
  double ymin, ymax;
};

template <class Blend>
void RasterizeArea(const Outline& outline, int w, int h, std::vector<float>& cells, std::vector<uint8_t>& touched,
                   Blend&& blend) {
  if (w <= 0 || h <= 0 || outline.pts.empty()) return;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const Pt& p : outline.pts) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  if (!(maxX > 0) || !(maxY > 0) || !(minX < w) || !(minY < h)) return;
  // The box: nothing is left of the shape's leftmost point, and nothing
  // right of its rightmost is covered.
  const int bx0 = int(std::max(0.0, std::floor(minX)));
  const int by0 = int(std::max(0.0, std::floor(minY)));
  const int bx1 = int(std::min(double(w), std::ceil(maxX) + 1));
  const int by1 = int(std::min(double(h), std::ceil(maxY) + 1));
  if (bx1 <= bx0 || by1 <= by0) return;
  const int bw = bx1 - bx0;

  // Edges grouped by the band they start in (a counting sort).
  const int bands = (by1 - by0 + kBandRows - 1) / kBandRows;
  auto bandOf = [&](double y) { return y <= by0 ? 0 : std::min(bands - 1, int((y - by0) / kBandRows)); };
  std::vector<uint32_t> first(size_t(bands) + 1, 0);
  size_t count = 0;
  outline.ForEachEdge([&](const Pt& a, const Pt& b) {
    if (a.y == b.y) return;
    const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (hi <= by0 || lo >= by1) return;
    ++first[size_t(bandOf(lo)) + 1];
    ++count;
  });
  for (int i = 0; i < bands; ++i) first[size_t(i) + 1] += first[size_t(i)];
  std::vector<AreaEdge> edges(count);
  std::vector<uint32_t> fill(first.begin(), first.end() - 1);
  outline.ForEachEdge([&](const Pt& a, const Pt& b) {
    if (a.y == b.y) return;
    const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (hi <= by0 || lo >= by1) return;
    edges[fill[size_t(bandOf(lo))]++] = {a.x, a.y, b.x, b.y, lo, hi};
  });

  const size_t need = size_t(bw + 2) * kBandRows;
  if (cells.size() < need) cells.assign(need, 0.0f);
  const size_t needMarks = size_t(AreaAccumulator::BlocksPerRow(bw)) * kBandRows;
  if (touched.size() < needMarks) touched.assign(needMarks, 0);
  std::vector<size_t> active;
  size_t next = 0;
  for (int band = by0; band < by1; band += kBandRows) {
    const int rows = std::min(kBandRows, by1 - band);
    const double bandEnd = band + rows;
    while (next < edges.size() && edges[next].ymin < bandEnd) active.push_back(next++);
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].ymax <= band; }),
                 active.end());
    if (active.empty()) {
      if (next >= edges.size()) break;
      continue;
    }
    AreaAccumulator acc(cells.data(), touched.data(), bx0, band, bw, rows);
    for (size_t i : active) acc.AddEdge(edges[i].x0, edges[i].y0, edges[i].x1, edges[i].y1);
    acc.Emit(blend);
  }
}

inline uint32_t BlendOver(uint32_t dst, ARGB src, unsigned alpha) {
  if (alpha >= 255) return 0xFF000000u | (src & 0xFFFFFFu);
  const unsigned inv = 255 - alpha;
  auto ch = [&](int shift) {
    const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    return ((s * alpha + d * inv + 127) / 255) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

}  // namespace

struct Graphics::Shape {
  Outline outline;
};

// ---------------------------------------------------------------------------
// Brushes

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : c1_(c1), c2_(c2) {
  const double dx = double(p2.X) - p1.X, dy = double(p2.Y) - p1.Y;
  const double len2 = dx * dx + dy * dy;
  if (Finite(dx) && Finite(dy) && len2 > 0 && Finite(len2)) {
    ox_ = p1.X;
    oy_ = p1.Y;
    dx_ = dx / len2;
    dy_ = dy / len2;
    valid_ = true;
  }
}

LinearGradientBrush::LinearGradientBrush(const RectF& r, const Color& c1, const Color& c2, LinearGradientMode mode)
    : c1_(c1), c2_(c2) {
  const double x = r.X, y = r.Y, w = r.Width, h = r.Height;
  if (!Finite(x) || !Finite(y) || !Finite(w) || !Finite(h) || w <= 0 || h <= 0) return;
  switch (mode) {
    case LinearGradientModeHorizontal:
      ox_ = x, oy_ = y, dx_ = 1 / w, dy_ = 0;
      break;
    case LinearGradientModeVertical:
      ox_ = x, oy_ = y, dx_ = 0, dy_ = 1 / h;
      break;
    case LinearGradientModeForwardDiagonal:
      // Iso-colour lines parallel to the bottom-left/top-right diagonal.
      ox_ = x, oy_ = y, dx_ = 1 / (2 * w), dy_ = 1 / (2 * h);
      break;
    case LinearGradientModeBackwardDiagonal:
      ox_ = x + w, oy_ = y, dx_ = -1 / (2 * w), dy_ = 1 / (2 * h);
      break;
    default:
      return;
  }
  valid_ = true;
}

Color LinearGradientBrush::ColorAt(double x, double y) const {
  if (!valid_) return c1_;
  double t = (x - ox_) * dx_ + (y - oy_) * dy_;
  if (!Finite(t)) return c1_;
  t -= std::floor(t);  // WrapModeTile
  auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (double(b) - a) * t)); };
  return Color(mix(c1_.GetA(), c2_.GetA()), mix(c1_.GetR(), c2_.GetR()), mix(c1_.GetG(), c2_.GetG()),
               mix(c1_.GetB(), c2_.GetB()));
}

// ---------------------------------------------------------------------------
// Graphics

Status Startup(uintptr_t* token) {
  if (!token) return InvalidParameter;
  *token = 1;
  return Ok;
}

void Shutdown(uintptr_t) {}

Graphics::Graphics(const GdiPixels& pixels) : px_(pixels) {
  if (!px_.bits || px_.width <= 0 || px_.height <= 0 || px_.stride % 4 != 0 ||
      int64_t(px_.stride) < int64_t(px_.width) * 4)
    px_ = GdiPixels{nullptr, 0, 0, 0};
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  switch (mode) {
    case SmoothingModeDefault:
    case SmoothingModeHighSpeed:
    case SmoothingModeNone:
      mode_ = SmoothingModeNone;
      return Ok;
    case SmoothingModeHighQuality:
    case SmoothingModeAntiAlias:
      mode_ = SmoothingModeAntiAlias;
      return Ok;
    default:
      return InvalidParameter;
  }
}

Status Graphics::Fill(const Brush& brush, const Shape& shape) {
  if (!px_.bits) return Ok;
  const bool aa = mode_ == SmoothingModeAntiAlias;
  uint8_t* base = reinterpret_cast<uint8_t*>(px_.bits);
  const size_t stride = size_t(px_.stride);
  auto run = [&](auto&& blend) {
    if (aa)
      RasterizeArea(shape.outline, px_.width, px_.height, cells_, touched_, blend);
    else
      RasterizeScanlines(shape.outline, px_.width, px_.height, blend);
  };
  if (brush.IsSolid()) {
    const Color c = brush.ColorAt(0, 0);
    const ARGB argb = c.GetValue();
    const float a = c.GetA();
    run([&](int y, int x, float cov) {
      const unsigned alpha = unsigned(a * cov + 0.5f);
      if (!alpha) return;
      uint32_t* p = reinterpret_cast<uint32_t*>(base + size_t(y) * stride) + x;
      *p = BlendOver(*p, argb, alpha);
    });
  } else {
    run([&](int y, int x, float cov) {
      // The pixel's centre in drawing coordinates is (x, y).
      const Color c = brush.ColorAt(x, y);
      const unsigned alpha = unsigned(float(c.GetA()) * cov + 0.5f);
      if (!alpha) return;
      uint32_t* p = reinterpret_cast<uint32_t*>(base + size_t(y) * stride) + x;
      *p = BlendOver(*p, c.GetValue(), alpha);
    });
  }
  return Ok;
}

// xy holds count points (x, y) in drawing coordinates, already checked.
Status Graphics::Stroke(const Pen& pen, const double* xy, int count, bool closed) {
  double width = pen.GetWidth();
  if (!Finite(width)) return InvalidParameter;
  width = std::fabs(width);
  if (width == 0) width = 1;  // a zero-width pen draws one pixel wide
  Points pts;
  pts.reserve(size_t(count));
  // Pixel centres sit on integer coordinates: shift by half a pixel so the
  // rasteriser's pixel x covers [x, x + 1).
  for (int i = 0; i < count; ++i) pts.push_back({xy[2 * i] + 0.5, xy[2 * i + 1] + 0.5});
  Shape shape;
  StrokeOutline(pts, closed, width, shape.outline);
  return Fill(SolidBrush(pen.GetColor()), shape);
}

Status Graphics::DrawLine(const Pen& pen, float x1, float y1, float x2, float y2) {
  if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2)) return InvalidParameter;
  const double xy[4] = {x1, y1, x2, y2};
  return Stroke(pen, xy, 2, false);
}

Status Graphics::DrawLines(const Pen& pen, const PointF* points, int count) {
  if (!points || count < 0) return InvalidParameter;
  std::vector<double> xy;
  xy.reserve(size_t(count) * 2);
  for (int i = 0; i < count; ++i) {
    if (!Finite(points[i].X) || !Finite(points[i].Y)) return InvalidParameter;
    xy.push_back(points[i].X);
    xy.push_back(points[i].Y);
  }
  if (count < 2) return Ok;
  return Stroke(pen, xy.data(), count, false);
}

namespace {
bool FiniteBox(float x, float y, float w, float h) { return Finite(x) && Finite(y) && Finite(w) && Finite(h); }
}  // namespace

Status Graphics::DrawEllipse(const Pen& pen, float x, float y, float width, float height) {
  if (!FiniteBox(x, y, width, height)) return InvalidParameter;
  if (width < 0 || height < 0) return Ok;
  const auto pts = EllipsePoints(double(x) + width / 2.0, double(y) + height / 2.0, width / 2.0, height / 2.0);
  std::vector<double> xy;
  for (const Pt& p : pts) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  return Stroke(pen, xy.data(), int(pts.size()), true);
}

Status Graphics::FillEllipse(const Brush& brush, float x, float y, float width, float height) {
  if (!FiniteBox(x, y, width, height)) return InvalidParameter;
  if (width <= 0 || height <= 0) return Ok;
  Shape shape;
  shape.outline.Add(
      EllipsePoints(double(x) + width / 2.0 + 0.5, double(y) + height / 2.0 + 0.5, width / 2.0, height / 2.0));
  return Fill(brush, shape);
}

Status Graphics::DrawArc(const Pen& pen, float x, float y, float width, float height, float startAngle,
                         float sweepAngle) {
  if (!FiniteBox(x, y, width, height) || !Finite(startAngle) || !Finite(sweepAngle)) return InvalidParameter;
  if (width < 0 || height < 0 || sweepAngle == 0) return Ok;
  const auto pts =
      ArcPoints(double(x) + width / 2.0, double(y) + height / 2.0, width / 2.0, height / 2.0, startAngle, sweepAngle);
  std::vector<double> xy;
  for (const Pt& p : pts) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  return Stroke(pen, xy.data(), int(pts.size()), false);
}

Status Graphics::FillPie(const Brush& brush, float x, float y, float width, float height, float startAngle,
                         float sweepAngle) {
  if (!FiniteBox(x, y, width, height) || !Finite(startAngle) || !Finite(sweepAngle)) return InvalidParameter;
  if (width <= 0 || height <= 0 || sweepAngle == 0) return Ok;
  const double cx = double(x) + width / 2.0 + 0.5, cy = double(y) + height / 2.0 + 0.5;
  Shape shape;
  Points c = ArcPoints(cx, cy, width / 2.0, height / 2.0, startAngle, sweepAngle);
  if (std::fabs(sweepAngle) < 360.0f) c.push_back({cx, cy});
  shape.outline.Add(c);
  return Fill(brush, shape);
}

Status Graphics::FillRectangle(const Brush& brush, float x, float y, float width, float height) {
  if (!FiniteBox(x, y, width, height)) return InvalidParameter;
  if (width <= 0 || height <= 0) return Ok;
  const double x0 = double(x) + 0.5, y0 = double(y) + 0.5;
  const double x1 = x0 + width, y1 = y0 + height;
  Shape shape;
  const Pt box[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  shape.outline.Add(box, 4);
  return Fill(brush, shape);
}

}  // namespace plat::aa
