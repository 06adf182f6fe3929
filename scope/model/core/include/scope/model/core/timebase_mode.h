// The time base's mode (main, XY, roll), as the model and the windows hold it.
#pragma once

#include <cstdint>

// Its number is the one that travels: the request's wParam, the word index
// of TIMebase:MODE in the command and in the setup readback (MAIN, XY,
// ROLL). A number outside them is kept as it came.
enum class TimebaseMode : int32_t { Main = 0, XY = 1, Roll = 2 };
constexpr TimebaseMode TimebaseModeFromNumber(int number) { return static_cast<TimebaseMode>(number); }
constexpr int TimebaseModeNumber(TimebaseMode mode) { return static_cast<int>(mode); }
