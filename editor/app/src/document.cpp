#include "editor/app/document.h"

#include <algorithm>
#include <vector>

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPrinter>
#include <QTransform>

#include "common/screen/grid.h"
#include "platform/gdi/gdi_bits.h"

namespace quennet::app {
namespace {

constexpr int kScreenDpi = 96;
constexpr int kMaxPageDpi = 300;

RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Reads the pixels only: the screen's repaint stays free to restore just
// what it drew over last time.
QImage ImageOf(HDC dc) {
  GdiConstPixels px{};
  if (dc == nullptr || !GdiReadDCPixels(dc, &px)) return {};
  return QImage(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride, QImage::Format_RGB32);
}

// The page graticule's marks, taken from the one graticule drawing through
// the call recorder.
PageMarks RecordGraticule(const CGridDSO& grid) {
  PageMarks out;
  const COLORREF c = GdiPaperShade(grid.GetColor());
  out.colour = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
  HDC dc = GdiCreateMemoryDC(1, 1);
  if (dc == nullptr) return out;
  GdiRecordLog log;
  GdiSetRecorder(dc, &log);
  const RECT r = grid.GetRect();
  DrawGraticule(dc, r.left, r.top, r.right, r.bottom, c, c, grid.GetXDivisions(), grid.GetYDivisions());
  GdiSetRecorder(dc, nullptr);
  ::DeleteDC(dc);
  // A pixel's centre, where the page's picture has its line.
  auto at = [](const POINT& p) { return QPointF(p.x + 0.5, p.y + 0.5); };
  for (const GdiRecord& rec : log.records) {
    if (rec.function == "LineTo" && rec.points.size() == 2)
      out.lines.emplace_back(at(rec.points[0]), at(rec.points[1]));
    else if (rec.function == "SetPixel" && !rec.points.empty())
      out.dots.push_back(at(rec.points[0]));
  }
  return out;
}

}  // namespace

CQuennetDoc::CQuennetDoc() : product_(std::make_unique<CProduct>()) { window_dc_.Attach(GdiCreateMemoryDC(1, 1)); }

CQuennetDoc::~CQuennetDoc() {
  product_.reset();
  if (HDC dc = window_dc_.Detach()) ::DeleteDC(dc);
}

void CQuennetDoc::DrawView(QPainter& painter, const QRect& client) {
  CScreen* screen = product_->Screen();
  if (screen == nullptr || client.isEmpty()) return;
  const RECT want = ToRect(QRect(QPoint(0, 0), client.size()));
  const RECT have = screen->GetRect();
  if (have.left != want.left || have.top != want.top || have.right != want.right || have.bottom != want.bottom ||
      !screen->HasBitmap()) {
    product_->Layout(want);
    product_->CreateScreenDC(&window_dc_);
    ++rebuilds_;
  }
  CDC* mem = screen->GetMemoryDC();
  if (mem == nullptr) return;
  product_->Draw(mem);
  // The bitmap's pixels are QImage's RGB32 layout: shown without a copy.
  const QImage image = ImageOf(mem->GetSafeHdc());
  if (!image.isNull()) painter.drawImage(client.topLeft(), image);
}

QImage CQuennetDoc::ScreenImage() const {
  CScreen* screen = product_->Screen();
  CDC* mem = screen ? screen->GetMemoryDC() : nullptr;
  return mem ? ImageOf(mem->GetSafeHdc()).copy() : QImage();
}

QImage CQuennetDoc::RenderPage(const QSize& page_px, int dpi, const QRect& view_client, PageMarks* marks) {
  if (page_px.isEmpty() || dpi <= 0) return {};
  const int res = std::min(dpi, kMaxPageDpi);
  const int w = std::max(1, static_cast<int>(static_cast<long long>(page_px.width()) * res / dpi));
  const int h = std::max(1, static_cast<int>(static_cast<long long>(page_px.height()) * res / dpi));
  CDC page;
  if (!page.Attach(GdiCreateMemoryDC(w, h))) return {};
  QImage out;
  {
    page.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    ::SetMapMode(page.GetSafeHdc(), MM_ANISOTROPIC);
    ::SetWindowExtEx(page.GetSafeHdc(), kScreenDpi, kScreenDpi, nullptr);
    ::SetViewportExtEx(page.GetSafeHdc(), res, res, nullptr);
    // The printable area in logical units (screen pixels).
    const int lw = static_cast<int>(static_cast<long long>(w) * kScreenDpi / res);
    const int lh = static_cast<int>(static_cast<long long>(h) * kScreenDpi / res);
    product_->Layout(RECT{0, 0, lw, lh});
    product_->DrawForPrint(&page);
    out = ImageOf(page.GetSafeHdc()).copy();
    const CGridDSO* grid = product_->Screen() ? product_->Screen()->GetMainGrid() : nullptr;
    if (marks != nullptr && grid != nullptr) *marks = RecordGraticule(*grid);
  }
  // Back to the view's own layout.
  product_->Layout(ToRect(QRect(QPoint(0, 0), view_client.size())));
  if (HDC dc = page.Detach()) ::DeleteDC(dc);
  return out;
}

bool CQuennetDoc::PrintPage(QPrinter* printer, const QRect& view_client) {
  if (printer == nullptr) return false;
  QPainter painter;
  if (!painter.begin(printer)) return false;
  // The printer's paint engine keeps the matrix of its last drawing from one
  // job to the next while the new painter starts at identity and never sends
  // it: the page starts from a transform set outright, and nothing below
  // changes the painter's transform, so no job leaves a scale behind for
  // the next one's picture.
  painter.setWorldTransform(QTransform(), false);
  // The page is sized as the painter on it draws, for this job: the device
  // in its state once the job has begun.
  const int dpi = painter.device()->logicalDpiX();
  const QSize area(painter.device()->width(), painter.device()->height());
  PageMarks marks;
  const QImage image = RenderPage(area, dpi, view_client, &marks);
  if (image.isNull()) {
    painter.end();
    return false;
  }
  // A preview shows the page at a small scale: filtered, thin lines stay.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), area), image);
  // The graticule again as hairlines over the picture's own lines: a
  // preview scaled far down drops lines of a few dots from the picture,
  // never a hairline; on paper the hairline lies within the picture's line.
  // The marks are in screen pixels: mapped onto the page here.
  const double scale = static_cast<double>(dpi) / kScreenDpi;
  const QTransform toPage = QTransform::fromScale(scale, scale);
  std::vector<QLineF> lines;
  lines.reserve(marks.lines.size());
  for (const QLineF& l : marks.lines) lines.push_back(toPage.map(l));
  std::vector<QPointF> dots;
  dots.reserve(marks.dots.size());
  for (const QPointF& d : marks.dots) dots.push_back(toPage.map(d));
  QPen hairline(marks.colour, 0);
  hairline.setCosmetic(true);
  painter.setPen(hairline);
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
  return painter.end();
}

}  // namespace quennet::app
