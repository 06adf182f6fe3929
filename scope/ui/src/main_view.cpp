/*
 * Shows the model's screen bitmap and turns mouse and keyboard use into messages for the data
 * thread. Painting asks the model to render at the widget's size and draws the pixels it returns.
 * Saving, copying and printing work on copies of the model's bitmaps. A left press either anchors
 * a grid gesture or, through HitTest, sets one drag flag. Moves then post Move* messages, and the
 * release posts the final Set* message and clears the flags; press_in_grid_, panning_ and
 * double_click_seen_ carry state across these events.
 */
#include "scope/ui/main_view.h"

#include <algorithm>

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

#include <scope/messages/frame_link.h>

#include "scope/ui/commands.h"
#include "scope/ui/model_access.h"
#include "scope/ui/save_file.h"

namespace scope::ui {

CBrisoltView::CBrisoltView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel comes from the bitmap
  setAcceptDrops(false);
  setMouseTracking(true);  // hovering over a marker shows its cursor
  // A click or Tab gives the view the focus, so the keyboard's menu keys
  // reach it.
  setFocusPolicy(Qt::StrongFocus);
}

// Renders at the widget's size without painting; with no model or a zero-size widget nothing is
// rendered.
void CBrisoltView::RenderNow() {
  GdiConstPixels px{};
  if (model_ != nullptr && width() > 0 && height() > 0) model_->RenderScreen(width(), height(), &px);
}

// The screen's memory bitmap holds the picture last painted until the next
// paint draws it again: it is copied only when a picture is asked for.
QImage CBrisoltView::LastFrame() const {
  GdiConstPixels px{};
  if (model_ == nullptr || !model_->ScreenPixels(&px) || px.bits == nullptr || px.width <= 0 || px.height <= 0)
    return QImage();
  // The QImage only wraps the model's memory, which the next paint overwrites, so copy() detaches
  // the picture from it.
  return QImage(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride, QImage::Format_RGB32).copy();
}

void CBrisoltView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  GdiConstPixels px{};
  if (model_ != nullptr && model_->RenderScreen(width(), height(), &px) && px.bits != nullptr && px.width > 0 &&
      px.height > 0) {
    // Wraps the model's pixels without copying; this is safe only because they are drawn at once.
    const QImage frame(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride, QImage::Format_RGB32);
    p.drawImage(0, 0, frame);
    // The opaque-paint attribute means Qt clears nothing, so any uncovered area is filled here.
    // Example: widget 800x600, bitmap 780x590 gives a 20x600 strip at the right and a 780x10 strip
    // below the bitmap.
    if (px.width < width() || px.height < height()) {
      p.fillRect(px.width, 0, width() - px.width, height(), Qt::black);
      p.fillRect(0, px.height, px.width, height() - px.height, Qt::black);
    }
  } else {
    p.fillRect(rect(), Qt::black);
  }
}

int CBrisoltView::ScreenDpi() const {
  const QScreen* s = screen();
  const int dpi = s != nullptr ? qRound(s->logicalDotsPerInchX()) : 0;
  // A missing screen or a rounded DPI of 0 falls back to 96.
  return dpi > 0 ? dpi : 96;
}

QImage CBrisoltView::PrintPageImage(QSize page, int printer_dpi, QRect* graticule) const {
  if (model_ == nullptr || page.width() < 1 || page.height() < 1 || printer_dpi < 1) return QImage();
  // The render resolution: the printer's up to kMaxPrintDpi, and lower while
  // the page would exceed kMaxPagePixels.
  constexpr double kMaxPagePixels = 36e6;
  int dpi = std::min(printer_dpi, kMaxPrintDpi);
  // Page sizes are in printer pixels at printer_dpi; this scales them to d, using 64-bit products,
  // with at least 1 pixel per side. Example: 4960x7016 at 600 dpi scaled to 300 gives 2480x3508.
  auto size_at = [&](int d) {
    return QSize(std::max(1, static_cast<int>(static_cast<qint64>(page.width()) * d / printer_dpi)),
                 std::max(1, static_cast<int>(static_cast<qint64>(page.height()) * d / printer_dpi)));
  };
  QSize px = size_at(dpi);
  while (dpi > 24 && static_cast<double>(px.width()) * px.height() > kMaxPagePixels) px = size_at(--dpi);
  const int screen_dpi = ScreenDpi();
  GdiPixels bits{};
  RECT g{0, 0, 0, 0};
  // A failed render, or a bitmap of another size than asked for, still releases the print page
  // before returning an empty image.
  if (!model_->RenderPrintPage(px.width(), px.height(), screen_dpi, dpi, &bits, &g) || bits.bits == nullptr ||
      bits.width != px.width() || bits.height != px.height()) {
    model_->ReleasePrintPage();
    return QImage();
  }
  // Copied before ReleasePrintPage, because the wrapped bits belong to the model's print bitmap.
  QImage out =
      QImage(reinterpret_cast<const uchar*>(bits.bits), bits.width, bits.height, bits.stride, QImage::Format_RGB32)
          .copy();
  model_->ReleasePrintPage();
  if (graticule != nullptr) {
    // Logical to device units as the page's mapping rounds them.
    auto dev = [&](LONG v) {
      // Scales v by dpi/screen_dpi and rounds half up. Example: v=10, dpi 300, screen 96 gives
      // (6000+96)/192 = 31.
      return static_cast<int>((static_cast<qint64>(v) * dpi * 2 + screen_dpi) / (2 * static_cast<qint64>(screen_dpi)));
    };
    *graticule = QRect(dev(g.left), dev(g.top), dev(g.right) - dev(g.left), dev(g.bottom) - dev(g.top));
  }
  return out;
}

bool CBrisoltView::Print(QPrinter* printer) const {
  if (printer == nullptr) return false;
  const QSize page(printer->width(), printer->height());
  const QImage image = PrintPageImage(page, printer->resolution());
  if (image.isNull()) return false;
  QPainter painter;
  if (!painter.begin(printer)) return false;
  // The image may have been rendered at a lower DPI than the printer's, so it is stretched over
  // the whole page rectangle.
  painter.drawImage(QRect(QPoint(0, 0), page), image);
  // The result reports whether the page reached the printer; any earlier failure returns false
  // without painting.
  return painter.end();
}

namespace {
struct ImageType {
  const char* extension;
  const char* format;
};
// ImageFileExtensions lists the extensions in this order; jpg and jpeg both map to JPEG.
constexpr ImageType kImageTypes[] = {{"bmp", "BMP"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"png", "PNG"}};
}  // namespace

// The suffix is matched without regard to case; an unknown suffix gives nullptr.
const char* ImageFormatForPath(const QString& path) {
  const QString ext = QFileInfo(path).suffix();
  for (const ImageType& t : kImageTypes)
    if (ext.compare(QLatin1String(t.extension), Qt::CaseInsensitive) == 0) return t.format;
  return nullptr;
}

QStringList ImageFileExtensions() {
  QStringList out;
  for (const ImageType& t : kImageTypes) out.push_back(QLatin1String(t.extension));
  return out;
}

bool WriteImageFile(const QImage& image, const QString& path, const char* format, QString* why) {
  if (image.isNull() || format == nullptr || path.isEmpty()) {
    // Bad arguments leave why empty, so callers can tell them apart from a refused target or a
    // failed write.
    if (why != nullptr) why->clear();
    return false;
  }
  // A pipe, a device or a folder is refused before the picture is encoded.
  if (const QString refused = SaveTargetRefusal(path); !refused.isEmpty()) {
    if (why != nullptr) *why = refused;
    return false;
  }
  // Encoded whole first, so that what reaches the file is all or nothing.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) {
    if (why != nullptr) *why = writer.errorString();
    return false;
  }
  buffer.close();
  return WriteFileWhole(path, bytes, why);
}

bool CBrisoltView::SaveImage(const QString& path, bool inverse, QString* why) const {
  const char* format = ImageFormatForPath(path);
  // An unknown extension or an empty frame returns false and leaves why untouched.
  if (format == nullptr) return false;
  QImage img = LastFrame();
  if (img.isNull()) return false;
  // Only the copy is inverted; the model's bitmap keeps its colours.
  if (inverse) img.invertPixels();
  return WriteImageFile(img, path, format, why);
}

bool CBrisoltView::CopyImage(bool inverse) const {
  QClipboard* cb = QGuiApplication::clipboard();
  if (cb == nullptr) return false;
  QImage img = LastFrame();
  if (img.isNull()) return false;
  if (inverse) img.invertPixels();
  cb->setImage(img);
  return true;
}

void CBrisoltView::ShowContextMenu(const QPoint& global) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Save as Image"), this, [this] { emit contextCommand(cmd::kSaveImageNormal); });
  menu.addAction(QStringLiteral("Copy Image to Clipboard"), this,
                 [this] { emit contextCommand(cmd::kCopyImageNormal); });
  // exec blocks until an item is chosen or the menu is dismissed; the chosen command goes out
  // through contextCommand.
  menu.exec(global);
}

// The menu comes with the right button's release; the platform's own
// context-menu event (sent on the press on some platforms) only counts when
// it comes from the keyboard.
void CBrisoltView::contextMenuEvent(QContextMenuEvent* e) {
  // Mouse-reason events are dropped because mouseReleaseEvent already opens the menu on the right
  // button; keeping both would show it twice.
  if (e->reason() == QContextMenuEvent::Mouse) return;
  ShowContextMenu(e->globalPos());
}

// The keyboard's menu key comes as a keyboard context-menu event (above);
// Shift+F10, its usual stand-in, comes as a key.
void CBrisoltView::keyPressEvent(QKeyEvent* e) {
  // Only Shift alone counts; Ctrl+Shift+F10 and a plain F10 go on to the base class.
  if (e->key() != Qt::Key_F10 || e->modifiers() != Qt::ShiftModifier) return QWidget::keyPressEvent(e);
  e->accept();
  ShowContextMenu(mapToGlobal(rect().center()));
}

// ------------------------------------------------------------------ gestures

namespace {

POINT ToPoint(const QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  return POINT{p.x(), p.y()};
}

// Only the left button, no key held (what the platform reports as exactly
// its left-button flag).
bool LeftOnly(const QMouseEvent* e) {
  return e->buttons() == Qt::LeftButton && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0;
}

bool InBox(POINT pt, int left, int top, int right, int bottom) {
  // Half-open box: left and top are inside, right and bottom are not. Example: a marker box spans
  // x from m.x-9 to m.x+7.
  return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
}

void PostData(ScopeMessageId id, std::uint64_t w, std::int64_t l) { PostToDataThread(id, w, l); }
// The position travels as an int64 payload in the message's long parameter, with the word
// parameter set to 0.
void PostDataPosition(ScopeMessageId id, long long ps) { PostToDataThread(id, 0, plat::MakePayload<std::int64_t>(ps)); }

}  // namespace

bool CBrisoltView::InGrid(POINT pt) const {
  if (model_ == nullptr) return false;
  const RECT g = model_->GridRect();
  return InBox(pt, g.left, g.top, g.right, g.bottom);
}

// panning_ is left alone here; mouseReleaseEvent clears it.
void CBrisoltView::ClearDrags() {
  press_in_grid_ = false;
  channel_drag_ = math_drag_ = horizontal_drag_ = trigger_drag_ = false;
  dragged_channel_ = -1;
}

// Checks channel markers (at most four), then the math marker, then the trigger, then the
// horizontal marker; the first hit wins. left_only starts a drag, and reset (on a double-click)
// posts a zero offset only when the value is not already 0.
bool CBrisoltView::HitTest(bool left_only, bool reset, POINT pt) {
  if (model_ == nullptr) return false;
  for (int ch = 0; ch < model_->AnalogChannelCount() && ch < 4; ++ch) {
    if (!model_->ChannelOn(ch)) continue;
    const POINT m = model_->ChannelMarker(ch);
    if (!InBox(pt, m.x - 9, m.y - 5, m.x + 8, m.y + 6)) continue;
    if (left_only) {
      dragged_channel_ = ch;
      channel_drag_ = true;
    }
    if (reset && model_->ChannelPosition(ch) != 0) PostData(ScopeMessageId::SetChannelOffset, ch, 0);
    setCursor(Qt::SizeVerCursor);
    return true;
  }
  if (model_->MathOn()) {
    const POINT m = model_->MathMarker();
    if (InBox(pt, m.x - 9, m.y - 5, m.x + 8, m.y + 6)) {
      if (left_only) math_drag_ = true;
      if (reset && model_->MathOffset() != 0) PostData(ScopeMessageId::SetMathOffset, 0, 0);
      setCursor(Qt::SizeVerCursor);
      return true;
    }
  }
  if (model_->TriggerHitTest(pt)) {
    if (left_only) trigger_drag_ = true;
    if (reset) model_->TriggerResetLevel();
    setCursor(Qt::SizeVerCursor);
    return true;
  }
  const POINT h = model_->HorizontalMarker();
  if (InBox(pt, h.x - 5, h.y - 8, h.x + 6, h.y + 9)) {
    if (left_only) horizontal_drag_ = true;
    if (reset && model_->HorizontalPosition() != 0) PostDataPosition(ScopeMessageId::SetDelayTime, 0);
    setCursor(Qt::SizeHorCursor);
    return true;
  }
  return false;
}

void CBrisoltView::ChannelStep(POINT pt, bool final) {
  // Matches HitTest's limit of four channels.
  if (dragged_channel_ < 0 || dragged_channel_ > 3) return;
  const int ch = dragged_channel_;
  const int value = model_->ScreenYToPosition(ch, pt);
  // The final step posts Set even when the value is unchanged; intermediate steps post Move only
  // when the value differs, which avoids repeated messages.
  if (final)
    PostData(ScopeMessageId::SetChannelOffset, ch, value);
  else if (value != model_->ChannelPosition(ch))
    PostData(ScopeMessageId::MoveChannelOffset, ch, value);
}

void CBrisoltView::MathStep(POINT pt, bool final) {
  const int value = model_->ScreenYToLevel(pt);
  if (final)
    PostData(ScopeMessageId::SetMathOffset, 0, value);
  else if (value != model_->MathOffset())
    PostData(ScopeMessageId::MoveMathOffset, 0, value);
}

void CBrisoltView::HorizontalStep(POINT pt, bool final) {
  const long long value = model_->PositionFromX(pt);
  if (final)
    PostDataPosition(ScopeMessageId::SetDelayTime, value);
  else if (value != model_->HorizontalPosition())
    PostDataPosition(ScopeMessageId::MoveHorizontalLever, value);
}

void CBrisoltView::PanStep(POINT pt, bool final) {
  // The end of a pan commits the model's current position rather than reading the pointer again.
  if (final) {
    PostDataPosition(ScopeMessageId::SetDelayTime, model_->HorizontalPosition());
    return;
  }
  const long long value = model_->DragPosition(pt);
  if (value != model_->HorizontalPosition()) PostDataPosition(ScopeMessageId::MoveHorizontalLever, value);
}

void CBrisoltView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || model_ == nullptr) return QWidget::mousePressEvent(e);
  const POINT pt = ToPoint(e);
  double_click_seen_ = false;
  press_in_grid_ = InGrid(pt);
  if (press_in_grid_) {
    // Both cursors start at the press point, so the drag then stretches cursor 1 away from cursor
    // 0.
    if (model_->CursorsOn()) {
      model_->PlaceCursor(0, pt);
      model_->PlaceCursor(1, pt);
      PostData(ScopeMessageId::UpdateCursor, 0, 0);
    }
    model_->SetDragAnchor(pt);
  } else {
    HitTest(LeftOnly(e), false, pt);
  }
  QWidget::mousePressEvent(e);
}

// Qt delivers press, release, double-click and release. The flag set here stops that last release
// from posting a drag's final value over the reset.
void CBrisoltView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || model_ == nullptr) return QWidget::mouseDoubleClickEvent(e);
  const POINT pt = ToPoint(e);
  press_in_grid_ = InGrid(pt);
  if (!press_in_grid_) HitTest(LeftOnly(e), true, pt);
  double_click_seen_ = true;
}

void CBrisoltView::mouseMoveEvent(QMouseEvent* e) {
  if (model_ == nullptr) return QWidget::mouseMoveEvent(e);
  const POINT pt = ToPoint(e);
  // A held Shift or Ctrl, or no button, goes to the hover branch. It updates the cursor and clears
  // the drags, so pressing a key during a drag ends it.
  if (LeftOnly(e)) {
    if (press_in_grid_) {
      if (model_->CursorsOn()) {
        model_->PlaceCursor(1, pt);
        PostData(ScopeMessageId::UpdateCursor, 0, 0);
      } else {
        panning_ = true;
        PanStep(pt, false);
      }
    } else if (channel_drag_) {
      ChannelStep(pt, false);
    } else if (math_drag_) {
      MathStep(pt, false);
    } else if (horizontal_drag_) {
      HorizontalStep(pt, false);
    } else if (trigger_drag_) {
      model_->TriggerDrag(pt, false);
    }
  } else {
    if (!HitTest(false, false, pt)) unsetCursor();
    ClearDrags();
  }
  QWidget::mouseMoveEvent(e);
}

void CBrisoltView::mouseReleaseEvent(QMouseEvent* e) {
  // The right button's menu opens even when no model is set.
  if (e->button() == Qt::RightButton) {
    ShowContextMenu(e->globalPosition().toPoint());
    return;
  }
  if (e->button() != Qt::LeftButton || model_ == nullptr) return QWidget::mouseReleaseEvent(e);
  const POINT pt = ToPoint(e);
  // After a double-click, the drag finals are skipped but a pan is still committed. The math final
  // posts the same value that MathStep would.
  const bool blocked = double_click_seen_;
  if (!blocked && channel_drag_)
    ChannelStep(pt, true);
  else if (!blocked && horizontal_drag_)
    HorizontalStep(pt, true);
  else if (!blocked && trigger_drag_)
    model_->TriggerDrag(pt, true);
  else if (!blocked && math_drag_)
    PostData(ScopeMessageId::SetMathOffset, 0, model_->ScreenYToLevel(pt));
  else if (panning_)
    PanStep(pt, true);
  panning_ = false;
  ClearDrags();
  QWidget::mouseReleaseEvent(e);
}

}  // namespace scope::ui
