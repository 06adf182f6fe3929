// The one text conversion module: the broken-sequence rule in every
// direction, and the length helpers that must agree with the conversions.
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Short name for U+FFFD, used in the expected outputs.
constexpr char32_t R = plat::kReplacementChar;

// A label for SCOPED_TRACE, the input as a view (so embedded NULs keep their length), and the
// expected code points.
struct Utf8Case {
  const char* what;
  std::string_view bytes;
  std::u32string chars;
};

// Each byte outside a well-formed sequence is one U+FFFD; decoding goes on
// at the next byte, so what follows a broken lead byte survives.
const Utf8Case kUtf8Cases[] = {
    {"ASCII", "abc", U"abc"},
    {"embedded NUL", std::string_view("a\0b", 3), std::u32string(U"a\0b", 3)},
    {"two-byte", "\xC3\xA9", U"\u00E9"},
    {"three-byte", "\xE2\x82\xAC", U"\u20AC"},
    {"four-byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
    {"largest scalar", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    {"last before surrogates", "\xED\x9F\xBF", U"\uD7FF"},
    {"first after surrogates", "\xEE\x80\x80", U"\uE000"},
    {"lone continuation", "a\x80z", {U'a', R, U'z'}},
    {"run of continuations", "\x80\xBF\x80", {R, R, R}},
    {"overlong NUL", "\xC0\x80", {R, R}},
    {"overlong slash", "\xC0\xAF", {R, R}},
    {"overlong C1", "\xC1\xBF", {R, R}},
    {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}},
    {"overlong four-byte", "\xF0\x80\x80\xAF", {R, R, R, R}},
    {"high surrogate", "\xED\xA0\x80", {R, R, R}},
    {"low surrogate", "\xED\xBF\xBF", {R, R, R}},
    {"surrogate pair in UTF-8", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
    {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"F5 lead", "\xF5\x80\x80\x80", {R, R, R, R}},
    {"FE and FF", "\xFE\xFF", {R, R}},
    {"two-byte cut at the end", "a\xC3", {U'a', R}},
    {"three-byte cut at the end", "a\xE2\x82", {U'a', R, R}},
    {"four-byte cut at the end", "a\xF0\x9F\x98", {U'a', R, R, R}},
    {"cut by an ASCII byte", "\xE2\x82z", {R, R, U'z'}},
    {"cut by a new lead byte", "\xE2\xC3\xA9", {R, U'\u00E9'}},
    {"good after bad", "\xFF\xE2\x82\xAC", {R, U'\u20AC'}},
};

TEST(Utf8, EachBrokenByteIsOneReplacementAndNothingElseIsLost) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::Utf8ToUtf32(c.bytes), c.chars);
    // The same rule through every UTF-8 entry point.
    std::u16string utf16;
    // Builds the expected UTF-16 by hand. For example, U+1F600 - 0x10000 = 0xF600; 0xF600 >> 10 =
    // 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00. U+FFFD stays one unit.
    for (char32_t cp : c.chars) {
      if (cp >= 0x10000) {
        utf16.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      } else {
        utf16.push_back(static_cast<char16_t>(cp));
      }
    }
    EXPECT_EQ(plat::Utf8ToUtf16(c.bytes), utf16);
    // The length helper must count exactly the units the conversion yields, so each broken byte
    // counts as one unit.
    EXPECT_EQ(plat::Utf16Length(c.bytes), utf16.size());
    // The expectation widens each code point to one wchar_t, so it holds where wchar_t is 32 bits
    // wide.
    EXPECT_EQ(plat::Utf8ToWide(c.bytes), std::wstring(c.chars.begin(), c.chars.end()));
    // No case encodes U+FFFD itself, so a replacement in the expected output marks exactly the
    // broken input.
    const bool valid = c.chars.find(R) == std::u32string::npos;
    EXPECT_EQ(plat::IsValidUtf8(c.bytes), valid);
    // Well-formed text goes back byte for byte; broken text becomes
    // well-formed text that decodes to the same characters.
    const std::string back = plat::Utf32ToUtf8(c.chars);
    if (valid) {
      EXPECT_EQ(back, c.bytes);
    }
    EXPECT_EQ(plat::Utf8ToUtf32(back), c.chars);
  }
}

// The storage holds a whole euro sign, but the view ends after its lead byte E2, so the decoder
// must see a cut sequence.
TEST(Utf8, NeverReadsPastTheEndOfTheView) {
  // The lead byte's sequence would run on into the bytes after the view.
  const std::string storage = "x\xE2\x82\xAC";
  const std::string_view cut(storage.data(), 2);
  EXPECT_EQ(plat::Utf8ToUtf32(cut), (std::u32string{U'x', R}));
  // Index 1 is the E2 byte. NextUtf8 yields nothing and moves i one byte on, to the view's end at
  // 2.
  std::size_t i = 1;
  EXPECT_FALSE(plat::NextUtf8(cut, i).has_value());
  EXPECT_EQ(i, 2u);
}

// A high surrogate followed by another high is lone: in "two highs" the first becomes U+FFFD and
// the second pairs with the low.
TEST(Utf16, LoneSurrogatesBecomeOneReplacementEach) {
  const struct {
    const char* what;
    std::u16string units;
    std::u32string chars;
  } cases[] = {
      {"pair", {0xD83D, 0xDE00}, U"\U0001F600"}, {"lone high", {u'A', 0xD83D}, {U'A', R}},
      {"lone low", {0xDE00, u'B'}, {R, U'B'}},   {"two highs", {0xD83D, 0xD83D, 0xDE00}, {R, U'\U0001F600'}},
      {"reversed", {0xDE00, 0xD83D}, {R, R}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::Utf16ToUtf32(c.units), c.chars);
    // The direct UTF-16 to UTF-8 path must agree with the path through UTF-32.
    EXPECT_EQ(plat::Utf16ToUtf8(c.units), plat::Utf32ToUtf8(c.chars));
  }
}

// The inputs are a surrogate (0xD800), a value above U+10FFFF (0x110000) and 0xFFFFFFFF; each
// becomes one EF BF BD.
TEST(Utf32, ValuesThatAreNoCharactersBecomeReplacements) {
  const std::u32string in{U'a', static_cast<char32_t>(0xD800), static_cast<char32_t>(0x110000),
                          static_cast<char32_t>(0xFFFFFFFF), U'z'};
  EXPECT_EQ(plat::Utf32ToUtf8(in), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
  // WideToUtf32 joins the surrogate pair D83D DE00 into U+1F600 even in a wide string, and turns
  // the trailing lone DC00 into U+FFFD.
  const std::wstring wide{L'a', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00),
                          static_cast<wchar_t>(0xDC00)};
  EXPECT_EQ(plat::WideToUtf32(wide), (std::u32string{U'a', U'\U0001F600', R}));
}

// The units are a(1) + U+1F600(2) + U+FFFD(1) + b(1) = 5. A limit of 2 stops after "a" because the
// emoji would need units 2 and 3. A limit of 4 takes the 0xFF byte as one unit. A limit above 5
// returns the whole text.
TEST(Utf16Units, APrefixNeverSplitsACharacterAndCountsReplacements) {
  const std::string text =
      "a\xF0\x9F\x98\x80\xFF"
      "b";  // a, U+1F600 (2 units), FFFD, b
  EXPECT_EQ(plat::Utf16Length(text), 5u);
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(text, 0), "");
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(text, 1), "a");
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(text, 2), "a");
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(text, 3), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(text, 4), "a\xF0\x9F\x98\x80\xFF");
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(text, 99), text);
}

}  // namespace
