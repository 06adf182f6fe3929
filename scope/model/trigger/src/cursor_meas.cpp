/*
 * Keeps two measurement cursors both as pixel points and as fractions of the grid rectangle, so
 * UpdatePositions can re-place them after the grid changes size. FormatReadout turns the fractions
 * into a time span (grid X divisions times the timebase), its frequency, and a voltage span
 * (source volts/div times Y divisions), and caches that text with the source and scale it was made
 * for. Draw and ReadoutTop re-format first when the source's scale has changed since. m_lock
 * guards points, fractions and the cached readout; mode 0 hides both lines and readout.
 */
#include "scope/model/trigger/cursor_meas.h"

#include <platform/gdi/gdi_bits.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include <dravelin/dravelin.h>

#include "common/format/format.h"
#include "common/format/numtext.h"
#include "common/screen/grid.h"
#include "common/screen/screen.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/horizontal.h"

namespace {

// Saturates to the int32 range so a grid edge plus an offset never wraps; for example 3000000000
// becomes 2147483647.
int ClampToInt(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Delta sign (U+25B3) that starts each part of the readout.
constexpr const char kDelta[] = "\xE2\x96\xB3";

}  // namespace

// A channel outside the analog range is refused: false is returned and the previous source stays.
bool CCursorMeas::SetSource(int channel) {
  if (channel < 0 || channel >= CTriggerMode::kAnalogChannels) return false;
  m_nSource.store(channel);
  return true;
}

RECT CCursorMeas::GridRect() const {
  const CScreen* s = m_pScreen.load();
  return s ? s->GetGridRect() : RECT{0, 0, 0, 0};
}

CChannel* CCursorMeas::SourceChannel() const {
  const CChannelList* list = m_pChannels.load();
  const int src = m_nSource.load();
  if (list == nullptr || src < 0 || static_cast<size_t>(src) >= list->size()) return nullptr;
  return (*list)[static_cast<size_t>(src)].get();
}

// An index other than 0 or 1 is ignored, and a fraction is kept from before when the grid has zero
// width or height. Example: grid left 100, right 500, x 200 gives fx (200 - 100) / 400 = 0.25.
void CCursorMeas::SetCursor(int index, int x, int y) {
  if (index != 0 && index != 1) return;
  const RECT g = GridRect();
  const double width = static_cast<double>(static_cast<int64_t>(g.right) - g.left);
  const double height = static_cast<double>(static_cast<int64_t>(g.bottom) - g.top);
  std::lock_guard<std::mutex> lock(m_lock);
  m_point[index] = POINT{x, y};
  if (width != 0) m_fx[index] = static_cast<double>(static_cast<int64_t>(x) - g.left) / width;
  if (height != 0) m_fy[index] = static_cast<double>(static_cast<int64_t>(y) - g.top) / height;
}

// Inverse of SetCursor: fx 0.25 on a grid from 0 to 800 gives x 200. The sum is formed in 64 bits
// and then saturated to int.
void CCursorMeas::UpdatePositions() {
  const RECT g = GridRect();
  const double width = static_cast<double>(static_cast<int64_t>(g.right) - g.left);
  const double height = static_cast<double>(static_cast<int64_t>(g.bottom) - g.top);
  std::lock_guard<std::mutex> lock(m_lock);
  for (int i = 0; i < 2; ++i) {
    m_point[i].x = ClampToInt(static_cast<int64_t>(g.left) + UserRound(m_fx[i] * width));
    m_point[i].y = ClampToInt(static_cast<int64_t>(g.top) + UserRound(m_fy[i] * height));
  }
}

double CCursorMeas::GetFractionX(int index) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return index == 0 || index == 1 ? m_fx[index] : 0.0;
}

double CCursorMeas::GetFractionY(int index) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return index == 0 || index == 1 ? m_fy[index] : 0.0;
}

POINT CCursorMeas::GetPoint(int index) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return index == 0 || index == 1 ? m_point[index] : POINT{0, 0};
}

std::string CCursorMeas::GetReadout() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_readout;
}

// The fractions are copied under the lock, which is released while screen, grid, timebase and
// channel are read and taken again only to store the result. Mode 0 clears the cache so
// ReadoutText yields nothing.
std::string CCursorMeas::FormatReadout() {
  if (m_nMode.load() == 0) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_readout.clear();
    return std::string();
  }
  double fx[2], fy[2];
  {
    std::lock_guard<std::mutex> lock(m_lock);
    fx[0] = m_fx[0];
    fx[1] = m_fx[1];
    fy[0] = m_fy[0];
    fy[1] = m_fy[1];
  }
  const CScreen* screen = m_pScreen.load();
  const CGridDSO* grid = screen ? screen->GetMainGrid() : nullptr;
  const int64_t xDivs = grid ? grid->GetXDivisions() : 0;
  const int64_t yDivs = grid ? grid->GetYDivisions() : 0;
  const CHorizontal* h = m_pHorizontal.load();
  const int64_t timebase = h ? h->GetTimebase() : CHorizontal::kDefaultTimebase;
  // The full grid width in timebase units, which the readout formats as nanoseconds; an
  // overflowing product saturates to the extreme of the product's sign.
  int64_t span = 0;
  if (__builtin_mul_overflow(xDivs, timebase, &span))
    span = (xDivs < 0) != (timebase < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();

  // Example: fractions 0.2 and 0.7 with 10 divisions of 100 ns give dt 0.5 x 1000 = 500 ns and a
  // frequency of 1e9 / 500 = 2 MHz; a zero span shows stars instead of dividing by zero.
  const double dt = std::fabs(fx[0] - fx[1]) * static_cast<double>(span);
  std::string text = kDelta;
  if (dt < 1.0)
    text += "Time: < 1.0ns";
  else
    text += "Time: " + FormatTimeNs(numtext::SaturateToInt64(dt));
  text += "; ";
  text += kDelta;
  if (dt == 0)
    text += "Frequency: ***";
  else
    text += "Frequency: " + FormatFrequency(1e9 / dt);
  text += "; ";

  const CChannel* ch = SourceChannel();
  const double scale = ch ? ch->GetVoltsPerDiv(ch->GetVoltIndex()) : 0.0;
  // Fractions grow downward, so the sign is positive when cursor 0 is lower than cursor 1; without
  // a source the scale is 0 and so is the voltage. Example: scale 0.5, 8 divisions, fy 0.75 and
  // 0.25 give 0.5 x 8 x 0.5 = 2.
  const double dv = scale * static_cast<double>(yDivs) * (fy[0] - fy[1]);
  text += kDelta;
  text += "Voltage: " + FormatVoltage(dv) + ";";

  std::lock_guard<std::mutex> lock(m_lock);
  m_readout = text;
  // The source (-1 when there was no channel) and the scale the text was made for, compared later
  // by ReadoutScaleChanged.
  m_readoutSource = ch ? m_nSource.load() : -1;
  m_readoutScale = scale;
  return text;
}

// True only when a readout exists for the current source and the scale differs; two NaN scales
// count as equal, since NaN never compares equal and would otherwise re-format on every draw.
bool CCursorMeas::ReadoutScaleChanged() const {
  const CChannel* ch = SourceChannel();
  if (ch == nullptr) return false;
  const double scale = ch->GetVoltsPerDiv(ch->GetVoltIndex());
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_readout.empty() || m_readoutSource != m_nSource.load()) return false;
  return scale != m_readoutScale && !(std::isnan(scale) && std::isnan(m_readoutScale));
}

void CCursorMeas::Draw(CDC* dc) {
  if (m_nMode.load() == 0) return;
  const RECT g = GridRect();
  POINT p1, p2;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    p1 = m_point[0];
    p2 = m_point[1];
  }
  DrawLines(dc, g, p1, p2);
  DrawReadout(dc, g);
}

// Points are clamped into the grid first, min/max allowing an inverted rectangle, so an off-grid
// cursor draws on the edge. Cursor 1's dotted cross is drawn before cursor 0's solid one, which
// therefore lies on top; the previous pen is put back.
void CCursorMeas::DrawLines(CDC* dc, const RECT& g, POINT c1, POINT c2) {
  auto clampPoint = [&](POINT p) {
    p.x = std::clamp<LONG>(p.x, std::min(g.left, g.right), std::max(g.left, g.right));
    p.y = std::clamp<LONG>(p.y, std::min(g.top, g.bottom), std::max(g.top, g.bottom));
    return p;
  };
  c1 = clampPoint(c1);
  c2 = clampPoint(c2);
  CPen solid(PS_SOLID, 1, ColorForDC(dc, kLineColor));
  CPen dotted(PS_DOT, 1, ColorForDC(dc, kLineColor));
  HGDIOBJ old = ::GetCurrentObject(*dc, OBJ_PEN);
  auto cross = [&](CPen& pen, POINT p) {
    dc->SelectObject(&pen);
    dc->MoveTo(g.left + 1, p.y);
    dc->LineTo(g.right, p.y);
    dc->MoveTo(p.x, g.top + 1);
    dc->LineTo(p.x, g.bottom);
  };
  cross(dotted, c2);
  cross(solid, c1);
  dc->SelectObject(old);
}

// Example: a grid 800 wide gives 20 before the clamp.
int CCursorMeas::FontHeight(int gridWidth) { return std::clamp(gridWidth / 40, kMinFontHeight, kMaxFontHeight); }

// Empty when the mode is 0, nothing is formatted yet or there is no source; a disabled source
// shows its name and OFF instead of the figures.
std::wstring CCursorMeas::ReadoutText() const {
  if (m_nMode.load() == 0) return std::wstring();
  const std::string readout = GetReadout();
  const CChannel* ch = SourceChannel();
  if (readout.empty() || ch == nullptr) return std::wstring();
  return GdiWidenUtf8(ch->GetEnabled() != 0 ? readout : numtext::Printf("%s OFF.", ch->GetName().c_str()));
}

LOGFONTW CCursorMeas::ReadoutFont(const RECT& g) {
  const int width = ClampToInt(static_cast<int64_t>(g.right) - g.left);
  return CFont::MakeLogFont(FontHeight(width), L"Arial", ANSI_CHARSET);
}

// Gives the top of the readout text, or one below the grid when nothing would be shown,
// re-formatting first as DrawReadout does so the measured text is the drawn one.
int CCursorMeas::ReadoutTop(CDC* dc, const RECT& g) {
  const int none = ClampToInt(static_cast<int64_t>(g.bottom) + 1);
  if (m_nMode.load() == 0) return none;
  if (ReadoutScaleChanged()) FormatReadout();
  const std::wstring text = ReadoutText();
  if (text.empty()) return none;
  const CSelectedFont font(dc, ReadoutFont(g));
  return ClampToInt(static_cast<int64_t>(g.bottom) - dc->GetTextExtent(text).cy);
}

void CCursorMeas::DrawReadout(CDC* dc, const RECT& g) {
  if (m_nMode.load() == 0) return;
  // The voltage part follows the source's volts/div (a setup re-read, a
  // probe change) as soon as it changes, not at the next cursor move.
  if (ReadoutScaleChanged()) FormatReadout();
  const std::wstring text = ReadoutText();
  const CChannel* ch = SourceChannel();
  if (text.empty() || ch == nullptr) return;

  const CSelectedFont font(dc, ReadoutFont(g));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(ColorForDC(dc, ch->GetPenColor()));
  const SIZE size = dc->GetTextExtent(text);
  dc->TextOut(ClampToInt(static_cast<int64_t>(g.left) + 5), ClampToInt(static_cast<int64_t>(g.bottom) - size.cy), text);
}
