#include "scope/ui/main_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

#include "scope/ui/commands.h"
#include "scope/ui/model_access.h"

namespace scope::ui {

CBrisoltView::CBrisoltView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel comes from the bitmap
  setAcceptDrops(false);
}

void CBrisoltView::RenderNow() {
  GdiPixels px{};
  if (model_ != nullptr && width() > 0 && height() > 0 && model_->RenderScreen(width(), height(), &px) &&
      px.bits != nullptr && px.width > 0 && px.height > 0) {
    // The bitmap's pixels are shown as they are; the copy keeps the picture
    // for saving after the bitmap is rebuilt.
    last_ = QImage(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride, QImage::Format_RGB32)
                .copy();
  }
}

void CBrisoltView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  GdiPixels px{};
  if (model_ != nullptr && model_->RenderScreen(width(), height(), &px) && px.bits != nullptr && px.width > 0 &&
      px.height > 0) {
    const QImage frame(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride,
                       QImage::Format_RGB32);
    p.drawImage(0, 0, frame);
    last_ = frame.copy();
    if (px.width < width() || px.height < height()) {
      p.fillRect(px.width, 0, width() - px.width, height(), Qt::black);
      p.fillRect(0, px.height, px.width, height() - px.height, Qt::black);
    }
  } else {
    p.fillRect(rect(), Qt::black);
  }
}

bool CBrisoltView::SaveImage(const QString& path, bool inverse) const {
  if (last_.isNull()) return false;
  const QString ext = QFileInfo(path).suffix().toLower();
  const char* format = nullptr;
  if (ext == QLatin1String("png")) format = "PNG";
  else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) format = "JPEG";
  else if (ext == QLatin1String("bmp")) format = "BMP";
  if (format == nullptr) return false;
  QImage img = last_;
  if (inverse) img.invertPixels();
  return img.save(path, format);
}

bool CBrisoltView::CopyImage(bool inverse) const {
  if (last_.isNull()) return false;
  QClipboard* cb = QGuiApplication::clipboard();
  if (cb == nullptr) return false;
  QImage img = last_;
  if (inverse) img.invertPixels();
  cb->setImage(img);
  return true;
}

void CBrisoltView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Save as Image"), this, [this] { emit contextCommand(cmd::kSaveImageNormal); });
  menu.addAction(QStringLiteral("Copy Image to Clipboard"), this,
                 [this] { emit contextCommand(cmd::kCopyImageNormal); });
  menu.exec(e->globalPos());
}

}  // namespace scope::ui
