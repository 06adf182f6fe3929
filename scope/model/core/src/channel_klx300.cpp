#include "scope/model/core/channel_klx300.h"

#include <platform/gdi/gdi_bits.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <common/format/numtext.h>
#include <scope/model/gdiops/gdiops.h>

#include "model_math.h"
#include "scope/model/core/display_type.h"
#include "scope/model/core/horizontal.h"

using model_math::Clamp;

namespace {

constexpr int64_t kLimit = CChannel::kCoordinateLimit;

// Places the record's display points in time: x of point j relative to the
// grid's left edge.
struct TimeAxis {
  bool valid = false;
  int64_t t0 = 0;       // time of point 0 (ps)
  int64_t spacing = 0;  // ps between points
  int64_t position = 0;
  int64_t halfWidth = 0;
  double width = 0.0;
  double screenTime = 0.0;  // D x T x 1000: ps across the grid

  TimeAxis(const CDataDSO& rec, const RECT& grid, const CHorizontal& h, int displayType) {
    const int64_t w = static_cast<int64_t>(grid.right) - grid.left;
    const int64_t t = h.GetTimebase();
    const int64_t d = h.GetXDivisions();
    if (w < 0 || t <= 0 || d <= 0) return;
    t0 = model_math::SatSub(model_math::SatSub(rec.GetDisplayStart(), rec.GetStartRemainder()), rec.GetTriggerShift());
    spacing = rec.GetDisplayInterval(displayType);
    position = h.GetPosition();
    halfWidth = w / 2;
    width = static_cast<double>(w);
    screenTime = static_cast<double>(d) * static_cast<double>(t) * 1000.0;
    valid = true;
  }

  LONG X(int64_t j) const {
    const int64_t time = model_math::SatAdd(t0, j * spacing);
    const double dx = width * static_cast<double>(model_math::SatSub(time, position)) / screenTime;
    return static_cast<LONG>(
        Clamp<int64_t>(halfWidth + Clamp<int64_t>(model_math::Round64(dx), -kLimit, kLimit), -kLimit, kLimit));
  }
};

// The grid-relative row of a sample of the record at the channel's scale and
// position.
struct LevelScale {
  bool valid = false;
  double k = 0.0;
  int64_t height = 0;
  int64_t position = 0;

  LevelScale(const CDataDSO& rec, const RECT& grid, double voltsPerDiv, int64_t channelPosition)
      : k(rec.GetCaptureScale() / voltsPerDiv),
        height(static_cast<int64_t>(grid.bottom) - grid.top),
        position(channelPosition) {
    valid = voltsPerDiv != 0.0 && std::isfinite(k);
  }
  LONG operator()(int16_t sample) const {
    const int64_t v = model_math::SatToInt32(sample * k);
    return static_cast<LONG>(Clamp<int64_t>((100 - v - position) * height / 200, -kLimit, kLimit));
  }
};

// Sets the x of points first..last, whose ends' x are given. The time of
// point j only grows (or only falls) with j, and every step from it to x
// keeps the order, so two points with the same x have it for every point
// between them: a part whose ends agree is filled without working out its
// inner points, any other part is split in halves. Every x is the one the
// axis gives for its point; most of a long record's points share a column.
void FillAxis(const TimeAxis& axis, POINT* points, int64_t first, int64_t last, LONG xFirst, LONG xLast) {
  while (true) {
    if (xFirst == xLast) {
      for (int64_t j = first; j <= last; ++j) points[j].x = xFirst;
      return;
    }
    points[first].x = xFirst;
    points[last].x = xLast;
    if (last - first <= 1) return;
    const int64_t mid = first + (last - first) / 2;
    const LONG xMid = axis.X(mid);
    FillAxis(axis, points, first, mid, xFirst, xMid);
    first = mid;  // the upper half, without another call
    xFirst = xMid;
  }
}

// The axis's x of a point without its division, where that is sure to give
// the same: x = halfWidth + round(width x d / screenTime) with d = t0 +
// j x spacing - position. Over a record whose d stays exact in a double and
// whose x stays far inside the limits, d x (width / screenTime) lies within
// a few units in the last place of the quotient, so it rounds the same
// unless it is that close to a half; there the axis itself is asked.
class FastAxis {
 public:
  FastAxis(const TimeAxis& axis, int64_t count) : m_axis(axis) {
    constexpr int64_t kExact = int64_t{1} << 53;
    int64_t span = 0, last = 0;
    if (!axis.valid || axis.spacing <= 0 || count < 1 || __builtin_mul_overflow(count - 1, axis.spacing, &span) ||
        __builtin_add_overflow(axis.t0, span, &last) || __builtin_sub_overflow(axis.t0, axis.position, &m_base) ||
        __builtin_sub_overflow(last, axis.position, &last) || m_base <= -kExact || last >= kExact)
      return;
    m_rate = axis.width / axis.screenTime;
    m_spacing = axis.spacing;
    const double ends[] = {static_cast<double>(m_base) * m_rate, static_cast<double>(last) * m_rate};
    for (const double a : ends)
      if (!(std::fabs(a) < 0x1p40)) return;
    m_ok = std::isfinite(m_rate) && m_rate >= 0.0;
  }
  bool ok() const { return m_ok; }
  double rate() const { return m_rate; }
  int64_t base() const { return m_base; }

  LONG X(int64_t j) const {
    const double a = static_cast<double>(m_base + j * m_spacing) * m_rate;
    const double whole = std::floor(a), part = a - whole;
    if (std::fabs(part - 0.5) <= std::fabs(a) * 0x1p-49 + 0x1p-60) return m_axis.X(j);
    const int64_t r = static_cast<int64_t>(whole) + (part > 0.5 ? 1 : 0);
    return static_cast<LONG>(Clamp<int64_t>(m_axis.halfWidth + Clamp<int64_t>(r, -kLimit, kLimit), -kLimit, kLimit));
  }

 private:
  const TimeAxis& m_axis;
  bool m_ok = false;
  int64_t m_base = 0, m_spacing = 0;
  double m_rate = 0.0;
};

// The columns of a record's count points: counts[c] of them at x0 + c, in
// order. False where x would reach a limit or skip a column.
bool ColumnCounts(const TimeAxis& axis, int64_t count, std::vector<uint32_t>& counts, LONG& x0) {
  const FastAxis fast(axis, count);
  if (!fast.ok()) return false;
  const LONG first = fast.X(0), last = fast.X(count - 1);
  if (first <= -kLimit || last >= kLimit || last < first || last - first >= count) return false;
  counts.resize(static_cast<size_t>(last - first) + 1);
  // Where x crosses a column's right edge: the point index e at which the
  // product reaches x - halfWidth + 0.5. Points less than a column apart
  // (by more than the roundings of x, at most 2^-10 of a column this far
  // from the limits) leave no column without one; then an e far enough
  // from a whole number (by more than its own rounding and the products'
  // distance from the edge allow) has the next column's first point at its
  // ceiling, used straight away. Elsewhere the guess is checked and walked.
  const double spacing = static_cast<double>(axis.spacing), base = static_cast<double>(fast.base());
  const double perPoint = fast.rate() * spacing;  // columns a point
  const double toTime = 1.0 / fast.rate(), toIndex = 1.0 / spacing, perColumn = 1.0 / perPoint;
  const bool dense = perPoint < 1.0 - 0x1p-8;
  int64_t j = 0;  // the column's first point
  for (LONG x = first; x < last; ++x) {
    const double edge = static_cast<double>(x - axis.halfWidth) + 0.5;
    const double time = edge * toTime;
    const double e = (time - base) * toIndex;
    const double up = std::ceil(e);
    const double slack =
        ((std::fabs(time) + std::fabs(base)) * toIndex + std::fabs(edge) * perColumn) * 0x1p-46 + 0x1p-40;
    int64_t g = j + 1;
    if (dense && up - e > slack && e - (up - 1.0) > slack && up > static_cast<double>(j) &&
        up <= static_cast<double>(count - 1)) {
      g = static_cast<int64_t>(up);
    } else {
      if (e > static_cast<double>(g)) g = e < static_cast<double>(count - 1) ? static_cast<int64_t>(up) : count - 1;
      while (g > j + 1 && fast.X(g - 1) > x) --g;
      LONG xg = fast.X(g);
      while (xg <= x) xg = fast.X(++g);  // the last point lies right of x
      if (xg != x + 1) return false;
    }
    if (g - j > UINT32_MAX) return false;
    counts[static_cast<size_t>(x - first)] = static_cast<uint32_t>(g - j);
    j = g;
  }
  if (count - j > UINT32_MAX) return false;
  counts.back() = static_cast<uint32_t>(count - j);
  x0 = first;
  return true;
}

// The smallest and the largest of count > 0 samples: sixteen at a time, the
// last sixteen read again where the count is not a multiple of sixteen.
void SampleRange(const int16_t* s, int64_t count, int16_t& lo, int16_t& hi) {
  const auto n = static_cast<size_t>(count);
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), h0 = l0;
    __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), h1 = l1;
    for (size_t i = 16;; i += 16) {
      const size_t at = std::min(i, n - 16);
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + 8));
      l0 = _mm_min_epi16(l0, a);
      h0 = _mm_max_epi16(h0, a);
      l1 = _mm_min_epi16(l1, b);
      h1 = _mm_max_epi16(h1, b);
      if (at == n - 16) break;
    }
    alignas(16) int16_t lows[8], highs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_min_epi16(l0, l1));
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_max_epi16(h0, h1));
    lo = *std::min_element(lows, lows + 8);
    hi = *std::max_element(highs, highs + 8);
    return;
  }
#endif
  const auto [l, h] = std::minmax_element(s, s + n);
  lo = *l;
  hi = *h;
}

// Gives every point its level through out(j, level): over a record whose
// samples span fewer values than it has points, each value's level is
// worked out once.
template <class Level, class Out>
void ForEachLevel(const int16_t* data, int64_t count, const Level& level, Out out) {
  int16_t lo = 0, hi = 0;
  SampleRange(data, count, lo, hi);
  const int64_t span = static_cast<int64_t>(hi) - lo + 1;
  if (span < count) {
    std::vector<LONG> levels(static_cast<size_t>(span));
    for (int64_t i = 0; i < span; ++i) levels[static_cast<size_t>(i)] = level(static_cast<int16_t>(lo + i));
    const int32_t low = lo;
    const LONG* const at = levels.data();
    int64_t j = 0;
    for (; j + 4 <= count; j += 4) {
      const LONG a = at[data[j] - low], b = at[data[j + 1] - low], c = at[data[j + 2] - low], d = at[data[j + 3] - low];
      out(j, a);
      out(j + 1, b);
      out(j + 2, c);
      out(j + 3, d);
    }
    for (; j < count; ++j) out(j, at[data[j] - low]);
  } else {
    for (int64_t j = 0; j < count; ++j) out(j, level(data[j]));
  }
}

// The picture a trace used to be drawn into: (W + 1) x (H + 1) pixels at the
// grid's top-left corner, composed with black transparent. Drawing straight
// onto the target clipped to that rectangle gives the same pixels, without
// clearing and composing a grid-sized bitmap per trace: every pixel a
// stroke or dot sets replaces the target's pixel, except where the colour
// itself turns black (composing made it transparent).
struct TraceArea {
  int64_t left = 0, top = 0;  // the grid's top-left corner
  int width = 0, height = 0;  // the picture's size; 0 when there is none

  explicit TraceArea(const RECT& grid) : left(grid.left), top(grid.top) {
    width = static_cast<int>(Clamp<int64_t>(static_cast<int64_t>(grid.right) - grid.left + 1, 0, 1 << 15));
    height = static_cast<int>(Clamp<int64_t>(static_cast<int64_t>(grid.bottom) - grid.top + 1, 0, 1 << 15));
  }
  bool empty() const { return width < 1 || height < 1; }
};

LONG Saturate(int64_t v) { return static_cast<LONG>(Clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// True when the colour is black in a picture compatible with the target
// (32-bit colour: its RGB is 0; monochrome: it is dark), so that composing
// with black transparent would leave the target's pixel as it was.
bool ComposesTransparent(CDC* dc, COLORREF color) {
  const COLORREF rgb = color & 0xFFFFFFu;
  if (::GetDeviceCaps(dc->GetSafeHdc(), BITSPIXEL) == 1) return GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb) < 383;
  return rgb == 0;
}

// Keeps the target's clip, pen and raster operation around the trace.
class ClippedTrace {
 public:
  ClippedTrace(CDC* dc, const TraceArea& area) : m_dc(dc) {
    m_saved = dc->SaveDC();
    if (m_saved == 0) return;
    const int64_t right = area.left + area.width, bottom = area.top + area.height;
    dc->IntersectClipRect(Saturate(area.left), Saturate(area.top), Saturate(right), Saturate(bottom));
    dc->SetROP2(R2_COPYPEN);
  }
  ~ClippedTrace() {
    if (m_saved != 0) m_dc->RestoreDC(m_saved);
  }
  ClippedTrace(const ClippedTrace&) = delete;
  ClippedTrace& operator=(const ClippedTrace&) = delete;
  bool ok() const { return m_saved != 0; }

 private:
  CDC* m_dc;
  int m_saved = 0;
};

// Grid-relative points onto the target at the area's corner: one polyline
// of a solid 1-pixel pen (vectors) or single pixels (dots).
void DrawPoints(CDC* dc, const TraceArea& area, std::vector<POINT>& points, COLORREF color, int displayType) {
  if (points.empty() || ComposesTransparent(dc, color)) return;
  for (POINT& p : points) p = POINT{Saturate(p.x + area.left), Saturate(p.y + area.top)};
  if (displayType == kDisplayVectors) {
    CPen pen(PS_SOLID, 1, color);
    HGDIOBJ old = dc->SelectObject(pen.GetSafeHandle());
    dc->Polyline(points.data(), static_cast<int>(points.size()));
    dc->SelectObject(old);
  } else {
    for (const POINT& p : points) dc->SetPixelV(p.x, p.y, color);
  }
}

// A lane label: "box" is relative to the grid's corner and clipped to the
// trace area. The text (default font and opaque white background of a new
// context, as the label always had) goes into a black picture of just the
// part of the box inside the area, composed with black transparent: the
// pixels the text leaves untouched keep the trace under them, as before.
void DrawLaneLabel(CDC* dc, const TraceArea& area, const std::wstring& text, const RECT& box, COLORREF color) {
  const int64_t l = std::max<int64_t>(box.left, 0), t = std::max<int64_t>(box.top, 0);
  const int64_t r = std::min<int64_t>(box.right, area.width), b = std::min<int64_t>(box.bottom, area.height);
  if (l >= r || t >= b) return;
  const int w = static_cast<int>(r - l), h = static_cast<int>(b - t);
  CDC picture;
  CBitmap bitmap;
  if (!picture.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, w, h)) return;
  HGDIOBJ old = picture.SelectObject(bitmap.GetSafeHandle());
  if (old == nullptr) return;
  ::BitBlt(picture, 0, 0, w, h, nullptr, 0, 0, BLACKNESS);
  RECT shifted{static_cast<LONG>(box.left - l), static_cast<LONG>(box.top - t), static_cast<LONG>(box.right - l),
               static_cast<LONG>(box.bottom - t)};
  picture.SetTextColor(color);
  picture.DrawText(text, &shifted, DT_CENTER);
  TransparentStretchBlt(dc->GetSafeHdc(), Saturate(area.left + l), Saturate(area.top + t), w, h, picture.GetSafeHdc(),
                        w, h);
  picture.SelectObject(old);
}

}  // namespace

void CChannelKLX300::DrawWave(CDC* dc, const RECT& grid, CHorizontal* horizontal) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr || horizontal == nullptr) return;
  if (GetSampleRecord() == nullptr) return;
  const int displayType = GetDisplayType();
  if (IsLogic())
    DrawLogic(dc, grid, *horizontal, displayType);
  else
    DrawAnalog(dc, grid, *horizontal, displayType);
}

std::vector<POINT> CChannelKLX300::AnalogPoints(const RECT& grid, const CHorizontal& horizontal,
                                                int displayType) const {
  std::vector<POINT> points;
  const CDataDSO* rec = GetSampleRecord();
  if (rec == nullptr) return points;
  const int64_t count = rec->GetDisplayCount(displayType);
  if (count <= 0) return points;
  const LevelScale level(*rec, grid, GetVoltsPerDiv(GetVoltIndex()), GetPosition());
  if (!level.valid) return points;  // no usable scale
  TimeAxis axis(*rec, grid, horizontal, displayType);
  if (!axis.valid) return points;
  const int16_t* data = rec->GetDisplayData(displayType);
  points.resize(static_cast<size_t>(count));
  // j * spacing stays inside 64 bits for every point (else the points are
  // placed one by one, as the axis gives them, whatever their order).
  const int64_t spacing = axis.spacing;
  if (spacing != INT64_MIN && (spacing == 0 || count - 1 <= INT64_MAX / (spacing < 0 ? -spacing : spacing))) {
    FillAxis(axis, points.data(), 0, count - 1, axis.X(0), axis.X(count - 1));
  } else {
    for (int64_t j = 0; j < count; ++j) points[static_cast<size_t>(j)].x = axis.X(j);
  }
  // A point's level depends on its sample alone.
  ForEachLevel(data, count, level, [&](int64_t j, LONG y) { points[static_cast<size_t>(j)].y = y; });
  return points;
}

std::vector<POINT> CChannelKLX300::LogicPoints(const RECT& grid, const CHorizontal& horizontal, int displayType,
                                               int line, int rowTop, int rowHeight) const {
  std::vector<POINT> points;
  const CDataDSO* rec = GetSampleRecord();
  if (rec == nullptr || line < 0 || line > 15) return points;
  const int64_t count = rec->GetDisplayCount(displayType);
  if (count <= 0) return points;
  TimeAxis axis(*rec, grid, horizontal, displayType);
  if (!axis.valid) return points;
  const int16_t* data = rec->GetDisplayData(displayType);
  const LONG high = static_cast<LONG>(Clamp<int64_t>(static_cast<int64_t>(rowTop) + 3, -kLimit, kLimit));
  const LONG low = static_cast<LONG>(Clamp<int64_t>(static_cast<int64_t>(rowTop) + rowHeight - 3, -kLimit, kLimit));
  points.resize(static_cast<size_t>(count));
  for (int64_t j = 0; j < count; ++j) {
    const bool set = ((static_cast<uint16_t>(data[j]) >> line) & 1u) != 0;
    points[static_cast<size_t>(j)] = POINT{axis.X(j), set ? high : low};
  }
  return points;
}

bool CChannelKLX300::DrawAnalogColumns(CDC* dc, const RECT& grid, const CHorizontal& horizontal) {
  const CDataDSO* rec = GetSampleRecord();
  if (rec == nullptr) return false;
  const int64_t count = rec->GetDisplayCount(kDisplayVectors);
  // Polyline's points are counted in an int; a single segment gains nothing.
  if (count < 3 || count > INT_MAX) return false;
  const LevelScale level(*rec, grid, GetVoltsPerDiv(GetVoltIndex()), GetPosition());
  const TimeAxis axis(*rec, grid, horizontal, kDisplayVectors);
  const TraceArea area(grid);
  if (!level.valid || !axis.valid || area.empty()) return false;
  std::vector<uint32_t> counts;
  LONG first = 0;
  if (!ColumnCounts(axis, count, counts, first)) return false;
  // The points onto the target at the area's corner, as DrawPoints moves
  // them: x must not reach the coordinate range's ends.
  const int64_t x0 = area.left + first, x1 = x0 + static_cast<int64_t>(counts.size()) - 1;
  if (x0 <= INT_MIN || x1 >= INT_MAX) return false;
  std::vector<LONG> ys(static_cast<size_t>(count));
  const int64_t top = area.top;
  ForEachLevel(
      rec->GetDisplayData(kDisplayVectors), count, [&](int16_t sample) { return Saturate(level(sample) + top); },
      [&](int64_t j, LONG y) { ys[static_cast<size_t>(j)] = y; });
  ClippedTrace clip(dc, area);
  if (!clip.ok()) return true;
  const COLORREF color = ColorForDC(dc, GetPenColor());
  if (ComposesTransparent(dc, color)) return true;
  CPen pen(PS_SOLID, 1, color);
  HGDIOBJ old = dc->SelectObject(pen.GetSafeHandle());
  GdiPolylineColumns(dc->GetSafeHdc(), static_cast<LONG>(x0), counts.data(), counts.size(), ys.data(),
                     static_cast<size_t>(count));
  dc->SelectObject(old);
  return true;
}

void CChannelKLX300::DrawAnalog(CDC* dc, const RECT& grid, const CHorizontal& horizontal, int displayType) {
  if (displayType == kDisplayVectors && DrawAnalogColumns(dc, grid, horizontal)) return;
  std::vector<POINT> points = AnalogPoints(grid, horizontal, displayType);
  const TraceArea area(grid);
  if (points.empty() || area.empty()) return;
  ClippedTrace clip(dc, area);
  if (!clip.ok()) return;
  DrawPoints(dc, area, points, ColorForDC(dc, GetPenColor()), displayType);
}

void CChannelKLX300::DrawLogic(CDC* dc, const RECT& grid, const CHorizontal& horizontal, int displayType) {
  if (GetSampleRecord()->GetDisplayCount(displayType) <= 0) return;
  const TraceArea area(grid);
  if (area.empty()) return;
  ClippedTrace clip(dc, area);
  if (!clip.ok()) return;
  const int64_t rowHeight = (static_cast<int64_t>(grid.bottom) - grid.top) / 16;
  const uint16_t mask = GetLineMask();
  int64_t row = GetFirstRow();
  for (int b = 0; b < 4; ++b) {
    if ((mask & (1u << b)) == 0) continue;
    const int64_t rowTop = Clamp<int64_t>(row * rowHeight, -kLimit, kLimit);
    std::vector<POINT> points =
        LogicPoints(grid, horizontal, displayType, b, static_cast<int>(rowTop), static_cast<int>(rowHeight));
    DrawPoints(dc, area, points, ColorForDC(dc, GetPenColor()), displayType);
    const std::wstring label = GdiWidenUtf8(numtext::Printf("L%d.%d", GetIndex() - 3, b + 1));
    const double middle = (static_cast<double>(row) + 0.5) * static_cast<double>(rowHeight);
    const RECT box{0, static_cast<LONG>(numtext::SaturateToInt32(middle - 7)), 30,
                   static_cast<LONG>(numtext::SaturateToInt32(middle + 7))};
    DrawLaneLabel(dc, area, label, box, ColorForDC(dc, GetPenColor()));
    ++row;
  }
}
