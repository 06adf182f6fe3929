// The serial-bus trigger modes, indexes 9 to 13 of the trigger container.
// UART, LIN and CAN watch one signal (single level); SPI and IIC a clock and a
// data line (two lines). Both constructors and SetDefaults give the defaults
// noted on each field. Indexed data bytes and mask flags refuse an index
// outside the table (false, nothing stored; getters give -1).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "scope/model/trigger/trigger_mode.h"

// SPI timeout limits (ns): 100 ns .. 1 s.
inline constexpr int64_t kSPITimeoutMin = 100;
inline constexpr int64_t kSPITimeoutMax = 1000000000LL;

// A fixed table of int bytes or flags with checked indexes.
template <int N>
class TriggerByteTable {
 public:
  static constexpr int kSize = N;
  int Get(int i) const { return i >= 0 && i < N ? m_v[static_cast<size_t>(i)].load() : -1; }
  bool Set(int i, int v) {
    if (i < 0 || i >= N) return false;
    m_v[static_cast<size_t>(i)].store(v);
    return true;
  }
  void Fill(std::array<int, N> values) {
    for (int i = 0; i < N; ++i) m_v[static_cast<size_t>(i)].store(values[static_cast<size_t>(i)]);
  }

 private:
  std::array<std::atomic<int>, N> m_v{};
};

// 9: idle level 0 high, 1 low; condition 0 start, 1 stop, 2 read data,
// 3 parity error, 4 communication error; baud (115200); parity 0 none, 1 odd,
// 2 even; data width 0-3 for 5-8 bits (3); data (255); relation 0 equal,
// 1 not equal, 2 greater, 3 less; auxiliary value (stored only).
class CTriggerModeUART : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 9;
  CTriggerModeUART();
  explicit CTriggerModeUART(std::string name);
  int GetIdleLevel() const { return m_nIdle.load(); }
  void SetIdleLevel(int v) { m_nIdle.store(v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  int64_t GetBaudRate() const { return m_nBaud.load(); }
  void SetBaudRate(int64_t v) { m_nBaud.store(v); }
  int GetParity() const { return m_nParity.load(); }
  void SetParity(int v) { m_nParity.store(v); }
  int GetDataWidth() const { return m_nDataWidth.load(); }
  void SetDataWidth(int v) { m_nDataWidth.store(v); }
  int GetData() const { return m_nData.load(); }
  void SetData(int v) { m_nData.store(v); }
  int GetRelation() const { return m_nRelation.load(); }
  void SetRelation(int v) { m_nRelation.store(v); }
  int GetAuxValue() const { return m_nAux.load(); }
  void SetAuxValue(int v) { m_nAux.store(v); }
  void SetDefaults() override;

 private:
  void Defaults();
  std::atomic<int> m_nIdle{0};
  std::atomic<int> m_nCondition{0};
  std::atomic<int64_t> m_nBaud{0};
  std::atomic<int> m_nParity{0};
  std::atomic<int> m_nDataWidth{0};
  std::atomic<int> m_nData{0};
  std::atomic<int> m_nRelation{0};
  std::atomic<int> m_nAux{0};
};

// 10: idle level 0 high, 1 low; condition 0 interval field, 1 sync field,
// 2 identifier field, 3 data, 4 identifier, 5 identifier and data; baud
// (115200); identifier (63); four data bytes (255) and valid flags (1,0,0,0).
class CTriggerModeLIN : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 10;
  CTriggerModeLIN();
  explicit CTriggerModeLIN(std::string name);
  int GetIdleLevel() const { return m_nIdle.load(); }
  void SetIdleLevel(int v) { m_nIdle.store(v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  int64_t GetBaudRate() const { return m_nBaud.load(); }
  void SetBaudRate(int64_t v) { m_nBaud.store(v); }
  int GetID() const { return m_nID.load(); }
  void SetID(int v) { m_nID.store(v); }
  int GetData(int i) const { return m_data.Get(i); }
  bool SetData(int i, int v) { return m_data.Set(i, v); }
  int GetDataMask(int i) const { return m_mask.Get(i); }
  bool SetDataMask(int i, int v) { return m_mask.Set(i, v); }
  void SetDefaults() override;

 private:
  void Defaults();
  std::atomic<int> m_nIdle{0};
  std::atomic<int> m_nCondition{0};
  std::atomic<int64_t> m_nBaud{0};
  std::atomic<int> m_nID{0};
  TriggerByteTable<4> m_mask;
  TriggerByteTable<4> m_data;
};

// 11: idle level 0 low, 1 high; condition code 0-8; baud (125000);
// identifier (65535, 64-bit); four data bytes (255) and valid flags
// (1,0,0,0); auxiliary value (stored only).
class CTriggerModeCAN : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 11;
  CTriggerModeCAN();
  explicit CTriggerModeCAN(std::string name);
  int GetIdleLevel() const { return m_nIdle.load(); }
  void SetIdleLevel(int v) { m_nIdle.store(v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  int64_t GetBaudRate() const { return m_nBaud.load(); }
  void SetBaudRate(int64_t v) { m_nBaud.store(v); }
  int64_t GetID() const { return m_nID.load(); }
  void SetID(int64_t v) { m_nID.store(v); }
  int GetData(int i) const { return m_data.Get(i); }
  bool SetData(int i, int v) { return m_data.Set(i, v); }
  int GetDataMask(int i) const { return m_mask.Get(i); }
  bool SetDataMask(int i, int v) { return m_mask.Set(i, v); }
  int GetAuxValue() const { return m_nAux.load(); }
  void SetAuxValue(int v) { m_nAux.store(v); }
  void SetDefaults() override;

 private:
  void Defaults();
  std::atomic<int> m_nIdle{0};
  std::atomic<int> m_nCondition{0};
  std::atomic<int64_t> m_nBaud{0};
  std::atomic<int64_t> m_nID{0};
  TriggerByteTable<4> m_mask;
  TriggerByteTable<4> m_data;
  std::atomic<int> m_nAux{0};
};

// 12: SCL on CH1, SDA on CH2, SCL active; clock slope 0 positive,
// 1 negative; data width 0-4 for 4, 8, 16, 24, 32 bits (1); data mask (0);
// data (4 294 967 295); timeout in ns (200), clamped to 100 ns .. 1 s.
class CTriggerModeSPI : public CTriggerModeTwoLine {
 public:
  static constexpr int kModeIndex = 12;
  CTriggerModeSPI();
  explicit CTriggerModeSPI(std::string name);
  int GetSlope() const { return m_nSlope.load(); }
  void SetSlope(int v) { m_nSlope.store(v); }
  int GetDataWidth() const { return m_nDataWidth.load(); }
  void SetDataWidth(int v) { m_nDataWidth.store(v); }
  int64_t GetDataMask() const { return m_nDataMask.load(); }
  void SetDataMask(int64_t v) { m_nDataMask.store(v); }
  int64_t GetData() const { return m_nData.load(); }
  void SetData(int64_t v) { m_nData.store(v); }
  int64_t GetTimeout() const { return m_nTimeout.load(); }
  void SetTimeout(int64_t ns);
  void SetDefaults() override;

 private:
  void Defaults();
  std::atomic<int> m_nSlope{0};
  std::atomic<int> m_nDataWidth{0};
  std::atomic<int64_t> m_nDataMask{0};
  std::atomic<int64_t> m_nData{0};
  std::atomic<int64_t> m_nTimeout{0};
};

// 13: SCL on CH1, SDA on CH2, SCL active; address (255); eight data bytes
// (255) and flags (0,1,1,1,1,1,1,1); condition 0 start, 1 stop,
// 2 acknowledge lost, 3 address not acknowledged, 4 read data, 5 restart.
class CTriggerModeIIC : public CTriggerModeTwoLine {
 public:
  static constexpr int kModeIndex = 13;
  CTriggerModeIIC();
  explicit CTriggerModeIIC(std::string name);
  int GetAddress() const { return m_nAddress.load(); }
  void SetAddress(int v) { m_nAddress.store(v); }
  int GetData(int i) const { return m_data.Get(i); }
  bool SetData(int i, int v) { return m_data.Set(i, v); }
  int GetDataMask(int i) const { return m_mask.Get(i); }
  bool SetDataMask(int i, int v) { return m_mask.Set(i, v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  void SetDefaults() override;

 private:
  void Defaults();
  std::atomic<int> m_nAddress{0};
  TriggerByteTable<8> m_data;
  TriggerByteTable<8> m_mask;
  std::atomic<int> m_nCondition{0};
};
