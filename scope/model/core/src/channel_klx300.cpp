#include "scope/channel_klx300.h"

#include <cmath>

#include <model/gdiops.h>
#include <scope/numtext.h>

#include "model_math.h"
#include "scope/display_type.h"
#include "scope/horizontal.h"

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
    return static_cast<LONG>(Clamp<int64_t>(halfWidth + Clamp<int64_t>(model_math::Round64(dx), -kLimit, kLimit),
                                            -kLimit, kLimit));
  }
};

// A black scratch bitmap of the grid's size (+1) to draw a trace into,
// composed onto the grid with black transparent.
class Scratch {
 public:
  Scratch(CDC* dc, int width, int height) : m_width(width), m_height(height) {
    if (width < 1 || height < 1) return;
    if (!m_dc.CreateCompatibleDC(dc)) return;
    if (!m_bitmap.CreateCompatibleBitmap(dc, width, height)) return;
    m_old = m_dc.SelectObject(m_bitmap.GetSafeHandle());
    if (m_old == nullptr) return;
    ::BitBlt(m_dc, 0, 0, width, height, nullptr, 0, 0, BLACKNESS);
    m_ok = true;
  }
  ~Scratch() {
    if (m_old != nullptr) m_dc.SelectObject(m_old);
  }
  bool ok() const { return m_ok; }
  CDC& dc() { return m_dc; }

  void Points(const std::vector<POINT>& points, COLORREF color, int displayType) {
    if (displayType == kDisplayVectors) {
      CPen pen(PS_SOLID, 1, color);
      HGDIOBJ old = m_dc.SelectObject(pen.GetSafeHandle());
      m_dc.Polyline(points.data(), static_cast<int>(points.size()));
      m_dc.SelectObject(old);
    } else {
      for (const POINT& p : points) m_dc.SetPixelV(p.x, p.y, color);
    }
  }

  void ComposeOnto(CDC* dest, int x, int y) {
    TransparentStretchBlt(dest->GetSafeHdc(), x, y, m_width, m_height, m_dc.GetSafeHdc(), m_width, m_height);
  }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  HGDIOBJ m_old = nullptr;
  int m_width;
  int m_height;
  bool m_ok = false;
};

int ClampedSize(int64_t span) { return static_cast<int>(Clamp<int64_t>(span + 1, 0, 1 << 15)); }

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
  const double voltsPerDiv = GetVoltsPerDiv(GetVoltIndex());
  const double k = rec->GetCaptureScale() / voltsPerDiv;
  if (voltsPerDiv == 0.0 || !std::isfinite(k)) return points;  // no usable scale
  TimeAxis axis(*rec, grid, horizontal, displayType);
  if (!axis.valid) return points;
  const int16_t* data = rec->GetDisplayData(displayType);
  const int64_t height = static_cast<int64_t>(grid.bottom) - grid.top;
  const int64_t position = GetPosition();
  points.resize(static_cast<size_t>(count));
  for (int64_t j = 0; j < count; ++j) {
    const int64_t v = numtext::SaturateToInt32(data[j] * k);
    const int64_t y = Clamp<int64_t>((100 - v - position) * height / 200, -kLimit, kLimit);
    points[static_cast<size_t>(j)] = POINT{axis.X(j), static_cast<LONG>(y)};
  }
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

void CChannelKLX300::DrawAnalog(CDC* dc, const RECT& grid, const CHorizontal& horizontal, int displayType) {
  const std::vector<POINT> points = AnalogPoints(grid, horizontal, displayType);
  if (points.empty()) return;
  Scratch scratch(dc, ClampedSize(static_cast<int64_t>(grid.right) - grid.left),
                  ClampedSize(static_cast<int64_t>(grid.bottom) - grid.top));
  if (!scratch.ok()) return;
  scratch.Points(points, GetPenColor(), displayType);
  scratch.ComposeOnto(dc, grid.left, grid.top);
}

void CChannelKLX300::DrawLogic(CDC* dc, const RECT& grid, const CHorizontal& horizontal, int displayType) {
  if (GetSampleRecord()->GetDisplayCount(displayType) <= 0) return;
  const int64_t rowHeight = (static_cast<int64_t>(grid.bottom) - grid.top) / 16;
  const uint16_t mask = GetLineMask();
  int64_t row = GetFirstRow();
  const int width = ClampedSize(static_cast<int64_t>(grid.right) - grid.left);
  const int height = ClampedSize(static_cast<int64_t>(grid.bottom) - grid.top);
  for (int b = 0; b < 4; ++b) {
    if ((mask & (1u << b)) == 0) continue;
    const int64_t rowTop = Clamp<int64_t>(row * rowHeight, -kLimit, kLimit);
    const std::vector<POINT> points = LogicPoints(grid, horizontal, displayType, b, static_cast<int>(rowTop),
                                                  static_cast<int>(rowHeight));
    Scratch scratch(dc, width, height);
    if (scratch.ok()) {
      if (!points.empty()) scratch.Points(points, GetPenColor(), displayType);
      const std::wstring label = model_math::Widen(numtext::Printf("L%d.%d", GetIndex() - 3, b + 1));
      const double middle = (static_cast<double>(row) + 0.5) * static_cast<double>(rowHeight);
      RECT box{0, static_cast<LONG>(numtext::SaturateToInt32(middle - 7)), 30,
               static_cast<LONG>(numtext::SaturateToInt32(middle + 7))};
      scratch.dc().SetTextColor(GetPenColor());
      scratch.dc().DrawText(label, &box, DT_CENTER);
      scratch.ComposeOnto(dc, grid.left, grid.top);
    }
    ++row;
  }
}
