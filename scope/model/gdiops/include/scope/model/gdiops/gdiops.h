// Drawing operations shared by the model's renderers.
//
// Rules: `scope_gdiops` (links `common_blit` and Dravelin):
// `DrawPentagonMarker`. The blit comes with it (`common/blit/blit.h`).
#pragma once

#include <cstdint>

#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"

// The transparent blit and the translucent box, which need no drawing library.
#include "common/blit/blit.h"

// Draws the drawing library's pentagon for the direction at (x, y): 0 left,
// 1 right, 2 top, anything else bottom.  A null context draws nothing.
void DrawPentagonMarker(CDC* dc, COLORREF color, int x, int y, int16_t direction);
