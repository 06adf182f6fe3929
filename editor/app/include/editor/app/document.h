// The editor's document: owns the waveform model and paints it through the
// screen's memory bitmap, or straight onto a printed page.
#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>

#include "editor/core/product.h"
#include "platform/gdi/cdc.h"

class QPainter;
class QPrinter;

namespace quennet::app {

// The page graticule's lines and dots in logical units (screen pixels) and
// its colour, drawn over the page's picture as hairlines.
struct PageMarks {
  std::vector<QLineF> lines;
  std::vector<QPointF> dots;
  QColor colour;
};

class CQuennetDoc {
 public:
  CQuennetDoc();
  ~CQuennetDoc();
  CQuennetDoc(const CQuennetDoc&) = delete;
  CQuennetDoc& operator=(const CQuennetDoc&) = delete;

  CProduct& Product() { return *product_; }
  const CProduct& Product() const { return *product_; }

  // Paints the model into the client rectangle: a new size lays the screen
  // out again and rebuilds its bitmap once; then the model draws into the
  // bitmap, which is copied to the painter at the rectangle's top-left.
  void DrawView(QPainter& painter, const QRect& client);
  // The screen bitmap as last drawn (a copy; null before the first paint).
  QImage ScreenImage() const;
  // How often the screen bitmap was rebuilt.
  int ScreenRebuilds() const { return rebuilds_; }

  // A landscape page: white, the grid filling the printable area, the
  // labels and the curve at the page's scale. The page is drawn at
  // min(resolution, 300) dots per inch through a mapping of one logical unit
  // per 96-dpi screen pixel, then laid onto the printer's page. False when
  // the page could not be drawn. The graticule is drawn once more over the
  // picture as hairlines, so a preview at any zoom keeps its lines.
  bool PrintPage(QPrinter* printer, const QRect& view_client);
  // The page picture itself (for PrintPage and the tests): page_px is the
  // printable area in device pixels at `dpi`; `marks`, when given, gets the
  // page graticule's lines and dots.
  QImage RenderPage(const QSize& page_px, int dpi, const QRect& view_client, PageMarks* marks = nullptr);

 private:
  std::unique_ptr<CProduct> product_;
  // Stands in for the window's device context: screen bitmaps are made
  // compatible with it (32-bit colour).
  CDC window_dc_;
  int rebuilds_ = 0;
};

}  // namespace quennet::app
