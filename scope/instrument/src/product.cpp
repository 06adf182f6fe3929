/*
 * Builds and owns the base oscilloscope model: screen, timebase, four analog channels, trigger,
 * cursors, math, measurement and signal generator. Init creates them in an order where each later
 * part is linked to parts that already exist. A derived product can replace the creation and
 * table-filling steps to change the channel set and its lists. Sample records come in through
 * SetWaveforms while m_mutex is held, and math and measurements are then recomputed. The position
 * setters convert between screen pixels and the model's position and level values.
 */
#include "scope/instrument/product.h"

#include <algorithm>

#include <common/screen/screen.h>
#include <common/transport/device.h>
#include <dravelin/dravelin.h>
#include <platform/trace/trace.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/dds.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/trigger/cursor_meas.h>

#include "scope/instrument/math_calculate.h"
#include "scope/instrument/measure.h"

WaveformSet::WaveformSet() = default;
WaveformSet::~WaveformSet() = default;

namespace {

// Each row gives index, name, position and colour. GetChannel indexes m_channels by position and
// RegisterChannel appends in row order, so a row's index must equal its place in the list.
constexpr CProduct::ChannelRow kAnalogRows[] = {
    {0, "CH1", 75, 0x00FFFF}, {1, "CH2", 25, 0xFFFF00}, {2, "CH3", -25, 0x0000FF}, {3, "CH4", -75, 0x00FF00}};

// Must match the order that SetHorizontal builds. The values run 2, 5, 10 per decade from 2 at
// index 0 to 10 x 10^10 at index 32, which labels "2.00ns" through "100s".
const char* const kTimebaseTexts[CProduct::kTimebaseCount] = {
    "2.00ns", "5.00ns", "10.0ns", "20.0ns", "50.0ns", "100ns", "200ns",  "500ns",  "1.00us", "2.00us", "5.00us",
    "10.0us", "20.0us", "50.0us", "100us",  "200us",  "500us", "1.00ms", "2.00ms", "5.00ms", "10.0ms", "20.0ms",
    "50.0ms", "100ms",  "200ms",  "500ms",  "1.00s",  "2.00s", "5.00s",  "10.0s",  "20.0s",  "50.0s",  "100s"};

}  // namespace

// Without a caller-supplied clock, the default link clock is used. The product keeps only a
// pointer, so the clock must outlive it.
CProduct::CProduct() : CProduct(brisolt::link::DefaultLinkClock()) {}
CProduct::CProduct(brisolt::link::LinkClock& clock) : m_pClock(&clock) {}

CProduct::~CProduct() {
  ReleaseAll();
  m_bConnected.store(0);
}

// Order matters. The horizontal takes the screen pointer. Each channel takes the horizontal, and
// the trigger modes take the channel list. Cursors take screen, horizontal and channels, and math
// takes channels and horizontal. ResetDefaults runs last so that every part it touches exists.
void CProduct::Init() {
  SetScreen(std::make_unique<CScreen>());
  SetHorizontal(std::make_unique<CHorizontal>());
  CreateChannels();
  CreateTrigger();
  SetCursorMeas(std::make_unique<CCursorMeas>());
  CreateMath();
  m_pMeasure = std::make_unique<CMeasure>(&m_channels);
  m_pDDS = std::make_unique<CDDS>();
  ResetDefaults();
}

// The base product stores nothing, and its reader always reports success.
void CProduct::Serialize(plat::ArchiveWriter&) {}
bool CProduct::Serialize(plat::ArchiveReader&, std::string*) { return true; }

// Afterwards every owned pointer is null and the channel list is empty, so the null-checking
// accessors return their empty defaults.
void CProduct::ReleaseAll() {
  m_pScreen.reset();
  m_pDevice.reset();
  m_pHorizontal.reset();
  m_pTrigger.reset();
  m_pCursors.reset();
  m_channels.clear();
  m_pMath.reset();
  m_pMeasure.reset();
  m_pDDS.reset();
}

void CProduct::SetDevice(std::unique_ptr<brisolt::link::CDevice> device) { m_pDevice = std::move(device); }

// A null screen is accepted. Grids are made only for a real one.
void CProduct::SetScreen(std::unique_ptr<CScreen> screen) {
  m_pScreen = std::move(screen);
  if (m_pScreen) m_pScreen->CreateGrids();
}

// The screen must already be set, because its pointer is taken here. With a null horizontal, no
// timebases are added.
void CProduct::SetHorizontal(std::unique_ptr<CHorizontal> horizontal) {
  m_pHorizontal = std::move(horizontal);
  if (!m_pHorizontal) return;
  m_pHorizontal->SetScreen(m_pScreen.get());
  static const int64_t kMantissa[] = {2, 5, 10};
  int64_t decade = 1;
  // Worked example: i=0 gives 2; i=2 gives 10 and decade becomes 10; i=3 gives 20. After ten
  // multiplications, i=32 gives 10 x 10^10.
  for (int i = 0; i < kTimebaseCount; ++i) {
    m_pHorizontal->AddTimebase(kMantissa[i % 3] * decade, kTimebaseTexts[i]);
    if (i % 3 == 2) decade *= 10;
  }
}

void CProduct::CreateChannels() { AddChannelRows(kAnalogRows); }

void CProduct::CreateTrigger() {
  m_pTrigger = std::make_unique<CTrigger>();
  AttachTriggerModes();
}

void CProduct::SetCursorMeas(std::unique_ptr<CCursorMeas> cursors) {
  m_pCursors = std::move(cursors);
  // The cursors take pointers to the screen and horizontal as they are now. Setting either of
  // those later does not reach the cursors.
  if (m_pCursors) m_pCursors->Attach(m_pScreen.get(), m_pHorizontal.get(), &m_channels);
}

void CProduct::AddChannel(int index, int position, const std::string& name, COLORREF color) {
  auto channel = std::make_unique<CChannelDSO>();
  channel->Init(index, position);
  channel->SetState(CChannelDSO::kDefaultState);
  RegisterChannel(std::move(channel), name, color);
}

// A null channel is dropped. The raw pointer stays valid after the move, because only ownership
// goes into m_channels. The lists are filled after the push, once the channel holds its index
// slot.
void CProduct::RegisterChannel(std::unique_ptr<CChannel> channel, const std::string& name, COLORREF color) {
  if (!channel) return;
  CChannel* c = channel.get();
  c->SetName(name);
  c->SetBrushColor(color);
  c->SetPenColor(color);
  c->SetHorizontal(m_pHorizontal.get());
  m_channels.push_back(std::move(channel));
  FillScaleList(c);
  FillCouplingList(c);
  FillProbeList(c);
  FillBandwidthList(c);
  FillFineCoarseList(c);
}

void CProduct::FillScaleList(CChannel* channel) {
  if (channel == nullptr) return;
  for (double mv : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
    channel->AddVoltScale(mv);
}

void CProduct::FillCouplingList(CChannel* channel) {
  if (channel == nullptr) return;
  channel->SetCouplingText(0, "DC");
  channel->SetCouplingText(1, "AC");
  channel->SetCouplingText(2, "GND");
}

void CProduct::FillProbeList(CChannel* channel) {
  if (channel == nullptr) return;
  channel->AddProbe("1.00 : 1", 1.0);
}

void CProduct::FillBandwidthList(CChannel* channel) {
  if (channel == nullptr) return;
  channel->SetBandwidthText(0, "OFF");
  channel->SetBandwidthText(1, "20M");
}

void CProduct::FillFineCoarseList(CChannel* channel) {
  if (channel == nullptr) return;
  channel->SetFineCoarseText(0, "Coarse");
  channel->SetFineCoarseText(1, "Fine");
}

void CProduct::AttachTriggerModes() {
  // Needs the trigger, channels and screen. It is called again after each trigger is created,
  // because the modes take the current channel list.
  if (m_pTrigger) m_pTrigger->AttachModes(&m_channels, m_pScreen.get());
}

void CProduct::CreateMath() {
  m_pMath = std::make_unique<CMathCalculate>(&m_channels);
  m_pMath->SetColors(kMathColor, kMathColor);
  m_pMath->SetHorizontal(m_pHorizontal.get());
}

void CProduct::QueueCommand(plat::Message message) { m_commandQueue.push_back(std::move(message)); }

// Negative or too-large indexes give null. Every per-channel accessor below relies on this to
// return its empty value.
CChannel* CProduct::GetChannel(int index) const {
  if (index < 0 || index >= GetChannelCount()) return nullptr;
  return m_channels[static_cast<size_t>(index)].get();
}

std::string CProduct::GetExportPath() const {
  // m_pathLock guards only the export path. The getter returns a copy taken under the lock.
  std::lock_guard<std::mutex> lock(m_pathLock);
  return m_exportPath;
}

void CProduct::SetExportPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_pathLock);
  m_exportPath = path;
}

// With no screen, an all-zero rect is returned.
RECT CProduct::MainGridRect() const { return m_pScreen ? m_pScreen->GetGridRect() : RECT{0, 0, 0, 0}; }

// --- Layout ------------------------------------------------------------------

bool CProduct::CreateScreenDC(CDC* windowDC) { return m_pScreen ? m_pScreen->CreateMemoryDC(windowDC) : false; }

void CProduct::Layout(const RECT& rect) {
  // The screen rect is set first, so the grid rect read next is already the new one for every
  // marker below.
  if (m_pScreen) m_pScreen->SetRect(rect);
  const RECT grid = MainGridRect();
  for (auto& c : m_channels) c->UpdateMarker(c->GetPosition(), grid);
  if (m_pHorizontal) m_pHorizontal->UpdateMarker(m_pHorizontal->GetPosition());
  if (m_pTrigger)
    for (int i = 0; i < m_pTrigger->GetModeCount(); ++i)
      if (CTriggerMode* m = m_pTrigger->GetMode(i)) m->RecomputeMarkers();
  if (m_pMath) m_pMath->UpdateMarker(m_pMath->GetOffset(), grid);
  if (m_pCursors) m_pCursors->UpdatePositions();
}

void CProduct::SetScreenMode(int mode) {
  if (!m_pScreen) return;
  m_pScreen->SetXYFlag(mode);
  m_pScreen->LayoutGrids();
  // The new XY flag changes the grid arrangement, so grids are laid out again before every marker
  // is recomputed.
  Layout(m_pScreen->GetRect());
}

// --- Sample records ------------------------------------------------------------

int CProduct::SetWaveforms(std::unique_ptr<WaveformSet> set) {
  if (!set) return 0;
  return SetWaveforms(set->mask, std::move(set->records));
}

// Bit i of mask selects channel i; for example, mask 0b0101 installs records for channels 0 and 2
// when both are present. The result is 1 if any record was installed and 0 otherwise. Math and
// measurements are recomputed even when nothing was installed, provided mask is nonzero.
int CProduct::SetWaveforms(uint32_t mask, std::array<std::unique_ptr<CDataDSO>, WaveformSet::kChannels> records) {
  // Records that are not installed go with `records` when it goes out of
  // scope, with a zero mask too.
  if (mask == 0) return 0;
  int installed = 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (int i = 0; i < WaveformSet::kChannels; ++i) {
    auto& rec = records[static_cast<size_t>(i)];
    if (!rec || (mask & (1u << i)) == 0) continue;
    CChannel* channel = GetChannel(i);
    if (channel == nullptr) continue;
    // The replaced record is destroyed at the end of this iteration, while m_mutex is still held,
    // so drawing never sees it half-gone.
    std::unique_ptr<CDataDSO> old = channel->SetSampleRecord(std::move(rec));
    channel->GetSampleRecord()->UpdateView();
    installed = 1;
  }
  if (m_pMath && m_pMath->IsOn()) m_pMath->Calculate(m_pMath->GetOperator());
  if (m_pMeasure) m_pMeasure->MeasureAll();
  return installed;
}

void CProduct::ClearWaveforms() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only the first kAnalogChannels channels are cleared. Channels after them keep their records.
  for (int i = 0; i < kAnalogChannels; ++i)
    if (CChannel* c = GetChannel(i)) c->SetSampleRecord(nullptr);
  if (m_pMath && m_pMath->IsOn()) m_pMath->Calculate(m_pMath->GetOperator());
  if (m_pMeasure) m_pMeasure->MeasureAll();
}

// --- Accessors -----------------------------------------------------------------

std::string CProduct::GetDeviceIPAddress() const { return m_pDevice ? m_pDevice->GetIPAddress() : std::string(); }

std::string CProduct::GetChannelName(int index) const {
  const CChannel* c = GetChannel(index);
  return c ? c->GetName() : std::string();
}

std::string CProduct::GetChannelScaleText(int index, int voltIndex) const {
  const CChannel* c = GetChannel(index);
  return c ? c->GetVoltText(voltIndex) : std::string();
}

int CProduct::GetChannelScaleIndex(int index) const {
  const CChannel* c = GetChannel(index);
  return c ? c->GetVoltIndex() : -1;
}

std::string CProduct::GetChannelProbeText(int index, int probeIndex) const {
  const CChannel* c = GetChannel(index);
  return c ? c->GetProbeText(probeIndex) : std::string();
}

std::string CProduct::GetChannelCouplingText(int index, int coupling) const {
  const CChannel* c = GetChannel(index);
  return c ? c->GetCouplingText(coupling) : std::string();
}

std::string CProduct::GetChannelBandwidthText(int index, int limit) const {
  const CChannel* c = GetChannel(index);
  return c ? c->GetBandwidthText(limit) : std::string();
}

void CProduct::SetChannelBandwidthOffText(int index, const std::string& text) {
  if (CChannel* c = GetChannel(index)) c->SetBandwidthText(0, text);
}

std::string CProduct::GetChannelFineCoarseText(int index, int k) const {
  const CChannel* c = GetChannel(index);
  return c ? c->GetFineCoarseText(k) : std::string();
}

void CProduct::SetChannelFineCoarseText(int index, int k, const std::string& text) {
  if (CChannel* c = GetChannel(index)) c->SetFineCoarseText(k, text);
}

std::string CProduct::GetTimebaseText(int index) const {
  return m_pHorizontal ? m_pHorizontal->GetTimebaseText(index) : std::string();
}

void CProduct::SetChannelPosition(int index, int position) {
  CChannel* c = GetChannel(index);
  if (c == nullptr) return;
  c->SetPosition(position, MainGridRect());
  PlaceTriggerLevels(index);
}

void CProduct::PlaceTriggerLevels(int index) {
  if (!m_pTrigger || GetChannel(index) == nullptr) return;
  for (int i = 0; i < m_pTrigger->GetModeCount(); ++i)
    if (CTriggerMode* m = m_pTrigger->GetMode(i)) m->PlaceLevels(index);
}

namespace {
// Points above or below the grid give the given bounds. Inside the grid, the middle maps to 0, the
// top to +100 and the bottom to -100. For example, with top 0 and bottom 400, y=100 gives
// (200-100)/400*200 = 50. A zero-height grid gives 0.
int ScreenYToValue(const RECT& grid, int y, int above, int below) {
  if (y < grid.top) return above;
  if (y > grid.bottom) return below;
  const int64_t middle = (static_cast<int64_t>(grid.top) + grid.bottom) / 2;
  const double height = static_cast<double>(static_cast<int64_t>(grid.bottom) - grid.top);
  if (height <= 0.0) return 0;
  return UserRound(static_cast<double>(middle - y) / height * 200.0);
}
}  // namespace

int CProduct::ScreenYToPosition(int index, POINT point) const {
  if (GetChannel(index) == nullptr) return 0;
  return ScreenYToValue(MainGridRect(), point.y, 100, -100);
}

// The level uses 127 and -128 only outside the grid. Inside the grid the same ±100 scale applies.
int CProduct::ScreenYToLevel(POINT point) const { return ScreenYToValue(MainGridRect(), point.y, 127, -128); }

void CProduct::SetHorizontalPosition(int64_t position) {
  if (!m_pHorizontal) return;
  m_pHorizontal->SetPosition(position);
  // The marker is placed from the position read back from the horizontal, not from the requested
  // value.
  m_pHorizontal->UpdateMarker(m_pHorizontal->GetPosition());
}

void CProduct::SetHorizontalAuxText(const std::string& text) {
  if (m_pHorizontal) m_pHorizontal->SetAuxText(text);
}

void CProduct::SetMathSource(int which, int channel) {
  if (!m_pMath) return;
  // Math sources are analog channels.
  if (channel < 0 || channel >= std::min(GetChannelCount(), kAnalogChannels)) {
    plat::DebugTrace("SetMathSource: no such channel\n");
    return;
  }
  // A source the math object rejects, or math being off, leaves the last result as it was.
  if (!m_pMath->SetSource(which, channel)) return;
  if (!m_pMath->IsOn()) return;
  const int op = m_pMath->GetOperator();
  m_pMath->Calculate(op);
  if (op == CMathCalculate::kFFT) m_pMath->AutoSpan();
}

std::string CProduct::GetMathScaleText(int index) const {
  return m_pMath ? m_pMath->GetScaleText(index) : std::string();
}

std::string CProduct::GetFFTSpanText(int index) const { return m_pMath ? m_pMath->GetSpanText(index) : std::string(); }

int16_t CProduct::SetDDSFrequency(double hertz, int index) {
  // With no generator, -1 is returned. Otherwise the generator's result is narrowed to int16_t.
  return m_pDDS ? static_cast<int16_t>(m_pDDS->SetFrequencyFor(hertz, index)) : int16_t{-1};
}

int16_t CProduct::SetDDSAmplitude(double volts, int index) {
  return m_pDDS ? static_cast<int16_t>(m_pDDS->SetAmplitudeFor(volts, index)) : int16_t{-1};
}

int16_t CProduct::SetDDSOffset(double volts, int index) {
  return m_pDDS ? static_cast<int16_t>(m_pDDS->SetOffsetFor(volts, index)) : int16_t{-1};
}

std::string CProduct::GetCursorReadout() { return m_pCursors ? m_pCursors->FormatReadout() : std::string(); }
