// Rendering of the whole oscilloscope screen. Draw and DrawForPrint check the
// device context once; the drawers below them (horizontal, channels, math,
// cursors, measurements, XY plot) take it as drawable.
#include <common/format/numtext.h>
#include <common/screen/screen.h>
#include <dravelin/dravelin.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/core/label_font.h>
#include <scope/model/gdiops/gdiops.h>
#include <scope/model/trigger/cursor_meas.h>

#include "draw_util.h"
#include "scope/instrument/math_calculate.h"
#include "scope/instrument/measure.h"
#include "scope/instrument/product.h"

// Draws nothing when there is no screen or no usable device context.
void CProduct::Draw(CDC* dc) {
  if (!m_pScreen || dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  // The background comes from the screen's kept copy; it restores only
  // what this frame draws over, which the drawing layer keeps for it.
  m_pScreen->Draw(dc);
  DrawOverScreen(dc);
  m_pScreen->KeepDrawnOver(dc);
}

void CProduct::DrawForPrint(CDC* dc) {
  if (!m_pScreen || dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  // The page is white: every colour is drawn in its shade for paper.
  const BOOL printing = dc->m_bPrinting;
  dc->m_bPrinting = TRUE;
  DrawOverScreen(dc);
  dc->m_bPrinting = printing;
}

// Call order sets layering. Timebase and trigger markers are drawn first, then traces, then math,
// cursors and measurements on top.
void CProduct::DrawOverScreen(CDC* dc) {
  if (m_pHorizontal) m_pHorizontal->Draw(dc);
  if (m_pTrigger)
    if (CTriggerMode* mode = m_pTrigger->GetCurrentModeObject()) mode->DrawMarkers(dc);
  {
    // Only the parts that read sample records, which SetWaveforms swaps, are drawn while m_mutex
    // is held.
    std::lock_guard<std::mutex> lock(m_mutex);
    DrawChannels(dc);
    if (m_pHorizontal && m_pHorizontal->GetTimeMode() == TimebaseMode::XY) {
      DrawXYPlot(dc);
      DrawXYLabels(dc);
    }
  }
  if (m_pMath && m_pMath->IsOn()) m_pMath->Draw(dc);
  if (m_pCursors) m_pCursors->Draw(dc);
  if (m_pMeasure) {
    const RECT g = m_pScreen->GetGridRect();
    // With no cursors, INT32_MAX is passed in place of the cursor readout's top.
    m_pMeasure->Draw(dc, g, m_pCursors ? m_pCursors->ReadoutTop(dc, g) : INT32_MAX);
  }
}

void CProduct::DrawChannels(CDC* dc) {
  for (auto& c : m_channels)
    if (c->GetEnabled() != 0) c->Draw(dc);
}

// Returns an empty list when the second grid, either source channel or either record is missing,
// or either channel is off. The point count is the smaller of the two records' counts.
std::vector<POINT> CProduct::XYPoints() const {
  std::vector<POINT> points;
  if (!m_pHorizontal || !m_pScreen || m_pScreen->GetSecondGrid() == nullptr) return points;
  // The sources come from the instrument: check them before use.
  const CChannel* cx = GetChannel(m_pHorizontal->GetXYSourceX());
  const CChannel* cy = GetChannel(m_pHorizontal->GetXYSourceY());
  if (cx == nullptr || cy == nullptr || cx->GetEnabled() == 0 || cy->GetEnabled() == 0) return points;
  const CDataDSO* rx = cx->GetSampleRecord();
  const CDataDSO* ry = cy->GetSampleRecord();
  if (rx == nullptr || ry == nullptr) return points;
  const RECT g = m_pScreen->GetSecondGrid()->GetRect();
  // Points are relative to the grid's top-left corner. A raw X sample is added to the centre. A Y
  // sample is subtracted, because screen y grows downward. For example, in a grid from 100 to 300,
  // centreX is 100 and sample 20 gives offset 120.
  const LONG centreX = (g.left + g.right) / 2 - g.left;
  const LONG centreY = (g.top + g.bottom) / 2 - g.top;
  const int64_t n = std::min(rx->GetDataCount(), ry->GetDataCount());
  const int16_t* x = rx->GetRecordData();
  const int16_t* y = ry->GetRecordData();
  points.reserve(static_cast<size_t>(std::max<int64_t>(n, 0)));
  for (int64_t j = 0; j < n; ++j) points.push_back(POINT{centreX + x[j], centreY - y[j]});
  return points;
}

void CProduct::DrawXYPlot(CDC* dc) {
  const std::vector<POINT> points = XYPoints();
  if (points.empty()) return;
  const RECT g = m_pScreen->GetSecondGrid()->GetRect();
  // Width and height are +1 because the grid rect's right and bottom edges are included.
  product_draw::DrawPointsClipped(dc, g.left, g.top, g.right - g.left + 1, g.bottom - g.top + 1, points,
                                  ColorForDC(dc, kMathColor), false);
}

void CProduct::DrawXYLabels(CDC* dc) {
  if (!m_pHorizontal || !m_pScreen || m_pScreen->GetSecondGrid() == nullptr) return;
  const RECT g = m_pScreen->GetSecondGrid()->GetRect();
  const int xs = m_pHorizontal->GetXYSourceX();
  const int ys = m_pHorizontal->GetXYSourceY();
  const CChannel* cx = GetChannel(xs);
  const CChannel* cy = GetChannel(ys);
  // Each font takes effect on the DC only while its object is alive. The later, larger one is used
  // for the title.
  const model_draw::LabelFont small(dc, 14);
  dc->SetBkMode(TRANSPARENT);
  // Labels are one-based: source 0 is shown as "CH1".
  const std::wstring xText = product_draw::Widen(numtext::Printf("CH%ld", static_cast<long>(xs) + 1));
  const std::wstring yText = product_draw::Widen(numtext::Printf("CH%ld", static_cast<long>(ys) + 1));
  SIZE size = dc->GetTextExtent(xText);
  // The colour is changed only when the channel exists. Otherwise the previous text colour is
  // used.
  if (cx) dc->SetTextColor(ColorForDC(dc, cx->GetPenColor()));
  dc->TextOut((g.left + g.right) / 2 - size.cx / 2, g.top - size.cy, xText);
  size = dc->GetTextExtent(yText);
  if (cy) dc->SetTextColor(ColorForDC(dc, cy->GetPenColor()));
  dc->TextOut(g.left - size.cx - 3, (g.top + g.bottom) / 2 - size.cy / 2, yText);
  const model_draw::LabelFont large(dc, 16);
  const std::wstring title = L"X-Y Plot";
  size = dc->GetTextExtent(title);
  dc->SetTextColor(ColorForDC(dc, kMathColor));
  dc->TextOut((g.left + g.right) / 2 - size.cx / 2, g.bottom + 2, title);
}
