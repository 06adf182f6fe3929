// IScopeModel over the application's instrument product.
#include "scope/ui/product_model.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

#include <common/screen/grid.h>
#include <common/screen/screen.h>
#include <common/transport/device.h>
#include <dravelin/dravelin.h>
#include <platform/file/regular_file.h>
#include <platform/gdi/cdc.h>
#include <platform/gdi/gdi_bits.h>
#include <scope/engine/close_clock.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/document_file.h>
#include <scope/instrument/math_calculate.h>
#include <scope/instrument/measure.h>
#include <scope/instrument/product_klx300.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/dds.h>
#include <scope/model/core/display_type.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/trigger/cursor_meas.h>
#include <scope/model/trigger/trigger.h>
#include <scope/model/trigger/trigger_mode.h>
#include <scope/model/trigger/trigger_modes_analog.h>

#include "common/appui/qt_lang.h"
#include "common/lang/added_texts.h"
#include "scope/ui/added_texts.h"
#include "scope/ui/model_access.h"
#include "scope/ui/save_file.h"

namespace scope::ui {
namespace {

// Implements IScopeModel over a CProductKLX300 that it owns. Each read first checks the sub-object
// it needs (channel, trigger, horizontal, math, generator, cursors, measure). When that sub-object
// is absent, the read returns a fallback: -1, 0, false, an empty list or the base class's point.
class ProductModel final : public IScopeModel {
 public:
  ProductModel(std::unique_ptr<brisolt::link::CloseClock> clock, std::unique_ptr<CProductKLX300> product)
      : clock_(std::move(clock)), p_(std::move(product)) {
    // The 1x1 memory DC is made once and deleted in the destructor. If it fails, window_hdc_ stays
    // null and RenderScreen refuses.
    window_hdc_ = GdiCreateMemoryDC(1, 1);
    window_dc_.Attach(window_hdc_);
  }
  // The print page goes first. window_dc_ lets go of the handle before it is deleted, so the CDC
  // holds no deleted handle.
  ~ProductModel() override {
    ReleasePrintPage();
    window_dc_.Detach();
    if (window_hdc_ != nullptr) ::DeleteDC(window_hdc_);
  }

  CProductKLX300* Product() const { return p_.get(); }

  int AnalogChannelCount() const override {
    // Four of the product's channels are not analog; LogicPodPresent reads them as channels 4 to
    // 7. For example, 8 gives 4, and a count below 4 gives 0.
    const int n = p_->GetChannelCount() - 4;
    return n > 0 ? n : 0;
  }
  // Every per-channel read goes through this bounds check, so a bad index yields the caller's
  // fallback.
  CChannel* Ch(int ch) const { return ch >= 0 && ch < AnalogChannelCount() ? p_->GetChannel(ch) : nullptr; }
  template <class Map>
  static std::vector<std::string> Texts(const Map& m) {
    std::vector<std::string> out;
    for (const auto& [key, text] : m) {
      if (key < 0) continue;
      if (static_cast<std::size_t>(key) >= out.size()) out.resize(static_cast<std::size_t>(key) + 1);
      out[static_cast<std::size_t>(key)] = text;
    }
    return out;
  }

  bool ChannelOn(int ch) const override { return Ch(ch) && Ch(ch)->GetEnabled() != 0; }
  std::string ChannelName(int ch) const override { return p_->GetChannelName(ch); }
  std::vector<std::string> VoltDivTexts(int ch) const override {
    std::vector<std::string> out;
    if (CChannel* c = Ch(ch))
      for (int i = 0; i < c->GetVoltScaleCount(); ++i) out.push_back(p_->GetChannelScaleText(ch, i));
    return out;
  }
  int VoltDivIndex(int ch) const override { return Ch(ch) ? Ch(ch)->GetVoltIndex() : -1; }
  std::vector<std::string> CouplingTexts(int ch) const override {
    return Ch(ch) ? Texts(Ch(ch)->GetTables()->couplingTexts) : std::vector<std::string>{};
  }
  int CouplingIndex(int ch) const override { return Ch(ch) ? Ch(ch)->GetCoupling() : -1; }
  std::vector<std::string> ProbeTexts(int ch) const override {
    return Ch(ch) ? Texts(Ch(ch)->GetTables()->probeTexts) : std::vector<std::string>{};
  }
  int ProbeIndex(int ch) const override { return Ch(ch) ? Ch(ch)->GetProbe() : -1; }
  std::vector<std::string> BandwidthTexts(int ch) const override {
    return Ch(ch) ? Texts(Ch(ch)->GetTables()->bandwidthTexts) : std::vector<std::string>{};
  }
  int BandwidthIndex(int ch) const override { return Ch(ch) ? Ch(ch)->GetBandwidthLimit() : -1; }
  std::vector<std::string> FineCoarseTexts(int ch) const override {
    return Ch(ch) ? Texts(Ch(ch)->GetTables()->fineCoarseTexts) : std::vector<std::string>{};
  }
  int FineCoarseIndex(int ch) const override { return Ch(ch) ? Ch(ch)->GetFineCoarse() : -1; }
  bool ChannelInverted(int ch) const override { return Ch(ch) && Ch(ch)->GetInvert() != 0; }
  void SetChannelBandwidthOffText(int ch, const std::string& text) override {
    p_->SetChannelBandwidthOffText(ch, text);
  }
  void SetChannelFineCoarseText(int ch, int index, const std::string& text) override {
    p_->SetChannelFineCoarseText(ch, index, text);
  }

  bool MathOn() const override { return p_->GetMath() && p_->GetMath()->IsOn(); }
  // The run state, connection flag and channel count are atomics, read here with load().
  int RunState() const override { return p_->m_nRunState.load(); }
  std::vector<std::string> TimebaseTexts() const override {
    std::vector<std::string> out;
    if (CHorizontal* h = p_->GetHorizontal())
      for (int i = 0; i < h->GetTimebaseCount(); ++i) out.push_back(p_->GetTimebaseText(i));
    return out;
  }
  int TimebaseIndex() const override { return p_->GetHorizontal() ? p_->GetHorizontal()->GetTimebaseIndex() : -1; }

  int TriggerSweep() const override { return p_->GetTrigger() ? p_->GetTrigger()->GetSweep() : -1; }
  int TriggerModeCount() const override { return p_->GetTrigger() ? p_->GetTrigger()->GetModeCount() : 0; }
  int TriggerMode() const override { return p_->GetTrigger() ? p_->GetTrigger()->GetCurrentMode() : -1; }
  // Null when there is no trigger or ModeAs finds no edge mode, and then EdgeSource and EdgeSlope
  // give -1.
  CTriggerModeEdge* Edge() const { return p_->GetTrigger() ? p_->GetTrigger()->ModeAs<CTriggerModeEdge>() : nullptr; }
  int EdgeSource() const override { return Edge() ? Edge()->GetSource() : -1; }
  int EdgeSlope() const override { return Edge() ? static_cast<int>(Edge()->GetValue(TriggerField::Slope)) : -1; }
  // Every trigger setting through the product's trigger table.
  std::int64_t TriggerValue(int mode, TriggerField f, int index) const override {
    return p_->GetTriggerValue(mode, f, index);
  }

  bool CursorsOn() const override { return p_->GetCursorMeas() && p_->GetCursorMeas()->GetMode() != 0; }
  void SetCursorsOn(bool on) override {
    if (p_->GetCursorMeas()) p_->GetCursorMeas()->SetMode(on ? 1 : 0);
  }
  void SetCursorSource(int ch) override {
    if (p_->GetCursorMeas()) p_->GetCursorMeas()->SetSource(ch);
  }
  int CursorSource() const override { return p_->GetCursorMeas() ? p_->GetCursorMeas()->GetSource() : 0; }

  int DisplayType() const override { return GetDisplayType(); }
  TimebaseMode TimeMode() const override {
    return p_->GetHorizontal() ? p_->GetHorizontal()->GetTimeMode() : TimebaseMode::Main;
  }
  void ApplyScreenTimeMode(TimebaseMode mode) override { p_->SetScreenMode(TimebaseModeNumber(mode)); }
  int AcquireType() const override { return p_->GetHorizontal() ? p_->GetHorizontal()->GetAcquireType() : 0; }
  int XYSourceX() const override { return p_->GetHorizontal() ? p_->GetHorizontal()->GetXYSourceX() : 0; }
  int XYSourceY() const override { return p_->GetHorizontal() ? p_->GetHorizontal()->GetXYSourceY() : 0; }
  int AveragesIndex() const override { return p_->GetHorizontal() ? p_->GetHorizontal()->GetAverages() : 0; }

  bool Connected() const override { return p_->m_bConnected.load() != 0; }
  int ConnectionType() const override { return p_->GetDevice() ? p_->GetDevice()->m_connectionType : 0; }
  std::string DeviceIPAddress() const override { return p_->GetDeviceIPAddress(); }
  int TransferChannelCount() const override { return p_->m_nChannelsPresent.load(); }
  int MemoryDepth() const override { return p_->GetHorizontal() ? p_->GetHorizontal()->GetMemoryDepth() : 0; }
  // The generator's settings and the logic pods' presence.
  int DDSChannelCount() const override { return p_->GetDDS() ? p_->GetDDS()->GetChannelCount() : 0; }
  int DDSCurrentChannel() const override { return p_->GetDDS() ? p_->GetDDS()->GetCurrentChannel() : 0; }
  void SetDDSCurrentChannel(int channel) override {
    if (p_->GetDDS()) p_->GetDDS()->SetCurrentChannel(channel);
  }
  int DDSOutput(int ch) const override { return p_->GetDDS() ? p_->GetDDS()->GetOutput(ch) : 0; }
  int DDSWaveform(int ch) const override { return p_->GetDDS() ? p_->GetDDS()->GetWaveform(ch) : 0; }
  // Without a generator, frequency falls back to 1000, amplitude to 1 and offset to 0.
  double DDSFrequency(int ch) const override { return p_->GetDDS() ? p_->GetDDS()->GetFrequency(ch) : 1000.0; }
  double DDSAmplitude(int ch) const override { return p_->GetDDS() ? p_->GetDDS()->GetAmplitude(ch) : 1.0; }
  double DDSOffset(int ch) const override { return p_->GetDDS() ? p_->GetDDS()->GetOffset(ch) : 0.0; }
  bool LogicPodPresent(int pod) const override {
    // The lanes the last transfer set up, which are the ones drawn. The
    // presence flags are cleared while the next transfer is read, which is
    // most of the time.
    const CChannel* channel = pod >= 0 && pod < 4 ? p_->GetChannel(4 + pod) : nullptr;
    return channel != nullptr && channel->GetLineMask() != 0;
  }
  void SetNotifyWindow(std::uint64_t window) override { p_->m_notifyWindow.store(window); }
  void ResetDefaults() override { p_->ResetDefaults(); }

  // The layout and screen DC are rebuilt only when the requested size differs from the screen's
  // rectangle or the memory DC is missing. Resizing from 800x600 to 1024x768 rebuilds them, while
  // the same size just redraws into the existing DC before the pixels are read.
  bool RenderScreen(int width, int height, GdiConstPixels* out) override {
    CScreen* screen = p_->GetScreen();
    if (screen == nullptr || width < 1 || height < 1 || window_hdc_ == nullptr) return false;
    const RECT want{0, 0, width, height};
    const RECT have = screen->GetRect();
    if (have.left != want.left || have.top != want.top || have.right != want.right || have.bottom != want.bottom ||
        screen->GetMemoryDC() == nullptr) {
      p_->Layout(want);
      p_->CreateScreenDC(&window_dc_);
    }
    CDC* mem = screen->GetMemoryDC();
    if (mem == nullptr) return false;
    p_->Draw(mem);
    return GdiReadDCPixels(mem->GetSafeHdc(), out);
  }
  // Reads whatever was drawn last, without drawing again.
  bool ScreenPixels(GdiConstPixels* out) const override {
    CScreen* screen = p_->GetScreen();
    CDC* mem = screen != nullptr ? screen->GetMemoryDC() : nullptr;
    return mem != nullptr && GdiReadDCPixels(mem->GetSafeHdc(), out);
  }

  // A page of at most this many pixels (a 300 dpi A3 page has 17.4 million).
  static constexpr std::int64_t kMaxPrintPixels = 40'000'000;
  // The upper bound for both the screen and render dpi.
  static constexpr int kMaxDpi = 4800;

  bool RenderPrintPage(int width_px, int height_px, int screen_dpi, int render_dpi, GdiPixels* out,
                       RECT* graticule) override {
    // Only one page is held at a time; a new call frees the last one even when the new one is
    // refused.
    ReleasePrintPage();
    CScreen* screen = p_->GetScreen();
    // The size product is taken in 64 bits, so 8000x6000 gives 48 million and is refused instead
    // of overflowing.
    if (out == nullptr || screen == nullptr || width_px < 1 || height_px < 1 || screen_dpi < 1 ||
        screen_dpi > kMaxDpi || render_dpi < 1 || render_dpi > kMaxDpi ||
        static_cast<std::int64_t>(width_px) * height_px > kMaxPrintPixels)
      return false;
    print_hdc_ = GdiCreateMemoryDC(width_px, height_px);
    if (print_hdc_ == nullptr) return false;
    const RECT all{0, 0, width_px, height_px};
    // The page is whitened before the mapping mode is set, so the fill covers every device pixel.
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(print_hdc_, &all, white);
    ::DeleteObject(white);
    // One logical unit is one screen pixel at its physical size on paper.
    ::SetMapMode(print_hdc_, MM_ANISOTROPIC);
    ::SetWindowExtEx(print_hdc_, screen_dpi, screen_dpi, nullptr);
    ::SetViewportExtEx(print_hdc_, render_dpi, render_dpi, nullptr);

    // The graticule at its fractions of the page (in logical units), snapped
    // as the screen's main grid is, so that the product's grid laid out for
    // it is the very same rectangle and the traces meet the divisions.
    const double w = static_cast<double>(static_cast<std::int64_t>(width_px) * screen_dpi / render_dpi);
    const double h = static_cast<double>(static_cast<std::int64_t>(height_px) * screen_dpi / render_dpi);
    RECT g{static_cast<LONG>(std::trunc(w / 1000 * 50)), static_cast<LONG>(std::trunc(h / 1000 * 152)),
           static_cast<LONG>(std::trunc(w / 1000 * 950)), static_cast<LONG>(std::trunc(h / 1000 * 700))};
    CGridDSO(CScreen::kGridColor, 10, 8).SetRect(g);
    VXDrawPrintGrid(print_hdc_, g.left, g.top, g.right, g.bottom, 10, 8, 50, 1);
    // The caller gets the graticule in logical units, the same rectangle the product lays out
    // against.
    if (graticule != nullptr) *graticule = g;

    // The screen rectangle whose main grid is g (its insets around it); the
    // product draws on the page without the screen's background and grid,
    // then goes back to the view's layout.
    const RECT view = screen->GetRect();
    // The XY display leaves a different bottom inset below the grid.
    const int bottom = screen->GetXYFlag() == 1 ? CScreen::kGridBottomInsetXY : CScreen::kGridBottomInset;
    // The screen rectangle is g grown by the insets, so the product's grid falls on g. The view
    // saved above is restored right after drawing, so later reads of the screen's rectangle and
    // grid see the view again.
    p_->Layout(RECT{g.left - CScreen::kGridInset, g.top - CScreen::kGridInset, g.right + CScreen::kGridInset,
                    g.bottom + bottom});
    // The temporary CDC is detached before it goes, so print_hdc_ survives for ReleasePrintPage.
    CDC dc;
    dc.Attach(print_hdc_);
    p_->DrawForPrint(&dc);
    dc.Detach();
    p_->Layout(view);
    return GdiGetDCPixels(print_hdc_, out);
  }

  // Safe to call repeatedly: the handle is cleared after deletion, and both the destructor and
  // RenderPrintPage rely on that.
  void ReleasePrintPage() override {
    if (print_hdc_ != nullptr) ::DeleteDC(print_hdc_);  // the DC owns its bitmap
    print_hdc_ = nullptr;
  }

  RECT GridRect() const override { return p_->GetScreen() ? p_->GetScreen()->GetGridRect() : RECT{0, 0, 0, 0}; }
  POINT ChannelMarker(int ch) const override {
    return Ch(ch) ? Ch(ch)->GetMarkerPoint() : IScopeModel::ChannelMarker(ch);
  }
  int ChannelPosition(int ch) const override { return Ch(ch) ? Ch(ch)->GetPosition() : 0; }
  int ScreenYToPosition(int ch, POINT pt) const override { return p_->ScreenYToPosition(ch, pt); }
  POINT MathMarker() const override {
    return p_->GetMath() ? p_->GetMath()->GetMarkerPoint() : IScopeModel::MathMarker();
  }
  int MathOffset() const override { return p_->GetMath() ? p_->GetMath()->GetOffset() : 0; }
  int ScreenYToLevel(POINT pt) const override { return p_->ScreenYToLevel(pt); }
  // The pop-up panels' reads.
  int MathOperator() const override { return p_->GetMath() ? p_->GetMath()->GetOperator() : 0; }
  int MathSource(int which) const override {
    const CMathCalculate* m = p_->GetMath();
    if (m == nullptr) return -1;
    // which selects 0 for the first source, 1 for the second and 2 for the FFT source; anything
    // else gives -1.
    return which == 0 ? m->GetSource1() : which == 1 ? m->GetSource2() : which == 2 ? m->GetFFTSource() : -1;
  }
  std::vector<std::string> MathScaleTexts() const override {
    std::vector<std::string> out;
    const CMathCalculate* m = p_->GetMath();
    const int n = m ? m->GetScaleCount() : 0;
    for (int i = 0; i < n; ++i) out.push_back(p_->GetMathScaleText(i));
    return out;
  }
  int MathScaleIndex() const override { return p_->GetMath() ? p_->GetMath()->GetScaleIndex() : -1; }
  int FFTWindow() const override { return p_->GetMath() ? p_->GetMath()->GetFFTWindow() : -1; }
  int FFTUnits() const override { return p_->GetMath() ? p_->GetMath()->GetFFTUnits() : -1; }
  std::vector<std::string> FFTSpanTexts() const override {
    std::vector<std::string> out;
    const CMathCalculate* m = p_->GetMath();
    const int n = m ? m->GetSpanCount() : 0;
    for (int i = 0; i < n; ++i) out.push_back(p_->GetFFTSpanText(i));
    return out;
  }
  int FFTSpanIndex() const override { return p_->GetMath() ? p_->GetMath()->GetSpanIndex() : -1; }
  std::int64_t FFTCentre() const override { return p_->GetMath() ? p_->GetMath()->GetCentre() : 0; }
  int MeasureSource() const override { return p_->GetMeasure() ? p_->GetMeasure()->GetSource() : -1; }
  int MeasureItemState(int ch, int item) const override {
    return p_->GetMeasure() ? p_->GetMeasure()->GetItemState(ch, item) : -1;
  }
  // The current trigger mode's object. With none, hit tests fail and drags and level resets do
  // nothing.
  CTriggerMode* Mode() const { return p_->GetTrigger() ? p_->GetTrigger()->GetCurrentModeObject() : nullptr; }
  bool TriggerHitTest(POINT pt) override {
    CTriggerMode* m = Mode();
    return m && m->HitTest(pt);
  }
  void TriggerDrag(POINT pt, bool final) override {
    if (CTriggerMode* m = Mode()) m->OnDrag(pt, final);
  }
  void TriggerResetLevel() override {
    if (CTriggerMode* m = Mode()) m->ResetLevel();
  }
  POINT HorizontalMarker() const override {
    return p_->GetHorizontal() ? p_->GetHorizontal()->GetMarkerPoint() : IScopeModel::HorizontalMarker();
  }
  long long HorizontalPosition() const override { return p_->GetHorizontal() ? p_->GetHorizontal()->GetPosition() : 0; }
  long long PositionFromX(POINT pt) const override {
    return p_->GetHorizontal() ? p_->GetHorizontal()->PositionFromX(pt) : 0;
  }
  void SetDragAnchor(POINT pt) override {
    if (p_->GetHorizontal()) p_->GetHorizontal()->SetDragAnchor(pt);
  }
  long long DragPosition(POINT pt) override { return p_->GetHorizontal() ? p_->GetHorizontal()->DragPosition(pt) : 0; }
  void PlaceCursor(int index, POINT pt) override {
    if (p_->GetCursorMeas()) p_->GetCursorMeas()->SetCursor(index, pt.x, pt.y);
  }

 private:
  // Members are destroyed in reverse order, so p_ below goes before this clock.
  std::unique_ptr<brisolt::link::CloseClock> clock_;  // the product's; outlives it
  std::unique_ptr<CProductKLX300> p_;
  HDC window_hdc_ = nullptr;
  CDC window_dc_;            // stands for the view window's device context
  HDC print_hdc_ = nullptr;  // the last printed page
};

}  // namespace

// Null for a null model or for any model not built by CreateProductModel.
CProduct* ProductOf(IScopeModel* model) {
  auto* pm = dynamic_cast<ProductModel*>(model);
  return pm != nullptr ? pm->Product() : nullptr;
}

// The product takes the clock by reference, so both move into one ProductModel whose member order
// keeps the clock alive longer. A failed Create gives null.
std::unique_ptr<IScopeModel> CreateProductModel() {
  // The link's pauses run on a clock the close can cut, so a close never
  // waits out a pause of the communication thread.
  auto clock = std::make_unique<brisolt::link::CloseClock>();
  auto product = CProductKLX300::Create(*clock);
  if (!product) return nullptr;
  return std::make_unique<ProductModel>(std::move(clock), std::move(product));
}

bool LoadDocumentFile(IScopeModel* model, const QString& path, QString* error) {
  auto* pm = dynamic_cast<ProductModel*>(model);
  if (pm == nullptr) {
    if (error) *error = QStringLiteral("There is no instrument model.");
    return false;
  }
  // A document is a regular file of a few kilobytes: a pipe, a device or a
  // folder is refused before it is opened, and the read stops at the cap
  // whatever size the file claims.
  constexpr std::size_t kMaxDocument = 16 * 1024 * 1024;
  std::string bytes;
  int err = 0;
  // The path is converted with QFile::encodeName for the system's file call. err receives the
  // system's error number.
  const plat::FileError read = plat::ReadRegularFile(QFile::encodeName(path).toStdString(), kMaxDocument, &bytes, &err);
  if (read != plat::FileError::None) {
    if (error)
      *error =
          read == plat::FileError::TooLarge ? DocumentTooLargeText() : appui::ToQ(FileErrorLanguageText(read, err));
    return false;
  }
  std::string why;
  // The parser gets the raw bytes and their count; its reason, if any, becomes the caller's error.
  if (!document_file::Load(*pm->Product(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &why)) {
    if (error) *error = appui::ToQ(why);
    return false;
  }
  return true;
}

bool SaveDocumentFile(IScopeModel* model, const QString& path, QString* error) {
  auto* pm = dynamic_cast<ProductModel*>(model);
  if (pm == nullptr) {
    if (error) *error = QStringLiteral("There is no instrument model.");
    return false;
  }
  // The whole product is serialized in memory before any file is opened.
  const std::vector<std::uint8_t> bytes = document_file::Save(*pm->Product());
  // Written beside the old document and renamed over it only when whole;
  // a pipe, a device or a folder is not touched.
  return WriteFileWhole(
      path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), error);
}

namespace {

// Wraps the device threads, which also serve as the frame link handed out by Link.
class EngineWorkers final : public DeviceWorkers {
 public:
  // The invalidate callback is handed to the threads for redraw requests.
  EngineWorkers(CProduct& product, IFrameLink& frame, std::function<void()> invalidate) : threads_(product, frame) {
    threads_.SetInvalidateView(std::move(invalidate));
  }
  bool Start() { return threads_.Start(); }
  IFrameLink* Link() override { return &threads_; }
  void Stop(const std::function<void()>& pump) override { threads_.Stop(pump); }

 private:
  brisolt::link::CDeviceThreads threads_;
};

}  // namespace

std::unique_ptr<DeviceWorkers> StartDeviceWorkers(IScopeModel* model, IFrameLink& frame,
                                                  std::function<void()> invalidate) {
  auto* pm = dynamic_cast<ProductModel*>(model);
  // Only a ProductModel has a product to bind threads to.
  if (pm == nullptr) return nullptr;
  auto workers = std::make_unique<EngineWorkers>(*pm->Product(), frame, std::move(invalidate));
  workers->Start();  // a thread that failed to start drops its requests
  return workers;
}

}  // namespace scope::ui
