#include "scope/ui/panel_la.h"

#include <cmath>
#include <string>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <common/appui/message_box.h>
#include <common/format/numtext.h>
#include <scope/messages/frame_link.h>

#include "common/appui/control_fit.h"
#include "common/appui/qt_lang.h"
#include "scope/ui/model_access.h"

namespace scope::ui {
namespace {

// The float text exchange's print: six significant digits ("0", "1.5").
std::string FloatText(float v) { return numtext::Printf("%.*g", 6, static_cast<double>(v)); }

// The float text exchange's read: a number, white space around it allowed,
// nothing else after it. Infinities and NaN are not numbers here.
bool ReadFloat(const std::string& text, float* out) {
  double d = 0.0;
  const std::size_t used = numtext::ParseDoublePrefix(text, &d);
  if (used == 0) return false;
  for (std::size_t i = used; i < text.size(); ++i)
    if (text[i] != ' ' && (text[i] < '\t' || text[i] > '\r')) return false;
  if (!std::isfinite(d)) return false;
  *out = static_cast<float>(d);
  return std::isfinite(*out);
}

}  // namespace

int ThresholdEditWidth(const QLineEdit* edit) {
  // Room for the widest threshold the edit prints or takes whole: a sign,
  // a leading zero, six significant digits and the point ("-0.123456"),
  // each digit the font's widest, in the edit's own font and frame.
  QStyleOptionFrame opt;
  opt.initFrom(edit);
  opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
  opt.state |= QStyle::State_Sunken;
  const QMargins margins = edit->textMargins();
  constexpr int kLineEditMargin = 2;  // the edit's own inner margin, each side
  const QFontMetrics fm(edit->font());
  const QString widest = appui::WidestDigitsText(edit->font(), QStringLiteral("-0.000000"));
  const int text =
      fm.horizontalAdvance(widest) + 2 * kLineEditMargin + margins.left() + margins.right() + 1;  // and the text cursor
  return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, fm.height()), edit).width();
}

CDLGLA::CDLGLA(IScopeModel* model, QWidget* parent) : QWidget(parent) {
  // The boxes in a row of their own, the pods' edits two by two under them:
  // each edit has the same width (sharing grid columns with the boxes made
  // LA2's and LA4's half as wide as the others, too narrow for "-0.85").
  auto* outer = new QVBoxLayout(this);
  auto* row_of_boxes = new QHBoxLayout;
  outer->addLayout(row_of_boxes);
  for (int i = 0; i < kPods; ++i) {
    const QString name = QStringLiteral("LA%1").arg(i + 1);
    boxes_[i] = new QCheckBox(name, this);
    appui::SetControlId(boxes_[i], 1084 + i);
    row_of_boxes->addWidget(boxes_[i]);
  }
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  for (int i = 0; i < kPods; ++i) {
    edits_[i] = new QLineEdit(this);
    appui::SetControlId(edits_[i], 1088 + i);
    edits_[i]->setFixedWidth(ThresholdEditWidth(edits_[i]));
    const int row = i / 2;
    const int col = (i % 2) * 4;
    grid->addWidget(new QLabel(QStringLiteral("LA%1").arg(i + 1), this), row, col);
    grid->addWidget(edits_[i], row, col + 1);
    grid->addWidget(new QLabel(QStringLiteral("V"), this), row, col + 2);
  }
  // A gap between the two pods of a row.
  grid->setColumnMinimumWidth(3, grid->horizontalSpacing() > 0 ? 2 * grid->horizontalSpacing() : 12);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  appui::SetControlId(ok_, 1092);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  appui::SetControlId(cancel_, 1093);
  ok_->setVisible(false);
  cancel_->setVisible(false);
  grid->addWidget(ok_, 2, 0, 1, 3);
  grid->addWidget(cancel_, 2, 4, 1, 3);

  if (model == nullptr) return;
  for (int i = 0; i < kPods; ++i) flags_[i] = model->LogicPodPresent(i) ? 1 : 0;
  // A box is ticked exactly when its pod's lanes are drawn: when the last
  // transfer carried the pod. (Ticking LA1 and LA2 for absent pods showed
  // them on while nothing of them was drawn, and their first click only
  // switched off what was already off.)
  for (int i = 0; i < kPods; ++i) boxes_[i]->setChecked(flags_[i] == 1);
  // Showing the thresholds is not a user's change: it posts nothing.
  for (int i = 0; i < kPods; ++i) edits_[i]->setText(appui::ToQ(FloatText(thresholds_[i])));

  for (int i = 0; i < kPods; ++i) {
    connect(boxes_[i], &QCheckBox::clicked, this, [this, i] { OnBox(i); });
    connect(edits_[i], &QLineEdit::textEdited, this, [this, i] { OnEdit(i); });
  }
}

void CDLGLA::OnBox(int pod) {
  const std::uint64_t w = 256u * static_cast<std::uint64_t>(pod + 1) + (boxes_[pod]->isChecked() ? 1u : 0u);
  PostToCommThread(ScopeMessageId::SetLAPodEnable, w, 0);
}

void CDLGLA::OnEdit(int pod) {
  const std::string text = appui::FromQ(edits_[pod]->text());
  if (text.empty() || text.back() < '0' || text.back() > '9') return;
  if (!ReadThresholds()) return;
  // The product in single precision, then truncated: a typed decimal such
  // as -6.2 arrives as -6200000, not as its neighbour below.
  const float product = thresholds_[pod] * 1000000.0f;
  const std::int32_t microvolts = numtext::SaturateToInt32(static_cast<double>(product));
  PostToCommThread(ScopeMessageId::SetLAThreshold, static_cast<std::uint64_t>(pod + 1), microvolts);
}

bool CDLGLA::ReadThresholds() {
  for (int i = 0; i < kPods; ++i) {
    float v = 0.0f;
    if (!ReadFloat(appui::FromQ(edits_[i]->text()), &v)) {
      Show(QStringLiteral("Enter a number."));
      return false;
    }
    thresholds_[i] = v;
    if (v < kMinThreshold || v > kMaxThreshold) {
      Show(QStringLiteral("Enter a number between %1 and %2.")
               .arg(appui::ToQ(FloatText(kMinThreshold)), appui::ToQ(FloatText(kMaxThreshold))));
      return false;
    }
  }
  return true;
}

void CDLGLA::Show(const QString& text) {
  if (message_) {
    message_(text);
    return;
  }
  // Not a blocking box: the pop-up that holds this page closes (and is
  // destroyed) when another window takes the activation, which must not
  // happen under a running handler. The box belongs to the pop-up's owner.
  QWidget* owner = window();
  if (owner->windowType() == Qt::Popup) owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
  auto* box = new QMessageBox(QMessageBox::Warning, appui::MessageCaption(), text, QMessageBox::Ok, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("CDLGLA.validation"));
  box->open();
}

void CDLGLA::keyPressEvent(QKeyEvent* e) {
  // Enter is the page's hidden OK, which does nothing.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace scope::ui
