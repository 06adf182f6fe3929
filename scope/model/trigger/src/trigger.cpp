/*
 * Owns the fourteen trigger mode objects in index order and the current mode index. BuildModes
 * must run before GetMode returns anything or AttachModes has modes to attach, and it discards any
 * earlier set; the time setters route through the parameter table's rows.
 */
#include "scope/model/trigger/trigger.h"

#include "scope/model/trigger/trigger_params.h"

CTrigger::~CTrigger() { DeleteModes(); }

void CTrigger::CreateModes() {}

void CTrigger::DeleteModes() { m_modes.clear(); }

// The fourteen indexes are 0..13 in list order, each carried by its class.
static_assert(CTrigger::kEdge == 0 && CTrigger::kPulse == 1 && CTrigger::kVideo == 2 && CTrigger::kSlope == 3 &&
              CTrigger::kOvertime == 4 && CTrigger::kWindow == 5 && CTrigger::kPattern == 6 &&
              CTrigger::kInterval == 7 && CTrigger::kUnderAmplitude == 8 && CTrigger::kUART == 9 &&
              CTrigger::kLIN == 10 && CTrigger::kCAN == 11 && CTrigger::kSPI == 12 && CTrigger::kIIC == 13 &&
              CTrigger::kModeCount == 14);

// Old modes are discarded first, so pointers taken from GetMode before a rebuild no longer point
// at live objects. The push order must match the indexes asserted above, because GetMode looks
// modes up by position.
void CTrigger::BuildModes() {
  DeleteModes();
  m_modes.reserve(kModeCount);
  m_modes.push_back(std::make_unique<CTriggerModeEdge>("Edge"));
  m_modes.push_back(std::make_unique<CTriggerModePulse>("Pulse"));
  m_modes.push_back(std::make_unique<CTriggerModeVideo>("Video"));
  m_modes.push_back(std::make_unique<CTriggerModeSlope>("Slope"));
  m_modes.push_back(std::make_unique<CTriggerModeOvertime>("Overtime"));
  m_modes.push_back(std::make_unique<CTriggerModeWindow>("Window"));
  m_modes.push_back(std::make_unique<CTriggerModePattern>("Pattern"));
  m_modes.push_back(std::make_unique<CTriggerModeInterval>("Interval"));
  m_modes.push_back(std::make_unique<CTriggerModeUnderAmplitude>("Under Amp"));
  m_modes.push_back(std::make_unique<CTriggerModeUART>("UART"));
  m_modes.push_back(std::make_unique<CTriggerModeLIN>("LIN"));
  m_modes.push_back(std::make_unique<CTriggerModeCAN>("CAN"));
  m_modes.push_back(std::make_unique<CTriggerModeSPI>("SPI"));
  m_modes.push_back(std::make_unique<CTriggerModeIIC>("IIC"));
}

// Null for a negative or too large index, including any index asked before BuildModes.
CTriggerMode* CTrigger::GetMode(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_modes.size()) return nullptr;
  return m_modes[static_cast<size_t>(index)].get();
}

// Attaches only the modes that exist at the call; a later BuildModes creates new objects that need
// another call.
void CTrigger::AttachModes(const CChannelList* channels, CScreen* screen) {
  for (auto& mode : m_modes)
    if (mode) mode->Attach(channels, screen);
}

// A refused index returns false and leaves the current mode as it was.
bool CTrigger::SetCurrentMode(int index) {
  if (index < 0 || index >= GetModeCount()) return false;
  m_nCurrentMode.store(index);
  return true;
}

// Each through its row, which clamps.
void CTrigger::SetPulseWidth(int64_t ns) { SetTriggerParam(this, kPulse, TriggerField::Time, ns); }
void CTrigger::SetSlopeTime(int64_t ns) { SetTriggerParam(this, kSlope, TriggerField::Time, ns); }
void CTrigger::SetOvertimeTime(int64_t ns) { SetTriggerParam(this, kOvertime, TriggerField::Time, ns); }
void CTrigger::SetIntervalTime(int64_t ns) { SetTriggerParam(this, kInterval, TriggerField::Time, ns); }
void CTrigger::SetUnderAmplitudeTime(int64_t ns) { SetTriggerParam(this, kUnderAmplitude, TriggerField::Time, ns); }
// The SPI timeout lives in the SPI mode's Time field, so it takes the same path as the timed
// analog modes.
void CTrigger::SetSPITimeout(int64_t ns) { SetTriggerParam(this, kSPI, TriggerField::Time, ns); }
