// Resource expressions: parsing and matching must never crash and must stay
// linear. Input: expression, a zero byte, then the resource string.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/visa/visa_detail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t zero = in.find('\0');
  std::string_view expr = in.substr(0, zero);
  std::string_view text = zero == std::string_view::npos ? std::string_view() : in.substr(zero + 1);
  if (auto e = brisolt::visa::ParseFindExpression(expr)) {
    bool m = brisolt::visa::MatchesPattern(e->pattern, text);
    // A valid pattern without operators matches itself.
    if (e->pattern.find_first_of("?*+[]\\") == std::string::npos &&
        !brisolt::visa::MatchesPattern(e->pattern, e->pattern))
      __builtin_trap();
    (void)m;
  }
  brisolt::visa::MatchesPattern(expr, text);
  return 0;
}
