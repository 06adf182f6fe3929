/*
 * Holds one process-wide display type: any value but kDisplayDots is stored as kDisplayVectors.
 */
#include "scope/model/core/display_type.h"

#include <atomic>

namespace {
std::atomic<int> g_displayType{kDisplayVectors};
}  // namespace

int GetDisplayType() { return g_displayType.load(std::memory_order_relaxed); }

void SetDisplayType(int type) {
  g_displayType.store(type == kDisplayDots ? kDisplayDots : kDisplayVectors, std::memory_order_relaxed);
}
