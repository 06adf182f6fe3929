// The label font of the model's screen texts (not installed).
#pragma once

#include <platform/cdc.h>

namespace model_draw {

// "Arial" of the given cell height, normal weight, default character set,
// swiss family.
inline bool CreateLabelFont(CFont& font, int height) {
  return font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial") != FALSE;
}

// Text colour, background mode and font of a DC, restored on destruction.
class TextStateGuard {
 public:
  explicit TextStateGuard(CDC* dc)
      : m_dc(dc), m_color(dc->GetTextColor()), m_mode(dc->GetBkMode()), m_font(::GetCurrentObject(*dc, OBJ_FONT)) {}
  ~TextStateGuard() {
    m_dc->SelectObject(m_font);
    m_dc->SetBkMode(m_mode);
    m_dc->SetTextColor(m_color);
  }
  TextStateGuard(const TextStateGuard&) = delete;
  TextStateGuard& operator=(const TextStateGuard&) = delete;

 private:
  CDC* m_dc;
  COLORREF m_color;
  int m_mode;
  HGDIOBJ m_font;
};

}  // namespace model_draw
