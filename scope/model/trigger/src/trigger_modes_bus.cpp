/*
 * Gives the UART, LIN, CAN, SPI and IIC trigger modes their default settings. Both constructors of
 * each mode, and its SetDefaults, go through Defaults, which stores the mode's own values. UART,
 * LIN and CAN first let CTriggerModeSingleLevel::SetDefaults reset what they inherit. SPI and IIC
 * call ResetLines instead. The stored values match the defaults that the trigger parameter table's
 * rows give the same fields, so a reset agrees with the table.
 */
#include "scope/model/trigger/trigger_modes_bus.h"

#include <algorithm>

// UART ----------------------------------------------------------------------
CTriggerModeUART::CTriggerModeUART() : CTriggerModeSingleLevel(kModeIndex) { Defaults(); }
CTriggerModeUART::CTriggerModeUART(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {
  Defaults();
}
// Data width 3 is a code, not a bit count: in the table's UART width words it selects "8".
void CTriggerModeUART::Defaults() {
  m_nIdle.store(0);
  m_nCondition.store(0);
  m_nBaud.store(115200);
  m_nParity.store(0);
  m_nDataWidth.store(3);
  m_nData.store(255);
  m_nRelation.store(0);
  m_nAux.store(0);
}
void CTriggerModeUART::SetDefaults() {
  // The base reset runs first so that the mode's own defaults are written last and are not
  // overwritten.
  CTriggerModeSingleLevel::SetDefaults();
  Defaults();
}

// LIN -----------------------------------------------------------------------
CTriggerModeLIN::CTriggerModeLIN() : CTriggerModeSingleLevel(kModeIndex) { Defaults(); }
CTriggerModeLIN::CTriggerModeLIN(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {
  Defaults();
}
void CTriggerModeLIN::Defaults() {
  m_nIdle.store(0);
  m_nCondition.store(0);
  m_nBaud.store(115200);
  m_nID.store(63);
  // Only element 0 of the mask is set, as in the table's Def(0).First(1) rule for the LIN mask.
  m_mask.Fill({1, 0, 0, 0});
  m_data.Fill({255, 255, 255, 255});
}
void CTriggerModeLIN::SetDefaults() {
  CTriggerModeSingleLevel::SetDefaults();
  Defaults();
}

// CAN -----------------------------------------------------------------------
CTriggerModeCAN::CTriggerModeCAN() : CTriggerModeSingleLevel(kModeIndex) { Defaults(); }
CTriggerModeCAN::CTriggerModeCAN(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {
  Defaults();
}
void CTriggerModeCAN::Defaults() {
  m_nIdle.store(0);
  m_nCondition.store(0);
  m_nBaud.store(125000);
  // The CAN identifier is a 64-bit value in the table (Def64), unlike the plain LIN identifier.
  m_nID.store(65535);
  m_mask.Fill({1, 0, 0, 0});
  m_data.Fill({255, 255, 255, 255});
  m_nAux.store(0);
}
void CTriggerModeCAN::SetDefaults() {
  CTriggerModeSingleLevel::SetDefaults();
  Defaults();
}

// SPI -----------------------------------------------------------------------
CTriggerModeSPI::CTriggerModeSPI() : CTriggerModeTwoLine(kModeIndex) { Defaults(); }
CTriggerModeSPI::CTriggerModeSPI(std::string name) : CTriggerModeTwoLine(kModeIndex, std::move(name)) { Defaults(); }
void CTriggerModeSPI::Defaults() {
  m_nSlope.store(0);
  // Width code 1 selects "8" among the table's SPI width words.
  m_nDataWidth.store(1);
  m_nDataMask.store(0);
  m_nData.store(4294967295LL);
  m_nTimeout.store(200);
}
// Values outside kSPITimeoutMin..kSPITimeoutMax are pinned to the nearer bound rather than
// rejected.
void CTriggerModeSPI::SetTimeout(int64_t ns) { m_nTimeout.store(std::clamp(ns, kSPITimeoutMin, kSPITimeoutMax)); }
void CTriggerModeSPI::SetDefaults() {
  // The two-line modes reset their lines through ResetLines instead of a base SetDefaults.
  ResetLines();
  Defaults();
}

// IIC -----------------------------------------------------------------------
CTriggerModeIIC::CTriggerModeIIC() : CTriggerModeTwoLine(kModeIndex) { Defaults(); }
CTriggerModeIIC::CTriggerModeIIC(std::string name) : CTriggerModeTwoLine(kModeIndex, std::move(name)) { Defaults(); }
void CTriggerModeIIC::Defaults() {
  m_nAddress.store(255);
  m_data.Fill({255, 255, 255, 255, 255, 255, 255, 255});
  // This is the reverse of the LIN and CAN masks: element 0 is cleared and the rest are set, as in
  // the table's Def(1).First(0).
  m_mask.Fill({0, 1, 1, 1, 1, 1, 1, 1});
  m_nCondition.store(0);
}
void CTriggerModeIIC::SetDefaults() {
  ResetLines();
  Defaults();
}
