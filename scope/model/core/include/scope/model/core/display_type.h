// The application's display type: how channel traces are drawn.
//
// One process-wide value, written by the device-data thread when the user
// picks vectors or dots and read by the channel drawing and the math channel
// on the user-interface thread.
#pragma once

inline constexpr int kDisplayDots = 0;
inline constexpr int kDisplayVectors = 1;

// 1 vectors (the start value), 0 dots.
int GetDisplayType();
// Any value other than 0 means vectors.
void SetDisplayType(int type);
