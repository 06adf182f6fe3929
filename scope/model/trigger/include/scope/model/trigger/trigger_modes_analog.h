// The analog trigger modes, indexes 0 to 8 of the trigger container. Their
// fields are the codes and nanosecond times that the settings push turns into
// commands and the setup readback writes back; both constructors and
// SetDefaults give the defaults noted on each field.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "scope/model/trigger/trigger_mode.h"

// Limits of the five timed modes' times (ns): 8 ns .. 10 s.
inline constexpr int64_t kTriggerTimeMin = 8;
inline constexpr int64_t kTriggerTimeMax = 10000000000LL;
// Clamps a time into kTriggerTimeMin..kTriggerTimeMax.
int64_t ClampTriggerTime(int64_t nanoseconds);

// 0: source 0-3 CH1-CH4 or 4 the external input (no level, no marker);
// slope 0 rising, 1 falling, 2 either.
class CTriggerModeEdge : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 0;
  CTriggerModeEdge();
  explicit CTriggerModeEdge(std::string name);
  int GetSlope() const { return m_nSlope.load(); }
  void SetSlope(int slope) { m_nSlope.store(slope); }
  void SetDefaults() override;

 private:
  std::atomic<int> m_nSlope{0};
};

// 1: polarity 0 positive, 1 negative; condition 0 equal, 1 not equal,
// 2 greater, 3 less; width in ns (8), clamped.
class CTriggerModePulse : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 1;
  CTriggerModePulse();
  explicit CTriggerModePulse(std::string name);
  int GetPolarity() const { return m_nPolarity.load(); }
  void SetPolarity(int v) { m_nPolarity.store(v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  int64_t GetWidth() const { return m_nWidth.load(); }
  void SetWidth(int64_t ns) { m_nWidth.store(ClampTriggerTime(ns)); }
  void SetDefaults() override;

 private:
  std::atomic<int> m_nPolarity{0};
  std::atomic<int> m_nCondition{0};
  std::atomic<int64_t> m_nWidth{kTriggerTimeMin};
};

// 2: polarity; standard 0 NTSC, 1 PAL; sync 0 scan line, 1 line number,
// 2 odd field, 3 even field, 4 all fields; line number (1).
class CTriggerModeVideo : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 2;
  CTriggerModeVideo();
  explicit CTriggerModeVideo(std::string name);
  int GetPolarity() const { return m_nPolarity.load(); }
  void SetPolarity(int v) { m_nPolarity.store(v); }
  int GetStandard() const { return m_nStandard.load(); }
  void SetStandard(int v) { m_nStandard.store(v); }
  int GetSync() const { return m_nSync.load(); }
  void SetSync(int v) { m_nSync.store(v); }
  int GetLineNumber() const { return m_nLineNumber.load(); }
  void SetLineNumber(int v) { m_nLineNumber.store(v); }
  void SetDefaults() override;

 private:
  std::atomic<int> m_nPolarity{0};
  std::atomic<int> m_nStandard{0};
  std::atomic<int> m_nSync{0};
  std::atomic<int> m_nLineNumber{1};
};

// 3: two levels; polarity; condition; time in ns (8), clamped.
class CTriggerModeSlope : public CTriggerModeTwoLevel {
 public:
  static constexpr int kModeIndex = 3;
  CTriggerModeSlope();
  explicit CTriggerModeSlope(std::string name);
  int GetPolarity() const { return m_nPolarity.load(); }
  void SetPolarity(int v) { m_nPolarity.store(v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  int64_t GetTime() const { return m_nTime.load(); }
  void SetTime(int64_t ns) { m_nTime.store(ClampTriggerTime(ns)); }
  void SetDefaults() override;

 private:
  std::atomic<int> m_nPolarity{0};
  std::atomic<int> m_nCondition{0};
  std::atomic<int64_t> m_nTime{kTriggerTimeMin};
};

// 4: polarity; time in ns (8), clamped.
class CTriggerModeOvertime : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 4;
  CTriggerModeOvertime();
  explicit CTriggerModeOvertime(std::string name);
  int GetPolarity() const { return m_nPolarity.load(); }
  void SetPolarity(int v) { m_nPolarity.store(v); }
  int64_t GetTime() const { return m_nTime.load(); }
  void SetTime(int64_t ns) { m_nTime.store(ClampTriggerTime(ns)); }
  void SetDefaults() override;

 private:
  std::atomic<int> m_nPolarity{0};
  std::atomic<int64_t> m_nTime{kTriggerTimeMin};
};

// 5: two levels; only a source.
class CTriggerModeWindow : public CTriggerModeTwoLevel {
 public:
  static constexpr int kModeIndex = 5;
  CTriggerModeWindow();
  explicit CTriggerModeWindow(std::string name);
};

// 6: a pattern code per analog channel (0 "H", 1 "L", 2 "X", 3 "R", 4 "F",
// 5 "D"; all 1), logic 0 AND, 1 OR, and the level source whose level is shown
// and edited. SetDefaults keeps the levels.
class CTriggerModePattern : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 6;
  static constexpr int kCodes = 4;
  CTriggerModePattern();
  explicit CTriggerModePattern(std::string name);
  void SetLevelSource(int channel) { SetSource(channel); }
  int GetLevelSource() const { return GetSource(); }
  int GetLogic() const { return m_nLogic.load(); }
  void SetLogic(int v) { m_nLogic.store(v); }
  // Channels outside 0-3 give -1 and store nothing (false).
  int GetCode(int channel) const;
  bool SetCode(int channel, int code);
  void SetDefaults() override;

 private:
  void Defaults();
  std::array<std::atomic<int>, kCodes> m_codes{};
  std::atomic<int> m_nLogic{0};
};

// 7: slope 0 rising, 1 falling; condition; time in ns (8), clamped.
class CTriggerModeInterval : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 7;
  CTriggerModeInterval();
  explicit CTriggerModeInterval(std::string name);
  int GetSlope() const { return m_nSlope.load(); }
  void SetSlope(int v) { m_nSlope.store(v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  int64_t GetTime() const { return m_nTime.load(); }
  void SetTime(int64_t ns) { m_nTime.store(ClampTriggerTime(ns)); }
  void SetDefaults() override;

 private:
  std::atomic<int> m_nSlope{0};
  std::atomic<int> m_nCondition{0};
  std::atomic<int64_t> m_nTime{kTriggerTimeMin};
};

// 8: two levels; polarity; condition; time in ns (8), clamped.
class CTriggerModeUnderAmplitude : public CTriggerModeTwoLevel {
 public:
  static constexpr int kModeIndex = 8;
  CTriggerModeUnderAmplitude();
  explicit CTriggerModeUnderAmplitude(std::string name);
  int GetPolarity() const { return m_nPolarity.load(); }
  void SetPolarity(int v) { m_nPolarity.store(v); }
  int GetCondition() const { return m_nCondition.load(); }
  void SetCondition(int v) { m_nCondition.store(v); }
  int64_t GetTime() const { return m_nTime.load(); }
  void SetTime(int64_t ns) { m_nTime.store(ClampTriggerTime(ns)); }
  void SetDefaults() override;

 private:
  std::atomic<int> m_nPolarity{0};
  std::atomic<int> m_nCondition{0};
  std::atomic<int64_t> m_nTime{kTriggerTimeMin};
};
