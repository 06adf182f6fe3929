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

#include <platform/gdi/cdc.h>

#include "common/screen/grid.h"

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
  // Nothing without a device context. On a plain 32-bit colour target
  // (unclipped, MM_TEXT at the origin, nothing recording) the screen keeps
  // what it drew and later lays the same background on with one copy of its
  // rectangle, for as long as nothing the picture depends on changes.
  virtual void Draw(CDC* dc);
  // What the frame drawn after Draw laid over the background on the same
  // target: the boxes (target pixels) every other drawing call of the frame
  // stayed inside. While that bitmap then stays untouched (its write stamp
  // unchanged), the next Draw copies back only these boxes. A frame that
  // does not call this gets the whole rectangle back.
  void KeepDrawnOver(CDC* dc, std::vector<RECT>* boxes);
  // The same with the boxes the drawing layer kept of every write on the
  // target since Draw (GdiBeginDamage): for a frame of many drawers that
  // cannot name their boxes. Nothing is kept when the layer does not know
  // them (pixels handed out for writing), and the next Draw restores all.
  // The scope's screen keeps them; the editor's names its own boxes.
  void KeepDrawnOver(CDC* dc);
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

  // The target's pixels as the last drawn background left them, with what
  // they depend on: the target's size and mix mode, the screen's rectangle
  // and its grids. Nothing else changes them (the grids draw with solid
  // pens of their own).
  struct KeptBackground {
    std::vector<int64_t> key;
    std::vector<uint32_t> pixels;  // the whole target, width x height
    uint64_t generation = 0;       // counts the times the pixels were kept
    bool drawnPlain = false;       // the last Draw left exactly these pixels in the rectangle
    // What the last frame laid over these pixels on its target. While the
    // target's bitmap is the same one and its write stamp is still the one
    // taken after that frame, nothing else has drawn on it, and the next
    // Draw restores only these boxes. A stamp of 0: no such frame.
    struct DrawnOver {
      HBITMAP bitmap = nullptr;
      const uint32_t* bits = nullptr;
      int width = 0, height = 0;
      uint64_t stamp = 0;
      uint64_t generation = 0;
      std::vector<RECT> boxes;
    } last;
  };
  // The key of a plain target, or empty when the target is not one (or the
  // grids are not the screen's own kinds, or lie outside the rectangle).
  std::vector<int64_t> KeptBackgroundKey(CDC* dc, GdiPixels* px);
  // Keeps the boxes a frame drew over (in *boxes, whose storage the caller
  // gets back), made into fewer, longer copies when `coarsen`.
  void KeepBoxes(CDC* dc, std::vector<RECT>* boxes, bool coarsen);
  // The kept pixels back onto the target's rectangle (or only the boxes the
  // last frame drew over).
  void CopyKeptBackground(CDC* dc, const GdiPixels& px, uint64_t stamp);
  KeptBackground m_kept;
  std::vector<RECT> m_damage;  // storage for the layer's boxes, reused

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
