// UTF-8 to the wide text the device-context calls take.
#pragma once

#include <string>

namespace trigger_detail {

// Malformed bytes become U+FFFD; code points above U+FFFF become surrogate
// pairs where wchar_t is 16 bits wide.
std::wstring Widen(const std::string& utf8);

}  // namespace trigger_detail
