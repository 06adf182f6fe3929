/*
 * Clamps trigger times to their allowed range and resets the pattern mode's values and source.
 */
#include "scope/model/trigger/trigger_modes_analog.h"

#include <algorithm>

int64_t ClampTriggerTime(int64_t nanoseconds) { return std::clamp(nanoseconds, kTriggerTimeMin, kTriggerTimeMax); }

void CTriggerModePattern::SetDefaults() {
  ResetValues();
  StoreSource(0);
}
