#include "quennet/app/toolbar_controls.h"

#include <cmath>
#include <numbers>

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "appui/qt_lang.h"
#include "quennet/app/commands.h"
#include "quennet/product.h"
#include "scope/langtable.h"

namespace quennet::app {

CMyToolBarSpinCtrl::CMyToolBarSpinCtrl(int command, const QString& text, int max_chars, bool digits_only,
                                       QWidget* parent)
    : QAbstractSpinBox(parent), command_(command), digits_only_(digits_only) {
  setProperty(appui::kCommandIdProperty, command);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setKeyboardTracking(false);
  setAccelerated(false);
  if (max_chars > 0) lineEdit()->setMaxLength(max_chars);
  lineEdit()->setText(text);
  setFixedWidth(70);
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] { emit Entered(command_, Text()); });
}

void CMyToolBarSpinCtrl::SetText(const QString& text) {
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

QString CMyToolBarSpinCtrl::Text() const { return lineEdit()->text(); }

QSize CMyToolBarSpinCtrl::sizeHint() const { return QSize(70, QAbstractSpinBox::sizeHint().height()); }

void CMyToolBarSpinCtrl::stepBy(int steps) { emit Stepped(command_, steps); }

QValidator::State CMyToolBarSpinCtrl::validate(QString& input, int&) const {
  if (digits_only_) {
    for (QChar c : input)
      if (!c.isDigit()) return QValidator::Invalid;
  }
  // Any other text reaches the owner, which corrects it.
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CMyToolBarSpinCtrl::stepEnabled() const {
  return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

namespace {

// One period's outline of a shape, 0..1 across and -1..1 up.
QPainterPath ShapePath(int type, const QRectF& box) {
  QPainterPath path;
  const int steps = 48;
  for (int k = 0; k <= steps; ++k) {
    const int i = k * 2;  // two cycles at 48 points each of 96
    const double v = quennet::ShapeValue(type, i, 2 * steps, 2, 50);
    const QPointF pt(box.left() + box.width() * k / steps, box.center().y() - v * box.height() / 2);
    if (k == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  return path;
}

QIcon Picture(const std::function<void(QPainter&, const QRectF&)>& draw) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x00, 0x40, 0xA0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  draw(p, QRectF(3, 6, 26, 20));
  p.end();
  return QIcon(pm);
}

}  // namespace

QIcon CommandIcon(int command) {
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
