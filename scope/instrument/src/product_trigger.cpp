// The trigger-parameter accessors: one mode of the trigger container by its
// fixed index and one field of it.
#include <scope/channel.h>

#include "scope/product.h"

void CProduct::SetEdgeSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeEdge>(0)) m->SetSource(value);
}

void CProduct::SetEdgeSlope(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeEdge>(0)) m->SetSlope(value);
}

void CProduct::SetEdgeLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModeEdge>(0);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetPulseSource() const {
  auto* m = TriggerModeAs<CTriggerModePulse>(1);
  return m ? m->GetSource() : -1;
}

void CProduct::SetPulseSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModePulse>(1)) m->SetSource(value);
}

int CProduct::GetPulsePolarity() const {
  auto* m = TriggerModeAs<CTriggerModePulse>(1);
  return m ? m->GetPolarity() : -1;
}

void CProduct::SetPulsePolarity(int value) {
  if (auto* m = TriggerModeAs<CTriggerModePulse>(1)) m->SetPolarity(value);
}

void CProduct::SetPulseCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModePulse>(1)) m->SetCondition(value);
}

int64_t CProduct::GetPulseWidth() const {
  auto* m = TriggerModeAs<CTriggerModePulse>(1);
  return m ? static_cast<int64_t>(m->GetWidth()) : int64_t{-1};
}

void CProduct::SetPulseWidth(int64_t ns) {
  if (m_pTrigger) m_pTrigger->SetPulseWidth(ns);
}

void CProduct::SetPulseLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModePulse>(1);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetVideoSource() const {
  auto* m = TriggerModeAs<CTriggerModeVideo>(2);
  return m ? m->GetSource() : -1;
}

void CProduct::SetVideoSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeVideo>(2)) m->SetSource(value);
}

int CProduct::GetVideoPolarity() const {
  auto* m = TriggerModeAs<CTriggerModeVideo>(2);
  return m ? m->GetPolarity() : -1;
}

void CProduct::SetVideoPolarity(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeVideo>(2)) m->SetPolarity(value);
}

int CProduct::GetVideoStandard() const {
  auto* m = TriggerModeAs<CTriggerModeVideo>(2);
  return m ? m->GetStandard() : -1;
}

void CProduct::SetVideoStandard(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeVideo>(2)) m->SetStandard(value);
}

void CProduct::SetVideoSync(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeVideo>(2)) m->SetSync(value);
}

int CProduct::GetVideoLineNumber() const {
  auto* m = TriggerModeAs<CTriggerModeVideo>(2);
  return m ? m->GetLineNumber() : -1;
}

void CProduct::SetVideoLineNumber(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeVideo>(2)) m->SetLineNumber(value);
}

void CProduct::SetVideoLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModeVideo>(2);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetSlopeSource() const {
  auto* m = TriggerModeAs<CTriggerModeSlope>(3);
  return m ? m->GetSource() : -1;
}

void CProduct::SetSlopeSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSlope>(3)) m->SetSource(value);
}

int CProduct::GetSlopePolarity() const {
  auto* m = TriggerModeAs<CTriggerModeSlope>(3);
  return m ? m->GetPolarity() : -1;
}

void CProduct::SetSlopePolarity(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSlope>(3)) m->SetPolarity(value);
}

int CProduct::GetSlopeCondition() const {
  auto* m = TriggerModeAs<CTriggerModeSlope>(3);
  return m ? m->GetCondition() : -1;
}

void CProduct::SetSlopeCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSlope>(3)) m->SetCondition(value);
}

int64_t CProduct::GetSlopeTime() const {
  auto* m = TriggerModeAs<CTriggerModeSlope>(3);
  return m ? static_cast<int64_t>(m->GetTime()) : int64_t{-1};
}

void CProduct::SetSlopeTime(int64_t ns) {
  if (m_pTrigger) m_pTrigger->SetSlopeTime(ns);
}

void CProduct::SetSlopeLevel(double millivolts, int index) {
  auto* m = TriggerModeAs<CTriggerModeSlope>(3);
  if (m && index >= 0 && index < 8 && index / 2 < GetChannelCount()) m->SetLevel(index / 2, index % 2, millivolts);
}

int CProduct::GetOvertimeSource() const {
  auto* m = TriggerModeAs<CTriggerModeOvertime>(4);
  return m ? m->GetSource() : -1;
}

void CProduct::SetOvertimeSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeOvertime>(4)) m->SetSource(value);
}

int CProduct::GetOvertimePolarity() const {
  auto* m = TriggerModeAs<CTriggerModeOvertime>(4);
  return m ? m->GetPolarity() : -1;
}

void CProduct::SetOvertimePolarity(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeOvertime>(4)) m->SetPolarity(value);
}

int64_t CProduct::GetOvertimeTime() const {
  auto* m = TriggerModeAs<CTriggerModeOvertime>(4);
  return m ? static_cast<int64_t>(m->GetTime()) : int64_t{-1};
}

void CProduct::SetOvertimeTime(int64_t ns) {
  if (m_pTrigger) m_pTrigger->SetOvertimeTime(ns);
}

void CProduct::SetOvertimeLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModeOvertime>(4);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetWindowSource() const {
  auto* m = TriggerModeAs<CTriggerModeWindow>(5);
  return m ? m->GetSource() : -1;
}

void CProduct::SetWindowSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeWindow>(5)) m->SetSource(value);
}

void CProduct::SetWindowLevel(double millivolts, int index) {
  auto* m = TriggerModeAs<CTriggerModeWindow>(5);
  if (m && index >= 0 && index < 8 && index / 2 < GetChannelCount()) m->SetLevel(index / 2, index % 2, millivolts);
}

int CProduct::GetPatternLevelSource() const {
  auto* m = TriggerModeAs<CTriggerModePattern>(6);
  return m ? m->GetLevelSource() : -1;
}

void CProduct::SetPatternLevelSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModePattern>(6)) m->SetLevelSource(value);
}

int CProduct::GetPatternLogic() const {
  auto* m = TriggerModeAs<CTriggerModePattern>(6);
  return m ? m->GetLogic() : -1;
}

void CProduct::SetPatternLogic(int value) {
  if (auto* m = TriggerModeAs<CTriggerModePattern>(6)) m->SetLogic(value);
}

int CProduct::GetPatternCode(int index) const {
  auto* m = TriggerModeAs<CTriggerModePattern>(6);
  return m ? m->GetCode(index) : -1;
}

void CProduct::SetPatternLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModePattern>(6);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetIntervalSource() const {
  auto* m = TriggerModeAs<CTriggerModeInterval>(7);
  return m ? m->GetSource() : -1;
}

void CProduct::SetIntervalSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeInterval>(7)) m->SetSource(value);
}

int CProduct::GetIntervalSlope() const {
  auto* m = TriggerModeAs<CTriggerModeInterval>(7);
  return m ? m->GetSlope() : -1;
}

void CProduct::SetIntervalSlope(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeInterval>(7)) m->SetSlope(value);
}

int CProduct::GetIntervalCondition() const {
  auto* m = TriggerModeAs<CTriggerModeInterval>(7);
  return m ? m->GetCondition() : -1;
}

void CProduct::SetIntervalCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeInterval>(7)) m->SetCondition(value);
}

int64_t CProduct::GetIntervalTime() const {
  auto* m = TriggerModeAs<CTriggerModeInterval>(7);
  return m ? static_cast<int64_t>(m->GetTime()) : int64_t{-1};
}

void CProduct::SetIntervalTime(int64_t ns) {
  if (m_pTrigger) m_pTrigger->SetIntervalTime(ns);
}

void CProduct::SetIntervalLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModeInterval>(7);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetUnderAmplitudeSource() const {
  auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8);
  return m ? m->GetSource() : -1;
}

void CProduct::SetUnderAmplitudeSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8)) m->SetSource(value);
}

int CProduct::GetUnderAmplitudePolarity() const {
  auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8);
  return m ? m->GetPolarity() : -1;
}

void CProduct::SetUnderAmplitudePolarity(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8)) m->SetPolarity(value);
}

int CProduct::GetUnderAmplitudeCondition() const {
  auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8);
  return m ? m->GetCondition() : -1;
}

void CProduct::SetUnderAmplitudeCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8)) m->SetCondition(value);
}

int64_t CProduct::GetUnderAmplitudeTime() const {
  auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8);
  return m ? static_cast<int64_t>(m->GetTime()) : int64_t{-1};
}

void CProduct::SetUnderAmplitudeTime(int64_t ns) {
  if (m_pTrigger) m_pTrigger->SetUnderAmplitudeTime(ns);
}

void CProduct::SetUnderAmplitudeLevel(double millivolts, int index) {
  auto* m = TriggerModeAs<CTriggerModeUnderAmplitude>(8);
  if (m && index >= 0 && index < 8 && index / 2 < GetChannelCount()) m->SetLevel(index / 2, index % 2, millivolts);
}

int CProduct::GetUARTSource() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? m->GetSource() : -1;
}

void CProduct::SetUARTSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetSource(value);
}

int CProduct::GetUARTIdleLevel() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? m->GetIdleLevel() : -1;
}

void CProduct::SetUARTIdleLevel(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetIdleLevel(value);
}

int CProduct::GetUARTCondition() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? m->GetCondition() : -1;
}

void CProduct::SetUARTCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetCondition(value);
}

int64_t CProduct::GetUARTBaudRate() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? static_cast<int64_t>(m->GetBaudRate()) : int64_t{-1};
}

void CProduct::SetUARTBaudRate(int64_t value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetBaudRate(value);
}

int CProduct::GetUARTParity() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? m->GetParity() : -1;
}

void CProduct::SetUARTParity(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetParity(value);
}

int CProduct::GetUARTDataBits() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? m->GetDataWidth() : -1;
}

void CProduct::SetUARTDataBits(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetDataWidth(value);
}

int CProduct::GetUARTData() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? m->GetData() : -1;
}

void CProduct::SetUARTData(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetData(value);
}

int CProduct::GetUARTWhen() const {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  return m ? m->GetRelation() : -1;
}

void CProduct::SetUARTWhen(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetRelation(value);
}

void CProduct::SetUARTAuxValue(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeUART>(9)) m->SetAuxValue(value);
}

void CProduct::SetUARTLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModeUART>(9);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetLINSource() const {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  return m ? m->GetSource() : -1;
}

void CProduct::SetLINSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeLIN>(10)) m->SetSource(value);
}

int CProduct::GetLINIdleLevel() const {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  return m ? m->GetIdleLevel() : -1;
}

void CProduct::SetLINIdleLevel(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeLIN>(10)) m->SetIdleLevel(value);
}

int CProduct::GetLINCondition() const {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  return m ? m->GetCondition() : -1;
}

void CProduct::SetLINCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeLIN>(10)) m->SetCondition(value);
}

int64_t CProduct::GetLINBaudRate() const {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  return m ? static_cast<int64_t>(m->GetBaudRate()) : int64_t{-1};
}

void CProduct::SetLINBaudRate(int64_t value) {
  if (auto* m = TriggerModeAs<CTriggerModeLIN>(10)) m->SetBaudRate(value);
}

int CProduct::GetLINID() const {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  return m ? m->GetID() : -1;
}

void CProduct::SetLINID(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeLIN>(10)) m->SetID(value);
}

int CProduct::GetLINData(int index) const {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  return m ? m->GetData(index) : -1;
}

int CProduct::GetLINDataMask(int index) const {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  return m ? m->GetDataMask(index) : -1;
}

void CProduct::SetLINLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModeLIN>(10);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetCANSource() const {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  return m ? m->GetSource() : -1;
}

void CProduct::SetCANSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeCAN>(11)) m->SetSource(value);
}

int CProduct::GetCANIdleLevel() const {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  return m ? m->GetIdleLevel() : -1;
}

void CProduct::SetCANIdleLevel(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeCAN>(11)) m->SetIdleLevel(value);
}

int CProduct::GetCANCondition() const {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  return m ? m->GetCondition() : -1;
}

void CProduct::SetCANCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeCAN>(11)) m->SetCondition(value);
}

int64_t CProduct::GetCANBaudRate() const {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  return m ? static_cast<int64_t>(m->GetBaudRate()) : int64_t{-1};
}

void CProduct::SetCANBaudRate(int64_t value) {
  if (auto* m = TriggerModeAs<CTriggerModeCAN>(11)) m->SetBaudRate(value);
}

int64_t CProduct::GetCANID() const {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  return m ? static_cast<int64_t>(m->GetID()) : int64_t{-1};
}

void CProduct::SetCANID(int64_t value) {
  if (auto* m = TriggerModeAs<CTriggerModeCAN>(11)) m->SetID(value);
}

int CProduct::GetCANData(int index) const {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  return m ? m->GetData(index) : -1;
}

int CProduct::GetCANDataMask(int index) const {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  return m ? m->GetDataMask(index) : -1;
}

void CProduct::SetCANAuxValue(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeCAN>(11)) m->SetAuxValue(value);
}

void CProduct::SetCANLevel(double millivolts, int channel) {
  auto* m = TriggerModeAs<CTriggerModeCAN>(11);
  if (m && channel >= 0 && channel < GetChannelCount()) m->SetLevel(channel, millivolts);
}

int CProduct::GetSPISclSource() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? m->GetSclSource() : -1;
}

void CProduct::SetSPISclSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSPI>(12)) m->SetSclSource(value);
}

int CProduct::GetSPISdaSource() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? m->GetSdaSource() : -1;
}

void CProduct::SetSPISdaSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSPI>(12)) m->SetSdaSource(value);
}

int CProduct::GetSPISlope() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? m->GetSlope() : -1;
}

void CProduct::SetSPISlope(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSPI>(12)) m->SetSlope(value);
}

int CProduct::GetSPIActiveLine() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? m->GetActiveLine() : -1;
}

void CProduct::SetSPIActiveLine(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSPI>(12)) m->SetActiveLine(value);
}

int CProduct::GetSPIDataWidth() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? m->GetDataWidth() : -1;
}

void CProduct::SetSPIDataWidth(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeSPI>(12)) m->SetDataWidth(value);
}

int64_t CProduct::GetSPIDataMask() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? static_cast<int64_t>(m->GetDataMask()) : int64_t{-1};
}

void CProduct::SetSPIDataMask(int64_t value) {
  if (auto* m = TriggerModeAs<CTriggerModeSPI>(12)) m->SetDataMask(value);
}

int64_t CProduct::GetSPIData() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? static_cast<int64_t>(m->GetData()) : int64_t{-1};
}

void CProduct::SetSPIData(int64_t value) {
  if (auto* m = TriggerModeAs<CTriggerModeSPI>(12)) m->SetData(value);
}

int64_t CProduct::GetSPITimeout() const {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  return m ? static_cast<int64_t>(m->GetTimeout()) : int64_t{-1};
}

void CProduct::SetSPITimeout(int64_t ns) {
  if (m_pTrigger) m_pTrigger->SetSPITimeout(ns);
}

void CProduct::SetSPILevel(double millivolts, int index) {
  auto* m = TriggerModeAs<CTriggerModeSPI>(12);
  if (m && index >= 0 && index < 8 && index / 2 < GetChannelCount()) m->SetLevel(index / 2, index % 2, millivolts);
}

int CProduct::GetIICSclSource() const {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  return m ? m->GetSclSource() : -1;
}

void CProduct::SetIICSclSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeIIC>(13)) m->SetSclSource(value);
}

int CProduct::GetIICSdaSource() const {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  return m ? m->GetSdaSource() : -1;
}

void CProduct::SetIICSdaSource(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeIIC>(13)) m->SetSdaSource(value);
}

int CProduct::GetIICAddress() const {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  return m ? m->GetAddress() : -1;
}

void CProduct::SetIICAddress(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeIIC>(13)) m->SetAddress(value);
}

int CProduct::GetIICData(int index) const {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  return m ? m->GetData(index) : -1;
}

int CProduct::GetIICDataMask(int index) const {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  return m ? m->GetDataMask(index) : -1;
}

int CProduct::GetIICCondition() const {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  return m ? m->GetCondition() : -1;
}

void CProduct::SetIICCondition(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeIIC>(13)) m->SetCondition(value);
}

int CProduct::GetIICActiveLine() const {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  return m ? m->GetActiveLine() : -1;
}

void CProduct::SetIICActiveLine(int value) {
  if (auto* m = TriggerModeAs<CTriggerModeIIC>(13)) m->SetActiveLine(value);
}

void CProduct::SetIICLevel(double millivolts, int index) {
  auto* m = TriggerModeAs<CTriggerModeIIC>(13);
  if (m && index >= 0 && index < 8 && index / 2 < GetChannelCount()) m->SetLevel(index / 2, index % 2, millivolts);
}

void CProduct::SetVideoScreenLevel(int channel, int screenLevel) {
  auto* m = TriggerModeAs<CTriggerModeVideo>(CTrigger::kVideo);
  if (m == nullptr || channel < 0 || channel >= CTriggerMode::kAnalogChannels) return;
  m->SetScreenLevel(channel, screenLevel);
  m->UpdateLevelFromScreen(channel);
  m->SetMarkerPosition(channel, screenLevel);
}
