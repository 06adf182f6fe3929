// Mouse editing and zoom of the editor's waveform: the mapping between the
// grid and the samples, freehand strokes, straight lines between clicks, and
// the zoom window with the scroll range the view shows.
#include <algorithm>
#include <cstdint>

#include "common/format/numtext.h"
#include "common/lang/langtable.h"
#include "editor/core/product.h"

namespace quennet {
namespace {

// Without a screen the grid is an empty rectangle, so the mappings below fall back to their edge
// cases.
RECT GridOf(const CScreen* screen) { return screen ? screen->GetGridRect() : RECT{0, 0, 0, 0}; }

}  // namespace

// Maps x linearly from the grid onto viewStart..viewEnd, truncating; for example, with a grid of
// 0..100 and a view of 0..8191, x = 50 gives 50 * 8191 / 100 = 4095. Points at or beyond an edge
// give that edge's index.
int CProduct::SampleIndexAtX(int x) const {
  const RECT g = GridOf(screen_.get());
  if (x <= g.left) return viewStart;
  if (x >= g.right) return viewEnd;
  // Here left < x < right, so the width is positive and the offset inside it.
  const std::int64_t offset = static_cast<std::int64_t>(x) - g.left;
  const std::int64_t width = static_cast<std::int64_t>(g.right) - g.left;
  const std::int64_t span = static_cast<std::int64_t>(viewEnd) - viewStart;
  return static_cast<int>(offset * span / width + viewStart);
}

// The grid top gives 1.0, the bottom -1.0 and the middle 0; for example, with top 0 and bottom
// 200, y = 50 gives 1 - 100/200 = 0.5. An empty grid gives 0.
double CProduct::ValueAtY(int y) const {
  const RECT g = GridOf(screen_.get());
  if (g.bottom <= g.top) return 0.0;
  const int limited = std::clamp(y, static_cast<int>(g.top), static_cast<int>(g.bottom));
  return 1.0 - static_cast<double>(limited - g.top) * 2.0 / static_cast<double>(g.bottom - g.top);
}

// The edges count as on the grid; an empty grid has no points at all.
bool CProduct::IsOnGrid(int x, int y) const {
  if (!screen_) return false;
  const RECT g = screen_->GetGridRect();
  if (g.right <= g.left || g.bottom <= g.top) return false;
  return x >= g.left && x <= g.right && y >= g.top && y <= g.bottom;
}

// Sets the sample at cursorIndex from y, then fills the samples between the anchor and the cursor.
// For example, anchor 2 at 0.0 and cursor 6 at 0.8 give a slope of 0.2, so samples 3, 4 and 5
// become 0.2, 0.4 and 0.6.
void CProduct::SetValueAtY(int y) {
  // Both ends are indexes into the valid samples whatever set them.
  const int last = count_ - 1;
  cursorIndex = std::clamp(cursorIndex, 0, last);
  anchorIndex = std::clamp(anchorIndex, 0, last);
  const int a = anchorIndex;
  const int c = cursorIndex;
  auto& s = samples_;
  s[static_cast<std::size_t>(c)] = ValueAtY(y);
  const double sa = s[static_cast<std::size_t>(a)];
  const double sc = s[static_cast<std::size_t>(c)];
  // The samples strictly between the two ends lie on the line joining them;
  // both ends keep their values exactly.
  if (a < c) {
    const double slope = (sc - sa) / (c - a);
    for (int i = a + 1; i < c; ++i) s[static_cast<std::size_t>(i)] = sa + slope * (i - a);
  } else if (c < a) {
    const double slope = (sa - sc) / (a - c);
    for (int i = c + 1; i < a; ++i) s[static_cast<std::size_t>(i)] = sa + slope * (i - a);
  }
  // The cursor becomes the new anchor, so the next stroke step or clicked point continues from
  // here.
  anchorIndex = c;
}

// A zero or negative width entry still counts as 1, so the divisions that use it never divide by
// zero.
int CProduct::ZoomWidth() const {
  const int level = std::clamp(zoomLevel, 0, kMaxZoomLevel);
  return std::max(1, zoomWidths[static_cast<std::size_t>(level)]);
}

// This is the last start position where a whole zoom window fits; for example, 8191 - 4096 = 4095
// at level 1. It never goes below firstIndex.
int CProduct::ScrollMaximum() const { return std::max(firstIndex, lastIndex - ZoomWidth()); }

void CProduct::ZoomAt(int x) {
  if (zoomLevel <= 0) {
    viewStart = firstIndex;
    viewEnd = lastIndex;
    return;
  }
  // With a grid of 0..100, width 4096 and x = 25, c = 2047 and offset = 1024, so the view becomes
  // 1023..5119.
  const int c = SampleIndexAtX(x);
  cursorIndex = c;
  const std::int64_t width = ZoomWidth();
  const RECT g = GridOf(screen_.get());
  const std::int64_t gridWidth = static_cast<std::int64_t>(g.right) - g.left;
  // The clicked sample keeps its place on the grid; a point beside the grid
  // counts as its nearer edge.
  std::int64_t offset = 0;
  if (gridWidth > 0) {
    const std::int64_t dx = std::clamp<std::int64_t>(static_cast<std::int64_t>(x) - g.left, 0, gridWidth);
    offset = dx * width / gridWidth;
  }
  const std::int64_t start = c - offset;
  const std::int64_t end = start + width;
  viewStart = static_cast<int>(std::clamp<std::int64_t>(start, firstIndex, lastIndex));
  viewEnd = static_cast<int>(std::clamp<std::int64_t>(end, firstIndex, lastIndex));
  if (viewEnd < viewStart) viewEnd = viewStart;
}

// Returns true when the samples or the view changed. A press off the grid ends any drag.
bool CProduct::OnMouseDown(int x, int y) {
  if (!IsOnGrid(x, y)) {
    buttonDown = false;
    return false;
  }
  buttonDown = true;
  // Freehand mode only records where the stroke starts; the values are written as the mouse moves.
  if (drawMode == 1) {
    anchorIndex = cursorIndex = SampleIndexAtX(x);
    return false;
  }
  if (drawMode == 2) {
    cursorIndex = SampleIndexAtX(x);
    // The first click of a line sets only one sample; each later click draws a line from the
    // previous point.
    if (firstLinePoint) {
      firstLinePoint = false;
      anchorIndex = cursorIndex;
    }
    SetValueAtY(y);
    return true;
  }
  if (drawMode != 0) return false;
  auto setScroll = [this] {
    if (onSetHorizontalScroll) onSetHorizontalScroll(firstIndex, ScrollMaximum(), std::min(viewStart, ScrollMaximum()));
  };
  if (zoomMode == 1) {
    if (zoomLevel >= kMaxZoomLevel) return false;
    ++zoomLevel;
    ZoomAt(x);
    // The scroll bar appears only on the first step in from the full view.
    if (zoomLevel == 1 && onShowHorizontalScrollBar) onShowHorizontalScrollBar(true);
    setScroll();
    return true;
  }
  if (zoomMode == 2) {
    if (zoomLevel <= 0) return false;
    --zoomLevel;
    ZoomAt(x);
    // Back at level 0 the scroll bar is hidden rather than given a range.
    if (zoomLevel > 0)
      setScroll();
    else if (onShowHorizontalScrollBar)
      onShowHorizontalScrollBar(false);
    if (onRedrawNow) onRedrawNow();
    return true;
  }
  return false;
}

std::string CursorStatusText(const std::string& label, double value, int index) {
  // The value is shown as a percentage with one decimal; for example, 0.5 gives "50.0%".
  return numtext::Printf("%s : %.1f%%, %d", label.c_str(), value * 100.0, index);
}

bool CProduct::OnMouseMove(int x, int y) {
  cursorIndex = SampleIndexAtX(x);
  const double v = ValueAtY(y);
  if (onStatusText) {
    onStatusText(CursorStatusText(GetLanguageString(kCursorAtText), v, cursorIndex));
  }
  // The cursor and status text update on every move, but samples change only while a freehand drag
  // is in progress.
  if (buttonDown && drawMode == 1) {
    SetValueAtY(y);
    return true;
  }
  return false;
}

void CProduct::SetDrawMode(int mode) {
  // Any unknown mode means none. Drawing makes the wave custom and cancels zooming, and line mode
  // starts a new line.
  drawMode = (mode == 1 || mode == 2) ? mode : 0;
  if (drawMode != 0) {
    waveType_ = kWaveCustom;
    zoomMode = 0;
  }
  if (drawMode == 2) firstLinePoint = true;
}

void CProduct::ToggleDrawMode(int mode) { SetDrawMode(drawMode == mode ? 0 : mode); }

void CProduct::SetZoomMode(int mode) {
  // Zooming and drawing exclude each other.
  zoomMode = (mode == 1 || mode == 2) ? mode : 0;
  if (zoomMode != 0) drawMode = 0;
}

void CProduct::ZoomToFull() {
  zoomMode = 0;
  viewStart = firstIndex;
  viewEnd = lastIndex;
  zoomLevel = 0;
  if (onShowHorizontalScrollBar) onShowHorizontalScrollBar(false);
}

bool CProduct::ScrollTo(int position) {
  // Returns false when the view start stays the same. viewEnd is capped at lastIndex.
  const int p = std::clamp(position, firstIndex, ScrollMaximum());
  if (p == viewStart) return false;
  viewStart = p;
  viewEnd = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(p) + ZoomWidth(), lastIndex));
  return true;
}

}  // namespace quennet
