// What a request's two parameters carry, read the one way every receiver
// reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/thread/message.h"

namespace scope {

// wParam as the 32-bit value the sender put there.
inline int WValue(const plat::Message& m) { return static_cast<int32_t>(static_cast<uint32_t>(m.wParam)); }

// lParam as a 32-bit value (saturating).
inline int LValue(const plat::Message& m) {
  return static_cast<int>(
      std::clamp<int64_t>(m.lParam, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The channel of a channel request: the signed low 16 bits of wParam.
inline int ChannelOf(const plat::Message& m) { return static_cast<int16_t>(static_cast<uint16_t>(m.wParam & 0xFFFFu)); }

}  // namespace scope
