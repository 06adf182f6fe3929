// UTF-8 / UTF-16 / wide text to UTF-32 and back.
#include "platform/font_engine.h"

namespace plat::font {

namespace {
// Stands in for every byte, unit or value that does not decode to a Unicode scalar value.
constexpr char32_t kReplacement = 0xFFFD;

// True for 0 to 0x10FFFF, excluding the surrogate range D800 to DFFF.
bool IsScalar(char32_t c) { return c < 0x110000 && !(c >= 0xD800 && c <= 0xDFFF); }
}  // namespace

std::u32string FromUtf8(std::string_view s) {
  std::u32string out;
  // Each code point takes at least one input byte, so the size of s is an upper bound.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    // For example, C3 A9 gives c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if ((b0 & 0xE0) == 0xC0) {
      len = 2;
      c = b0 & 0x1F;
      min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3;
      c = b0 & 0x0F;
      min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4;
      c = b0 & 0x07;
      min = 0x10000;
    } else {
      // Stray continuation bytes and F8 to FF lead bytes each yield one replacement.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    int k = 1;
    for (; k < len && i + size_t(k) < s.size(); ++k) {
      const auto b = static_cast<unsigned char>(s[i + size_t(k)]);
      // A byte that is not a continuation ends the sequence without being consumed.
      if ((b & 0xC0) != 0x80) break;
      c = (c << 6) | (b & 0x3F);
    }
    if (k < len) {  // truncated or broken sequence: skip what was read
      out.push_back(kReplacement);
      // Advancing by k, not len, decodes the breaking byte next: E2 41 gives a replacement, then
      // 'A'.
      i += size_t(k);
      continue;
    }
    // min rejects overlong forms (C0 80 gives 0, below 0x80), and IsScalar rejects surrogates and
    // values past 0x10FFFF.
    out.push_back(c >= min && IsScalar(c) ? c : kReplacement);
    i += size_t(len);
  }
  return out;
}

std::u32string FromUtf16(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t u = s[i];
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A lone high or low surrogate becomes one replacement.
      out.push_back(kReplacement);
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::u32string FromWide(std::wstring_view s) {
  if constexpr (sizeof(wchar_t) == 2) {
    std::u16string tmp(s.begin(), s.end());
    return FromUtf16(tmp);
  } else {
    // wchar_t is UTF-32 here, but text that came through a UTF-16 API may
    // still carry surrogate pairs in separate units: join them.
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      const auto u = static_cast<char32_t>(s[i]);
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) {
        const auto v = static_cast<char32_t>(s[i + 1]);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          ++i;
          continue;
        }
      }
      // Unpaired surrogates and values of 0x110000 or more become replacements.
      out.push_back(IsScalar(u) ? u : kReplacement);
    }
    return out;
  }
}

std::string ToUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    // Clamping keeps the four-byte lead no higher than F4.
    if (!IsScalar(c)) c = kReplacement;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // For example, 0x20AC encodes as E2 82 AC.
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace plat::font
