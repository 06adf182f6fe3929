// CScreen: the waveform area of the scope view. It keeps the area's
// rectangle, the main 10 x 8 grid and the square 8 x 8 XY grid shown below it
// in XY mode, and the memory device context and bitmap into which a frame is
// rendered before it is copied to the window.
//
// Layout and the memory DC belong to the user-interface thread; the grids'
// rectangles and the XY flag are also read by the device-data thread, which
// the grid locks and an atomic cover.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <platform/cdc.h>

#include "scope/grid.h"

class CScreen {
 public:
  // Insets of the main grid inside the screen rectangle.
  static constexpr int kGridInset = 15;
  static constexpr int kGridBottomInset = 25;
  static constexpr int kGridBottomInsetXY = 245;
  // The XY grid: 200 x 200 pixels, 25 pixels below the main grid.
  static constexpr int kXYGridSize = 200;
  static constexpr int kXYGridGap = 25;
  static constexpr COLORREF kGridColor = 0x4F6F00;

  // The waveform editor's screen has only the main grid, inset on all four
  // sides, and never shows the XY grid.
  enum class Variant { Scope, Editor };

  explicit CScreen(Variant variant = Variant::Scope) : m_variant(variant) {}
  virtual ~CScreen();
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;

  // Makes the two grids (empty rectangles until the first SetRect).
  virtual void CreateGrids();
  // Black background, the main grid, and the XY grid when the XY flag is 1.
  // Nothing without a device context.
  virtual void Draw(CDC* dc);
  // Places the screen and lays out both grids inside it.
  virtual void SetRect(const RECT& rect);
  virtual RECT GetRect() const;
  // The main grid's snapped rectangle (empty before CreateGrids).
  virtual RECT GetGridRect() const;

  // Lays out the grids again inside the stored rectangle (after an XY change).
  void LayoutGrids() { SetRect(GetRect()); }

  // 1 shows the XY grid and makes room for it.
  int GetXYFlag() const { return m_nXY.load(); }
  void SetXYFlag(int xy) { m_nXY.store(m_variant == Variant::Editor ? 0 : xy); }
  Variant GetVariant() const { return m_variant; }

  CGridDSO* GetMainGrid() const { return m_pMainGrid.get(); }
  CGridKLX200R* GetSecondGrid() const { return m_pSecondGrid.get(); }
  // X divisions of the main grid (10), 0 before CreateGrids.
  int GetXDivisions() const { return m_pMainGrid ? m_pMainGrid->GetXDivisions() : 0; }

  // Re-creates the memory DC compatible with the window's DC and a bitmap of
  // the screen rectangle's size selected into it. Nothing for a null DC.
  // False when the DC or bitmap could not be made (the screen then has no
  // bitmap until the next call).
  bool CreateMemoryDC(CDC* windowDC);
  // The memory DC, or null while there is none.
  CDC* GetMemoryDC() { return m_memDC.GetSafeHdc() != nullptr ? &m_memDC : nullptr; }
  bool HasBitmap() const { return m_bitmap.GetSafeHandle() != nullptr; }

 private:
  void ReleaseMemoryDC();
  void DrawBackground(CDC* dc);

  // The graticule pixels of the memory bitmap's last background, kept while
  // nothing it depends on changes: a frame then fills the screen black and
  // sets those pixels instead of drawing every grid line and dot again.
  struct KeptGraticule {
    bool valid = false;
    std::vector<int64_t> key;                           // what the picture depends on
    std::vector<std::pair<uint32_t, uint32_t>> pixels;  // index in the bitmap, pixel
  };
  std::vector<int64_t> KeptGraticuleKey(CDC* dc, bool* usable);
  KeptGraticule m_kept;

  const Variant m_variant;
  mutable std::mutex m_rectLock;
  RECT m_rect{0, 0, 0, 0};
  std::unique_ptr<CGridDSO> m_pMainGrid;
  std::unique_ptr<CGridKLX200R> m_pSecondGrid;
  CDC m_memDC;
  CBitmap m_bitmap;
  HGDIOBJ m_hOldBitmap = nullptr;
  std::atomic<int> m_nXY{0};
};
