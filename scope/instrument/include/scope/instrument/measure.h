// CMeasure: the automatic measurements. For each analog channel twenty kinds
// of measurement can be on; the library computes them from the channel's
// record and they are shown as texts in up to five rows of four below the
// graticule. At most twenty are shown over all channels together; turning on
// another drops the oldest.
//
// Threads: MeasureAll runs on the device-data thread under the product's
// sample-record mutex; SetItem and ClearAll run on the same thread without
// it; Draw runs on the user-interface thread. Item states, texts and the
// display list sit behind one lock; Draw works on a copy taken under it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <platform/gdi/cdc.h>

#include "scope/model/trigger/trigger_mode.h"  // CChannelList

class CMeasure {
 public:
  static constexpr int kChannels = 4;
  static constexpr int kItems = 20;
  static constexpr int kMaxShown = 20;
  static constexpr int kOff = -1;
  static constexpr const char* kInvalidText = "*****";

  enum Item {
    kMaximum = 0,
    kMinimum,
    kPeakPeak,
    kTop,
    kBase,
    kMiddle,
    kRMS,
    kAmplitude,
    kAverage,
    kCycleMean,
    kPreshoot,
    kOvershoot,
    kPeriod,
    kFrequency,
    kRise,
    kFall,
    kPositiveDuty,
    kNegativeDuty,
    kPositiveWidth,
    kNegativeWidth
  };

  explicit CMeasure(const CChannelList* channels);
  virtual ~CMeasure() = default;
  CMeasure(const CMeasure&) = delete;
  CMeasure& operator=(const CMeasure&) = delete;

  // The channel (0-3) the panel edits; other values are refused (false).
  bool SetSource(int channel);
  int GetSource() const { return m_nSource.load(); }

  // Recomputes the texts of every enabled item of every analog channel.
  void MeasureAll();
  // The text of one item of one channel from its samples (count, sample
  // interval in seconds, scale in mV per division including the probe).
  // Uses and updates the channel's level arrays and period triple.
  void MeasureItem(int channel, int item, const int16_t* samples, uint32_t count, double interval, double scaleFactor);

  // Turns an item of the source channel on (any state but -1) or off (-1).
  // Items outside 0-19 are refused (false). An item already listed keeps its
  // place; a new one displaces the oldest entry when twenty are shown.
  bool SetItem(int item, int state);
  // Turns every listed item off and empties the list.
  void ClearAll();
  // "Measure All": on, every item of the source channel (after ClearAll);
  // off, ClearAll only.
  void SetAll(bool on);

  // -1 off, else the item's number; -1 for indexes outside the tables.
  int GetItemState(int channel, int item) const;
  std::string GetItemText(int channel, int item) const;
  // The shown (channel, item) pairs, oldest first.
  std::vector<std::pair<int, int>> GetDisplayList() const;

  // Where entry i of the list is drawn (text origin at the top left).
  static POINT EntryOrigin(int i, const RECT& grid);

  // The listed texts in their channels' colours; nothing for an empty list.
  // When the block's last row would reach below keepAbove (the top of the
  // cursor readout line), the whole block is drawn that much higher.
  void Draw(CDC* dc, const RECT& grid, int keepAbove = INT32_MAX);

 private:
  CChannel* Channel(int index) const;
  std::string ItemText(int c, int item, const int16_t* s, uint32_t n, double dt, double f);
  void TurnOffOldest();  // under m_lock

  const CChannelList* const m_pChannels;
  std::atomic<int> m_nSource{0};
  // Working state of MeasureAll (device-data thread only).
  std::array<std::array<int16_t, 5>, kChannels> m_max;
  std::array<std::array<int16_t, 5>, kChannels> m_min;
  std::array<std::array<uint32_t, 3>, kChannels> m_period{};

  mutable std::mutex m_lock;
  std::array<std::array<int16_t, kItems>, kChannels> m_state;
  std::array<std::array<std::string, kItems>, kChannels> m_text;
  std::deque<std::pair<int, int>> m_list;
};
