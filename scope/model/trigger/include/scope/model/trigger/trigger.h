// CTrigger: the model's mirror of the instrument's trigger system: the
// fourteen mode objects in their fixed order (the index is a mode's identity
// everywhere), the current mode and the sweep, and the clamped setters of the
// timed modes' times.
//
// The plain CTrigger has no modes; CTriggerKLX300 (the one the product
// creates) and CTriggerKLX200R build the fourteen modes when constructed.
//
// Threads: the mode list is built (and rebuilt) before the worker threads
// run; afterwards only the modes' fields change. The current mode and the
// sweep are atomics.
//
// Rules: `CTrigger`/`CTriggerKLX300`, `CTriggerMode` with three layout classes
// (single-level, two-level, two-line) and the fourteen modes, and
// `CCursorMeas`.
// What holds:
//   - Each mode class carries its index (`kModeIndex`; `CTrigger::ModeAs<T>()`).
//   - A level message's wParam is the element (channel, or 2 x channel +
//     level/line).
//   - Every mode field is atomic; the mode list is built before the workers
//     start.
//   - A level's millivolts are what the instrument holds. When a channel's
//     position, volts/div or probe changes, every mode's levels on it are
//     placed again from their millivolts (`CTriggerMode::PlaceLevels`,
//     through `CProduct::PlaceTriggerLevels`, whatever made the change), so
//     each marker stands at its level in every mode.
//   - The one table of trigger parameters is
//     `scope/model/trigger/trigger_params.h`: the dispatcher's checks and
//     updates, the settings-push rows, the setup-readback steps, the product's
//     accessors and `IScopeModel::TriggerValue` are made from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "scope/model/trigger/trigger_mode.h"
#include "scope/model/trigger/trigger_modes_analog.h"
#include "scope/model/trigger/trigger_modes_bus.h"

class CTrigger {
 public:
  // Mode indexes: each mode class carries its own (kModeIndex).
  enum Mode {
    kEdge = CTriggerModeEdge::kModeIndex,
    kPulse = CTriggerModePulse::kModeIndex,
    kVideo = CTriggerModeVideo::kModeIndex,
    kSlope = CTriggerModeSlope::kModeIndex,
    kOvertime = CTriggerModeOvertime::kModeIndex,
    kWindow = CTriggerModeWindow::kModeIndex,
    kPattern = CTriggerModePattern::kModeIndex,
    kInterval = CTriggerModeInterval::kModeIndex,
    kUnderAmplitude = CTriggerModeUnderAmplitude::kModeIndex,
    kUART = CTriggerModeUART::kModeIndex,
    kLIN = CTriggerModeLIN::kModeIndex,
    kCAN = CTriggerModeCAN::kModeIndex,
    kSPI = CTriggerModeSPI::kModeIndex,
    kIIC = CTriggerModeIIC::kModeIndex,
    kModeCount
  };

  CTrigger() = default;
  virtual ~CTrigger();
  CTrigger(const CTrigger&) = delete;
  CTrigger& operator=(const CTrigger&) = delete;

  // Nothing here; the model variants delete every mode and build the
  // fourteen afresh from their defaults (they need attaching again).
  virtual void CreateModes();

  int GetModeCount() const { return static_cast<int>(m_modes.size()); }
  // The mode at the index, or null.
  CTriggerMode* GetMode(int index) const;
  // Gives every mode the channel list and the screen.
  void AttachModes(const CChannelList* channels, CScreen* screen);

  int GetCurrentMode() const { return m_nCurrentMode.load(); }
  // Stored only when the list holds that index (false otherwise).
  bool SetCurrentMode(int index);
  CTriggerMode* GetCurrentModeObject() const { return GetMode(GetCurrentMode()); }

  // 0 auto, 1 normal, 2 single.
  int GetSweep() const { return m_nSweep.load(); }
  void SetSweep(int sweep) { m_nSweep.store(sweep); }

  // Times in ns, clamped to 8 ns .. 10 s (SPI timeout 100 ns .. 1 s);
  // nothing when the mode is missing.
  void SetPulseWidth(int64_t ns);
  void SetSlopeTime(int64_t ns);
  void SetOvertimeTime(int64_t ns);
  void SetIntervalTime(int64_t ns);
  void SetUnderAmplitudeTime(int64_t ns);
  void SetSPITimeout(int64_t ns);

  // The mode at its index as its class, or null.
  template <class T>
  T* ModeAs(int index) const {
    return dynamic_cast<T*>(GetMode(index));
  }
  // A mode class's own mode, at the index the class carries.
  template <class T>
  T* ModeAs() const {
    return ModeAs<T>(T::kModeIndex);
  }

 protected:
  // Deletes every mode, then appends the fourteen in order.
  void BuildModes();
  void DeleteModes();

 private:
  std::vector<std::unique_ptr<CTriggerMode>> m_modes;
  std::atomic<int> m_nCurrentMode{0};
  std::atomic<int> m_nSweep{0};
};

class CTriggerKLX300 : public CTrigger {
 public:
  CTriggerKLX300() { CreateModes(); }
  void CreateModes() override { BuildModes(); }
};

class CTriggerKLX200R : public CTrigger {
 public:
  CTriggerKLX200R() { CreateModes(); }
  void CreateModes() override { BuildModes(); }
};
