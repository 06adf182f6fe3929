// Dravelin: drawing primitives for an oscilloscope display.
//
// Every function draws into a device context that the caller owns; the
// library keeps no state between calls.  Each function creates the GDI
// objects it draws with, selects them into the caller's context and, before
// returning, selects the caller's objects back and deletes its own, so the
// caller's pen, brush, font, background mode and text colour are unchanged
// (VXDrawDecode leaves the text colour black).  A null or foreign device
// context makes the functions return FALSE (0) without drawing.
//
// Exported names.  Five functions carry a 32-bit stdcall decoration on the
// original platform; ELF cannot hold such names (the linker reads '@' as a
// symbol version) and 64-bit targets have no decoration, so they export
// under their plain names:
//
//   decorated name                 exported name
//   _Backup1_VXDrawWaveInYT@56     Backup1_VXDrawWaveInYT
//   _Backup_VXDrawWaveInRoll@56    Backup_VXDrawWaveInRoll
//   _VXDrawEllipse@24              VXDrawEllipse
//   _VXDrawMeasLine@32             VXDrawMeasLine
//   _VXDrawDecode@56               VXDrawDecode
//
// The other thirty functions export under their own names.
//
// Rules: all 35 exports (`dravelin/dravelin.h`). It links `platform_aa`
// privately and re-exports nothing of it.
// What holds:
//   - Decorated names export plain (`_Backup1_VXDrawWaveInYT@56` ->
//     `Backup1_VXDrawWaveInYT`, `_Backup_VXDrawWaveInRoll@56` ->
//     `Backup_VXDrawWaveInRoll`, `_VXDrawEllipse@24` -> `VXDrawEllipse`,
//     `_VXDrawMeasLine@32` -> `VXDrawMeasLine`, `_VXDrawDecode@56` ->
//     `VXDrawDecode`).
//   - A context is valid only if the GDI layer answers for it.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

#if defined(DRAVELIN_BUILDING)
#define DRAVELIN_API __attribute__((visibility("default")))
#else
#define DRAVELIN_API
#endif

// One data cell of the protocol decoder bus (12 bytes).
struct VXDecodeItem {
  uint32_t first;      // first sample of the item
  uint32_t last;       // last sample of the item
  uint16_t flags;      // bit 0: the item is erroneous (shown in red)
  uint16_t character;  // low byte: the 8-bit character shown in the cell
};
static_assert(sizeof(VXDecodeItem) == 12, "decoder items are 12 bytes");

extern "C" {

// --- Markers, text and rounding -------------------------------------------
// Pentagon markers filled in the colour around the anchor (x, y).
DRAVELIN_API BOOL WINAPI VXDrawLeftPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color);
DRAVELIN_API BOOL WINAPI VXDrawRightPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color);
DRAVELIN_API BOOL WINAPI VXDrawTopPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color);
DRAVELIN_API BOOL WINAPI VXDrawBottomPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color);
// Writes `length` characters of `text` at (x, y) in a Swiss font of the given
// height (negative: character height, positive: cell height) and face.
DRAVELIN_API BOOL WINAPI VXDrawDefineText(HDC hdc, int16_t height, const wchar_t* face, int32_t bkMode,
                                          const wchar_t* text, int32_t length, int32_t x, int32_t y);
// Rounds half away from zero; saturates outside the 32-bit range, NaN gives 0.
DRAVELIN_API int32_t WINAPI UserRound(double x);

// --- Graticules -------------------------------------------------------------
DRAVELIN_API BOOL WINAPI VXDrawGrid(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t hdivs,
                                    uint16_t vdivs, uint16_t grey, int16_t dots);
// Level-aligned graticule: grey in percent.
DRAVELIN_API BOOL WINAPI VXDrawGridNew(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       uint16_t hdivs, uint16_t vdivs, uint16_t greyPercent, int16_t dots);
DRAVELIN_API BOOL WINAPI VXDrawGridARB(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       uint16_t hdivs, uint16_t vdivs, uint16_t grey, int16_t dots);
DRAVELIN_API BOOL WINAPI VXDrawPrintGrid(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                         uint16_t hdivs, uint16_t vdivs, uint16_t grey, int16_t dots);
DRAVELIN_API BOOL WINAPI VXDrawGridBorder(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom);
DRAVELIN_API BOOL WINAPI VXDrawPrintGridBorder(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                               uint8_t grey);
DRAVELIN_API BOOL WINAPI VXDrawGeneratorRect(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Logic-lane time raster and rows; the unnamed WORD slots are accepted and not used.
DRAVELIN_API BOOL WINAPI VXDrawGridLA(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      uint16_t unused1, uint16_t unused2, uint16_t grey, uint16_t unused3);
DRAVELIN_API BOOL WINAPI VXDrawGroupGridLA(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                           uint16_t unused1, uint16_t unused2, uint16_t grey, uint16_t unused3);

// --- Traces -----------------------------------------------------------------
// Samples become levels 0..255: trunc(sample / volts + (255 - zero)).
DRAVELIN_API int32_t WINAPI VXDrawWaveInYT(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                           COLORREF color, int16_t style, const int16_t* samples, uint32_t count,
                                           uint32_t window, uint32_t index, uint16_t zero, double time, double volts,
                                           int16_t type, int32_t gap);
DRAVELIN_API int32_t WINAPI VXDrawWaveInYTVB(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                             int32_t red, int32_t green, int32_t blue, int16_t style,
                                             const int16_t* samples, uint32_t count, uint32_t window, uint32_t index,
                                             uint16_t zero, double time, double volts, int16_t type, int32_t gap);
DRAVELIN_API int32_t WINAPI VXDrawWaveInYTNew(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                              COLORREF color, int32_t reserved, const int16_t* samples, uint32_t count,
                                              uint32_t window, int64_t position, uint16_t zero, double time,
                                              double volts, int32_t reserved2, int32_t reserved3);
DRAVELIN_API void WINAPI VXDrawSquareWaveInYT(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                              COLORREF color, int16_t style, const int16_t* samples, uint32_t count,
                                              uint32_t window, uint32_t index, uint16_t zero, double time, double volts,
                                              int16_t type, int32_t gap);
DRAVELIN_API void WINAPI VXDrawWaveInXY(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                        const int16_t* xs, const int16_t* ys, uint16_t xoffset, uint16_t yoffset,
                                        uint32_t count, COLORREF color);
DRAVELIN_API void WINAPI VXDrawWaveInXYNew(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                           const int16_t* xs, const int16_t* ys, uint16_t xoffset, uint16_t yoffset,
                                           uint32_t count, COLORREF color);
DRAVELIN_API BOOL WINAPI VXDrawLASquareSignal(HDC hdc, const RECT* rect, COLORREF color, const uint32_t* samples,
                                              uint32_t count, uint32_t index, double step, uint32_t mask);
DRAVELIN_API void WINAPI Backup1_VXDrawWaveInYT(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                const int16_t* samples, uint32_t count, uint32_t n, uint32_t index,
                                                uint16_t zero, int32_t reserved, float volts, COLORREF color,
                                                int16_t style);
DRAVELIN_API void WINAPI Backup_VXDrawWaveInRoll(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                 const int16_t* samples, uint32_t count, uint32_t n, uint32_t index,
                                                 uint16_t zero, int32_t reserved, float volts, COLORREF color,
                                                 int16_t style);

// --- Glyphs and icons -------------------------------------------------------
// Knob and ellipse draw anti-aliased; their result is a drawing status
// (0 success, 2 invalid parameter such as a null or foreign context).
DRAVELIN_API int32_t WINAPI VXDrawKnob(HDC hdc, uint16_t steps, COLORREF color, uint16_t position);
DRAVELIN_API int32_t WINAPI VXDrawEllipse(HDC hdc, int32_t x, int32_t y, int32_t width, int32_t height, COLORREF color);
DRAVELIN_API BOOL WINAPI VXDrawCursorLine(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1,
                                          int32_t y1, int32_t x2, int32_t y2, int16_t type);
DRAVELIN_API BOOL WINAPI VXDrawCursorTraceLine(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                               int32_t x, int32_t y);
DRAVELIN_API BOOL WINAPI VXDrawMeasLine(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                                        int32_t y, int16_t white);
DRAVELIN_API BOOL WINAPI VXDrawLevel(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t up);
DRAVELIN_API BOOL WINAPI VXDrawEdgeSlope(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t falling);
DRAVELIN_API BOOL WINAPI VXDrawPulseWidth(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t positive);
DRAVELIN_API BOOL WINAPI VXDrawCouplingImage(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t kind);
DRAVELIN_API BOOL WINAPI VXDrawAcquireMode(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t mode);
DRAVELIN_API BOOL WINAPI VXDrawDecode(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      const VXDecodeItem* items, uint16_t itemCount, COLORREF color,
                                      uint32_t sampleCount, uint32_t window, int64_t position, uint16_t level,
                                      uint16_t ignored);

}  // extern "C"
