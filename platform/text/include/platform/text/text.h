// Conversions between UTF-8, UTF-16, UTF-32 and wide text.
//
// One rule for broken input, in every direction:
//   - UTF-8: each byte that does not belong to a well-formed sequence becomes
//     one U+FFFD, and decoding goes on at the next byte. Overlong forms,
//     encoded surrogates (ED A0..BF xx), values above U+10FFFF (F4 90.. and
//     F5..FF), lone continuation bytes and a sequence cut off by the end of
//     the text or by a byte that is no continuation are all broken. So no
//     broken byte disappears (n bad bytes give n U+FFFD), a good character
//     after a broken lead byte is never swallowed, and nothing is read past
//     the end of the text.
//   - UTF-16 / wide: a surrogate without its partner becomes one U+FFFD.
//   - UTF-32 / wide: a value that is no Unicode scalar value (a surrogate or
//     above U+10FFFF) becomes U+FFFD.
// A NUL is a character like any other: lengths come from the views.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the UTF-8 sequence that starts at text[i] and advances i past it.
// For a broken sequence: nullopt, and i advances by one byte. i must be
// below text.size().
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i);

// True when the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// True for a Unicode scalar value (not a surrogate, at most U+10FFFF).
constexpr bool IsScalarValue(char32_t c) { return c < 0x110000 && !(c >= 0xD800 && c <= 0xDFFF); }

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
std::u32string Utf16ToUtf32(std::u16string_view text);

// Wide text is UTF-32 where wchar_t has 32 bits (here), UTF-16 where it has
// 16. Wide text that came through a UTF-16 interface may carry surrogate
// pairs in separate 32-bit units: they are joined.
std::wstring Utf8ToWide(std::string_view text);
std::u32string WideToUtf32(std::wstring_view text);

// The number of UTF-16 code units of a UTF-8 text (as Utf8ToUtf16 gives).
std::size_t Utf16Length(std::string_view utf8);

// The longest prefix of a UTF-8 text of at most max_units UTF-16 code units;
// a character is never split (a pair of surrogates stays whole or goes).
std::string Utf8PrefixUtf16Units(std::string_view utf8, std::size_t max_units);

}  // namespace plat
