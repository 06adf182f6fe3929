// CHorizontal: the time axis and acquisition settings (timebase table and
// index, time mode, acquisition type, averages, memory depth, XY sources,
// horizontal position), the trigger-position marker at the top of the grid
// with its texts, the mouse conversions for position drags, and the
// windowed-sinc interpolation that shows records with fewer samples than
// display points.
//
// Units: timebase in ns per division, position in ps (positive moves the
// trigger-position marker left of the centre), one position step = 1/50
// division.
//
// Threads: the communication thread (messages, readback) and the data thread
// (position drags) write the settings while the user-interface thread draws;
// the scalars are atomics and the texts sit behind a lock. The timebase table
// is filled once by the product before the worker threads start and is only
// read afterwards.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>

#include <platform/gdi/cdc.h>

#include "scope/model/core/timebase_mode.h"

class CScreen;

class CHorizontal {
 public:
  static constexpr int kTaps = 8;
  static constexpr int kPhases = 1000;
  // Positions beyond this (about 11.6 days either way) are limited to it, so
  // that window and marker arithmetic never overflows.
  static constexpr int64_t kMaxPosition = 1000000000000000000LL;
  static constexpr int64_t kDefaultTimebase = 2;  // ns, for an absent index
  static constexpr COLORREF kMarkerColor = 0x0080FF;
  // Marker states.
  static constexpr int kMarkerLeft = 0;
  static constexpr int kMarkerRight = 1;
  static constexpr int kMarkerInside = 3;

  CHorizontal();
  virtual ~CHorizontal() = default;
  CHorizontal(const CHorizontal&) = delete;
  CHorizontal& operator=(const CHorizontal&) = delete;

  void SetScreen(CScreen* screen) { m_pScreen.store(screen); }
  CScreen* GetScreen() const { return m_pScreen.load(); }

  // Timebase table.
  void AddTimebase(int64_t nanoseconds, const std::string& text);
  int GetTimebaseCount() const { return static_cast<int>(m_timebaseValues.size()); }
  std::string GetTimebaseText(int index) const;
  int64_t GetTimebaseValue(int index) const;         // 2 for an absent index
  int FindTimebaseIndex(int64_t nanoseconds) const;  // -1 when absent
  // Stores the index, derives the time per point and re-places the marker.
  void SetTimebaseIndex(int index);
  int GetTimebaseIndex() const { return m_nTimebaseIndex.load(); }
  // T: the current timebase value in ns per division.
  int64_t GetTimebase() const { return GetTimebaseValue(GetTimebaseIndex()); }
  int64_t GetTimePerPoint() const { return m_nTimePerPoint.load(); }

  // Horizontal position (ps), limited to +-kMaxPosition. SetPosition also
  // re-places the marker.
  int64_t GetPosition() const { return m_nPosition.load(); }
  void SetPosition(int64_t position);

  TimebaseMode GetTimeMode() const { return m_nTimeMode.load(); }
  void SetTimeMode(TimebaseMode mode) { m_nTimeMode.store(mode); }
  int GetAcquireType() const { return m_nAcquireType.load(); }
  void SetAcquireType(int type) { m_nAcquireType.store(type); }
  int16_t GetXYSourceX() const { return m_nXYSourceX.load(); }
  int16_t GetXYSourceY() const { return m_nXYSourceY.load(); }
  void SetXYSources(int16_t x, int16_t y) {
    m_nXYSourceX.store(x);
    m_nXYSourceY.store(y);
  }
  int GetAverages() const { return m_nAverages.load(); }
  void SetAverages(int averages) { m_nAverages.store(averages); }
  int GetMemoryDepthIndex() const { return m_nMemoryDepthIndex.load(); }
  int GetMemoryDepth() const { return m_nMemoryDepth.load(); }
  // 0: 4000, 1: 16000, 2: 32000, 3: 64000 samples; other indexes are refused.
  bool SetMemoryDepthIndex(int index);
  // The depth in samples (at least 1); a depth of the table above also sets
  // its index.
  bool SetMemoryDepth(int depth);
  int GetPointsPerDivision() const { return m_nPointsPerDivision; }
  int64_t GetDisplayPointsPerDivision() const { return m_nDisplayPointsPerDivision; }

  std::string GetAuxText() const;
  void SetAuxText(const std::string& text);

  // Trigger-position marker.
  POINT GetMarkerPoint() const { return POINT{m_markerX.load(), m_markerY.load()}; }
  int GetMarkerState() const { return m_nMarkerState.load(); }
  void UpdateMarker(int64_t position);
  // Position for a mouse x while the marker is dragged.
  int64_t PositionFromX(POINT point) const;
  // Drag anchor: where a horizontal drag of the view began.
  void SetDragAnchor(POINT point) {
    m_anchorX.store(point.x);
    m_anchorY.store(point.y);
  }
  POINT GetDragAnchor() const { return POINT{m_anchorX.load(), m_anchorY.load()}; }
  // The position for the mouse at `point` during a view drag; advances the
  // anchor by the whole position steps consumed. The stored position is not
  // changed.
  int64_t DragPosition(POINT point);

  // The main grid's rectangle and X divisions (10 without a screen).
  RECT GetGridRect() const;
  int GetXDivisions() const;

  // Marker, position label and timebase label.
  void Draw(CDC* dc);
  void DrawMarker(CDC* dc);
  void DrawPositionLabel(CDC* dc);
  void DrawTimebaseLabel(CDC* dc);

  // Windowed-sinc coefficients of phase p (1..999) are row p - 1.
  const std::array<double, kTaps>& GetInterpolationRow(int row) const { return m_table[row]; }

  // count points from source index `start` of `buffer`, advancing `step`
  // thousandths of a sample per point. A tap outside the buffer takes the
  // nearest sample of the buffer. Results are rounded half away from zero and
  // limited to the 16-bit range. A start outside the buffer or an empty
  // buffer writes zeros.
  void Resample(std::span<const int16_t> buffer, int64_t start, int16_t* destination, int count, int step) const;
  // Sub-step (in 1/factor sample) at which the trigger level is crossed
  // between the trigger sample and the next; snapshot = level, then 8 samples
  // with the trigger sample 4th.
  int FindTriggerOffset(double factor, const int16_t* snapshot) const;

 private:
  void BuildInterpolationTable();

  std::atomic<int32_t> m_nTimebaseIndex{0};
  std::atomic<TimebaseMode> m_nTimeMode{TimebaseMode::Main};
  std::atomic<int32_t> m_nAcquireType{0};
  std::atomic<int16_t> m_nXYSourceX{0};
  std::atomic<int16_t> m_nXYSourceY{1};
  std::atomic<int32_t> m_nAverages{0};
  std::atomic<int32_t> m_nMemoryDepthIndex{0};
  std::atomic<int32_t> m_nMemoryDepth{4000};
  std::atomic<int64_t> m_nPosition{0};
  std::atomic<int32_t> m_markerX{0};
  std::atomic<int32_t> m_markerY{0};
  std::atomic<int16_t> m_nMarkerState{kMarkerInside};
  std::atomic<CScreen*> m_pScreen{nullptr};
  const int32_t m_nPointsPerDivision = 50;
  std::atomic<int64_t> m_nTimePerPoint{0};
  mutable std::mutex m_textLock;
  std::string m_auxText;
  const int64_t m_nDisplayPointsPerDivision = 250;
  std::array<std::array<double, kTaps>, kPhases> m_table{};
  std::atomic<int32_t> m_anchorX{0};
  std::atomic<int32_t> m_anchorY{0};
  std::map<int, int64_t> m_timebaseValues;
  std::map<int, std::string> m_timebaseTexts;
};
