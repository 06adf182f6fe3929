// The oscilloscope screen: paints the screen's memory bitmap as it is (its
// pixels are QImage::Format_RGB32), saves it as an image and copies it to
// the clipboard, normal or inverted.
#pragma once

#include <QImage>
#include <QWidget>

namespace scope::ui {

class IScopeModel;

class CBrisoltView : public QWidget {
  Q_OBJECT
 public:
  explicit CBrisoltView(QWidget* parent = nullptr);
  void SetModel(IScopeModel* model) { model_ = model; }

  // The picture last painted (a copy); null before the first paint.
  QImage LastFrame() const { return last_; }
  // Writes the last picture, inverted when asked, as PNG, JPEG or BMP by the
  // path's extension; false for any other extension or a failed write.
  bool SaveImage(const QString& path, bool inverse) const;
  // Puts the last picture on the clipboard; false when there is none.
  bool CopyImage(bool inverse) const;
  // Renders the model for the current size and keeps the picture.
  void RenderNow();

 signals:
  void contextCommand(int command);

 protected:
  void paintEvent(QPaintEvent*) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  IScopeModel* model_ = nullptr;
  QImage last_;
};

}  // namespace scope::ui
