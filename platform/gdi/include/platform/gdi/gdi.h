// Device-context layer: a Win32 GDI subset drawing into 32-bit memory bitmaps.
//
// Names, types, constants and signatures follow the published Win32 interface
// so code written against GDI compiles unchanged.  Everything lives in the
// global namespace with C++ linkage.  Handles are opaque values checked
// against a process-wide table (libdravelin-gdi.so holds the only copy);
// a null, deleted or foreign handle makes a call fail without touching it.
//
// wchar_t is 32 bits wide here: a wide string is a sequence of UTF-32 code
// points.
//
// Rules: the Win32 GDI subset (`platform/gdi/gdi.h`); pixel access, the
// live-object count and the call recorder (`platform/gdi/gdi_bits.h`); the
// MFC-like wrappers (`platform/gdi/cdc.h`).
// How it draws:
//   - Lines take the nearest pixel on the short axis, exact ties the smaller
//     coordinate, never the last pixel.
//   - Clipping is by exact step range in 64/128-bit integers: huge coordinates
//     cost nothing, pixels and pattern phase are as unclipped.
//   - Wide pens are solid round-ended strokes.
//   - Fills include a pixel whose integer point is inside (right and bottom
//     edges excluded); the Rectangle outline is at l..r-1, t..b-1.
//   - A one-pixel pen's Ellipse outline is thin (8-connected): the pixel
//     nearest the curve through the box's outer pixel centres, per column where
//     it is flat and per row where it is steep (a 3 x 3 box leaves its corners
//     blank, a 1 x 1 box draws nothing).
//   - Pie and Arc sweep counter-clockwise on screen, radials from the centre
//     pixel ((l + r) / 2, (t + b) / 2).
//   - StretchBlt source = floor((d + 0.5) * srcW / dstW) (2x gives exact 2x2
//     blocks); BitBlt stretches the same way when the destination's device
//     extent differs from the source's (a scaled page mapping).
//   - AlphaBlend is (s*a + d*(255-a) + 127) / 255.
//   - DrawEdge colours: HILIGHT 0xFFFFFF, LIGHT 0xE3E3E3, SHADOW 0xA0A0A0,
//     DKSHADOW 0x696969, FACE 0xF0F0F0.
//   - CreateCompatibleBitmap of a fresh memory DC is monochrome as in GDI.
//   - SYSTEM_FONT is "MS Shell Dlg" with a 16 px cell; text is crisp (mono)
//     unless the font asks for antialiased or ClearType quality.
// What else holds:
//   - Handles are validated against a table and never reused.
//   - DeleteObject of a selected object fails; the wrappers then keep their
//     handle and send a line to the one debug trace (`GdiTrace` ->
//     `plat::DebugTrace`).
//   - `CSelectedFont` (`platform/gdi/cdc.h`) is the one way to select a font
//     made for one call: it restores font, text colour and background mode,
//     then deletes the font.
//   - A `CDC` marked `IsPrinting` (set by `CProduct::DrawForPrint`) draws every
//     colour through `ColorForDC` / `GdiPaperShade`: a colour below 4.5 : 1
//     contrast on white becomes the lightest shade of its hue that reaches it.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef WINAPI
#define WINAPI
#endif

// ---------------------------------------------------------------------------
// Basic types
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uintptr_t ULONG_PTR;
typedef intptr_t INT_PTR;
typedef DWORD COLORREF;
typedef wchar_t WCHAR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles.  Distinct pointer types for each kind (as Win32 STRICT does); they
// convert implicitly to HGDIOBJ.  The pointers never point at anything: the
// library resolves them through its handle table.
struct HDC__ {
  int unused;
};
struct HPEN__ {
  int unused;
};
struct HBRUSH__ {
  int unused;
};
struct HFONT__ {
  int unused;
};
struct HBITMAP__ {
  int unused;
};
struct HRGN__ {
  int unused;
};
typedef void* HGDIOBJ;
typedef HDC__* HDC;
typedef HPEN__* HPEN;
typedef HBRUSH__* HBRUSH;
typedef HFONT__* HFONT;
typedef HBITMAP__* HBITMAP;
typedef HRGN__* HRGN;

// ---------------------------------------------------------------------------
// Colours (0x00BBGGRR)
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---------------------------------------------------------------------------
// Structures
struct POINT {
  LONG x;
  LONG y;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
typedef POINT* LPPOINT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef SIZE* LPSIZE;

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // only x is used
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW LOGFONT;

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICW TEXTMETRIC;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: top-down rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

// ---------------------------------------------------------------------------
// Constants
// Stock objects
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Object types (GetCurrentObject, GetObjectType)
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_REGION = 8;
constexpr UINT OBJ_MEMDC = 10;

// Pen styles
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_STYLE_MASK = 0x0000000F;

// Brush styles
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;

// Hatch styles
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Background modes
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Binary raster operations (SetROP2)
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations (BitBlt, StretchBlt)
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// Polygon fill modes
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Region combination and complexity
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Mapping modes
constexpr int MM_TEXT = 1;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Text alignment
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ExtTextOut options
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText formats
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;

// DrawEdge
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
constexpr UINT BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
constexpr UINT BDR_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT BDR_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// Fixed 3-D colours used by DrawEdge (Windows 7 defaults).
constexpr COLORREF GDI_COLOR_3DHILIGHT = 0xFFFFFF;
constexpr COLORREF GDI_COLOR_3DLIGHT = 0xE3E3E3;
constexpr COLORREF GDI_COLOR_3DSHADOW = 0xA0A0A0;
constexpr COLORREF GDI_COLOR_3DDKSHADOW = 0x696969;
constexpr COLORREF GDI_COLOR_3DFACE = 0xF0F0F0;

// GetDeviceCaps
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// AlphaBlend
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

// DIB
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

// Fonts
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_REGULAR = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// ---------------------------------------------------------------------------
// Device contexts
HDC WINAPI CreateCompatibleDC(HDC hdc);  // hdc may be null
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI SaveDC(HDC hdc);
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);  // negative: relative to the newest
int WINAPI GetDeviceCaps(HDC hdc, int index);
UINT WINAPI GetObjectType(HGDIOBJ h);

// Objects
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);  // regions: returns the region type
BOOL WINAPI DeleteObject(HGDIOBJ h);
HGDIOBJ WINAPI GetStockObject(int i);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
int WINAPI GetObjectW(HGDIOBJ h, int c, LPVOID pv);
inline int WINAPI GetObject(HGDIOBJ h, int c, LPVOID pv) { return GetObjectW(h, c, pv); }

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN WINAPI CreatePenIndirect(const LOGPEN* lp);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb);

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int w, int h);
// 1 plane with 1 or 32 bits per pixel; bits (may be null) are rows padded to
// 16 bits (1 bpp) or 32-bit pixels 0x00RRGGBB.
HBITMAP WINAPI CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits);
// 32-bit DIB sections only; a negative biHeight gives top-down rows (the
// store's own order), a positive one is accepted too but the returned bits
// are always top-down.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, void* hSection,
                                DWORD offset);

// Attributes
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
UINT WINAPI SetTextAlign(HDC hdc, UINT align);
UINT WINAPI GetTextAlign(HDC hdc);
int WINAPI SetROP2(HDC hdc, int rop2);
int WINAPI GetROP2(HDC hdc);
int WINAPI SetPolyFillMode(HDC hdc, int mode);
int WINAPI GetPolyFillMode(HDC hdc);
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);

// Coordinates
int WINAPI SetMapMode(HDC hdc, int mode);
int WINAPI GetMapMode(HDC hdc);
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE p);
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE p);
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT p);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT p);
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int c);
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int c);

// Clipping (rectangles; regions are reduced to their bounding box)
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);  // null: no clipping
int WINAPI GetClipBox(HDC hdc, LPRECT rc);

// Lines and curves
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old);
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT p);
BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2);

// Filled shapes
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2);
BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
int WINAPI FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
BOOL WINAPI InvertRect(HDC hdc, const RECT* lprc);
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

// Pixels
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// Regions
HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN WINAPI CreateRectRgnIndirect(const RECT* r);
HRGN WINAPI CreatePolygonRgn(const POINT* pts, int n, int mode);
HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
int WINAPI OffsetRgn(HRGN hrgn, int x, int y);

// Block transfers
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop);
BOOL WINAPI AlphaBlend(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                       BLENDFUNCTION bf);

// Text
HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR face);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
inline HFONT WINAPI CreateFontIndirect(const LOGFONTW* lplf) { return CreateFontIndirectW(lplf); }
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR str, int c);
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR str, UINT c, const INT* dx);
// c = -1: lpchText is null-terminated.
int WINAPI DrawTextW(HDC hdc, LPCWSTR str, int n, LPRECT rc, UINT fmt);
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR str, int c, LPSIZE sz);
BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);

// The plain names resolve to the wide-character functions (as with UNICODE).
inline BOOL WINAPI TextOut(HDC hdc, int x, int y, LPCWSTR s, int c) { return TextOutW(hdc, x, y, s, c); }
inline BOOL WINAPI ExtTextOut(HDC hdc, int x, int y, UINT o, const RECT* r, LPCWSTR s, UINT c, const INT* dx) {
  return ExtTextOutW(hdc, x, y, o, r, s, c, dx);
}
inline int WINAPI DrawText(HDC hdc, LPCWSTR s, int c, LPRECT r, UINT f) { return DrawTextW(hdc, s, c, r, f); }
inline BOOL WINAPI GetTextExtentPoint32(HDC hdc, LPCWSTR s, int c, LPSIZE sz) {
  return GetTextExtentPoint32W(hdc, s, c, sz);
}
inline BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRICW* tm) { return GetTextMetricsW(hdc, tm); }
inline int WINAPI GetTextFace(HDC hdc, int c, LPWSTR name) { return GetTextFaceW(hdc, c, name); }
inline HFONT WINAPI CreateFont(int h, int w, int e, int o, int wt, DWORD i, DWORD u, DWORD so, DWORD cs, DWORD op,
                               DWORD cp, DWORD q, DWORD pf, LPCWSTR face) {
  return CreateFontW(h, w, e, o, wt, i, u, so, cs, op, cp, q, pf, face);
}

// UTF-8 conveniences (the program's own strings are UTF-8).
BOOL TextOutUtf8(HDC hdc, int x, int y, const char* text, int bytes = -1);
int DrawTextUtf8(HDC hdc, const char* text, int bytes, LPRECT lprc, UINT format);
BOOL GetTextExtentUtf8(HDC hdc, const char* text, int bytes, LPSIZE sz);
