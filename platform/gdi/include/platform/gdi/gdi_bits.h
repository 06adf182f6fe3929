// Non-Win32 helpers of the device-context layer: direct pixel access, colour
// conversion, live-object counting and a call recorder for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

// A bitmap's pixel store: 32-bit pixels 0xFFRRGGBB (QImage::Format_RGB32
// layout), rows top-down, stride in bytes (always width * 4).  A monochrome
// bitmap is exposed the same way with only 0xFF000000 (bit 0) and 0xFFFFFFFF
// (bit 1) pixels; anything written there should keep to those two values.
struct GdiPixels {
  uint32_t* bits;
  int width;
  int height;
  int stride;
};

// Fills *out for a live bitmap; false (and *out untouched) otherwise.
// Handing the pixels out counts as a write (GdiGetDCWriteStamp).
bool GdiGetBitmapPixels(HBITMAP h, GdiPixels* out);
// The pixels of the bitmap selected into a live DC.
bool GdiGetDCPixels(HDC hdc, GdiPixels* out);

// As GdiGetBitmapPixels, for a caller that writes only the pixels inside
// box: the damage kept for the bitmap (below) grows by that box alone.
bool GdiGetBitmapPixelsInBox(HBITMAP h, const RECT& box, GdiPixels* out);

// Damage: what later drawing calls write on the bitmap selected into a DC.
// GdiBeginDamage starts keeping it (anew, forgetting what was kept) and
// false for a DC without a bitmap of its own or with a DIB section.
// GdiEndDamage stops keeping it and gives boxes, in the bitmap's pixels,
// that hold every pixel any call on any DC wrote on that bitmap since
// (boxes of 16 x 16 pixel tiles, so a little more than was written);
// false, and no boxes, when that is not known: nothing was being kept, or
// the pixels were handed out for writing (GdiGetDCPixels,
// GdiGetBitmapPixels).
bool GdiBeginDamage(HDC hdc);
bool GdiEndDamage(HDC hdc, std::vector<RECT>* boxes);

// The pixels of the bitmap selected into a live DC, to read only: not a
// write, the write stamp stays.
struct GdiConstPixels {
  const uint32_t* bits;
  int width;
  int height;
  int stride;
};
bool GdiReadDCPixels(HDC hdc, GdiConstPixels* out);

// A number that the bitmap selected into a live DC gets anew, never used
// before by any bitmap, whenever its pixels may be written: its creation,
// every drawing call on a DC it is selected into, every hand-out of its
// pixels by GdiGetDCPixels / GdiGetBitmapPixels (a write through pixels
// kept past later calls is not seen). Equal numbers mean the same,
// unchanged pixels. 0 for no bitmap, the stock bitmap or a DIB section
// (whose pixels the caller writes at will).
uint64_t GdiGetDCWriteStamp(HDC hdc);
// 1 for a monochrome bitmap, 32 for a colour one, 0 for a bad handle.
int GdiGetBitmapBitsPerPixel(HBITMAP h);

// UTF-8 text as the wide text of the text calls (wchar_t holds a code
// point). Every byte of a broken, overlong or truncated sequence becomes
// U+FFFD, so outside text never shifts what follows it.
std::wstring GdiWidenUtf8(std::string_view utf8);

constexpr uint32_t ColorrefToPixel(COLORREF c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF PixelToColorref(uint32_t p) { return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16); }

// The colour to print in place of c on white paper: c itself when it stands
// out from white by at least 4.5 : 1 (the contrast of readable text, from
// relative luminance), else the lightest shade of the same hue that does
// (each of red, green and blue scaled by one factor, so hue and saturation
// stay).  Bits above the RGB ones are kept.
COLORREF GdiPaperShade(COLORREF c);

// A memory DC with a w x h 32-bit bitmap (cleared to white) selected.  The DC
// owns that bitmap: DeleteDC deletes it too.  Null for w or h below 1.
HDC GdiCreateMemoryDC(int width, int height);

// Polyline(hdc, points, n) for n >= 2 points given column by column: the
// first counts[0] points have x = x0, the next counts[1] x0 + 1, and so on
// (every count at least 1, the counts adding up to n); point i has y =
// ys[i]. The same pixels, record and result as that call, without a list of
// points for a trace that has several in a column. FALSE for counts that do
// not describe n points or columns past the coordinate range.
BOOL GdiPolylineColumns(HDC hdc, LONG x0, const uint32_t* counts, size_t columns, const LONG* ys, size_t n);

// A font of the description shared by every caller, kept for the life of
// the process like a stock object (DeleteObject leaves it alone), for text
// drawn with the same few fonts on every frame. At most 64 descriptions are
// kept; past them, and for a null description, the result is null and the
// caller makes a font of its own.
HFONT GdiSharedFont(const LOGFONTW* lf);

// Pens, brushes, fonts, bitmaps, regions and DCs created and not yet deleted
// (stock objects excluded).  Tests compare it before and after a call.
size_t GdiLiveObjectCount();

// Debug trace lines of the layer and its wrappers (a refused delete, ...),
// given without a line end: they go to the one debug-trace sink
// (platform/trace/trace.h; stderr under BRISOLT_DEBUG_TRACE).  Safe to call from
// any thread.
void GdiTrace(const char* line);

// ---------------------------------------------------------------------------
// Call recorder.  While a recorder is set on a DC, every drawing call made on
// that DC produces one record (and still draws).  Points and rectangles are
// in the caller's logical coordinates, as passed.
struct GdiRecord {
  std::string function;       // "MoveToEx", "LineTo", "Polyline", "FillRgn", "TextOutW", ...
  std::vector<POINT> points;  // the call's points; for FillRgn/PaintRgn the
                              // polygon of a polygon region
  RECT rect{0, 0, 0, 0};      // rectangle calls, DrawText, ExtTextOut, blits (destination)
  bool hasRect = false;
  std::vector<DWORD> counts;  // PolyPolyline
  COLORREF penColor = 0;
  int penStyle = PS_SOLID;
  int penWidth = 1;
  COLORREF brushColor = 0;     // the brush used: selected one, or the one passed
  UINT brushStyle = BS_SOLID;  // BS_NULL for a null brush
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  DWORD rop = 0;    // blits
  UINT flags = 0;   // DrawEdge edge, ExtTextOut options, DrawText format
  UINT flags2 = 0;  // DrawEdge grfFlags
  UINT textAlign = 0;
  std::wstring text;   // text calls
  int x = 0, y = 0;    // text position, SetPixel position
  COLORREF color = 0;  // SetPixel colour
};

class GdiRecorder {
 public:
  virtual ~GdiRecorder() = default;
  virtual void Record(const GdiRecord& record) = 0;
};

// A recorder that keeps every record.
class GdiRecordLog : public GdiRecorder {
 public:
  void Record(const GdiRecord& record) override { records.push_back(record); }
  std::vector<GdiRecord> records;
};

// Sets (or with null clears) the recorder of a live DC; the DC does not own
// it.  The recorder is called on the drawing thread, with no lock held.
bool GdiSetRecorder(HDC hdc, GdiRecorder* recorder);
// The recorder set on a live DC, or null.
GdiRecorder* GdiGetRecorder(HDC hdc);
