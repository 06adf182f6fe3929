// CDLGLA: the page of the four logic pods LA1-LA4 in the logic button's
// pop-up. Each pod has a check box (1084-1087) that switches its display
// on the instrument and a threshold edit (1088-1091) in volts, -7 .. 7.
// A box opens ticked exactly when the last transfer carried its pod, that
// is when the pod's lanes are drawn (none before the first transfer).
//
// Changes go to the communication thread at once: a click posts
// SetLAPodEnable with 256 x pod + state; a typed threshold that ends in a
// digit reads all four edits and, when every one is a number in range,
// posts SetLAThreshold with the pod and its threshold in microvolts. A text
// that is no number or out of range shows the validation message instead.
// The thresholds start at 0 at every opening; showing them posts nothing.
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace scope::ui {

class IScopeModel;

// The width every threshold edit has: it holds the widest threshold text
// ("-0.123456", six significant digits) whole in the edit's font and frame.
int ThresholdEditWidth(const QLineEdit* edit);

class CDLGLA : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPods = 4;
  static constexpr float kMinThreshold = -7.0f;
  static constexpr float kMaxThreshold = 7.0f;

  explicit CDLGLA(IScopeModel* model, QWidget* parent = nullptr);

  QCheckBox* PodBox(int pod) const { return pod >= 0 && pod < kPods ? boxes_[pod] : nullptr; }
  QLineEdit* ThresholdEdit(int pod) const { return pod >= 0 && pod < kPods ? edits_[pod] : nullptr; }
  float Threshold(int pod) const { return pod >= 0 && pod < kPods ? thresholds_[pod] : 0.0f; }
  int PodFlag(int pod) const { return pod >= 0 && pod < kPods ? flags_[pod] : 0; }

  // Where the validation message goes; when unset, a message box that does
  // not block (owned by the pop-up's owner window).
  void SetMessageHandler(std::function<void(const QString&)> handler) { message_ = std::move(handler); }

  // Reads all four edits into the thresholds, checking each; on the first
  // failure shows the message and returns false.
  bool ReadThresholds();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OnBox(int pod);
  void OnEdit(int pod);
  void Show(const QString& text);

  float thresholds_[kPods] = {0.0f, 0.0f, 0.0f, 0.0f};
  short flags_[kPods] = {0, 0, 0, 0};
  QCheckBox* boxes_[kPods] = {};
  QLineEdit* edits_[kPods] = {};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::function<void(const QString&)> message_;
};

}  // namespace scope::ui
