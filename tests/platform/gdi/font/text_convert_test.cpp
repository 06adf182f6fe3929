#include "platform/gdi/font/font_engine.h"

#include <gtest/gtest.h>

namespace plat::font {
namespace {

TEST(TextConvert, Utf8Decoding) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"", U""},
      {"Hello", U"Hello"},
      {"\xC2\xB5s", U"\u00B5s"},            // two-byte
      {"\xE2\x96\xB3", U"\u25B3"},          // three-byte
      {"\xF0\x9F\x98\x80", U"\U0001F600"},  // four-byte
      {"a\x80z", U"a\uFFFDz"},              // stray continuation byte
      // One U+FFFD per byte of a broken sequence, as every other decoder of
      // the platform does.
      {"a\xE2\x96", U"a\uFFFD\uFFFD"},                    // truncated at the end
      {"\xE2\x96z", U"\uFFFD\uFFFDz"},                    // broken in the middle
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF", U"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf32(c.in), c.out) << c.in;
}

TEST(TextConvert, Utf8RoundTrip) {
  const std::u32string text = U"CH1: 10mV/div \u25B3 \u4E2D\u6587 \U0001F600";
  EXPECT_EQ(Utf8ToUtf32(Utf32ToUtf8(text)), text);
  // Code points that are no characters come out as U+FFFD, never as bytes
  // a decoder would reject.
  EXPECT_EQ(Utf32ToUtf8(std::u32string{char32_t(0xD800), char32_t(0x110000)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextConvert, Utf16AndWide) {
  EXPECT_EQ(Utf16ToUtf32(u"A\U0001F600B"), U"A\U0001F600B");
  EXPECT_EQ(Utf16ToUtf32(std::u16string{u'A', char16_t(0xD83D)}), U"A\uFFFD");  // lone high surrogate
  EXPECT_EQ(Utf16ToUtf32(std::u16string{char16_t(0xDE00), u'B'}), U"\uFFFDB");  // lone low surrogate
  EXPECT_EQ(WideToUtf32(L"Fixedsys"), U"Fixedsys");
  // A surrogate pair carried in two wide units is joined.
  EXPECT_EQ(WideToUtf32(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), U"\U0001F600");
  EXPECT_EQ(WideToUtf32(std::wstring{wchar_t(0xDC00)}), U"\uFFFD");
}

}  // namespace
}  // namespace plat::font
