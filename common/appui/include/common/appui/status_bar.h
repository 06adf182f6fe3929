// The five-pane status bar both programs show, and its clock text.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

class QLabel;
class QPixmap;
class QStatusBar;

namespace appui {

// The clock pane's text: "dd-mm-yyyy  hh:mm" (the year padded to four places
// with blanks).
QString FormatClockText(const QDateTime& t);

// Five borderless panes on a status bar, widths automatic, 150, 200, the
// rest, 100; pane i is named "pane<first_id + i>" after its indicator id
// (101-105 in the scope, 105-109 in the editor). Each starts with one blank
// and no size grip is shown. A pane index outside 0..4 is ignored (reads
// give an empty text and an invalid colour).
class CStatusPanes {
 public:
  static constexpr int kCount = 5;
  static constexpr int kClockPane = 4;
  // The clock pane's least width, as the layout gives it.
  static constexpr int kClockPaneWidth = 100;

  CStatusPanes(QStatusBar* sb, int first_id);

  void SetText(int pane, const QString& text);
  QString Text(int pane) const;
  void SetTextColor(int pane, const QColor& colour);
  QColor TextColor(int pane) const;
  void SetPixmap(int pane, const QPixmap& pixmap);
  // Writes the clock pane.
  void ShowClock(const QDateTime& now);
  QLabel* Label(int pane) const;
  // Sizes the clock pane so that any time fits in its font.
  void FitClock();

 private:
  QLabel* panes_[kCount] = {};
};

}  // namespace appui
