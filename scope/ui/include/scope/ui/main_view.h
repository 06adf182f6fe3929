// The oscilloscope screen: paints the screen's memory bitmap as it is (its
// pixels are QImage::Format_RGB32), saves it as an image and copies it to
// the clipboard, normal or inverted, and turns mouse gestures into requests
// to the data thread: dragging a channel, math, trigger-level or horizontal
// marker (a double-click resets it), panning inside the grid, and placing
// the two measurement cursors.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <platform/gdi/gdi.h>

class QPrinter;

namespace scope::ui {

class IScopeModel;

// The image format written for a path's extension, without regard to case:
// "PNG", "JPEG" (".jpg" and ".jpeg") or "BMP"; null for any other.
const char* ImageFormatForPath(const QString& path);
// The extensions ImageFormatForPath knows.
QStringList ImageFileExtensions();

// Writes `image` to `path` in `format` as a new file beside it that is
// renamed over the path only when every byte and the close succeeded: after
// a failure a file that was there is as it was and nothing of the new one
// is left. A path that names something other than a regular file (a
// folder, a pipe, a device, or a link to one) is refused at once, never
// opened or replaced. False with *why (when given) a sentence for the user.
bool WriteImageFile(const QImage& image, const QString& path, const char* format, QString* why = nullptr);

class CBrisoltView : public QWidget {
  Q_OBJECT
 public:
  explicit CBrisoltView(QWidget* parent = nullptr);
  void SetModel(IScopeModel* model) { model_ = model; }

  // The picture last painted (a copy); null before the first paint.
  QImage LastFrame() const;
  // Writes the last picture, inverted when asked, as PNG, JPEG or BMP by the
  // path's extension, through WriteImageFile; false for any other extension
  // or a failed write, with *why (when given) saying why where it can.
  bool SaveImage(const QString& path, bool inverse, QString* why = nullptr) const;
  // Puts the last picture on the clipboard; false when there is none.
  bool CopyImage(bool inverse) const;
  // Renders the model for the current size and keeps the picture.
  void RenderNow();

  // Printing. The page is rendered at min(printer dpi, kMaxPrintDpi) (lower
  // still for a page beyond the model's size limit) and scaled onto the
  // printable area.
  static constexpr int kMaxPrintDpi = 300;
  // The screen's logical dots per inch (96 when there is no screen).
  int ScreenDpi() const;
  // The page as it goes to the printer for a printable area of `page` device
  // pixels at `printer_dpi`; *graticule receives the print graticule in the
  // image's pixels. Null when the model renders no page.
  QImage PrintPageImage(QSize page, int printer_dpi, QRect* graticule = nullptr) const;
  // Prints the page on a printer that is set up; false when nothing could be
  // rendered or the printer did not start.
  bool Print(QPrinter* printer) const;

 signals:
  void contextCommand(int command);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // The right-click menu (save and copy the image) at a screen point.
  void ShowContextMenu(const QPoint& global);
  // Marker hit test in the order channels, math, trigger, horizontal; a
  // press with only the left button held starts a drag, a reset asks for
  // the marker's default.
  bool HitTest(bool left_only, bool reset, POINT pt);
  void ChannelStep(POINT pt, bool final);
  void MathStep(POINT pt, bool final);
  void HorizontalStep(POINT pt, bool final);
  void PanStep(POINT pt, bool final);
  bool InGrid(POINT pt) const;
  void ClearDrags();

  bool press_in_grid_ = false;
  int dragged_channel_ = -1;
  bool channel_drag_ = false, math_drag_ = false, horizontal_drag_ = false, trigger_drag_ = false;
  bool double_click_seen_ = false;
  bool panning_ = false;
  IScopeModel* model_ = nullptr;
};

}  // namespace scope::ui
