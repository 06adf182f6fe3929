/*
 * Provides the toolbar's spin edit and the pictures on its buttons. The spin edit holds no value
 * of its own: typed text and arrow steps go out as signals tagged with the control's command, and
 * the owner writes the corrected text back through SetText. Button pictures are stroked in a 32 x
 * 32 design space each time they are shown. Their ink comes from the application palette at that
 * moment. CommandIcon picks the drawing for a command, and EditorToolbarRule hands it to the
 * toolbar together with the button-text and label-swatch callbacks.
 */
#include "editor/app/toolbar_controls.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include <QApplication>
#include <QIconEngine>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "common/appui/qt_lang.h"
#include "common/lang/langtable.h"
#include "editor/app/commands.h"
#include "editor/core/product.h"

namespace quennet::app {

CMyToolBarSpinCtrl::CMyToolBarSpinCtrl(int command, const QString& text, int max_chars, bool digits_only,
                                       QWidget* parent)
    : QAbstractSpinBox(parent), command_(command), digits_only_(digits_only) {
  setProperty(appui::kCommandIdProperty, command);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Without keyboard tracking, each keystroke is not treated as a finished value; the text is
  // reported only at the end of editing.
  setKeyboardTracking(false);
  setAccelerated(false);
  if (max_chars > 0) lineEdit()->setMaxLength(max_chars);
  lineEdit()->setText(text);
  setFixedWidth(70);
  // editingFinished fires on Return or on loss of focus, so the owner sees the whole entry at
  // once, tagged with this control's command.
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] { emit Entered(command_, Text()); });
}

void CMyToolBarSpinCtrl::SetText(const QString& text) {
  // Writing only when the text differs keeps the caret and selection of an unchanged edit, since
  // setText moves the caret to the end.
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

QString CMyToolBarSpinCtrl::Text() const { return lineEdit()->text(); }

QSize CMyToolBarSpinCtrl::sizeHint() const { return QSize(70, QAbstractSpinBox::sizeHint().height()); }

// The arrows never change the text here: the owner works out the stepped value and sends it back
// through SetText.
void CMyToolBarSpinCtrl::stepBy(int steps) { emit Stepped(command_, steps); }

// With digits_only, any non-digit character (a minus sign included) is refused as it is typed;
// empty text passes as Acceptable.
QValidator::State CMyToolBarSpinCtrl::validate(QString& input, int&) const {
  if (digits_only_) {
    for (QChar c : input)
      if (!c.isDigit()) return QValidator::Invalid;
  }
  // Any other text reaches the owner, which corrects it.
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CMyToolBarSpinCtrl::stepEnabled() const {
  // Both arrows stay enabled whatever the current value, because limiting the value is left to the
  // owner.
  return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

namespace {

// One period's outline of a shape, 0..1 across and -1..1 up.
QPainterPath ShapePath(int type, const QRectF& box) {
  QPainterPath path;
  const int steps = 48;
  for (int k = 0; k <= steps; ++k) {
    const int i = k * 2;  // two cycles at 48 points each of 96
    // ShapeValue is sampled as a 96-sample record of two cycles at duty 50, taking every other
    // sample.
    const double v = quennet::ShapeValue(type, i, 2 * steps, 2, 50);
    // v = 1 lands on the box's top and v = -1 on its bottom; in the engine's box (3, 6, 26, 20), k
    // = 24 gives x = 3 + 26 * 24 / 48 = 16.
    const QPointF pt(box.left() + box.width() * k / steps, box.center().y() - v * box.height() / 2);
    if (k == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  return path;
}

using DrawPicture = std::function<void(QPainter&, const QRectF&)>;

// The ink of a toolbar picture on the look's colours: dark blue on a light
// toolbar, light blue on a dark one; disabled, half way to the background.
QColor PictureInk(QIcon::Mode mode) {
  const QPalette palette = QApplication::palette();
  const QColor background = palette.color(QPalette::Window);
  // A window colour with lightness below 128 counts as a dark look.
  const bool dark = background.lightness() < 128;
  QColor ink = dark ? QColor(0x8C, 0xC4, 0xFF) : QColor(0x00, 0x40, 0xA0);
  // A disabled picture averages each channel with the background: light ink (0, 64, 160) on white
  // (255, 255, 255) becomes (127, 159, 207).
  if (mode == QIcon::Disabled)
    ink = QColor((ink.red() + background.red()) / 2, (ink.green() + background.green()) / 2,
                 (ink.blue() + background.blue()) / 2);
  return ink;
}

// A picture drawn in a 32 x 32 box each time it is shown, in the ink of the
// look in use, so a change of look reaches the toolbar at once.
class PictureEngine : public QIconEngine {
 public:
  explicit PictureEngine(DrawPicture draw) : draw_(std::move(draw)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // The transform and pen below are undone by restore, so the caller's painter comes back
    // unchanged.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    // This maps the 32 x 32 design space onto the target; in a 16 x 16 rect the 2.5 pen strokes
    // 1.25 device pixels.
    painter->scale(rect.width() / 32.0, rect.height() / 32.0);
    painter->setPen(QPen(PictureInk(mode), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    draw_(*painter, QRectF(3, 6, 26, 20));
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // The pixmap starts transparent, so only the stroked lines cover the toolbar.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }
  // A copy of the engine shares the same drawing function, so a detached copy of the icon looks
  // the same.
  QIconEngine* clone() const override { return new PictureEngine(draw_); }

 private:
  DrawPicture draw_;
};

// The QIcon takes ownership of the engine.
QIcon Picture(const DrawPicture& draw) { return QIcon(new PictureEngine(draw)); }

}  // namespace

QIcon CommandIcon(int command) {
  // The seven shape commands come first, and each one draws its own wave type's outline.
  for (int type = 0; type < 7; ++type) {
    if (cmd::kShapeOfType[type] == command)
      return Picture([type](QPainter& p, const QRectF& box) { p.drawPath(ShapePath(type, box)); });
  }
  switch (command) {
    case cmd::kFreehand:
      return Picture([](QPainter& p, const QRectF& b) {
        QPainterPath path(QPointF(b.left(), b.bottom() - 4));
        path.cubicTo(QPointF(b.left() + 8, b.top() - 6), QPointF(b.left() + 14, b.bottom() + 6),
                     QPointF(b.right(), b.top() + 2));
        p.drawPath(path);
      });
    case cmd::kLines:
      return Picture([](QPainter& p, const QRectF& b) {
        const QPointF pts[] = {
            {b.left(), b.bottom()}, {b.left() + 9, b.top()}, {b.left() + 17, b.bottom() - 5}, {b.right(), b.top() + 3}};
        p.drawPolyline(pts, 4);
        // The brush is set after the polyline, so that only the vertex dots are filled.
        p.setBrush(p.pen().color());
        for (const QPointF& pt : pts) p.drawEllipse(pt, 1.5, 1.5);
      });
    case cmd::kZoomFull:
    case cmd::kZoomIn:
    case cmd::kZoomOut:
      return Picture([command](QPainter& p, const QRectF& b) {
        const QRectF lens(b.left(), b.top() - 2, 17, 17);
        p.drawEllipse(lens);
        p.drawLine(QPointF(lens.right() - 2, lens.bottom() - 2), QPointF(b.right(), b.bottom() + 3));
        const QPointF c = lens.center();
        if (command != cmd::kZoomFull) p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        if (command == cmd::kZoomIn) p.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
        // Zoom to full gets a bar with end ticks at both sides.
        if (command == cmd::kZoomFull) {
          p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
          p.drawLine(QPointF(c.x() - 4, c.y() - 3), QPointF(c.x() - 4, c.y() + 3));
          p.drawLine(QPointF(c.x() + 4, c.y() - 3), QPointF(c.x() + 4, c.y() + 3));
        }
      });
    case cmd::kDownload:
      return Picture([](QPainter& p, const QRectF& b) {
        const double x = b.center().x();
        p.drawLine(QPointF(x, b.top() - 3), QPointF(x, b.bottom() - 3));
        p.drawLine(QPointF(x - 6, b.bottom() - 9), QPointF(x, b.bottom() - 3));
        p.drawLine(QPointF(x + 6, b.bottom() - 9), QPointF(x, b.bottom() - 3));
        p.drawLine(QPointF(b.left() + 2, b.bottom() + 3), QPointF(b.right() - 2, b.bottom() + 3));
      });
    default:
      // Any other command gets a null icon.
      return {};
  }
}

appui::ToolbarRule EditorToolbarRule() {
  appui::ToolbarRule rule;
  rule.button_icon = [](int command) { return CommandIcon(command); };
  // The frame gives Default Setup its language text at every relabelling.
  rule.button_text = [](int command) {
    return command == cmd::kDefaultSetup ? QStringLiteral("Default Setup") : QString();
  };
  rule.label_swatch = [](int) -> std::int64_t { return -1; };
  return rule;
}

}  // namespace quennet::app
