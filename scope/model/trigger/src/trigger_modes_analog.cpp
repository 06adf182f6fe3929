#include "scope/model/trigger/trigger_modes_analog.h"

#include <algorithm>

int64_t ClampTriggerTime(int64_t nanoseconds) { return std::clamp(nanoseconds, kTriggerTimeMin, kTriggerTimeMax); }

// Edge ----------------------------------------------------------------------
CTriggerModeEdge::CTriggerModeEdge() : CTriggerModeSingleLevel(kModeIndex) {}
CTriggerModeEdge::CTriggerModeEdge(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {}
void CTriggerModeEdge::SetDefaults() {
  CTriggerModeSingleLevel::SetDefaults();
  m_nSlope.store(0);
}

// Pulse ---------------------------------------------------------------------
CTriggerModePulse::CTriggerModePulse() : CTriggerModeSingleLevel(kModeIndex) {}
CTriggerModePulse::CTriggerModePulse(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {}
void CTriggerModePulse::SetDefaults() {
  CTriggerModeSingleLevel::SetDefaults();
  m_nPolarity.store(0);
  m_nCondition.store(0);
  m_nWidth.store(kTriggerTimeMin);
}

// Video ---------------------------------------------------------------------
CTriggerModeVideo::CTriggerModeVideo() : CTriggerModeSingleLevel(kModeIndex) {}
CTriggerModeVideo::CTriggerModeVideo(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {}
void CTriggerModeVideo::SetDefaults() {
  CTriggerModeSingleLevel::SetDefaults();
  m_nPolarity.store(0);
  m_nStandard.store(0);
  m_nSync.store(0);
  m_nLineNumber.store(1);
}

// Slope ---------------------------------------------------------------------
CTriggerModeSlope::CTriggerModeSlope() : CTriggerModeTwoLevel(kModeIndex) {}
CTriggerModeSlope::CTriggerModeSlope(std::string name) : CTriggerModeTwoLevel(kModeIndex, std::move(name)) {}
void CTriggerModeSlope::SetDefaults() {
  CTriggerModeTwoLevel::SetDefaults();
  m_nPolarity.store(0);
  m_nCondition.store(0);
  m_nTime.store(kTriggerTimeMin);
}

// Overtime ------------------------------------------------------------------
CTriggerModeOvertime::CTriggerModeOvertime() : CTriggerModeSingleLevel(kModeIndex) {}
CTriggerModeOvertime::CTriggerModeOvertime(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {}
void CTriggerModeOvertime::SetDefaults() {
  CTriggerModeSingleLevel::SetDefaults();
  m_nPolarity.store(0);
  m_nTime.store(kTriggerTimeMin);
}

// Window --------------------------------------------------------------------
CTriggerModeWindow::CTriggerModeWindow() : CTriggerModeTwoLevel(kModeIndex) {}
CTriggerModeWindow::CTriggerModeWindow(std::string name) : CTriggerModeTwoLevel(kModeIndex, std::move(name)) {}

// Pattern -------------------------------------------------------------------
CTriggerModePattern::CTriggerModePattern() : CTriggerModeSingleLevel(kModeIndex) { Defaults(); }
CTriggerModePattern::CTriggerModePattern(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {
  Defaults();
}

void CTriggerModePattern::Defaults() {
  for (auto& c : m_codes) c.store(1);
  m_nLogic.store(0);
  StoreSource(0);
}

// Only the codes, the logic and the level source: the levels stay.
void CTriggerModePattern::SetDefaults() { Defaults(); }

int CTriggerModePattern::GetCode(int channel) const {
  return channel >= 0 && channel < kCodes ? m_codes[static_cast<size_t>(channel)].load() : -1;
}

bool CTriggerModePattern::SetCode(int channel, int code) {
  if (channel < 0 || channel >= kCodes) return false;
  m_codes[static_cast<size_t>(channel)].store(code);
  return true;
}

// Interval ------------------------------------------------------------------
CTriggerModeInterval::CTriggerModeInterval() : CTriggerModeSingleLevel(kModeIndex) {}
CTriggerModeInterval::CTriggerModeInterval(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {}
void CTriggerModeInterval::SetDefaults() {
  CTriggerModeSingleLevel::SetDefaults();
  m_nSlope.store(0);
  m_nCondition.store(0);
  m_nTime.store(kTriggerTimeMin);
}

// Under amplitude -----------------------------------------------------------
CTriggerModeUnderAmplitude::CTriggerModeUnderAmplitude() : CTriggerModeTwoLevel(kModeIndex) {}
CTriggerModeUnderAmplitude::CTriggerModeUnderAmplitude(std::string name)
    : CTriggerModeTwoLevel(kModeIndex, std::move(name)) {}
void CTriggerModeUnderAmplitude::SetDefaults() {
  CTriggerModeTwoLevel::SetDefaults();
  m_nPolarity.store(0);
  m_nCondition.store(0);
  m_nTime.store(kTriggerTimeMin);
}
