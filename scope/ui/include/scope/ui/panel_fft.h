// The FFT setup panel, shown for the math operator FFT: source (1042),
// window (1040), vertical units (1036), scale (1032), span (1034), the centre
// frequency (1038, a hertz CMyEdit) and Autosetup (1075). Every choice goes
// to the data thread; the panel never changes the model. A units choice
// carries the panel's window, and the data thread's answer refills the scale
// list from the rebuilt table. The panel follows the model while it is open.
// Enter never closes the panel.
#pragma once

#include <cstdint>
#include <string>

#include <QWidget>

#include "scope/ui/panel_bar.h"

class CLanguageTable;
class QComboBox;
class QPushButton;

namespace scope::ui {

class CMyEdit;
class IScopeModel;

// The centre frequency a centre text names: the number before the first
// blank (at position 1 or later) times the factor of the character after it
// (1 for a character that is no prefix, such as the H of "Hz"). False when
// the text has no such blank. Values below 1 Hz (and NaN) give 0; values
// are truncated to whole hertz, except that a product within rounding
// error of a whole number gives that number ("1.001 kHz" is 1001 Hz).
bool CentreFromText(const std::string& text, std::int64_t* hertz, bool* below_one);

class CWndFFTSetup : public QWidget {
  Q_OBJECT
 public:
  CWndFFTSetup(IScopeModel* model, const CLanguageTable* table, QWidget* parent = nullptr);

  QComboBox* SourceList() const { return source_; }
  QComboBox* WindowList() const { return window_; }
  QComboBox* UnitsList() const { return units_; }
  QComboBox* ScaleList() const { return scale_; }
  QComboBox* SpanList() const { return span_; }
  CMyEdit* CentreEdit() const { return centre_; }
  QPushButton* AutosetupButton() const { return autosetup_; }
  plat::WindowId WindowId() const { return window_id_.Id(); }

  // Reads the centre text and posts SetFFTCenter when the value it names
  // differs from the model's centre.
  void ApplyCenter();
  // Shows what the model holds now: lists, selections and the centre (not
  // while the user is typing a centre or has a list open). Runs every
  // kFollowMs while the panel is open.
  void FollowModel();
  static constexpr int kFollowMs = 100;
  // The data thread's answer to a units choice: the scale list is filled
  // again and shows the model's scale index.
  void RefillScales();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OnMessage(const plat::Message& msg);

  IScopeModel* model_;
  QComboBox* source_;
  QComboBox* window_;
  QComboBox* units_;
  QComboBox* scale_;
  QComboBox* span_;
  CMyEdit* centre_;
  QPushButton* autosetup_;
  PanelWindow window_id_;
};

}  // namespace scope::ui
