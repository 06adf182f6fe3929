// The bitmap operations both programs' renderers use, on the device-context
// layer alone (no drawing library): the keyed copy and the translucent box.
//
// Rules: `common_blit`, which links only `platform_gdi`: `TransparentStretchBlt`
// and `DrawTranslucentRect`. Between 32-bit bitmaps of equal sizes with plain
// mapping `TransparentStretchBlt` is one vectorised pass with the same pixels;
// otherwise it is the four-bitmap composition.
#pragma once

#include <cstdint>

#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"

// Copies the source (read from its origin, sourceWidth x sourceHeight) onto
// the destination rectangle, scaled to width x height, with black (RGB 0, 0, 0)
// transparent.  1 on success; 0 when a size is below 1 or a step fails, and
// then the destination is untouched and nothing is left allocated.
int TransparentStretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceWidth, int sourceHeight);

// Shades the rectangle with a half-transparent grey, leaving its left and top
// edge lines untouched.
void DrawTranslucentRect(CDC* dc, int left, int top, int right, int bottom);
