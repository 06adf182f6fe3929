// The editor's own toolbar controls: the numeric spin edit, and the button
// faces of its commands (a small picture of each shape).
#pragma once

#include <QAbstractSpinBox>
#include <QIcon>
#include <QString>

#include "common/appui/toolbars.h"

namespace quennet::app {

// A spin edit of the toolbar. It never refuses an entry: what is typed goes
// to its owner on Enter or when the focus leaves (Entered), an up-down step
// goes to the owner as a step count (Stepped), and the owner writes the
// corrected value back with SetText.
class CMyToolBarSpinCtrl : public QAbstractSpinBox {
  Q_OBJECT
 public:
  CMyToolBarSpinCtrl(int command, const QString& text, int max_chars, bool digits_only, QWidget* parent = nullptr);
  int Command() const { return command_; }
  void SetText(const QString& text);
  QString Text() const;
  QSize sizeHint() const override;

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 signals:
  void Stepped(int command, int steps);
  void Entered(int command, const QString& text);

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int command_;
  bool digits_only_;
};

// The editor's rule for its toolbar: each shape, drawing, zoom and download
// button shows a small picture; Default Setup shows its language text;
// labels are plain text.
appui::ToolbarRule EditorToolbarRule();
// The picture of a command's button (null icon for commands without one).
QIcon CommandIcon(int command);

}  // namespace quennet::app
