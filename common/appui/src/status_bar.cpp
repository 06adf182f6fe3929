/*
 * CStatusPanes puts a row of labels into a status bar and reaches them by pane index. Text, colour
 * and pixmap calls act on the label at that index and ignore an index outside 0..kCount-1. The
 * clock pane shows FormatClockText's output, and FitClock widens it so any time fits in the
 * current font.
 */
#include "common/appui/status_bar.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QStatusBar>

#include <common/format/numtext.h>

#include "common/appui/control_fit.h"
#include "common/appui/qt_lang.h"

namespace appui {

// Day, month, hour and minute are zero-padded to two digits and the year to at least four
// characters, with two spaces between date and time; 9 h 7 min shows as "09:07".
QString FormatClockText(const QDateTime& t) {
  const QDate d = t.date();
  const QTime tm = t.time();
  return ToQ(numtext::Printf("%02d-%02d-%4d  %02d:%02d", d.day(), d.month(), d.year(), tm.hour(), tm.minute()));
}

CStatusPanes::CStatusPanes(QStatusBar* sb, int first_id) {
  // Without a status bar no pane is made.
  if (sb == nullptr) return;
  sb->setSizeGripEnabled(false);
  // A positive width fixes the pane, 0 keeps its natural width, and -1 gives it stretch 1 so it
  // takes the space the others leave.
  static constexpr int kWidths[kCount] = {0, 150, 200, -1, kClockPaneWidth};
  for (int i = 0; i < kCount; ++i) {
    panes_[i] = new QLabel(QStringLiteral(" "), sb);
    // Names count up from first_id: with 100, pane 0 is "pane100" and pane 1 "pane101".
    panes_[i]->setObjectName(QStringLiteral("pane%1").arg(first_id + i));
    if (kWidths[i] > 0) panes_[i]->setFixedWidth(kWidths[i]);
    sb->addWidget(panes_[i], kWidths[i] < 0 ? 1 : 0);
  }
  // Fitting once here gives the clock pane its width before the first ShowClock.
  FitClock();
}

void CStatusPanes::FitClock() {
  // The clock pane keeps its width as its least and holds any time whole in
  // the font in use.
  if (QLabel* clock = Label(kClockPane))
    FitLabelWidth(clock, kClockPaneWidth,
                  {WidestDigitsText(clock->font(), FormatClockText(QDateTime(QDate(2000, 12, 28), QTime(20, 28))))});
}

QLabel* CStatusPanes::Label(int pane) const { return pane >= 0 && pane < kCount ? panes_[pane] : nullptr; }

void CStatusPanes::SetText(int pane, const QString& text) {
  if (QLabel* l = Label(pane)) l->setText(text);
}

QString CStatusPanes::Text(int pane) const {
  const QLabel* l = Label(pane);
  return l != nullptr ? l->text() : QString();
}

void CStatusPanes::SetTextColor(int pane, const QColor& colour) {
  QLabel* l = Label(pane);
  if (l == nullptr) return;
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
}

QColor CStatusPanes::TextColor(int pane) const {
  const QLabel* l = Label(pane);
  return l != nullptr ? l->palette().color(QPalette::WindowText) : QColor();
}

void CStatusPanes::SetPixmap(int pane, const QPixmap& pixmap) {
  if (QLabel* l = Label(pane)) l->setPixmap(pixmap);
}

void CStatusPanes::ShowClock(const QDateTime& now) {
  SetText(kClockPane, FormatClockText(now));
  // Refitting after each update keeps the pane matched to the font the label has now.
  FitClock();
}

}  // namespace appui
