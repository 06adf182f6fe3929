/*
 * Shows the document's product in a scroll area's viewport: painting goes to the document, and
 * left-button and move events go to the product. The product drives the horizontal scroll bar and
 * redraws through hooks that the constructor installs and the destructor clears. Moving the bar
 * asks the product to scroll to that position. The scroll area shifts no pixels itself.
 */
#include "editor/app/view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "editor/app/document.h"

namespace quennet::app {

CQuennetView::CQuennetView(CQuennetDoc* doc, QWidget* parent) : QAbstractScrollArea(parent), doc_(doc) {
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  // Qt does not erase the viewport before painting, so DrawView must cover every pixel.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScrollBar* bar = horizontalScrollBar();
  bar->setSingleStep(1);
  bar->setPageStep(0);  // page steps do nothing
  connect(bar, &QScrollBar::valueChanged, this, &CQuennetView::OnHorizontalScroll);

  CProduct& p = doc_->Product();
  // These hooks capture this; the destructor empties them so the product cannot call into a
  // destroyed view.
  p.onShowHorizontalScrollBar = [this](bool show) {
    setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  };
  p.onSetHorizontalScroll = [this](int minimum, int maximum, int position) {
    QScrollBar* b = horizontalScrollBar();
    // Blocking signals keeps the range and value set by the product from feeding back into
    // ScrollTo.
    const QSignalBlocker block(b);
    b->setRange(minimum, maximum);
    b->setValue(position);
  };
  // repaint paints before returning, unlike update.
  p.onRedrawNow = [this] { viewport()->repaint(); };
  p.onSampleCountChanged = [this] { ResetScroll(); };
  ResetScroll();
}

CQuennetView::~CQuennetView() {
  CProduct& p = doc_->Product();
  p.onShowHorizontalScrollBar = nullptr;
  p.onSetHorizontalScroll = nullptr;
  p.onRedrawNow = nullptr;
  p.onSampleCountChanged = nullptr;
}

void CQuennetView::ResetScroll() {
  const CProduct& p = doc_->Product();
  QScrollBar* b = horizontalScrollBar();
  {
    const QSignalBlocker block(b);
    b->setRange(p.firstIndex, p.lastIndex);
    // The value is half the record's length: first 0 and last 8191 give 8192 / 2 = 4096.
    b->setValue((p.lastIndex - p.firstIndex + 1) / 2);
  }
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->update();
}

void CQuennetView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  doc_->DrawView(painter, viewport()->rect());
}

void CQuennetView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // Only a true return from the product asks for a repaint.
  if (doc_->Product().OnMouseDown(at.x(), at.y())) viewport()->update();
  // The owner hears of every left press, whether or not anything was redrawn.
  if (onModelChanged) onModelChanged();
}

void CQuennetView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Mouse tracking delivers moves with no button down as well, so the cursor follows the pointer.
  if (doc_->Product().OnMouseMove(at.x(), at.y())) viewport()->update();
}

void CQuennetView::mouseReleaseEvent(QMouseEvent* event) {
  // Qt keeps the mouse grabbed while a button is down, so a release outside
  // the view arrives here as well and ends the stroke.
  if (event->button() == Qt::LeftButton) doc_->Product().buttonDown = false;
}

void CQuennetView::scrollContentsBy(int, int) {
  // The model moves its window; nothing is shifted on screen.
}

QMenu* CQuennetView::MakeContextMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  // All three entries are added disabled.
  for (const char* text : {"Cu&t", "&Copy", "&Paste"}) menu->addAction(QString::fromLatin1(text))->setEnabled(false);
  return menu;
}

void CQuennetView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = MakeContextMenu(this);
  // exec blocks until the menu closes, so it can be deleted right after.
  menu->exec(event->globalPos());
  delete menu;
}

void CQuennetView::OnHorizontalScroll(int position) {
  if (doc_->Product().ScrollTo(position)) viewport()->update();
}

}  // namespace quennet::app
