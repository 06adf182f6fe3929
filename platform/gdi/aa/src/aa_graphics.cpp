// Anti-aliased drawing: shapes become closed contours (strokes become a union
// of segment quads and join wedges), which a scanline rasteriser fills with
// the non-zero rule. Coverage per pixel is exact horizontally and sampled on
// 16 sub-rows vertically; only rows and columns inside the bitmap are
// visited, so far-away geometry costs nothing.
#include "platform/aa_graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::aa {

namespace {

constexpr int kSubRows = 16;
// A miter is drawn while its tip stays within kMiterLimit half-widths of the vertex, that is while
// the cosine of half the join angle exceeds 1/kMiterLimit; sharper joins are bevelled.
constexpr double kMiterLimit = 10.0;
constexpr double kFlatness = 0.02;   // max chord error of curves, pixels
constexpr int kMaxCurveSegments = 4096;
constexpr double kPi = 3.14159265358979323846;

struct Pt {
    double x, y;
};
using Contour = std::vector<Pt>;

bool Finite(double v) { return std::isfinite(v); }

// Shoelace formula; with y pointing down, a positive area means clockwise on screen: the square
// (0,0),(1,0),(1,1),(0,1) gives +1.
double SignedArea(const Contour& c) {
    double a = 0;
    for (size_t i = 0, n = c.size(); i < n; ++i) {
        const Pt& p = c[i];
        const Pt& q = c[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5;
}

// Pieces of a stroke all turn the same way so that their union under the
// non-zero rule has no holes where they overlap.
void AddPiece(std::vector<Contour>& out, Contour c) {
    // With every piece winding the same way, overlaps add to a winding of 2 instead of cancelling
    // to 0.
    if (SignedArea(c) < 0) std::reverse(c.begin(), c.end());
    out.push_back(std::move(c));
}

// Segments per full turn for an ellipse whose larger radius is r.
int SegmentsPerTurn(double r) {
    // Radii at or below the flatness, and NaN, get the minimum of 8 segments.
    if (!(r > kFlatness)) return 8;
    // A chord spanning angle step sags r(1 - cos(step/2)) below the curve; solving for a sag of
    // kFlatness gives this step. For r = 100: step ≈ 0.04 and 2π/step ≈ 157.1, rounded up to 158
    // and then to the multiple of 4, 160.
    const double step = 2.0 * std::acos(1.0 - kFlatness / r);
    const double n = std::ceil(2.0 * kPi / step);
    int segs = n > kMaxCurveSegments ? kMaxCurveSegments : int(n);
    segs = std::max(8, (segs + 3) / 4 * 4);  // a multiple of 4 keeps both axes symmetric
    return segs;
}

// Parametric angle of the point where the ray at angle theta (radians, y
// down) meets the ellipse, unwrapped to lie within a quarter turn of theta.
double ParamAngle(double theta, double rx, double ry) {
    // A point at parametric angle p is (rx cos p, ry sin p), so its direction theta satisfies tan
    // p = rx tan theta / ry; atan2 keeps the quadrant.
    const double base = std::atan2(rx * std::sin(theta), ry * std::cos(theta));
    // Adds the whole turns that bring the result nearest theta: on a circle, theta = 2π + 0.1
    // gives 2π + 0.1, not 0.1, so sweeps stay monotone.
    return base + 2.0 * kPi * std::round((theta - base) / (2.0 * kPi));
}

// Points of an elliptic arc (angles in degrees, clockwise on screen).
std::vector<Pt> ArcPoints(double cx, double cy, double rx, double ry, double startDeg, double sweepDeg) {
    sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
    const double t0 = startDeg * kPi / 180.0;
    const double t1 = (startDeg + sweepDeg) * kPi / 180.0;
    double p0 = ParamAngle(t0, rx, ry);
    // A full turn is set to exactly ±2π from the start so the arc closes on itself.
    double p1 = std::fabs(sweepDeg) >= 360.0 ? p0 + (sweepDeg > 0 ? 2 * kPi : -2 * kPi) : ParamAngle(t1, rx, ry);
    const int perTurn = SegmentsPerTurn(std::max(std::fabs(rx), std::fabs(ry)));
    // The segment count scales with the share of a turn swept: a quarter turn at 160 per turn
    // takes 40. At least one segment, giving n + 1 points including both ends.
    const int n = std::max(1, int(std::ceil(std::fabs(p1 - p0) / (2 * kPi) * perTurn)));
    std::vector<Pt> pts;
    pts.reserve(size_t(n) + 1);
    for (int k = 0; k <= n; ++k) {
        const double a = p0 + (p1 - p0) * k / n;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
}

std::vector<Pt> EllipsePoints(double cx, double cy, double rx, double ry) {
    // The first point is not repeated; the contour closes implicitly from the last point back to
    // the first.
    const int n = SegmentsPerTurn(std::max(rx, ry));
    std::vector<Pt> pts;
    pts.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
}

// Outline of a polyline stroke: a quad per segment (flat caps) and a wedge
// on the outer side of each join (mitred, bevelled past the miter limit).
void StrokeContours(std::vector<Pt> pts, bool closed, double width, std::vector<Contour>& out) {
    // Drop repeated points: they have no direction.
    std::vector<Pt> p;
    p.reserve(pts.size());
    for (const Pt& q : pts)
        if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-9) p.push_back(q);
    // A closed polyline that repeats its first point would otherwise get a zero-length closing
    // segment.
    if (closed && p.size() > 2 && std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) <= 1e-9) p.pop_back();
    const size_t n = p.size();
    if (n < 2) return;
    // Two points closed would be one segment drawn back over itself, so they are stroked as one
    // open segment.
    if (n == 2) closed = false;
    const double hw = width / 2;
    const size_t segs = closed ? n : n - 1;
    std::vector<Pt> dir(segs);
    for (size_t i = 0; i < segs; ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % n];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        dir[i] = {(b.x - a.x) / len, (b.y - a.y) / len};
        // A direction that is not finite falls back to horizontal rather than putting NaN into the
        // outline.
        if (!Finite(dir[i].x) || !Finite(dir[i].y)) dir[i] = {1, 0};
        const Pt nrm{-dir[i].y * hw, dir[i].x * hw};
        AddPiece(out, {{a.x + nrm.x, a.y + nrm.y}, {b.x + nrm.x, b.y + nrm.y}, {b.x - nrm.x, b.y - nrm.y},
                       {a.x - nrm.x, a.y - nrm.y}});
    }
    // An open polyline has no joins at its ends, which keeps the caps flat. A closed one joins at
    // every vertex, and the wrap-around index picks the last segment for vertex 0.
    const size_t firstJoin = closed ? 0 : 1;
    const size_t lastJoin = closed ? n : n - 1;
    for (size_t v = firstJoin; v < lastJoin; ++v) {
        const Pt& d0 = dir[(v + segs - 1) % segs];
        const Pt& d1 = dir[v % segs];
        const double cross = d0.x * d1.y - d0.y * d1.x;
        if (std::fabs(cross) < 1e-12) continue;  // straight on, or a full reversal
        // side picks the outside of the turn: right then down (d0 = (1,0), d1 = (0,1)) gives cross
        // = 1, so o0 = (0,-1) and o1 = (1,0), up and right.
        const double side = cross > 0 ? -1.0 : 1.0;
        const Pt o0{side * -d0.y, side * d0.x};
        const Pt o1{side * -d1.y, side * d1.x};
        const Pt& c = p[v];
        const Pt a{c.x + o0.x * hw, c.y + o0.y * hw};
        const Pt b{c.x + o1.x * hw, c.y + o1.y * hw};
        double mx = o0.x + o1.x, my = o0.y + o1.y;
        const double ml = std::hypot(mx, my);
        // Cosine of half the angle between the outer normals. In the example m = (1,-1) and
        // cosHalf ≈ 0.707, so a miter is drawn; reach = hw·√2 puts its tip at c + (hw, -hw), the
        // outer corner where the two quads would meet.
        const double cosHalf = ml > 1e-12 ? (mx * o0.x + my * o0.y) / ml : 0.0;
        if (cosHalf > 1.0 / kMiterLimit) {
            mx /= ml;
            my /= ml;
            const double reach = hw / cosHalf;
            AddPiece(out, {c, a, {c.x + mx * reach, c.y + my * reach}, b});
        } else {
            // Past the limit, the triangle between the two outer corners fills the notch.
            AddPiece(out, {c, a, b});
        }
    }
}

// Stored from its top: x0 at y0, x advancing by slope per unit of y down to y1; dir is +1 for an
// edge going down, -1 going up, summed into the winding number.
struct Edge {
    double x0, y0, y1, slope;
    int dir;
};

struct Crossing {
    double x;
    int dir;
};

// Fills contours with the non-zero rule; calls blend(y, x, coverage 0..1)
// for each touched pixel of the w x h bitmap.
template <class Blend>
void Rasterize(const std::vector<Contour>& contours, int w, int h, bool antialias, Blend&& blend) {
    if (w <= 0 || h <= 0) return;
    std::vector<Edge> edges;
    for (const Contour& c : contours) {
        for (size_t i = 0, n = c.size(); i < n; ++i) {
            const Pt& a = c[i];
            const Pt& b = c[(i + 1) % n];
            if (a.y == b.y) continue;
            const bool down = b.y > a.y;
            const Pt& top = down ? a : b;
            const Pt& bot = down ? b : a;
            // Edges wholly above row 0 or below the bitmap stop here, so far-away geometry costs
            // only this test.
            if (bot.y <= 0 || top.y >= h) continue;  // never crosses a visible row
            const double slope = (bot.x - top.x) / (bot.y - top.y);
            if (!Finite(slope)) continue;  // so flat that no sub-row can tell it from horizontal
            edges.push_back({top.x, top.y, bot.y, slope, down ? 1 : -1});
        }
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    double ymax = 0;
    for (const Edge& e : edges) ymax = std::max(ymax, e.y1);
    const int rowEnd = int(std::min<double>(h, std::ceil(ymax)));

    // cover holds each pixel's partial coverage; delta holds steps of full coverage that a running
    // sum spreads between a span's ends. The two spare slots keep a span ending at x = w, and the
    // clearing at maxX + 1, in bounds.
    std::vector<float> cover(size_t(w) + 2, 0.0f), delta(size_t(w) + 2, 0.0f);
    std::vector<size_t> active;
    std::vector<Crossing> xs;
    size_t next = 0;
    const int subRows = antialias ? kSubRows : 1;
    const float weight = 1.0f / float(subRows);
    int row = int(std::max(0.0, std::floor(edges.front().y0)));
    while (row < rowEnd) {
        const double rowTop = row, rowBottom = row + 1.0;
        while (next < edges.size() && edges[next].y0 < rowBottom) active.push_back(next++);
        active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].y1 <= rowTop; }),
                     active.end());
        if (active.empty()) {
            if (next >= edges.size()) break;
            // A gap between shapes is crossed in one jump to the next edge's row, always at least
            // one row forward.
            row = std::max(row + 1, int(std::min<double>(rowEnd, std::floor(edges[next].y0))));
            continue;
        }
        int minX = w, maxX = -1;
        for (int s = 0; s < subRows; ++s) {
            const double sy = antialias ? rowTop + (s + 0.5) / subRows : rowTop + 0.5;
            xs.clear();
            for (size_t i : active) {
                const Edge& e = edges[i];
                // Half-open in y, so at a vertex shared by two edges only one of them crosses the
                // sample line.
                if (e.y0 <= sy && sy < e.y1) {
                    const double x = e.x0 + (sy - e.y0) * e.slope;
                    // An infinite x becomes a huge finite one of the same sign, keeping the sort
                    // well defined; the clamp below bounds it.
                    xs.push_back({Finite(x) ? x : (x > 0 ? 1e300 : -1e300), e.dir});
                }
            }
            if (xs.size() < 2) continue;
            std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int wind = 0;
            double start = 0;
            for (const Crossing& c : xs) {
                const int before = wind;
                wind += c.dir;
                // Non-zero rule: a span starts where the winding leaves 0 and ends where it
                // returns to 0, whatever the count in between.
                if (before == 0 && wind != 0) {
                    start = c.x;
                } else if (before != 0 && wind == 0) {
                    double xa = start, xb = c.x;
                    if (!antialias) {  // pixels whose centre lies in the span
                        // Pixel i is filled when its centre i + 0.5 lies in [xa, xb): a span from
                        // 2.3 to 5.7 becomes 2 to 6, pixels 2 to 5.
                        xa = std::ceil(xa - 0.5);
                        xb = std::ceil(xb - 0.5);
                    }
                    xa = std::clamp(xa, 0.0, double(w));
                    xb = std::clamp(xb, 0.0, double(w));
                    if (!(xb > xa)) continue;
                    const int i0 = int(xa), i1 = int(xb);
                    // A span within one pixel adds only its width. From 2.25 to 5.5, pixel 2 gets
                    // 0.75, pixels 3 and 4 get 1 through delta[3] and delta[5], and pixel 5 gets
                    // 0.5, each times weight.
                    if (i0 == i1) {
                        cover[size_t(i0)] += float(xb - xa) * weight;
                    } else {
                        cover[size_t(i0)] += float(i0 + 1 - xa) * weight;
                        delta[size_t(i0) + 1] += weight;
                        delta[size_t(i1)] -= weight;
                        cover[size_t(i1)] += float(xb - i1) * weight;
                    }
                    minX = std::min(minX, i0);
                    maxX = std::max(maxX, std::min(i1, w - 1));
                }
            }
        }
        float run = 0;
        for (int x = minX; x <= maxX; ++x) {
            run += delta[size_t(x)];
            // Each slot is zeroed as it is read, so both arrays start the next row clean.
            const float c = std::min(1.0f, cover[size_t(x)] + run);
            cover[size_t(x)] = 0;
            delta[size_t(x)] = 0;
            // Coverage under 1e-4 is skipped as too faint to count.
            if (c > 1e-4f) blend(row, x, c);
        }
        if (maxX >= minX) {
            // A span ending at x = w leaves entries one past maxX, which the loop above never
            // reached.
            cover[size_t(maxX) + 1] = 0;
            delta[size_t(maxX) + 1] = 0;
        }
        ++row;
    }
}

inline uint32_t BlendOver(uint32_t dst, ARGB src, unsigned alpha) {
    // The result is always opaque; the destination's own alpha is never read.
    if (alpha >= 255) return 0xFF000000u | (src & 0xFFFFFFu);
    const unsigned inv = 255 - alpha;
    auto ch = [&](int shift) {
        const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        // Rounded division by 255: source 255 over 0 at alpha 128 gives (32640 + 127) / 255 = 128.
        return ((s * alpha + d * inv + 127) / 255) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

}  // namespace

struct Graphics::Shape {
    std::vector<Contour> contours;
};

// ---------------------------------------------------------------------------
// Brushes

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : c1_(c1), c2_(c2) {
    const double dx = double(p2.X) - p1.X, dy = double(p2.Y) - p1.Y;
    const double len2 = dx * dx + dy * dy;
    // Coincident or non-finite points leave the brush invalid, and it then paints c1 everywhere.
    if (Finite(dx) && Finite(dy) && len2 > 0 && Finite(len2)) {
        ox_ = p1.X;
        oy_ = p1.Y;
        // Dividing by the squared length makes t the projection in units of the whole vector: p1 =
        // (0,0), p2 = (10,0) give dx_ = 0.1, so x = 5 maps to t = 0.5.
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
            // Mirrored from the top-right corner: t is 0 there, 1 at the bottom-left and 0.5 at
            // the other two corners.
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
    // Tiling wraps t into [0, 1): t = 1.25 becomes 0.25, and t = 1 becomes 0, so the colour jumps
    // back to c1 at the far end.
    t -= std::floor(t);  // WrapModeTile
    auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (double(b) - a) * t)); };
    return Color(mix(c1_.GetA(), c2_.GetA()), mix(c1_.GetR(), c2_.GetR()), mix(c1_.GetG(), c2_.GetG()),
                 mix(c1_.GetB(), c2_.GetB()));
}

// ---------------------------------------------------------------------------
// Graphics

Graphics::Graphics(const GdiPixels& pixels) : px_(pixels) {
    // A pixel buffer that is missing, empty, or has rows shorter than width × 4 bytes is replaced
    // by an empty one; every Fill then draws nothing and returns Ok.
    if (!px_.bits || px_.width <= 0 || px_.height <= 0 || px_.stride < px_.width * 4) px_ = GdiPixels{nullptr, 0, 0, 0};
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
    switch (mode) {
        case SmoothingModeDefault:
        case SmoothingModeHighSpeed:
        case SmoothingModeNone:
            // Only two modes remain: the low-quality ones draw aliased, the high-quality ones
            // anti-aliased.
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
    if (brush.IsSolid()) {
        const Color c = brush.ColorAt(0, 0);
        const ARGB argb = c.GetValue();
        const float a = c.GetA();
        Rasterize(shape.contours, px_.width, px_.height, aa, [&](int y, int x, float cov) {
            // The brush alpha scaled by coverage: an opaque colour at half coverage blends at 128.
            const unsigned alpha = unsigned(a * cov + 0.5f);
            if (!alpha) return;
            uint32_t* p = reinterpret_cast<uint32_t*>(base + size_t(y) * stride) + x;
            *p = BlendOver(*p, argb, alpha);
        });
    } else {
        Rasterize(shape.contours, px_.width, px_.height, aa, [&](int y, int x, float cov) {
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
    // A negative width draws as its absolute value.
    width = std::fabs(width);
    if (width == 0) width = 1;  // a zero-width pen draws one pixel wide
    std::vector<Pt> pts;
    pts.reserve(size_t(count));
    // Pixel centres sit on integer coordinates: shift by half a pixel so the
    // rasteriser's pixel x covers [x, x + 1).
    for (int i = 0; i < count; ++i) pts.push_back({xy[2 * i] + 0.5, xy[2 * i + 1] + 0.5});
    Shape shape;
    StrokeContours(std::move(pts), closed, width, shape.contours);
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
    // Every point is checked before this, so one bad point fails the call even when there are too
    // few to draw.
    if (count < 2) return Ok;
    return Stroke(pen, xy.data(), count, false);
}

namespace {
bool FiniteBox(float x, float y, float w, float h) { return Finite(x) && Finite(y) && Finite(w) && Finite(h); }
}  // namespace

Status Graphics::DrawEllipse(const Pen& pen, float x, float y, float width, float height) {
    if (!FiniteBox(x, y, width, height)) return InvalidParameter;
    // A zero width or height still strokes, as a flat ellipse; only negative sizes draw nothing.
    if (width < 0 || height < 0) return Ok;
    // No half-pixel shift here, because Stroke adds it to every point.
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
    shape.contours.push_back(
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
    Contour c = ArcPoints(cx, cy, width / 2.0, height / 2.0, startAngle, sweepAngle);
    // A partial sweep closes through the centre to form the wedge; a full turn stays a plain
    // ellipse.
    if (std::fabs(sweepAngle) < 360.0f) c.push_back({cx, cy});
    shape.contours.push_back(std::move(c));
    return Fill(brush, shape);
}

Status Graphics::FillRectangle(const Brush& brush, float x, float y, float width, float height) {
    if (!FiniteBox(x, y, width, height)) return InvalidParameter;
    if (width <= 0 || height <= 0) return Ok;
    // Without anti-aliasing, x = 2 and width = 3 give the span 2.5 to 5.5, whose pixel centres
    // 2.5, 3.5 and 4.5 lie inside, so pixels 2, 3 and 4 are filled.
    const double x0 = double(x) + 0.5, y0 = double(y) + 0.5;
    const double x1 = x0 + width, y1 = y0 + height;
    Shape shape;
    shape.contours.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    return Fill(brush, shape);
}

}  // namespace plat::aa
