// The pop-up panel bar: the toolbar's Math, Measure, DDS and LA buttons open
// a small borderless pop-up directly under the button, sized to the panel it
// shows, instead of a menu. The pop-up closes as soon as it loses activation
// (a click elsewhere, Escape) and is destroyed with its panel then; each
// opening builds the panel new, so it shows the model as it is at that
// moment.
//
// Panels that receive answers from the data thread (the FFT units echo, the
// "Measure All" echo) register as panel windows: the id travels in the
// request's lParam and the data thread's answer reaches the panel only while
// it still exists.
#pragma once

#include <cstdint>
#include <functional>

#include <QFrame>
#include <QPointer>
#include <QSize>

#include <platform/thread/message.h>

#include "scope/ui/panels.h"

namespace scope::ui {

class IScopeModel;

// 0 Math (math page or FFT panel), 1 Measure, 2 generator, 3 logic.
enum class PanelType { Math = 0, Measure = 1, Generator = 2, Logic = 3 };

// 32864 gives Measure, 32870 Generator, 32874 Logic, any other command Math.
PanelType PanelTypeForCommand(int command);
// The bar's size: Measure 400 x 300, generator 300 x 250, logic 200 x 100,
// Math 300 x 300 with the FFT operator (5), else 300 x 200.
QSize PanelSize(PanelType type, int math_operator);

class CDialogPopup : public QFrame {
  Q_OBJECT
 public:
  // Builds the panel of `type` through its factory (an empty panel when the
  // factory is not set). For Math the operator is read once, here.
  CDialogPopup(PanelType type, IScopeModel* model, const PanelFactories& factories, QWidget* parent);
  ~CDialogPopup() override;

  PanelType Type() const { return type_; }
  // Math only: whether the FFT panel is shown rather than the math page.
  bool ShowsFFT() const { return fft_; }
  QWidget* Panel() const { return panel_; }

  // Shows the pop-up with its top left at the bottom left of `anchor`.
  void OpenUnder(QWidget* anchor);

 protected:
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  PanelType type_;
  bool fft_ = false;
  QWidget* panel_ = nullptr;
};

// Opens the pop-up of `command` under `button`: nothing (null) when the
// button is missing or disabled. The pop-up deletes itself when it closes.
CDialogPopup* OpenPanelPopup(int command, QWidget* button, IScopeModel* model, const PanelFactories& factories);

// The pop-up that hosts `panel` (its nearest CDialogPopup ancestor), or null.
CDialogPopup* PopupOf(QWidget* panel);

// Panel windows (user-interface thread for register and unregister):
// `receive` runs on the panel's thread for each message posted to the id.
// A panel unregisters before it is destroyed (PanelWindow does it).
plat::WindowId RegisterPanelWindow(QObject* panel, std::function<void(const plat::Message&)> receive);
void UnregisterPanelWindow(plat::WindowId id);

// A panel's registration, a member of the panel: unregisters in the panel's
// destructor.
class PanelWindow {
 public:
  PanelWindow() = default;
  PanelWindow(QObject* panel, std::function<void(const plat::Message&)> receive)
      : id_(RegisterPanelWindow(panel, std::move(receive))) {}
  ~PanelWindow() { UnregisterPanelWindow(id_); }
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;
  plat::WindowId Id() const { return id_; }

 private:
  plat::WindowId id_ = 0;
};
// Any thread. False (the message dropped) when no such window exists.
bool PostToPanelWindow(plat::WindowId id, plat::Message msg);

}  // namespace scope::ui
