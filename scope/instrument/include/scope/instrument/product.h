// CProduct: the root of the scope's in-memory model of the instrument. It
// owns every part of the mirrored setup (device link, screen, channels,
// horizontal, trigger with its modes, cursors, math channel, measurements,
// generator settings), holds the mutex that guards the channels' sample
// records, renders the oscilloscope screen, and offers the index-based
// accessors that dialogs, toolbars, view and link engine use.
//
// Threads: the communication thread writes settings (atomics in the parts)
// while the user-interface thread reads them and draws. The sample records,
// and what is computed from them, change only under the sample-record mutex,
// on the device-data thread (SetWaveforms, ClearWaveforms,
// RefreshChannelData); Draw holds it while the channel traces and the XY plot
// are drawn. The math channel and the measurements guard their own results.
// The parts themselves (and the channel list) are built before the worker
// threads start and stay until the product is destroyed.
//
// Indexes from outside (channels 0-7, trigger modes 0-13, generator channels)
// are checked: an index the lists do not hold gives an empty text, 0 or -1,
// and changes nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <platform/archive/archive.h>
#include <platform/gdi/cdc.h>
#include <platform/thread/message.h>

#include "scope/model/trigger/trigger.h"
#include "scope/model/trigger/trigger_mode.h"
#include "scope/model/trigger/trigger_params.h"

class CChannel;
class CCursorMeas;
class CDataDSO;
class CDDS;
namespace brisolt::link {
class CDevice;
class LinkClock;
}  // namespace brisolt::link
class CHorizontal;
class CMathCalculate;
class CMeasure;
class CScreen;
struct SettingRow;

// One acquisition as the waveform transfer hands it to the device-data thread
// (message NewWaveformData): a record per channel (CH1-CH4, L1-L4; null where
// none) and the mask of the channels carried (bit i = channel i). The product
// takes the records it installs; every other one is freed with the set,
// whether the message is handled or dropped.
class WaveformSet final : public plat::MessagePayload {
 public:
  static constexpr int kChannels = 8;
  uint32_t mask = 0;
  std::array<std::unique_ptr<CDataDSO>, kChannels> records;
  WaveformSet();
  ~WaveformSet() override;
};

// Where an export stands: requested by the device-data thread (its path
// set), then, once the communication thread's full-memory read has posted
// its records, ready for that thread to write the file, and idle again.
enum class ExportState : uint8_t { Idle = 0, Requested = 1, Ready = 2 };
// A single capture whose full-memory read is still to come.
enum class SingleCapture : int16_t { None = 0, Pending = 1 };

class CProduct {
 public:
  static constexpr int kTimebaseCount = 33;
  static constexpr COLORREF kMathColor = 0xCCA0FF;
  static constexpr int kAnalogChannels = 4;

  // The product's clock is the one clock of its link work: the protocol's and
  // the readback's pauses and the worker threads' turns run on it. The
  // creator hands it over (tests a FakeLinkClock); the default is the real one.
  CProduct();
  explicit CProduct(brisolt::link::LinkClock& clock);
  virtual ~CProduct();
  CProduct(const CProduct&) = delete;
  CProduct& operator=(const CProduct&) = delete;

  // Builds and attaches the parts in their fixed order, then ResetDefaults.
  // The transport is not one of them: the creator hands it over (SetDevice).
  void Init();

  // --- Virtual operations ------------------------------------------------------
  // The document file: the channel list (nothing in the base). Loading
  // returns false with a message in *error and leaves the model unchanged.
  virtual void Serialize(plat::ArchiveWriter& ar);
  virtual bool Serialize(plat::ArchiveReader& ar, std::string* error);
  virtual void ResetDefaults() {}
  // Deletes every owned part (missing ones are skipped).
  virtual void ReleaseAll();
  virtual void SetDevice(std::unique_ptr<brisolt::link::CDevice> device);
  // Stores the screen and makes its grids.
  virtual void SetScreen(std::unique_ptr<CScreen> screen);
  // Stores the horizontal, gives it the screen and fills the 33 timebases.
  virtual void SetHorizontal(std::unique_ptr<CHorizontal> horizontal);
  virtual void CreateChannels();
  virtual void CreateTrigger();
  virtual void SetCursorMeas(std::unique_ptr<CCursorMeas> cursors);
  virtual void AddChannel(int index, int position, const std::string& name, COLORREF color);
  // One default channel: its index, name, position (1/25 division) and colour.
  struct ChannelRow {
    int index;
    const char* name;
    int position;
    COLORREF color;
  };
  // Adds each row, in order, through AddChannel.
  template <std::size_t N>
  void AddChannelRows(const ChannelRow (&rows)[N]) {
    for (const ChannelRow& r : rows) AddChannel(r.index, r.position, r.name, r.color);
  }
  virtual void FillScaleList(CChannel* channel);
  virtual void FillCouplingList(CChannel* channel);
  virtual void FillProbeList(CChannel* channel);
  virtual void FillBandwidthList(CChannel* channel);
  virtual void FillFineCoarseList(CChannel* channel);
  // The protocol operations; the instrument class's link engine provides them.
  virtual void ReadWaveform() {}
  virtual void Draw(CDC* dc);
  // A new memory DC and bitmap of the screen's size, compatible with the
  // window's DC. False when none could be made.
  virtual bool CreateScreenDC(CDC* windowDC);
  virtual void Layout(const RECT& rect);
  virtual int ReadSetupNormal() { return 0; }
  virtual void OnCommLoop() {}
  virtual void ReadSetupAll() {}
  // Whether the last ReadSetupAll got a setup reply from the instrument
  // (whole or not). The base reads nothing, so nothing of it is missing.
  virtual bool SetupReplyCame() const { return true; }
  virtual void ReadDDSSetup() {}
  virtual void SendQueuedSettings() {}
  // Appends the message at the back of the command queue (communication
  // thread only).
  virtual void QueueCommand(plat::Message message);
  virtual void SaveWaveformText() {}
  virtual void RefreshChannelData() {}
  // The device operations of the link: discovery (instruments found for the
  // current connection type), open (1 when the link is open), close (then
  // not connected). 0 and nothing without a device.
  virtual int DiscoverDevices();
  virtual int OpenDevice();
  virtual void CloseDevice();

  // --- Link engine (communication thread) ----------------------------------------
  // Closes what is open (also sessions a failed open left behind), discovers,
  // opens the first instrument, sends the settings still queued (made while
  // the link was down, or never taken by a link that was lost), reads its
  // setup and one waveform. An instrument that sent no setup reply at all
  // leaves the link closed; a reply that came but not whole is applied as
  // far as it goes and the connect goes on. Without a link afterwards the
  // frame is told synchronously (DeviceNotConnected, with the reason's text
  // when the setup never came). Returns the connected flag.
  int Connect();
  // Routes one communication-thread request to its row (the settings table,
  // then the trigger table), which applies it to the model and queues the
  // record for the settings push. Requests carrying an index the model does
  // not hold are ignored.
  void DispatchUserMessage(plat::Message msg);
  // A request of the settings table: trace text, check, model update, queued
  // (unless an action), then what follows the queuing.
  void OnSettingMessage(const SettingRow& row, plat::Message& msg);
  // A request for one trigger parameter: checked by its row, applied, queued.
  void OnTriggerParamMessage(const TriggerParam& row, plat::Message& msg);

  // --- Wiring --------------------------------------------------------------------
  // Name, brush and pen colour, the horizontal, appended to the list, then
  // the five option tables.
  void RegisterChannel(std::unique_ptr<CChannel> channel, const std::string& name, COLORREF color);
  void AttachTriggerModes();
  void CreateMath();

  // --- Drawing and layout (user-interface thread) -------------------------------
  // 0 main, 1 XY, 2 roll: the screen shows the XY grid for 1.
  void SetScreenMode(int mode);
  // What Draw renders on top of the screen, without the screen's black
  // background and its graticules: the page of a printout, where the print
  // graticule lies under the traces. The caller lays the product out for the
  // page first (Layout) and back for the view afterwards.
  void DrawForPrint(CDC* dc);
  void DrawChannels(CDC* dc);
  void DrawXYPlot(CDC* dc);
  void DrawXYLabels(CDC* dc);
  // The XY points that DrawXYPlot would set, relative to the square grid's
  // top left; empty when either channel is off, has no record or is absent.
  std::vector<POINT> XYPoints() const;

  // --- Sample records (device-data thread) ---------------------------------------
  // Installs the records whose mask bit is set into their channels (under the
  // mutex), frees the rest, then recomputes the math channel (when on) and the
  // measurements. Returns 1 when a record was installed, else 0.
  int SetWaveforms(std::unique_ptr<WaveformSet> set);
  int SetWaveforms(uint32_t mask, std::array<std::unique_ptr<CDataDSO>, WaveformSet::kChannels> records);
  // Deletes the records of CH1-CH4, then recomputes math and measurements.
  void ClearWaveforms();

  // --- Parts ---------------------------------------------------------------------
  brisolt::link::CDevice* GetDevice() const { return m_pDevice.get(); }
  brisolt::link::LinkClock& Clock() const { return *m_pClock; }
  CScreen* GetScreen() const { return m_pScreen.get(); }
  CHorizontal* GetHorizontal() const { return m_pHorizontal.get(); }
  CTrigger* GetTrigger() const { return m_pTrigger.get(); }
  CCursorMeas* GetCursorMeas() const { return m_pCursors.get(); }
  CMathCalculate* GetMath() const { return m_pMath.get(); }
  CMeasure* GetMeasure() const { return m_pMeasure.get(); }
  CDDS* GetDDS() const { return m_pDDS.get(); }
  const CChannelList& GetChannelList() const { return m_channels; }
  int GetChannelCount() const { return static_cast<int>(m_channels.size()); }
  // The channel at the index, or null.
  CChannel* GetChannel(int index) const;
  std::mutex& GetMutex() { return m_mutex; }
  std::deque<plat::Message>& GetCommandQueue() { return m_commandQueue; }

  // --- State fields ----------------------------------------------------------------
  std::atomic<int16_t> m_nChannelsPresent{0};
  std::atomic<ExportState> m_nExportState{ExportState::Idle};
  std::array<std::atomic<int16_t>, 8> m_channelPresent{};
  std::atomic<SingleCapture> m_nSinglePending{SingleCapture::None};
  std::atomic<int32_t> m_bConnected{0};
  std::atomic<int16_t> m_nRunState{1};
  // Waveform reads in a row that ended on one of the fetch's bounds (the
  // instrument repeating itself); cleared by records and by a close.
  std::atomic<int32_t> m_nBoundedFetches{0};
  std::atomic<plat::WindowId> m_notifyWindow{0};
  std::string GetExportPath() const;
  void SetExportPath(const std::string& path);

  // --- Accessors ---------------------------------------------------------------------
  std::string GetDeviceIPAddress() const;
  std::string GetChannelName(int index) const;
  std::string GetChannelScaleText(int index, int voltIndex) const;
  int GetChannelScaleIndex(int index) const;  // -1 for an absent channel
  std::string GetChannelProbeText(int index, int probeIndex) const;
  std::string GetChannelCouplingText(int index, int coupling) const;
  std::string GetChannelBandwidthText(int index, int limit) const;
  void SetChannelBandwidthOffText(int index, const std::string& text);
  std::string GetChannelFineCoarseText(int index, int k) const;
  void SetChannelFineCoarseText(int index, int k, const std::string& text);
  std::string GetTimebaseText(int index) const;
  // The channel's position and marker; the trigger levels on the channel
  // follow it (PlaceTriggerLevels).
  void SetChannelPosition(int index, int position);
  // Every trigger mode's levels on the channel placed again from their
  // millivolts by the channel's current volts/div, probe and position. Called
  // by whatever changes one of the three: position requests and drags, the
  // volts/div and probe requests, the setup readback, an opened document.
  void PlaceTriggerLevels(int index);
  // Channel position for a mouse point: 100 above the grid, -100 below.
  int ScreenYToPosition(int index, POINT point) const;
  void SetHorizontalPosition(int64_t position);
  void SetHorizontalAuxText(const std::string& text);
  // which 0/1: math source 1/2, 2: the FFT source. When the math channel is
  // on it is recomputed, and the FFT picks the span nearest the Nyquist
  // frequency. Channels the list does not hold are refused.
  void SetMathSource(int which, int channel);
  // Math offset for a mouse point: 127 above the grid, -128 below.
  int ScreenYToLevel(POINT point) const;
  std::string GetMathScaleText(int index) const;
  std::string GetFFTSpanText(int index) const;
  // Generator channel `index` (0x8000 set: the current one). Returns the
  // channel written, or -1 when nothing was written.
  int16_t SetDDSFrequency(double hertz, int index);
  int16_t SetDDSAmplitude(double volts, int index);
  int16_t SetDDSOffset(double volts, int index);
  // Formats, stores and returns the cursors' readout.
  std::string GetCursorReadout();

  // --- Trigger-parameter accessors ---------------------------------------------------
  // Every trigger parameter through the one table (scope/model/trigger/trigger_params.h):
  // the mode's value, -1 for an absent mode, field or element; setters then
  // change nothing. Level elements: single-level modes take the channel, the
  // others 2 x channel + level (or line), 0-7.
  std::int64_t GetTriggerValue(int mode, TriggerField field, int index = 0) const {
    return GetTriggerParam(m_pTrigger.get(), mode, field, index);
  }
  bool SetTriggerValue(int mode, TriggerField field, std::int64_t value, int index = 0) {
    return SetTriggerParam(m_pTrigger.get(), mode, field, value, index);
  }
  void SetTriggerLevelValue(int mode, int element, double millivolts) {
    SetTriggerLevel(m_pTrigger.get(), mode, element, millivolts);
  }
  // Video: the channel's screen level, the level computed from it and the
  // marker; a channel outside CH1-CH4 changes nothing.
  void SetVideoScreenLevel(int channel, int screenLevel);

 protected:
  template <class T>
  T* TriggerModeAs() const {
    return m_pTrigger ? m_pTrigger->ModeAs<T>() : nullptr;
  }
  CChannelList& MutableChannels() { return m_channels; }
  void SetTrigger(std::unique_ptr<CTrigger> trigger) { m_pTrigger = std::move(trigger); }

 private:
  // Draw's steps after the screen: horizontal, trigger markers, channels (and
  // the XY plot) under the record lock, math, cursors, measurements.
  void DrawOverScreen(CDC* dc);

  // The grid rectangle of the screen (empty without one).
  RECT MainGridRect() const;

  mutable std::mutex m_pathLock;
  std::string m_exportPath;
  std::unique_ptr<CDDS> m_pDDS;
  std::deque<plat::Message> m_commandQueue;
  std::mutex m_mutex;
  std::unique_ptr<brisolt::link::CDevice> m_pDevice;
  brisolt::link::LinkClock* m_pClock;
  std::unique_ptr<CScreen> m_pScreen;
  CChannelList m_channels;
  std::unique_ptr<CHorizontal> m_pHorizontal;
  std::unique_ptr<CTrigger> m_pTrigger;
  std::unique_ptr<CCursorMeas> m_pCursors;
  std::unique_ptr<CMathCalculate> m_pMath;
  std::unique_ptr<CMeasure> m_pMeasure;
};
