// The panels that the pop-up panel bar shows under the toolbar's Math,
// Measure, DDS and LA buttons. The frame fills one factory per panel; each
// opening of the bar calls the factory of the panel it shows, so the panel is
// built new and reads the model as it is then. A factory that is not set
// gives an empty panel of the bar's size.
#pragma once

#include <functional>

class QWidget;

namespace scope::ui {

struct PanelFactories {
  using Factory = std::function<QWidget*(QWidget* parent)>;
  Factory math;       // the math page (any operator but FFT)
  Factory fft;        // the FFT setup panel (math operator FFT)
  Factory measure;    // the automatic-measurement panel
  Factory generator;  // the signal-generator page
  Factory logic;      // the logic page
};

}  // namespace scope::ui
