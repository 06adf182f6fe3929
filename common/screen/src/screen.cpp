#include "common/screen/screen.h"

#include <platform/gdi/gdi_bits.h>

#include <algorithm>
#include <typeinfo>

CScreen::~CScreen() { ReleaseMemoryDC(); }

void CScreen::CreateGrids() {
  m_pMainGrid = std::make_unique<CGridDSO>(kGridColor, 10, 8);
  if (m_variant == Variant::Scope) m_pSecondGrid = std::make_unique<CGridKLX200R>(kGridColor, 8, 8);
}

void CScreen::Draw(CDC* dc) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  // Before anything below takes the pixels (which counts as a write).
  const uint64_t stamp = GdiGetDCWriteStamp(dc->GetSafeHdc());
  m_kept.drawnPlain = false;
  GdiPixels px{};
  std::vector<int64_t> key = KeptBackgroundKey(dc, &px);
  if (key.empty()) {
    m_kept.last.stamp = 0;
    DrawBackground(dc);
    return;
  }
  const size_t count = static_cast<size_t>(px.width) * static_cast<size_t>(px.height);
  if (m_kept.key == key && m_kept.pixels.size() == count) {
    CopyKeptBackground(dc, px, stamp);
  } else {
    DrawBackground(dc);
    m_kept.key = std::move(key);
    m_kept.pixels.assign(px.bits, px.bits + count);
    ++m_kept.generation;
  }
  m_kept.last.stamp = 0;  // until the frame tells what it drew over
  m_kept.drawnPlain = true;
  // From here the layer keeps what the frame writes (KeepDrawnOver(dc));
  // the editor's frame names its boxes itself.
  if (m_variant == Variant::Scope) GdiBeginDamage(dc->GetSafeHdc());
}

namespace {

// The layer's boxes, rows of 16-pixel tiles left to right, as fewer and
// longer copies: one span a row of tiles, the whole width where most of it
// is written, and rows of the same span as one box; where they cover most
// of the target, its rows from the first box to the last. Copying the kept
// background over pixels that still show it changes nothing, and one long
// copy of rows is quicker than many short ones.
void CoarsenBoxes(std::vector<RECT>& boxes, LONG left, LONG right, LONG height) {
  size_t kept = 0;
  for (size_t i = 0; i < boxes.size();) {
    RECT band = boxes[i];
    for (++i; i < boxes.size() && boxes[i].top == band.top && boxes[i].bottom == band.bottom; ++i) {
      band.left = std::min(band.left, boxes[i].left);
      band.right = std::max(band.right, boxes[i].right);
    }
    if (static_cast<int64_t>(band.right - band.left) * 4 >= static_cast<int64_t>(right - left) * 3) {
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
    }
    RECT* last = kept > 0 ? &boxes[kept - 1] : nullptr;
    if (last != nullptr && last->bottom == band.top && last->left == band.left && last->right == band.right)
      last->bottom = band.bottom;
    else
      boxes[kept++] = band;
  }
  boxes.resize(kept);
  int64_t area = 0;
  for (const RECT& b : boxes) area += static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top);
  if (!boxes.empty() && area * 4 >= static_cast<int64_t>(right - left) * height * 3)
    boxes = {RECT{left, boxes.front().top, right, boxes.back().bottom}};
}

}  // namespace

void CScreen::KeepDrawnOver(CDC* dc) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  if (!GdiEndDamage(dc->GetSafeHdc(), &m_damage)) {
    m_kept.last.stamp = 0;  // not known: the next Draw lays on the whole background
    return;
  }
  KeepBoxes(dc, &m_damage, true);
}

void CScreen::KeepDrawnOver(CDC* dc, std::vector<RECT>* boxes) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr || boxes == nullptr) return;
  GdiEndDamage(dc->GetSafeHdc(), nullptr);  // the caller knows its boxes
  KeepBoxes(dc, boxes, false);
}

void CScreen::KeepBoxes(CDC* dc, std::vector<RECT>* boxes, bool coarsen) {
  KeptBackground::DrawnOver& last = m_kept.last;
  GdiConstPixels px{};
  if (m_kept.drawnPlain && GdiReadDCPixels(dc->GetSafeHdc(), &px)) {
    if (coarsen) CoarsenBoxes(*boxes, 0, px.width, px.height);
    last.bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP));
    last.bits = px.bits;
    last.width = px.width;
    last.height = px.height;
    last.generation = m_kept.generation;
    last.stamp = GdiGetDCWriteStamp(dc->GetSafeHdc());
  }
  last.boxes.swap(*boxes);  // the caller gets the old storage back
}

void CScreen::CopyKeptBackground(CDC* dc, const GdiPixels& px, uint64_t stamp) {
  // The screen fills its rectangle and draws inside it: copy that much.
  const RECT rect = GetRect();
  const int64_t x0 = std::clamp<int64_t>(rect.left, 0, px.width);
  const int64_t x1 = std::clamp<int64_t>(rect.right, x0, px.width);
  const int64_t y0 = std::clamp<int64_t>(rect.top, 0, px.height);
  const int64_t y1 = std::clamp<int64_t>(rect.bottom, y0, px.height);
  auto copyBack = [&](int64_t left, int64_t right, int64_t top, int64_t bottom) {
    if (left >= right || top >= bottom) return;
    const auto from = m_kept.pixels.begin();
    if (left == 0 && right == px.width) {
      std::copy(from + top * px.width, from + bottom * px.width, px.bits + top * px.width);
      return;
    }
    for (int64_t y = top; y < bottom; ++y)
      std::copy(from + y * px.width + left, from + y * px.width + right, px.bits + y * px.width + left);
  };
  const KeptBackground::DrawnOver& last = m_kept.last;
  const auto bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP));
  if (last.stamp != 0 && last.stamp == stamp && last.bitmap == bitmap && last.bits == px.bits &&
      last.width == px.width && last.height == px.height && last.generation == m_kept.generation) {
    // Everywhere else the target still shows the kept pixels.
    for (const RECT& b : last.boxes)
      copyBack(std::max<int64_t>(x0, b.left), std::min<int64_t>(x1, b.right), std::max<int64_t>(y0, b.top),
               std::min<int64_t>(y1, b.bottom));
  } else {
    copyBack(x0, x1, y0, y1);
  }
  // Drawing a grid leaves the current position at its top-left corner.
  const CGrid* grid = m_nXY.load() == 1 && m_pSecondGrid ? static_cast<const CGrid*>(m_pSecondGrid.get())
                                                         : static_cast<const CGrid*>(m_pMainGrid.get());
  const RECT g = grid->GetRect();
  dc->MoveTo(g.left, g.top);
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
    if (inside && typeid(object) == typeid(CGridDSO))
      grid->DrawLines(dc);
    else
      grid->Draw(dc);
  }
  if (m_nXY.load() == 1 && m_pSecondGrid) m_pSecondGrid->Draw(dc);
}

// The kept background serves a plain 32-bit colour target drawn one to one
// (unclipped, MM_TEXT at the origin, rows without padding, nothing
// recording), with grids of the screen's own kinds inside its rectangle:
// then the background is a function of the values below alone.
std::vector<int64_t> CScreen::KeptBackgroundKey(CDC* dc, GdiPixels* px) {
  std::vector<int64_t> key;
  const HDC hdc = dc->GetSafeHdc();
  if (GdiGetRecorder(hdc) != nullptr || !m_pMainGrid) return key;
  GdiConstPixels size{};  // only the size: reading it writes nothing
  if (!GdiReadDCPixels(hdc, &size) || size.width < 1 || size.height < 1 || size.stride != size.width * 4) return key;
  const auto bitmap = static_cast<HBITMAP>(::GetCurrentObject(hdc, OBJ_BITMAP));
  if (GdiGetBitmapBitsPerPixel(bitmap) != 32) return key;
  const RECT r = GetRect();
  RECT clip{};
  POINT viewport{}, window{};
  if (GetClipBox(hdc, &clip) == ERROR || !GetViewportOrgEx(hdc, &viewport) || !GetWindowOrgEx(hdc, &window)) return key;
  if (clip.left != 0 || clip.top != 0 || clip.right != size.width || clip.bottom != size.height ||
      GetMapMode(hdc) != MM_TEXT || viewport.x != 0 || viewport.y != 0 || window.x != 0 || window.y != 0)
    return key;
  // Inside with the right and bottom lines too (a grid draws on them).
  auto inside = [&r](const RECT& g) {
    return g.left >= r.left && g.top >= r.top && g.right < r.right && g.bottom < r.bottom;
  };
  const CGrid& main = *m_pMainGrid;
  const RECT g = m_pMainGrid->GetRect();
  if (typeid(main) != typeid(CGridDSO) || !inside(g)) return key;
  const int xy = m_nXY.load() == 1 && m_pSecondGrid ? 1 : 0;
  RECT s{};
  if (xy == 1) {
    const CGrid& second = *m_pSecondGrid;
    s = m_pSecondGrid->GetRect();
    if (typeid(second) != typeid(CGridKLX200R) || !inside(s)) return key;
  }
  // Handing the pixels out counts as a write: only once the target is known
  // to be plain.
  if (!GdiGetDCPixels(hdc, px) || px->bits == nullptr) return key;
  key = {size.width,
         size.height,
         GetROP2(hdc),
         r.left,
         r.top,
         r.right,
         r.bottom,
         g.left,
         g.top,
         g.right,
         g.bottom,
         m_pMainGrid->GetColor(),
         m_pMainGrid->GetXDivisions(),
         m_pMainGrid->GetYDivisions(),
         xy};
  if (xy == 1)
    key.insert(key.end(), {s.left, s.top, s.right, s.bottom, m_pSecondGrid->GetColor(), m_pSecondGrid->GetXDivisions(),
                           m_pSecondGrid->GetYDivisions()});
  return key;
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
