/*
 * Maps a direction code to one of the drawing library's four pentagon routines, after ColorForDC
 * adjusts the colour for the context.
 */
#include "scope/model/gdiops/gdiops.h"

#include "dravelin/dravelin.h"

void DrawPentagonMarker(CDC* dc, COLORREF color, int x, int y, int16_t direction) {
  // A null CDC is passed on as a null HDC.
  HDC hdc = dc != nullptr ? dc->m_hDC : nullptr;
  color = ColorForDC(dc, color);
  switch (direction) {
    case 0:
      VXDrawLeftPentagon(hdc, x, y, color);
      break;
    case 1:
      VXDrawRightPentagon(hdc, x, y, color);
      break;
    case 2:
      VXDrawTopPentagon(hdc, x, y, color);
      break;
    default:
      VXDrawBottomPentagon(hdc, x, y, color);
      break;
  }
}
