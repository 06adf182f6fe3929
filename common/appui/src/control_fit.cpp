/*
 * Works out widths that fit the widest text of a combo or a label in its font and style, and fixes
 * each control at that width, never narrower than a given least width. A keeper object owned by
 * the combo re-fits it whenever the model's rows or data change, or the combo's font or style
 * changes.
 */
#include "common/appui/control_fit.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace appui {
namespace {

// Re-fits its combo when the entries or the font change.
class ComboWidthKeeper : public QObject {
 public:
  // The keeper is parented to the combo, so it and its connections go when the combo is deleted.
  ComboWidthKeeper(QComboBox* combo, int least_width) : QObject(combo), combo_(combo), least_(least_width) {
    QAbstractItemModel* m = combo->model();
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { Fit(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { Fit(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { Fit(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { Fit(); });
    combo->installEventFilter(this);
    Fit();
  }

  void Fit() {
    const int width = std::max(least_, ComboWidthForTexts(combo_));
    // The width is set only when it differs, so a data change that leaves the width as it was
    // causes no new layout.
    if (combo_->minimumWidth() != width || combo_->maximumWidth() != width) combo_->setFixedWidth(width);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The filter only watches and passes every event on.
    if (watched == combo_ && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)) Fit();
    return QObject::eventFilter(watched, e);
  }

 private:
  QComboBox* combo_;
  int least_;
};

}  // namespace

int ComboWidthForTexts(const QComboBox* combo) {
  if (combo == nullptr) return 0;
  const QFontMetrics fm(combo->font());
  int text = 0;
  for (int i = 0; i < combo->count(); ++i) text = std::max(text, fm.horizontalAdvance(combo->itemText(i)));
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.editable = combo->isEditable();
  opt.frame = combo->hasFrame();
  // The content is the widest text by one line height; the style adds its frame, arrow and
  // padding. For example, texts 40 and 65 pixels wide give 65 plus the style's additions.
  const QSize content(text, fm.height());
  return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, combo).width();
}

void KeepComboWide(QComboBox* combo, int least_width) {
  if (combo == nullptr) return;
  // The pointer is not kept because the combo owns the keeper.
  new ComboWidthKeeper(combo, least_width);
}

int LabelWidthForTexts(const QLabel* label, const QStringList& texts) {
  if (label == nullptr) return 0;
  const QFontMetrics fm(label->font());
  int text = 0;
  for (const QString& t : texts) text = std::max(text, fm.horizontalAdvance(t));
  const QMargins m = label->contentsMargins();
  // Margins and indent count on both sides, and one average character width is added as slack.
  return text + m.left() + m.right() + 2 * label->margin() + 2 * label->indent() + fm.averageCharWidth();
}

void FitLabelWidth(QLabel* label, int least_width, const QStringList& texts) {
  if (label == nullptr) return;
  const int width = std::max(least_width, LabelWidthForTexts(label, texts));
  if (label->minimumWidth() != width || label->maximumWidth() != width) label->setFixedWidth(width);
}

QString WidestDigitsText(const QFont& font, const QString& text) {
  const QFontMetrics fm(font);
  QChar widest = QLatin1Char('0');
  // A digit is taken only when it is strictly wider, so ties keep the lower digit. If '4' is the
  // widest, "12:30" becomes "44:44".
  for (char d = '0'; d <= '9'; ++d)
    if (fm.horizontalAdvance(QLatin1Char(d)) > fm.horizontalAdvance(widest)) widest = QLatin1Char(d);
  QString out = text;
  for (QChar& c : out)
    if (c.isDigit()) c = widest;
  return out;
}

}  // namespace appui
