#include "scope/screen.h"

#include <typeinfo>

CScreen::~CScreen() { ReleaseMemoryDC(); }

void CScreen::CreateGrids() {
  m_pMainGrid = std::make_unique<CGridDSO>(kGridColor, 10, 8);
  if (m_variant == Variant::Scope) m_pSecondGrid = std::make_unique<CGridKLX200R>(kGridColor, 8, 8);
}

void CScreen::Draw(CDC* dc) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  RECT r = GetRect();
  CBrush black(RGB(0, 0, 0));
  dc->FillRect(&r, &black);
  if (CGridDSO* grid = m_pMainGrid.get()) {
    // The grid's own black fill would repaint pixels just filled black when
    // the grid lies inside the screen (always, but for a window smaller than
    // the insets): draw only its lines then.
    const RECT g = grid->GetRect();
    const bool inside = r.left <= r.right && r.top <= r.bottom && g.left >= r.left && g.top >= r.top &&
                        g.right <= r.right && g.bottom <= r.bottom;
    const CGrid& object = *grid;
    if (inside && typeid(object) == typeid(CGridDSO))
      grid->DrawLines(dc);
    else
      grid->Draw(dc);
  }
  if (m_nXY.load() == 1 && m_pSecondGrid) m_pSecondGrid->Draw(dc);
}

void CScreen::SetRect(const RECT& rect) {
  {
    std::lock_guard<std::mutex> lock(m_rectLock);
    m_rect = rect;
  }
  if (!m_pMainGrid) return;
  const int bottomInset = m_variant == Variant::Editor ? kGridInset
                          : m_nXY.load() == 1          ? kGridBottomInsetXY
                                                       : kGridBottomInset;
  RECT main{rect.left + kGridInset, rect.top + kGridInset, rect.right - kGridInset, rect.bottom - bottomInset};
  m_pMainGrid->SetRect(main);
  if (!m_pSecondGrid) return;
  const LONG c = static_cast<LONG>((static_cast<int64_t>(main.left) + main.right) / 2);
  const LONG b = main.bottom;
  RECT second{c - kXYGridSize / 2, b + kXYGridGap, c + kXYGridSize / 2, b + kXYGridGap + kXYGridSize};
  m_pSecondGrid->SetRect(second);
}

RECT CScreen::GetRect() const {
  std::lock_guard<std::mutex> lock(m_rectLock);
  return m_rect;
}

RECT CScreen::GetGridRect() const { return m_pMainGrid ? m_pMainGrid->GetRect() : RECT{0, 0, 0, 0}; }

void CScreen::ReleaseMemoryDC() {
  if (m_memDC.GetSafeHdc() != nullptr && m_hOldBitmap != nullptr) m_memDC.SelectObject(m_hOldBitmap);
  m_hOldBitmap = nullptr;
  m_bitmap.DeleteObject();
  m_memDC.DeleteDC();
}

bool CScreen::CreateMemoryDC(CDC* windowDC) {
  if (windowDC == nullptr) return false;
  ReleaseMemoryDC();
  if (!m_memDC.CreateCompatibleDC(windowDC)) return false;
  RECT r = GetRect();
  const int64_t w = static_cast<int64_t>(r.right) - r.left;
  const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) return false;
  if (!m_bitmap.CreateCompatibleBitmap(windowDC, static_cast<int>(w), static_cast<int>(h))) return false;
  m_hOldBitmap = m_memDC.SelectObject(m_bitmap.GetSafeHandle());
  if (m_hOldBitmap == nullptr) {
    m_bitmap.DeleteObject();
    return false;
  }
  return true;
}
