/*
 * Paints the screen's black background and its grids, and keeps a copy of the pixels the grids
 * drew. Draw first builds a key from the bitmap size, the grid rectangles, colours and divisions,
 * the XY state and the DC's mapping. When the key matches the stored one, Draw refills black and
 * writes the stored pixels back instead of drawing the grids again. SetRect places both grids from
 * the screen rectangle, and CreateMemoryDC sizes its bitmap from that rectangle, so SetRect has to
 * come first. The rectangle sits behind a mutex because GetRect can be called from other threads.
 */
#include "scope/screen.h"

#include <platform/gdi_bits.h>

#include <typeinfo>

CScreen::~CScreen() { ReleaseMemoryDC(); }

void CScreen::CreateGrids() {
  m_pMainGrid = std::make_unique<CGridDSO>(kGridColor, 10, 8);
  // The second grid exists only in the Scope variant, so an Editor screen never shows it.
  if (m_variant == Variant::Scope) m_pSecondGrid = std::make_unique<CGridKLX200R>(kGridColor, 8, 8);
}

void CScreen::Draw(CDC* dc) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  bool usable = false;
  std::vector<int64_t> key = KeptGraticuleKey(dc, &usable);
  // The stored pixels are dropped here, so a key that matches later always refers to pixels
  // captured on the memory DC under the same conditions.
  if (!usable) {
    m_kept = KeptGraticule();
    DrawBackground(dc);
    return;
  }
  GdiPixels px{};
  // Writing the stored pixels needs direct access to the bitmap. If that access fails, the
  // background is drawn normally and the stored pixels are left as they are.
  if (!GdiGetDCPixels(dc->GetSafeHdc(), &px) || px.bits == nullptr) {
    DrawBackground(dc);
    return;
  }
  if (m_kept.valid && m_kept.key == key) {
    // The same black fill, then the grid's pixels as they came out on it.
    RECT r = GetRect();
    CBrush black(RGB(0, 0, 0));
    dc->FillRect(&r, &black);
    // Each index is a row-major position in the bitmap. The key includes the width and height, so
    // an index taken from a bitmap of the same size stays in range.
    for (const auto& [index, pixel] : m_kept.pixels) px.bits[index] = pixel;
    // Drawing a grid leaves the current position at its top-left corner.
    const CGrid* last = m_nXY.load() == 1 && m_pSecondGrid ? static_cast<const CGrid*>(m_pSecondGrid.get())
                                                           : static_cast<const CGrid*>(m_pMainGrid.get());
    const RECT g = last->GetRect();
    dc->MoveTo(g.left, g.top);
    return;
  }
  DrawBackground(dc);
  // The background is black but for the grids: keep what they drew.
  m_kept = KeptGraticule();
  const size_t n = static_cast<size_t>(px.width) * static_cast<size_t>(px.height);
  for (size_t i = 0; i < n; ++i)
    if (px.bits[i] != ColorrefToPixel(RGB(0, 0, 0))) m_kept.pixels.emplace_back(static_cast<uint32_t>(i), px.bits[i]);
  m_kept.key = std::move(key);
  m_kept.valid = true;
}

void CScreen::DrawBackground(CDC* dc) {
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
    // Only an object of exactly CGridDSO takes the lines-only path. A derived type keeps its own
    // Draw.
    if (inside && typeid(object) == typeid(CGridDSO))
      grid->DrawLines(dc);
    else
      grid->Draw(dc);
  }
  // The second grid is drawn only in XY mode 1.
  if (m_nXY.load() == 1 && m_pSecondGrid) m_pSecondGrid->Draw(dc);
}

// The kept graticule serves only the screen's own bitmap drawn whole, in
// device pixels, unclipped, with the grids of the screen's own kinds: then
// the background is a function of the values below alone.
std::vector<int64_t> CScreen::KeptGraticuleKey(CDC* dc, bool* usable) {
  *usable = false;
  std::vector<int64_t> key;
  const HDC hdc = dc->GetSafeHdc();
  // Only the screen's own memory DC qualifies, with no recorder attached and a main grid present.
  if (dc != &m_memDC || GdiGetRecorder(hdc) != nullptr || !m_pMainGrid) return key;
  GdiConstPixels px{};  // only the size: reading it writes nothing
  if (!GdiReadDCPixels(hdc, &px) || px.width < 1 || px.height < 1) return key;
  // Pixel indexes are stored as uint32_t, so larger bitmaps are refused.
  if (static_cast<uint64_t>(px.width) * static_cast<uint64_t>(px.height) > UINT32_MAX) return key;
  const RECT r = GetRect();
  const RECT all{0, 0, px.width, px.height};
  RECT clip{};
  POINT viewport{}, window{};
  GetClipBox(hdc, &clip);
  GetViewportOrgEx(hdc, &viewport);
  GetWindowOrgEx(hdc, &window);
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  // These checks require that logical units are device pixels, that nothing is clipped and that
  // pens copy, so the pixels depend only on the key.
  if (!same(r, all) || !same(clip, all) || GetMapMode(hdc) != MM_TEXT || viewport.x != 0 || viewport.y != 0 ||
      window.x != 0 || window.y != 0 || GetROP2(hdc) != R2_COPYPEN)
    return key;
  const CGrid& main = *m_pMainGrid;
  const RECT g = m_pMainGrid->GetRect();
  if (typeid(main) != typeid(CGridDSO) || g.left < r.left || g.top < r.top || g.right > r.right || g.bottom > r.bottom)
    return key;
  const int xy = m_nXY.load() == 1 && m_pSecondGrid ? 1 : 0;
  key = {px.width,
         px.height,
         g.left,
         g.top,
         g.right,
         g.bottom,
         m_pMainGrid->GetColor(),
         m_pMainGrid->GetXDivisions(),
         m_pMainGrid->GetYDivisions(),
         xy};
  if (xy == 1) {
    const CGrid& second = *m_pSecondGrid;
    // If the second grid is of another type, the key is returned but usable stays false.
    if (typeid(second) != typeid(CGridKLX200R)) return key;
    const RECT s = m_pSecondGrid->GetRect();
    key.insert(key.end(), {s.left, s.top, s.right, s.bottom, m_pSecondGrid->GetColor(), m_pSecondGrid->GetXDivisions(),
                           m_pSecondGrid->GetYDivisions()});
  }
  *usable = true;
  return key;
}

void CScreen::SetRect(const RECT& rect) {
  {
    std::lock_guard<std::mutex> lock(m_rectLock);
    m_rect = rect;
  }
  if (!m_pMainGrid) return;
  // The Editor variant's grid has the same inset on every side. The scope's bottom inset depends
  // on whether XY mode is on.
  const int bottomInset = m_variant == Variant::Editor ? kGridInset
                          : m_nXY.load() == 1          ? kGridBottomInsetXY
                                                       : kGridBottomInset;
  RECT main{rect.left + kGridInset, rect.top + kGridInset, rect.right - kGridInset, rect.bottom - bottomInset};
  m_pMainGrid->SetRect(main);
  if (!m_pSecondGrid) return;
  // The centre is computed in 64 bits so that left + right cannot overflow. For example, left 10
  // and right 110 give c = 60, and the second grid then spans c ± kXYGridSize/2, starting
  // kXYGridGap below the main grid's bottom.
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
  // The original bitmap is selected back first, because a bitmap still selected into a DC cannot
  // be deleted.
  if (m_memDC.GetSafeHdc() != nullptr && m_hOldBitmap != nullptr) m_memDC.SelectObject(m_hOldBitmap);
  m_hOldBitmap = nullptr;
  m_bitmap.DeleteObject();
  m_memDC.DeleteDC();
}

bool CScreen::CreateMemoryDC(CDC* windowDC) {
  if (windowDC == nullptr) return false;
  // Any earlier DC and bitmap are released first, so each call replaces them.
  ReleaseMemoryDC();
  if (!m_memDC.CreateCompatibleDC(windowDC)) return false;
  RECT r = GetRect();
  const int64_t w = static_cast<int64_t>(r.right) - r.left;
  const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
  // The size comes from the current rectangle. An empty or inverted rectangle, or one whose sides
  // do not fit an int, gives false.
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) return false;
  if (!m_bitmap.CreateCompatibleBitmap(windowDC, static_cast<int>(w), static_cast<int>(h))) return false;
  m_hOldBitmap = m_memDC.SelectObject(m_bitmap.GetSafeHandle());
  // If selecting the bitmap fails, the bitmap is deleted but the compatible DC stays created.
  if (m_hOldBitmap == nullptr) {
    m_bitmap.DeleteObject();
    return false;
  }
  return true;
}
