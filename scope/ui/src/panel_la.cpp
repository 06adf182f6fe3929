#include "scope/ui/panel_la.h"

#include <cmath>
#include <string>

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <common/appui/message_box.h>
#include <common/format/numtext.h>
#include <scope/messages/frame_link.h>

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

CDLGLA::CDLGLA(IScopeModel* model, QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < kPods; ++i) {
    const QString name = QStringLiteral("LA%1").arg(i + 1);
    boxes_[i] = new QCheckBox(name, this);
    appui::SetControlId(boxes_[i], 1084 + i);
    grid->addWidget(boxes_[i], 0, i);
  }
  for (int i = 0; i < kPods; ++i) {
    edits_[i] = new QLineEdit(this);
    appui::SetControlId(edits_[i], 1088 + i);
    const int row = 1 + i / 2;
    const int col = (i % 2) * 3;
    grid->addWidget(new QLabel(QStringLiteral("LA%1").arg(i + 1), this), row, col);
    grid->addWidget(edits_[i], row, col + 1);
    grid->addWidget(new QLabel(QStringLiteral("V"), this), row, col + 2);
  }
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  appui::SetControlId(ok_, 1092);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  appui::SetControlId(cancel_, 1093);
  ok_->setVisible(false);
  cancel_->setVisible(false);
  grid->addWidget(ok_, 3, 0, 1, 3);
  grid->addWidget(cancel_, 3, 3, 1, 3);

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
