// Drawing of the trigger-position marker and the horizontal labels.
#include <common/format/format.h>
#include <dravelin/dravelin.h>
#include <platform/gdi/gdi_bits.h>
#include <scope/model/core/label_font.h>
#include <scope/model/gdiops/gdiops.h>

#include "model_math.h"
#include "scope/model/core/horizontal.h"

// Drawn in this order, so the position label and the timebase label paint over the marker.
void CHorizontal::Draw(CDC* dc) {
  DrawMarker(dc);
  DrawPositionLabel(dc);
  DrawTimebaseLabel(dc);
}

void CHorizontal::DrawMarker(CDC* dc) {
  const POINT p = GetMarkerPoint();
  const int state = GetMarkerState();
  DrawPentagonMarker(dc, kMarkerColor, p.x, p.y, static_cast<int16_t>(state));
  int x = p.x - 3;
  if (state == kMarkerLeft) x = p.x - 1;
  if (state == kMarkerRight) x = p.x - 5;
  VXDrawDefineText(dc->GetSafeHdc(), 14, L"Arial", TRANSPARENT, L"T", 1, x, p.y - 7);
}

void CHorizontal::DrawPositionLabel(CDC* dc) {
  const model_draw::LabelFont font(dc, 15);
  dc->SetTextColor(ColorForDC(dc, kMarkerColor));
  dc->SetBkMode(TRANSPARENT);

  const std::wstring text = GdiWidenUtf8(FormatTimePs(GetPosition()));
  const SIZE extent = dc->GetTextExtent(text);
  const RECT g = GetGridRect();
  const int x = GetMarkerPoint().x;
  // The box is centred on the marker with 3 pixels of padding, then slid whole back inside the
  // grid; if it overruns both sides, only the right overrun is corrected.
  RECT box{x - extent.cx / 2 - 3, g.top + 2, x + extent.cx / 2 + 3, g.top + 18};
  if (box.right > g.right) {
    const LONG shift = box.right - g.right;
    box.left -= shift;
    box.right -= shift;
  } else if (box.left < g.left) {
    const LONG shift = g.left - box.left;
    box.left += shift;
    box.right += shift;
  }
  DrawTranslucentRect(dc, box.left, box.top, box.right, box.bottom);
  dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CHorizontal::DrawTimebaseLabel(CDC* dc) {
  const model_draw::LabelFont font(dc, 15);
  dc->SetTextColor(ColorForDC(dc, kMarkerColor));
  dc->SetBkMode(TRANSPARENT);
  const RECT g = GetGridRect();
  const std::string text = "Time: " + GetTimebaseText(GetTimebaseIndex()) + "/div";
  // Placed below the grid, starting 100 pixels left of its right edge; an unknown index leaves
  // nothing between "Time: " and "/div".
  dc->TextOut(g.right - 100, g.bottom + 8, GdiWidenUtf8(text));
}
