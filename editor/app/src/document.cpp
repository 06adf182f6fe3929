#include "quennet/app/document.h"

#include <algorithm>

#include <QPainter>
#include <QPrinter>

#include "platform/gdi_bits.h"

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

QImage CQuennetDoc::RenderPage(const QSize& page_px, int dpi, const QRect& view_client) {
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
  }
  // Back to the view's own layout.
  product_->Layout(ToRect(QRect(QPoint(0, 0), view_client.size())));
  if (HDC dc = page.Detach()) ::DeleteDC(dc);
  return out;
}

bool CQuennetDoc::PrintPage(QPrinter* printer, const QRect& view_client) {
  if (printer == nullptr) return false;
  const QRect area = printer->pageLayout().paintRectPixels(printer->resolution());
  const QImage image = RenderPage(area.size(), printer->resolution(), view_client);
  if (image.isNull()) return false;
  QPainter painter;
  if (!painter.begin(printer)) return false;
  // A preview shows the page at a small scale: filtered, thin lines stay.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), area.size()), image);
  return painter.end();
}

}  // namespace quennet::app
