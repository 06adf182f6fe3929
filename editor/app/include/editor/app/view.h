// The editor's view: paints the document, passes the mouse to the model and
// scrolls the zoomed waveform horizontally.
#pragma once

#include <functional>

#include <QAbstractScrollArea>

class QMenu;

namespace quennet::app {

class CQuennetDoc;

class CQuennetView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CQuennetView(CQuennetDoc* doc, QWidget* parent = nullptr);
  ~CQuennetView() override;

  CQuennetDoc* Document() const { return doc_; }
  // The scroll reset of the initial update and of a sample-count change:
  // range first..last index, position (last - first + 1) / 2, both bars
  // hidden.
  void ResetScroll();
  // The view's context menu: Cut, Copy and Paste, which the editor does not
  // handle, so they show disabled. The caller owns it.
  QMenu* MakeContextMenu(QWidget* parent) const;
  // Called after the model changed through the mouse (the frame refreshes
  // its command states).
  std::function<void()> onModelChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnHorizontalScroll(int position);
  CQuennetDoc* doc_;
};

}  // namespace quennet::app
