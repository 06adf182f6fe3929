// What the scope application's windows read from and do to the instrument
// model. The frame, the dialogs and the view reach the model only through
// this, so the update rules and combo fills can be checked against any model
// state; ProductModel (product_model.h) implements it over the product.
//
// Reads run on the user-interface thread while the worker threads write the
// model; every value is read as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <platform/gdi/gdi_bits.h>
#include <scope/model/core/timebase_mode.h>
#include <scope/model/trigger/trigger_params.h>

class CProduct;

namespace scope::ui {

// The settings of one trigger mode that the trigger pages show: the trigger
// table's field names (scope/model/trigger/trigger_params.h).
using TriggerField = ::TriggerField;

class IScopeModel {
 public:
  virtual ~IScopeModel() = default;

  // Channels 0 .. AnalogChannelCount() - 1 are the analog ones.
  virtual int AnalogChannelCount() const = 0;
  virtual bool ChannelOn(int ch) const = 0;
  virtual std::string ChannelName(int ch) const = 0;
  virtual std::vector<std::string> VoltDivTexts(int ch) const = 0;  // probe applied
  virtual int VoltDivIndex(int ch) const = 0;
  virtual std::vector<std::string> CouplingTexts(int ch) const = 0;
  virtual int CouplingIndex(int ch) const = 0;
  virtual std::vector<std::string> ProbeTexts(int ch) const = 0;
  virtual int ProbeIndex(int ch) const = 0;
  virtual std::vector<std::string> BandwidthTexts(int ch) const = 0;
  virtual int BandwidthIndex(int ch) const = 0;
  virtual std::vector<std::string> FineCoarseTexts(int ch) const = 0;
  virtual int FineCoarseIndex(int ch) const = 0;
  virtual bool ChannelInverted(int ch) const = 0;
  // The language-dependent option texts the document relabels.
  virtual void SetChannelBandwidthOffText(int ch, const std::string& text) = 0;
  virtual void SetChannelFineCoarseText(int ch, int index, const std::string& text) = 0;

  virtual bool MathOn() const = 0;
  virtual int RunState() const = 0;
  virtual std::vector<std::string> TimebaseTexts() const = 0;
  virtual int TimebaseIndex() const = 0;

  // Trigger: sweep, the mode list's size, the current mode, the Edge mode's
  // source and slope (-1 when the trigger has no modes).
  virtual int TriggerSweep() const = 0;
  virtual int TriggerModeCount() const = 0;
  virtual int TriggerMode() const = 0;
  virtual int EdgeSource() const = 0;
  virtual int EdgeSlope() const = 0;
  // A trigger mode's setting as stored (times in ns); -1 when the mode is
  // missing or has no such setting.
  virtual std::int64_t TriggerValue(int /*mode*/, TriggerField /*field*/, int /*index*/ = 0) const { return -1; }

  virtual bool CursorsOn() const = 0;
  virtual void SetCursorsOn(bool on) = 0;
  virtual void SetCursorSource(int ch) = 0;
  // The channel the cursors measure (0-3).
  virtual int CursorSource() const { return 0; }

  virtual int DisplayType() const = 0;        // 1 vectors, 0 dots
  virtual TimebaseMode TimeMode() const = 0;  // Main (YT) or XY
  // Sets the screen's time mode and lays the screen and the model out again
  // (user-interface thread, before the request goes to the instrument).
  virtual void ApplyScreenTimeMode(TimebaseMode mode) = 0;
  virtual int AcquireType() const = 0;
  virtual int XYSourceX() const = 0;
  virtual int XYSourceY() const = 0;
  virtual int AveragesIndex() const = 0;

  virtual bool Connected() const = 0;
  virtual int ConnectionType() const = 0;  // 0 USB, 1 LAN, 2 COM
  virtual std::string DeviceIPAddress() const = 0;
  // Channels present in the last waveform transfer (0 before the first).
  virtual int TransferChannelCount() const = 0;
  // The memory depth in samples as the model holds it: the instrument's,
  // read back, or the one last set.
  virtual int MemoryDepth() const { return 0; }

  // The signal generator (defaults: none reported yet). The count is what
  // the instrument reported (0 before that, -1 when it failed); per-channel
  // reads give the start values for a channel the model does not hold.
  virtual int DDSChannelCount() const { return 0; }
  virtual int DDSCurrentChannel() const { return 0; }
  // The generator page's own store of the channel it edits.
  virtual void SetDDSCurrentChannel(int /*channel*/) {}
  virtual int DDSOutput(int /*channel*/) const { return 0; }
  virtual int DDSWaveform(int /*channel*/) const { return 0; }
  virtual double DDSFrequency(int /*channel*/) const { return 1000.0; }  // Hz
  virtual double DDSAmplitude(int /*channel*/) const { return 1.0; }     // V
  virtual double DDSOffset(int /*channel*/) const { return 0.0; }        // V
  // Whether logic pod 0-3 (L1-L4) was present in the last transfer.
  virtual bool LogicPodPresent(int /*pod*/) const { return false; }

  // The window the worker threads' notifications are addressed to.
  virtual void SetNotifyWindow(std::uint64_t /*window*/) {}
  // Applies the product defaults (start-up, after a document was loaded).
  virtual void ResetDefaults() = 0;

  // Renders the screen for a view of the given size into the screen's memory
  // bitmap and returns its pixels, to read only (a write would go past the
  // screen's account of what each frame drew over); false when nothing
  // could be drawn.
  virtual bool RenderScreen(int width, int height, GdiConstPixels* out) = 0;
  // The pixels of the picture last rendered, without drawing again; false
  // before the first rendering.
  virtual bool ScreenPixels(GdiConstPixels* /*out*/) const { return false; }

  // Renders the printed page: a white page of width_px x height_px pixels at
  // render_dpi, mapped so that one logical unit is one screen pixel
  // (screen_dpi) at its physical size; the print graticule at 5 %, 15.2 %,
  // 95 % and 70 % of the page (snapped like the screen's grid, so traces
  // meet its divisions) and the traces, markers, cursors and readouts on it.
  // The view's own layout is back in place afterwards. *graticule, when
  // given, receives the graticule in logical units. The pixels stay valid
  // until the next call or ReleasePrintPage. False when nothing was drawn.
  virtual bool RenderPrintPage(int /*width_px*/, int /*height_px*/, int /*screen_dpi*/, int /*render_dpi*/,
                               GdiPixels* /*out*/, RECT* /*graticule*/ = nullptr) {
    return false;
  }
  // Frees the last printed page's bitmap.
  virtual void ReleasePrintPage() {}

  // --- What the pop-up panels read (defaults: no math channel, nothing
  // measured) --------------------------------------------------------------
  // The math operator (0 off .. 4 quotient, 5 FFT).
  virtual int MathOperator() const { return 0; }
  // The math sources: 0 source 1, 1 source 2, 2 the FFT source.
  virtual int MathSource(int /*which*/) const { return -1; }
  // The current operator's scale table and the scale index.
  virtual std::vector<std::string> MathScaleTexts() const { return {}; }
  virtual int MathScaleIndex() const { return -1; }
  virtual int FFTWindow() const { return -1; }
  virtual int FFTUnits() const { return -1; }  // 0 V RMS, 1 decibels
  virtual std::vector<std::string> FFTSpanTexts() const { return {}; }
  virtual int FFTSpanIndex() const { return -1; }
  virtual std::int64_t FFTCentre() const { return 0; }  // Hz
  // The measurement panel's channel and an item's state (-1 off).
  virtual int MeasureSource() const { return -1; }
  virtual int MeasureItemState(int /*ch*/, int /*item*/) const { return -1; }

  // --- What the view's mouse gestures need (defaults: nothing to hit) -------
  // The main grid of the last layout.
  virtual RECT GridRect() const { return RECT{0, 0, 0, 0}; }
  virtual POINT ChannelMarker(int) const { return POINT{-100000, -100000}; }
  virtual int ChannelPosition(int) const { return 0; }
  // Channel position (-100 .. 100) and math offset (-128 .. 127) for a point.
  virtual int ScreenYToPosition(int, POINT) const { return 0; }
  virtual POINT MathMarker() const { return POINT{-100000, -100000}; }
  virtual int MathOffset() const { return 0; }
  virtual int ScreenYToLevel(POINT) const { return 0; }
  // The current trigger mode's level markers: hit test, drag step (the mode
  // posts its own move or set request), double-click reset.
  virtual bool TriggerHitTest(POINT) { return false; }
  virtual void TriggerDrag(POINT, bool /*final*/) {}
  virtual void TriggerResetLevel() {}
  // The horizontal position marker and position (ps).
  virtual POINT HorizontalMarker() const { return POINT{-100000, -100000}; }
  virtual long long HorizontalPosition() const { return 0; }
  virtual long long PositionFromX(POINT) const { return 0; }
  virtual void SetDragAnchor(POINT) {}
  virtual long long DragPosition(POINT) { return 0; }
  // Places measurement cursor 0 or 1.
  virtual void PlaceCursor(int, POINT) {}
};

// The analog channels' names in index order (what the source lists offer).
inline std::vector<std::string> AnalogChannelNames(const IScopeModel& model) {
  std::vector<std::string> names;
  for (int ch = 0; ch < model.AnalogChannelCount(); ++ch) names.push_back(model.ChannelName(ch));
  return names;
}

// The instrument product behind a model made by CreateProductModel; null for
// any other model and in a build without the product.
CProduct* ProductOf(IScopeModel* model);

}  // namespace scope::ui
