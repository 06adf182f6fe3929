/*
 * Decodes UTF-8 one code point at a time, masking each lead byte and folding in its continuation
 * bytes. Bad sequences become U+FFFD, and code points above U+FFFF become surrogate pairs where
 * wchar_t is 16 bits.
 */
#include "widen.h"

#include <cstdint>

namespace trigger_detail {

std::wstring Widen(const std::string& utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    uint32_t cp = 0xFFFD;
    int len = 1;
    int extra = -1;
    uint32_t min = 0;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
      min = 0x10000;
    }
    if (extra > 0) {
      // All `extra` continuation bytes must lie before the end; a truncated sequence fails here.
      bool ok = i + static_cast<std::size_t>(extra) < n;
      for (int k = 1; ok && k <= extra; ++k) {
        const unsigned char t = s[i + static_cast<std::size_t>(k)];
        if ((t & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (t & 0x3F);
      }
      // Rejects overlong forms (below `min`), values past U+10FFFF and surrogate code points.
      if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        len = extra + 1;
      } else {
        cp = 0xFFFD;
      }
    } else if (extra < 0) {
      cp = 0xFFFD;
    }
    if constexpr (sizeof(wchar_t) == 2) {
      if (cp >= 0x10000) {
        // For example, U+1F600 gives v = 0xF600, which yields the units 0xD83D and 0xDE00.
        const uint32_t v = cp - 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
      } else {
        out.push_back(static_cast<wchar_t>(cp));
      }
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace trigger_detail
