// CChannel: one analog input (CH1-CH4) or one four-line logic pod (L1-L4):
// its settings, its option tables (volts/div values and texts, probe factors
// and texts, coupling, bandwidth-limit and adjust texts), its level marker
// and its current sample record. CChannelDSO adds a state field.
//
// Threads: the communication thread writes settings and rebuilds texts while
// the user-interface thread reads them and draws. Settings and the marker are
// atomic scalars; the option tables are an immutable snapshot that a writer
// replaces as a whole (GetTables() gives a consistent copy to read from).
// The sample record is installed, replaced and drawn only under the product's
// sample-record mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <platform/gdi/cdc.h>

#include "scope/model/core/data_dso.h"

class CHorizontal;

// The option tables of one channel, keyed by index.
struct ChannelTables {
  std::map<int32_t, double> voltValues;  // mV per division at probe x 1
  std::map<int32_t, std::string> voltTexts;
  std::map<int32_t, std::string> probeTexts;
  std::map<int32_t, double> probeFactors;
  std::map<int32_t, std::string> couplingTexts;
  std::map<int32_t, std::string> bandwidthTexts;
  std::map<int32_t, std::string> fineCoarseTexts;
};

class CChannel {
 public:
  // Marker states.
  static constexpr int kMarkerInside = 1;
  static constexpr int kMarkerTop = 2;
  static constexpr int kMarkerBottom = 3;
  // Trace coordinates are limited to this so that far-off points never
  // overflow the drawing calls.
  static constexpr int kCoordinateLimit = 100000000;
  // Positions and trigger levels, in 1/25 division, are saturated to this
  // either way where they enter the model (an overrange level of 9.9E37 or
  // a file's INT_MAX), so that marker arithmetic never overflows an int.
  static constexpr int kMaxScreenUnits = 1000000;
  static int SaturateScreenUnits(int64_t units) {
    return static_cast<int>(units < -kMaxScreenUnits ? -kMaxScreenUnits
                                                     : (units > kMaxScreenUnits ? kMaxScreenUnits : units));
  }

  CChannel();
  virtual ~CChannel();
  CChannel(const CChannel&) = delete;
  CChannel& operator=(const CChannel&) = delete;

  // Logic flag from the index (4 and above), on, volts/div index 6, the rest
  // 0; brush 0xC0C0C0; marker (0, 0) inside.
  void Init(int index, int position);

  virtual void SetPenColor(COLORREF color, int unused = 0);
  virtual void SetBrushColor(COLORREF color, int unused = 0);
  virtual void SetEnabled(int on);
  // Stores the position and re-places the marker against the grid.
  virtual void SetPosition(int position, const RECT& grid);
  virtual void SetVoltIndex(int index);
  // Stores the probe index and rebuilds every volts/div text for it.
  virtual void SetProbe(int index);
  virtual void SetCoupling(int index);
  virtual void SetInvert(int invert);
  virtual void SetBandwidthLimit(int index);
  virtual void SetFineCoarse(int fine);
  // First index whose volts/div value equals the argument exactly, else -1.
  virtual int FindVoltIndex(double millivolts) const;
  // Draws the trace; nothing in the base class.
  virtual void DrawWave(CDC* dc, const RECT& grid, CHorizontal* horizontal);
  // Three yes/no queries (no callers in the application).
  virtual bool IsAcquirable() const { return true; }
  virtual bool IsDisplayable() const { return true; }
  virtual bool IsMeasurable() const { return true; }

  // Table builders.
  void AddVoltScale(double millivolts);
  void AddProbe(const std::string& text, double factor);
  void SetCouplingText(int key, const std::string& text);
  void SetBandwidthText(int key, const std::string& text);
  void SetFineCoarseText(int key, const std::string& text);

  // Lookups; absent keys give 0.0 or an empty text.
  std::shared_ptr<const ChannelTables> GetTables() const;
  double GetVoltsPerDiv(int index) const;
  std::string GetVoltText(int key) const;
  std::string GetProbeText(int key) const;
  std::string GetCouplingText(int key) const;
  std::string GetBandwidthText(int key) const;
  std::string GetFineCoarseText(int key) const;
  double GetProbeFactor(int key) const;
  int GetVoltScaleCount() const;

  std::string GetName() const;
  void SetName(const std::string& name);

  // Settings.
  int GetIndex() const { return m_nIndex.load(); }
  bool IsLogic() const { return m_bLogic.load() != 0; }
  int GetEnabled() const { return m_nOn.load(); }
  int GetPosition() const { return m_nPosition.load(); }
  int GetVoltIndex() const { return m_nVoltIndex.load(); }
  int GetProbe() const { return m_nProbe.load(); }
  int GetCoupling() const { return m_nCoupling.load(); }
  int GetInvert() const { return m_nInvert.load(); }
  int GetBandwidthLimit() const { return m_nBandwidthLimit.load(); }
  int GetFineCoarse() const { return m_nFineCoarse.load(); }
  uint16_t GetLineMask() const { return m_nLineMask.load(); }
  void SetLineMask(uint16_t mask) { m_nLineMask.store(mask); }
  int GetFirstRow() const { return m_nFirstRow.load(); }
  void SetFirstRow(int row) { m_nFirstRow.store(row); }
  COLORREF GetPenColor() const { return m_penColor.load(); }
  COLORREF GetBrushColor() const { return m_brushColor.load(); }
  // The pen and brush records as the document file keeps them.
  int GetPenPresent() const { return m_bPenPresent.load(); }
  int GetBrushPresent() const { return m_bBrushPresent.load(); }
  LOGPEN GetLogPen() const;
  LOGBRUSH GetLogBrush() const;
  void SetLogPen(int present, const LOGPEN& pen);
  void SetLogBrush(int present, const LOGBRUSH& brush);
  // Replaces the volts/div values and texts (a channel read from a document).
  void SetVoltTables(const std::map<int32_t, double>& values, const std::map<int32_t, std::string>& texts);

  // Marker.
  POINT GetMarkerPoint() const { return POINT{m_markerX.load(), m_markerY.load()}; }
  int GetMarkerState() const { return m_nMarkerState.load(); }
  void UpdateMarker(int position, const RECT& grid);

  // The horizontal (not owned) that places the trace in time.
  void SetHorizontal(CHorizontal* horizontal) { m_pHorizontal.store(horizontal); }
  CHorizontal* GetHorizontal() const { return m_pHorizontal.load(); }

  // Sample record (under the product's mutex). Returns the previous one.
  std::unique_ptr<CDataDSO> SetSampleRecord(std::unique_ptr<CDataDSO> record);
  CDataDSO* GetSampleRecord() const { return m_pData.get(); }

  // Drawing: analog channels draw marker, trace and label; logic channels
  // only their trace. The grid is the screen's main grid (through the
  // horizontal).
  void Draw(CDC* dc);
  void DrawMarker(CDC* dc);
  void DrawLabel(CDC* dc, const RECT& grid);

 protected:
  // The tables under the writers' lock: copy, change, publish.
  template <class F>
  void EditTables(F&& change) {
    std::lock_guard<std::mutex> lock(m_tablesLock);
    auto next = std::make_shared<ChannelTables>(*m_tables);
    change(*next);
    m_tables = std::move(next);
  }

 private:
  std::atomic<uint16_t> m_nLineMask{0};
  std::atomic<uint8_t> m_bLogic{0};
  std::atomic<int32_t> m_nFirstRow{0};
  std::atomic<int32_t> m_nIndex{0};
  mutable std::mutex m_nameLock;
  std::string m_name;
  std::atomic<int32_t> m_nOn{0};
  std::atomic<int32_t> m_nPosition{0};
  std::atomic<int32_t> m_nVoltIndex{0};
  std::atomic<int32_t> m_nProbe{0};
  std::atomic<int32_t> m_nCoupling{0};
  std::atomic<int32_t> m_nInvert{0};
  std::atomic<int32_t> m_nBandwidthLimit{0};
  std::atomic<int32_t> m_nFineCoarse{0};
  std::atomic<int32_t> m_markerX{0};
  std::atomic<int32_t> m_markerY{0};
  std::atomic<int16_t> m_nMarkerState{0};
  std::unique_ptr<CDataDSO> m_pData;
  std::atomic<CHorizontal*> m_pHorizontal{nullptr};
  std::atomic<int32_t> m_bPenPresent{0};
  std::atomic<UINT> m_penStyle{PS_SOLID};
  std::atomic<LONG> m_penWidth{0};
  std::atomic<COLORREF> m_penColor{0};
  std::atomic<int32_t> m_bBrushPresent{0};
  std::atomic<UINT> m_brushStyle{0};
  std::atomic<COLORREF> m_brushColor{0};
  mutable std::mutex m_tablesLock;
  std::shared_ptr<const ChannelTables> m_tables;
};

class CChannelDSO : public CChannel {
 public:
  static constexpr int16_t kDefaultState = 3;
  int16_t GetState() const { return m_nState.load(); }
  void SetState(int16_t state) { m_nState.store(state); }
  bool IsAcquirable() const override { return m_nState.load() != kDefaultState; }

 private:
  std::atomic<int16_t> m_nState{0};
};
