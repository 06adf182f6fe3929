// Drawing of a channel's level marker and label.
#include <common/format/numtext.h>
#include <dravelin/dravelin.h>
#include <platform/gdi/gdi_bits.h>
#include <scope/model/core/label_font.h>
#include <scope/model/gdiops/gdiops.h>

#include "model_math.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/horizontal.h"

// Nothing is drawn without a horizontal. Logic channels draw only their wave. Analog channels draw
// the marker first and the label last, so the label lies over the trace.
void CChannel::Draw(CDC* dc) {
  CHorizontal* horizontal = GetHorizontal();
  if (horizontal == nullptr) return;
  const RECT grid = horizontal->GetGridRect();
  if (IsLogic()) {
    DrawWave(dc, grid, horizontal);
    return;
  }
  DrawMarker(dc);
  DrawWave(dc, grid, horizontal);
  DrawLabel(dc, grid);
}

// The channel number shown is 1-based. It is shifted 5 pixels left inside the grid and 3 pixels
// when the marker is clamped to an edge.
void CChannel::DrawMarker(CDC* dc) {
  const POINT p = GetMarkerPoint();
  const int state = GetMarkerState();
  DrawPentagonMarker(dc, GetPenColor(), p.x, p.y, static_cast<int16_t>(state));
  const std::wstring number = GdiWidenUtf8(numtext::Printf("%d", GetIndex() + 1));
  const int x = state == kMarkerInside ? p.x - 5 : p.x - 3;
  VXDrawDefineText(dc->GetSafeHdc(), 13, L"Fixedsys", TRANSPARENT, number.c_str(), static_cast<int>(number.size()), x,
                   p.y - 6);
}

// Labels are spaced 100 pixels per channel index, 8 pixels below the grid; index 2 writes "CH3: …"
// at left + 200. The font is deselected when this method returns.
void CChannel::DrawLabel(CDC* dc, const RECT& grid) {
  const model_draw::LabelFont font(dc, 15);
  dc->SetTextColor(ColorForDC(dc, GetPenColor()));
  dc->SetBkMode(TRANSPARENT);
  const std::string text =
      numtext::Printf("CH%ld: %s/div", static_cast<long>(GetIndex()) + 1, GetVoltText(GetVoltIndex()).c_str());
  dc->TextOut(grid.left + 100 * GetIndex(), grid.bottom + 8, GdiWidenUtf8(text));
}
