// Reading rules of private-profile files and the text decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile/profile.h"

using plat::TextEncoding;

namespace {

using Entries = std::vector<std::string>;

// Parses the bytes and lists the section's entries into a buffer of the given size in UTF-16
// units; 18000 is large enough that no case here is cut.
Entries Section(std::string_view bytes, std::size_t buffer = 18000, std::string_view name = "App") {
  return plat::ProfileSectionEntries(plat::ProfileData::Parse(bytes), name, buffer);
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  TextEncoding encoding;
  std::string utf8;
};

TEST(DecodeText, DetectsEncodingFromTheBytes) {
  // With a BOM its encoding wins and a bad byte becomes U+FFFD; without one, text that is not
  // valid UTF-8 is read as Latin-1, one byte per character, so 0xC0 0xAF becomes two characters.
  const DecodeCase cases[] = {
      {"ascii", "a=1", TextEncoding::Utf8, "a=1"},
      {"utf-8", "\xC3\xA9t\xC3\xA9", TextEncoding::Utf8, "\xC3\xA9t\xC3\xA9"},
      {"utf-8 bom", "\xEF\xBB\xBFx\xE2\x82\xAC", TextEncoding::Utf8Bom, "x\xE2\x82\xAC"},
      {"utf-8 bom, invalid byte",
       "\xEF\xBB\xBF"
       "a\xFFz",
       TextEncoding::Utf8Bom, "a\xEF\xBF\xBDz"},
      {"latin-1", "Caf\xE9", TextEncoding::Latin1, "Caf\xC3\xA9"},
      {"overlong utf-8 is latin-1", "\xC0\xAF", TextEncoding::Latin1, "\xC3\x80\xC2\xAF"},
      {"utf-16 le",
       std::string("\xFF\xFE"
                   "a\0\xAC\x20",
                   6),
       TextEncoding::Utf16Le, "a\xE2\x82\xAC"},
      {"utf-16 be", std::string("\xFE\xFF\0a\x20\xAC", 6), TextEncoding::Utf16Be, "a\xE2\x82\xAC"},
      {"utf-16 odd byte dropped",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       TextEncoding::Utf16Le, "a"},
      {"utf-16 pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextEncoding::Utf16Le, "\xF0\x9F\x98\x80"},
      {"utf-16 lone surrogate",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       TextEncoding::Utf16Le,
       "\xEF\xBF\xBD"
       "a"},
      {"bom only", "\xFF\xFE", TextEncoding::Utf16Le, ""},
  };
  for (const auto& c : cases) {
    TextEncoding got{};
    // DecodeText yields UTF-16, so it is turned back into UTF-8 to compare with the expected
    // bytes.
    const std::string text = plat::Utf16ToUtf8(plat::DecodeText(c.bytes, &got));
    EXPECT_EQ(got, c.encoding) << c.what;
    EXPECT_EQ(text, c.utf8) << c.what;
  }
}

struct SectionCase {
  const char* what;
  std::string file;
  Entries entries;
};

TEST(ProfileSection, ReadsEntriesAsThePlatformDoes) {
  // Lines end at CRLF, LF or a lone CR; key and value are trimmed; only the first '=' splits; ';'
  // comments; section names match without regard to case but are not trimmed; only the first
  // matching section is read.
  const SectionCase cases[] = {
      {"crlf", "[App]\r\n1=a\r\n2=b\r\n", {"1=a", "2=b"}},
      {"split at the first =", "[App]\n10093=Saved = OK\n", {"10093=Saved = OK"}},
      {"white space around key and value", "[App]\n \t 1000  =  Volt DIV  \n", {"1000=Volt DIV"}},
      {"empty value", "[App]\n1=\n", {"1="}},
      {"empty key", "[App]\n=x\n", {"=x"}},
      {"line without =", "[App]\njust text\n", {"just text"}},
      {"comment", "[App]\n;1=a\n  ; note\n2=b\n", {"2=b"}},
      {"# is no comment", "[App]\n#1=a\n", {"#1=a"}},
      {"empty lines", "[App]\n\n   \n\r\n1=a\n\n", {"1=a"}},
      {"CR alone ends a line", "[App]\r1=a\r2=b", {"1=a", "2=b"}},
      {"section name case", "[aPP]\n1=a\n", {"1=a"}},
      {"spaces inside brackets", "[ App ]\n1=a\n", {}},
      {"text after ] is ignored", "[App] trailing\n1=a\n", {"1=a"}},
      {"first of two sections", "[App]\n1=a\n[Other]\n2=b\n[APP]\n3=c\n", {"1=a"}},
      {"keys before any section", "0=x\n[App]\n1=a\n", {"1=a"}},
      {"unclosed header is a key", "[App]\n[Oops\n1=a\n", {"[Oops", "1=a"}},
      {"duplicates stay", "[App]\n1=a\n1=b\n", {"1=a", "1=b"}},
      {"NUL ends a value", std::string("[App]\n1=ab\0cd\n2=x\n", 18), {"1=ab", "2=x"}},
      {"no section", "1=a\n2=b\n", {}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Section(c.file), c.entries) << c.what;
}

TEST(ProfileSection, TooSmallBufferCutsTheLastEntry) {
  const std::string file = "[App]\na=1\nb=22\nc=333\n";
  // Buffer layout: "a=1\0b=22\0c=333\0\0" needs 16 characters.
  const std::pair<std::size_t, Entries> cases[] = {
      {16, {"a=1", "b=22", "c=333"}},
      {15, {"a=1", "b=22", "c=33"}},
      {11, {"a=1", "b=22"}},
      {10, {"a=1", "b=22"}},
      {9, {"a=1", "b=2"}},
      {6, {"a=1"}},
      {5, {"a=1"}},
      {3, {"a"}},
      {2, {}},
      {0, {}},
  };
  // An entry needs its own NUL plus the final one, and the last entry gets what is left: at 15 the
  // first two use 9, leaving 15 - 9 - 2 = 4 characters for "c=33"; a cut to zero characters drops
  // the entry.
  for (const auto& [size, want] : cases) EXPECT_EQ(Section(file, size), want) << size;
}

TEST(ProfileSection, BufferCountsUtf16Units) {
  // U+1F600 takes two UTF-16 units; U+00E9 one.
  const std::string file = "[App]\n1=\xC3\xA9\xF0\x9F\x98\x80z\n";
  // The entry is 6 units (2 + 1 + 2 + 1), so 8 holds it with both NULs; at 7 only 5 units fit,
  // which ends exactly after the two-unit character.
  EXPECT_EQ(Section(file, 8), Entries{"1=\xC3\xA9\xF0\x9F\x98\x80z"});
  EXPECT_EQ(Section(file, 7), Entries{"1=\xC3\xA9\xF0\x9F\x98\x80"});
}

TEST(ProfileString, LooksUpOneKey) {
  const auto data =
      plat::ProfileData::Parse("[App]\n8888=\"English\"\nQuote='x\nBare\n8888=second\nlong=abcdef\n[Other]\nk=v\n");
  // Double quotes around a value are removed, a single quote is kept, a line with no '=' is not a
  // key, the first of duplicate keys wins, and names match without regard to case; a size of 4
  // leaves room for 3 characters.
  EXPECT_EQ(plat::ProfileString(data, "App", "8888", "", 260), "English");
  EXPECT_EQ(plat::ProfileString(data, "app", "QUOTE", "", 260), "'x");
  EXPECT_EQ(plat::ProfileString(data, "App", "Bare", "dflt", 260), "dflt");
  EXPECT_EQ(plat::ProfileString(data, "App", "missing", "dflt", 260), "dflt");
  EXPECT_EQ(plat::ProfileString(data, "None", "k", "dflt", 260), "dflt");
  EXPECT_EQ(plat::ProfileString(data, "App", "long", "", 4), "abc");
  EXPECT_EQ(plat::ProfileString(data, "App", "long", "", 0), "");
  EXPECT_EQ(plat::ProfileString(data, "Other", "k", "", 260), "v");
}

TEST(ProfileFile, MissingOrUnreadableFileGivesNothing) {
  EXPECT_TRUE(plat::GetPrivateProfileSection("App", "/nonexistent/x.lug", 18000).empty());
  // A directory cannot be read as a profile, so it yields nothing, like a missing file.
  EXPECT_TRUE(plat::GetPrivateProfileSection("App", "/", 18000).empty());
  EXPECT_EQ(plat::GetPrivateProfileString("App", "8888", "d", "/nonexistent/x.lug", 260), "d");
  EXPECT_FALSE(plat::ProfileData::Load("/").has_value());
}

TEST(Utf16Units, PrefixNeverSplitsACharacter) {
  const std::string s =
      "a\xF0\x9F\x98\x80"
      "b";  // 1 + 2 + 1 units
  EXPECT_EQ(plat::Utf16Length(s), 4u);
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(s, 1), "a");
  // Two units would end inside the surrogate pair, so the prefix stops before it.
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(s, 2), "a");
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(s, 3), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(plat::Utf8PrefixUtf16Units(s, 99), s);
  EXPECT_EQ(plat::Utf8ToUtf16("\xFF"), std::u16string(1, u'\xFFFD'));
}

TEST(Resources, RegisteredBytesAreFoundByTypeAndId) {
  // Static, so the bytes outlive the registration; the lookup returns a view of these very bytes,
  // as the pointer comparison shows.
  static const unsigned char bytes[] = {1, 2, 3};
  EXPECT_FALSE(plat::FindResource("Test", 7).has_value());
  plat::RegisterResource("Test", 7, bytes);
  const auto found = plat::FindResource("Test", 7);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->data(), bytes);
  EXPECT_EQ(found->size(), 3u);
  EXPECT_FALSE(plat::FindResource("Test", 8).has_value());
  EXPECT_FALSE(plat::FindResource("Other", 7).has_value());
  // Once unregistered, the same type and id are no longer found.
  plat::UnregisterResource("Test", 7);
  EXPECT_FALSE(plat::FindResource("Test", 7).has_value());
}

}  // namespace
