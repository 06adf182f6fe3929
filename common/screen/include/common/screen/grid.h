// Graticules: CGrid keeps a rectangle, a colour and divisions; CGridDSO snaps
// its rectangle to whole pixels per minor tick and draws the scope graticule;
// CGridKLX200R is the square XY grid (same behaviour).
//
// The rectangle is written on the user-interface thread (layout) and read on
// the device-data thread (marker placement during drags), so it sits behind a
// small lock; colour and divisions are atomics.
#pragma once

#include <atomic>
#include <mutex>

#include <platform/gdi/cdc.h>

class CGrid {
 public:
  CGrid() = default;
  CGrid(COLORREF color, int xDivisions, int yDivisions);
  virtual ~CGrid() = default;
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  // Draws nothing in the base class.
  virtual void Draw(CDC* dc);
  // Stores the rectangle (CGridDSO snaps it first and writes the snapped
  // values back).
  virtual void SetRect(RECT& rect);

  RECT GetRect() const;
  COLORREF GetColor() const { return m_color.load(); }
  void SetColor(COLORREF color) { m_color.store(color); }
  int GetXDivisions() const { return m_nXDivisions.load(); }
  int GetYDivisions() const { return m_nYDivisions.load(); }
  // Divisions read from a document are untrusted: values outside 0..kMaxDivisions
  // are refused (false, nothing changed).
  static constexpr int kMaxDivisions = 1000;
  bool SetDivisions(int xDivisions, int yDivisions);

 protected:
  void StoreRect(const RECT& rect);

 private:
  mutable std::mutex m_rectLock;
  RECT m_rect{0, 0, 0, 0};
  std::atomic<COLORREF> m_color{0};
  std::atomic<int> m_nXDivisions{0};
  std::atomic<int> m_nYDivisions{0};
};

class CGridDSO : public CGrid {
 public:
  using CGrid::CGrid;

  // Black background, then the graticule in the grid's colour.
  void Draw(CDC* dc) override;
  // The graticule alone, for a background that is already black.
  void DrawLines(CDC* dc);
  // Reduces the width to a multiple of 5 x X divisions and the height to a
  // multiple of 5 x Y divisions, keeping the rectangle centred (the odd pixel
  // goes to the right and bottom). An inverted rectangle (a window smaller
  // than the insets) first collapses to zero size at its middle.
  void SetRect(RECT& rect) override;
};

class CGridKLX200R : public CGridDSO {
 public:
  using CGridDSO::CGridDSO;
};

// The scope graticule: 5 minor steps per division, solid centre lines with a
// cross of 3-pixel ticks, 3-pixel minor and 5-pixel major ticks at the edges,
// dotted division lines and a frame. Lines exclude their last pixel.
// Zero divisions on an axis draw no steps on it.
void DrawGraticule(HDC hdc, int left, int top, int right, int bottom, COLORREF lineColor, COLORREF dotColor,
                   int xDivisions, int yDivisions);
