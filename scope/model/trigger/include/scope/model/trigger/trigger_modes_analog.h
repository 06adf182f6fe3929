// The analog trigger modes, indexes 0 to 8 of the trigger container. Their
// settings are the codes and nanosecond times that the settings push turns
// into commands and the setup readback writes back, held by field
// (CTriggerMode::GetValue) with the defaults and clamps of their rows in the
// trigger table (trigger_params.cpp). Edge, Pulse, Video, Overtime and
// Interval keep one level per channel; Slope, Window and Under Amp two.
#pragma once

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
using CTriggerModeEdge = CTriggerModeOf<CTriggerModeSingleLevel, 0>;
// 1: polarity 0 positive, 1 negative; condition 0 equal, 1 not equal,
// 2 greater, 3 less; width (Time) in ns.
using CTriggerModePulse = CTriggerModeOf<CTriggerModeSingleLevel, 1>;
// 2: polarity; standard 0 NTSC, 1 PAL; sync 0 scan line, 1 line number,
// 2 odd field, 3 even field, 4 all fields; line number.
using CTriggerModeVideo = CTriggerModeOf<CTriggerModeSingleLevel, 2>;
// 3: two levels; polarity; condition; time in ns.
using CTriggerModeSlope = CTriggerModeOf<CTriggerModeTwoLevel, 3>;
// 4: polarity; time in ns.
using CTriggerModeOvertime = CTriggerModeOf<CTriggerModeSingleLevel, 4>;
// 5: two levels; only a source.
using CTriggerModeWindow = CTriggerModeOf<CTriggerModeTwoLevel, 5>;

// 6: a pattern code per analog channel (0 "H", 1 "L", 2 "X", 3 "R", 4 "F",
// 5 "D"), logic 0 AND, 1 OR, and the level source (Source) whose level is
// shown and edited. SetDefaults keeps the levels.
class CTriggerModePattern final : public CTriggerModeSingleLevel {
 public:
  static constexpr int kModeIndex = 6;
  static constexpr int kCodes = 4;
  CTriggerModePattern() : CTriggerModeSingleLevel(kModeIndex) {}
  explicit CTriggerModePattern(std::string name) : CTriggerModeSingleLevel(kModeIndex, std::move(name)) {}
  // Only the codes, the logic and the level source: the levels stay.
  void SetDefaults() override;
};

// 7: slope 0 rising, 1 falling; condition; time in ns.
using CTriggerModeInterval = CTriggerModeOf<CTriggerModeSingleLevel, 7>;
// 8: two levels; polarity; condition; time in ns.
using CTriggerModeUnderAmplitude = CTriggerModeOf<CTriggerModeTwoLevel, 8>;
