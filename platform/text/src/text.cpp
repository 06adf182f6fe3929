// The one UTF-8 decoder and the encoders around it.
#include "platform/text/text.h"

namespace plat {
namespace {

// Surrogates are not checked here. For example, U+1F600 minus 0x10000 is 0xF600, giving
// 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF become U+FFFD before encoding. For example, U+00E9 gives
  // 0xC0|0x03 and 0x80|0x29, which are the bytes C3 A9.
  if (!IsScalarValue(cp)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// For example, D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
char32_t JoinSurrogates(char32_t high, char32_t low) { return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00); }

// Code points of UTF-16-like units (16-bit, or 32-bit units that may carry
// surrogate pairs): pairs joined, lone surrogates and non-scalars replaced.
template <typename View>
std::u32string UnitsToUtf32(View text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<char32_t>(text[i]);
    // Only a high surrogate followed at once by a low one is joined. A low surrogate alone, or a
    // high one at the end, falls to the else branch and becomes U+FFFD.
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
      out.push_back(JoinSurrogates(u, static_cast<char32_t>(text[i + 1])));
      ++i;
    } else {
      out.push_back(IsScalarValue(u) ? u : kReplacementChar);
    }
  }
  return out;
}

// Code points from U+10000 upward take a surrogate pair.
std::size_t Utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

}  // namespace

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Lead bytes start at C2 because C0 and C1 can only encode values below 0x80. min is the
  // smallest value each length may carry, so overlong forms are refused further down.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {  // a continuation byte, C0/C1 (always overlong), F5..FF
    ++i;
    return std::nullopt;
  }
  // Subtracting from the size, and not adding len to i, cannot overflow; this relies on the caller
  // keeping i below text.size().
  if (text.size() - i < len) {  // cut off by the end: never read past it
    ++i;
    return std::nullopt;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    // Decoding stops at the first byte that is no continuation and moves on by one byte, so E2 41
    // gives one U+FFFD followed by 'A'.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // For example, E0 80 80 decodes to 0, which is below 0x800 and so overlong; ED A0 80 decodes to
  // the surrogate 0xD800.
  if (cp < min || !IsScalarValue(cp)) {
    ++i;
    return std::nullopt;
  }
  i += len;
  return cp;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size())
    if (!NextUtf8(text, i)) return false;
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes, so this reserve is enough.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) AppendUtf16(out, NextUtf8(text, i).value_or(kReplacementChar));
  return out;
}

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) out.push_back(NextUtf8(text, i).value_or(kReplacementChar));
  return out;
}

// The text goes through UTF-32 so that lone surrogates are replaced in one place, UnitsToUtf32.
std::string Utf16ToUtf8(std::u16string_view text) { return Utf32ToUtf8(Utf16ToUtf32(text)); }

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::u32string Utf16ToUtf32(std::u16string_view text) { return UnitsToUtf32(text); }

std::u32string WideToUtf32(std::wstring_view text) { return UnitsToUtf32(text); }

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = NextUtf8(text, i).value_or(kReplacementChar);
    // The branch is chosen at compile time by the width of wchar_t.
    if constexpr (sizeof(wchar_t) == 2) {
      std::u16string units;
      AppendUtf16(units, cp);
      for (char16_t u : units) out.push_back(static_cast<wchar_t>(u));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) units += Utf16Units(NextUtf8(utf8, i).value_or(kReplacementChar));
  return units;
}

std::string Utf8PrefixUtf16Units(std::string_view utf8, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Decoding into a copy of i leaves a character that would not fit unconsumed. For example,
    // with "a" then U+1F600 and max_units 2, 1 + 2 > 2, so the result is "a".
    std::size_t next = i;
    const std::size_t n = Utf16Units(NextUtf8(utf8, next).value_or(kReplacementChar));
    if (units + n > max_units) break;
    units += n;
    i = next;
  }
  // Broken bytes counted one unit each and are kept as raw bytes in the prefix.
  return std::string(utf8.substr(0, i));
}

}  // namespace plat
