// Thin class-library wrappers over the device-context layer: CDC and the
// owning GDI object classes CPen, CBrush, CFont, CBitmap and CRgn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"

// Base of the object wrappers: owns its handle and deletes it on destruction
// (unless detached).  Not copyable.  The layer refuses to delete an object
// that is still selected into a DC, as GDI does: the wrapper then keeps the
// handle (a later DeleteObject can still free it) and says so in the trace.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ h) {
    if (m_hObject != nullptr || h == nullptr) return FALSE;
    m_hObject = h;
    return TRUE;
  }
  HGDIOBJ Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
  }
  BOOL DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    if (::DeleteObject(m_hObject) == FALSE) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "CGdiObject::DeleteObject: the layer refused to delete %p (still selected into a DC?); the "
                    "wrapper keeps it",
                    static_cast<void*>(m_hObject));
      ::GdiTrace(line);
      return FALSE;
    }
    m_hObject = nullptr;
    return TRUE;
  }
  int GetObject(int count, LPVOID buffer) const { return ::GetObjectW(m_hObject, count, buffer); }

  HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  BOOL CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  BOOL CreateHatchBrush(int index, COLORREF color) { return Attach(::CreateHatchBrush(index, color)); }
  BOOL CreateStockObject(int index) {
    // Stock objects are never deleted: hold them detached-on-destruction.
    if (m_hObject != nullptr) return FALSE;
    m_hObject = ::GetStockObject(index);
    m_stock = true;
    return m_hObject != nullptr;
  }
  ~CBrush() override {
    if (m_stock) Detach();
  }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

 private:
  bool m_stock = false;
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* lf) { return Attach(::CreateFontIndirectW(lf)); }
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR face) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, face));
  }
  // Height in tenths of a point at 96 dpi (a character height).
  BOOL CreatePointFont(int pointSize, LPCWSTR face, void* = nullptr) {
    LOGFONTW lf = MakeLogFont(-((pointSize * 96 + 360) / 720), face, DEFAULT_CHARSET, 0);
    return CreateFontIndirect(&lf);
  }
  // A normal-weight font description of the height (as CreateFont takes it),
  // face (cut to LF_FACESIZE - 1 characters), character set and pitch and
  // family.
  static LOGFONTW MakeLogFont(int height, LPCWSTR face, BYTE charSet = DEFAULT_CHARSET,
                              BYTE pitchAndFamily = DEFAULT_PITCH | FF_SWISS) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face != nullptr) {
      int i = 0;
      for (; i < LF_FACESIZE - 1 && face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
      lf.lfFaceName[i] = 0;
    }
    return lf;
  }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
  }
  int GetBitmap(BITMAP* bm) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), bm); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(const RECT* r) { return Attach(::CreateRectRgnIndirect(r)); }
  BOOL CreatePolygonRgn(const POINT* points, int count, int mode) {
    return Attach(::CreatePolygonRgn(points, count, mode));
  }
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
  int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                        b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
  }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
  int GetRgnBox(LPRECT r) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), r); }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// A device context.  A CDC made with CreateCompatibleDC owns its DC and
// deletes it on destruction; one made with Attach does not until Detach.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC() {
    if (m_owned && m_hDC != nullptr) ::DeleteDC(m_hDC);
  }
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  // True while the DC stands for a printed page (its owner says so).
  BOOL IsPrinting() const { return m_bPrinting; }

  BOOL Attach(HDC hdc) {
    if (m_hDC != nullptr || hdc == nullptr) return FALSE;
    m_hDC = hdc;
    m_hAttribDC = hdc;
    m_owned = false;
    return TRUE;
  }
  HDC Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return h;
  }
  BOOL CreateCompatibleDC(CDC* dc) {
    if (m_hDC != nullptr) return FALSE;
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    m_hAttribDC = m_hDC;
    m_owned = m_hDC != nullptr;
    return m_hDC != nullptr;
  }
  BOOL DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return ok;
  }

  // Selection: each returns the previously selected object as a non-owning
  // wrapper that lives as long as this CDC (null on failure).
  CPen* SelectObject(CPen* pen) { return SelectTemp<CPen>(pen ? pen->m_hObject : nullptr); }
  CBrush* SelectObject(CBrush* brush) { return SelectTemp<CBrush>(brush ? brush->m_hObject : nullptr); }
  CFont* SelectObject(CFont* font) { return SelectTemp<CFont>(font ? font->m_hObject : nullptr); }
  CBitmap* SelectObject(CBitmap* bitmap) { return SelectTemp<CBitmap>(bitmap ? bitmap->m_hObject : nullptr); }
  int SelectObject(CRgn* rgn) {
    return static_cast<int>(reinterpret_cast<intptr_t>(::SelectObject(m_hDC, rgn ? rgn->m_hObject : nullptr)));
  }
  HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
  CGdiObject* SelectStockObject(int index) { return SelectTemp<CGdiObject>(::GetStockObject(index)); }

  // Drawing
  POINT MoveTo(int x, int y) {
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
  }
  POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
  POINT GetCurrentPosition() const {
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
  }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT rc) { return ::Rectangle(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(LPCRECT rc) { return ::Ellipse(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
  BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  void FillRect(LPCRECT rc, CBrush* brush) {
    ::FillRect(m_hDC, rc, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
  }
  void FrameRect(LPCRECT rc, CBrush* brush) {
    ::FrameRect(m_hDC, rc, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
  }
  // Fills with the colour through an opaque text box, leaving the bk colour
  // set to it (as the class library does).
  void FillSolidRect(LPCRECT rc, COLORREF color) {
    ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
  }
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
  }
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
  }
  void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
  }
  BOOL DrawEdge(LPRECT rc, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rc, edge, flags); }
  BOOL FillRgn(CRgn* rgn, CBrush* brush) {
    return ::FillRgn(m_hDC, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr,
                     brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
  }
  COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
  COLORREF SetPixel(POINT p, COLORREF color) { return ::SetPixel(m_hDC, p.x, p.y, color); }
  BOOL SetPixelV(int x, int y, COLORREF color) { return ::SetPixelV(m_hDC, x, y, color); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }

  // Text
  BOOL TextOut(int x, int y, const wchar_t* text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const std::wstring& text) {
    return ::TextOutW(m_hDC, x, y, text.c_str(), static_cast<int>(text.size()));
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, const std::wstring& text, const INT* dx = nullptr) {
    return ::ExtTextOutW(m_hDC, x, y, options, rc, text.c_str(), static_cast<UINT>(text.size()), dx);
  }
  int DrawText(const wchar_t* text, int count, LPRECT rc, UINT format) {
    return ::DrawTextW(m_hDC, text, count, rc, format);
  }
  int DrawText(const std::wstring& text, LPRECT rc, UINT format) {
    return ::DrawTextW(m_hDC, text.c_str(), static_cast<int>(text.size()), rc, format);
  }
  SIZE GetTextExtent(const wchar_t* text, int count) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint32W(m_hDC, text, count, &s);
    return s;
  }
  SIZE GetTextExtent(const std::wstring& text) const {
    return GetTextExtent(text.c_str(), static_cast<int>(text.size()));
  }
  BOOL GetTextMetrics(TEXTMETRICW* tm) const { return ::GetTextMetricsW(m_hDC, tm); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
  int SetROP2(int rop) { return ::SetROP2(m_hDC, rop); }
  int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }

  // Blits
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
  }
  BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
    return ::AlphaBlend(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, bf);
  }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }

  // Mapping
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  SIZE SetWindowExt(int cx, int cy) {
    SIZE old{0, 0};
    ::SetWindowExtEx(m_hDC, cx, cy, &old);
    return old;
  }
  SIZE SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
  SIZE SetViewportExt(int cx, int cy) {
    SIZE old{0, 0};
    ::SetViewportExtEx(m_hDC, cx, cy, &old);
    return old;
  }
  SIZE SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
  POINT SetWindowOrg(int x, int y) {
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
  }
  POINT SetViewportOrg(int x, int y) {
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
  }
  void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
  void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }

  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  int IntersectClipRect(LPCRECT rc) { return ::IntersectClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
  int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr); }

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

 private:
  // Non-owning wrapper for a previously selected handle, kept per handle.
  template <class T>
  T* SelectTemp(HGDIOBJ h) {
    if (h == nullptr) return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, h);
    if (old == nullptr) return nullptr;
    return Temp<T>(old);
  }
  template <class T>
  T* Temp(HGDIOBJ h) {
    auto it = m_temps.find(h);
    if (it != m_temps.end()) {
      if (T* t = dynamic_cast<T*>(it->second.get())) return t;
      m_temps.erase(it);
    }
    if (m_temps.size() >= 64) PruneTemps();
    auto wrapper = std::make_unique<TempObject<T>>();
    wrapper->m_hObject = h;
    T* raw = wrapper.get();
    m_temps.emplace(h, std::move(wrapper));
    return raw;
  }
  // Wrappers of handles that no longer exist can go (no one can select them).
  void PruneTemps() {
    for (auto it = m_temps.begin(); it != m_temps.end();) {
      if (::GetObjectType(it->first) == 0)
        it = m_temps.erase(it);
      else
        ++it;
    }
  }
  template <class T>
  struct TempObject : T {
    ~TempObject() override { this->m_hObject = nullptr; }
  };

  std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> m_temps;
  bool m_owned = false;
};

// The colour to draw with on the DC: on a printed page a colour that lacks
// contrast on white paper becomes a darker shade of its hue
// (GdiPaperShade); on any other DC the colour itself.
inline COLORREF ColorForDC(const CDC* dc, COLORREF c) {
  return dc != nullptr && dc->IsPrinting() ? GdiPaperShade(c) : c;
}

inline BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

// A font made for one drawing call, selected into a DC for the lifetime of
// this object.  It saves the DC's font, text colour and background mode when
// made and, when it goes, restores all three before it deletes its font: a
// font deleted while still selected would be refused and stay behind.  Made
// and destroyed in nested order, several of them may be stacked on one DC.
// Without a DC, or when the font cannot be made, the DC keeps its font (the
// text still draws) and the colour and mode are restored all the same.
//
// With kShared it selects the process-wide font of the description
// (GdiSharedFont) instead, making one of its own only past that table's
// bound: for text drawn with the same few fonts on every frame.
class CSelectedFont {
 public:
  enum Source { kOwn, kShared };
  CSelectedFont(CDC* dc, const LOGFONTW& lf, Source source = kOwn)
      : m_dc(dc != nullptr && dc->GetSafeHdc() != nullptr ? dc : nullptr) {
    if (m_dc == nullptr) return;
    m_oldFont = ::GetCurrentObject(*m_dc, OBJ_FONT);
    m_color = m_dc->GetTextColor();
    m_mode = m_dc->GetBkMode();
    if (source == kShared) m_handle = GdiSharedFont(&lf);
    if (m_handle == nullptr && m_font.CreateFontIndirect(&lf)) m_handle = static_cast<HFONT>(m_font.GetSafeHandle());
    if (m_handle != nullptr) m_dc->SelectObject(m_handle);
  }
  ~CSelectedFont() {
    if (m_dc == nullptr) return;
    if (m_oldFont != nullptr) m_dc->SelectObject(m_oldFont);
    m_dc->SetBkMode(m_mode);
    m_dc->SetTextColor(m_color);
    m_font.DeleteObject();
  }
  CSelectedFont(const CSelectedFont&) = delete;
  CSelectedFont& operator=(const CSelectedFont&) = delete;

  bool ok() const { return m_handle != nullptr; }
  HFONT handle() const { return m_handle; }
  // Selects this font again (after a caller selected another one meanwhile).
  void Reselect() {
    if (m_dc != nullptr && ok()) m_dc->SelectObject(m_handle);
  }

 private:
  CDC* m_dc;
  HGDIOBJ m_oldFont = nullptr;
  COLORREF m_color = 0;
  int m_mode = OPAQUE;
  HFONT m_handle = nullptr;
  CFont m_font;  // only a font of its own
};
