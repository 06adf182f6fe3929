// Reading language files: names, sections, encodings, limits and bad files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/lang/inireader.h"
#include "testdir.h"

using Texts = std::vector<std::string>;

namespace {

// count stays -1 until a read sets it.
struct Section {
  Texts keys, values;
  int count = -1;
};

Section Read(const std::string& path) {
  Section s;
  s.count = CIniReader(path).ReadSection(s.keys, s.values);
  return s;
}

TEST(IniReader, ReadsTheAppSectionInFileOrder) {
  const Section s = Read(LangData("language/de.lug"));
  // Duplicate keys are kept in file order. A line without '=' gives an empty key with the whole
  // line as its value.
  EXPECT_EQ(s.keys,
            (Texts{"8888", "800", "80000", "80002", "10093", "10000", "10000", "1000", "80203040506", "", "10001"}));
  EXPECT_EQ(s.values, (Texts{"Deutsch", "&Datei", "&Verbinden#Strg+C", "--", "Saved = OK", "EIN", "AN", "Bandbreite",
                             "Tiefste Ebene", "Zeile ohne Gleichheitszeichen",
                             "Gr\xC3\xB6\xC3\x9F"
                             "e"}));
  EXPECT_EQ(s.count, 11);
}

TEST(IniReader, AppendsToWhatTheArraysHold) {
  Section s;
  s.keys = {"k"};
  s.values = {"v"};
  // The reader appends, and the return value is the arrays' size afterwards: one existing entry
  // plus one read gives 2.
  EXPECT_EQ(CIniReader(LangData("language/noname.lug")).ReadSection(s.keys, s.values), 2);
  EXPECT_EQ(s.keys, (Texts{"k", "10000"}));
}

TEST(IniReader, LanguageNameInEveryEncoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"language/de.lug", "Deutsch"},  // UTF-8
      {"language/Fr.lug",
       "Fran\xC3\xA7"
       "ais"},  // UTF-16 LE with mark
      {"files/utf16be.lug", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"},
      {"files/utf8bom.lug", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"},
      {"language/noname.lug", ""},  // no key 8888
      {"files/no-app.lug", ""},
      {"files/missing.lug", ""},
  };
  for (const auto& [file, name] : cases) EXPECT_EQ(CIniReader(LangData(file)).ReadLanguageName(), name) << file;
  // Latin-1 text arrives as UTF-8.
  EXPECT_EQ(Read(LangData("language/noname.lug")).values, Texts{"Caf\xC3\xA9"});
}

TEST(IniReader, LanguageNameIsCutAt259Characters) {
  TestDir dir;
  dir.Write("long.lug", "[App]\r\n8888=" + std::string(300, 'n') + "\r\n");
  // A 300-character name comes back as its first 259 characters.
  EXPECT_EQ(CIniReader((dir / "long.lug").string()).ReadLanguageName(), std::string(259, 'n'));
}

TEST(IniReader, EntryIsCutAfter799Characters) {
  const Section s = Read(LangData("files/long-entry.lug"));
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(s.keys[0], "10000");
  EXPECT_EQ(s.values[0].size(), 799u - 6u);  // "10000=" and 793 characters of the value
  EXPECT_EQ(s.values[0].substr(0, 3), "abc");
  EXPECT_EQ(s.keys[1], "10001");
  EXPECT_EQ(s.values[1], "after");
}

TEST(IniReader, SectionIsCutAt18000Characters) {
  // 2000 entries "1xxxx=vvvv" of 10 characters and a NUL: 22000 characters.
  std::string file = "[App]\r\n";
  for (int i = 0; i < 2000; ++i) file += std::to_string(10000 + i) + "=vvvv\r\n";
  Texts keys, values;
  // Parses in-memory bytes just as a file's contents would be parsed.
  const int n = CIniReader::ReadSectionFromBytes(file, keys, values);
  // 17998 characters of data: 1636 whole entries (17996) and "11" of the next.
  ASSERT_EQ(n, 1637);
  EXPECT_EQ(keys[1635], "11635");
  EXPECT_EQ(values[1635], "vvvv");
  // The cut entry "11" has no '=', so, like the line without one above, it becomes an empty key
  // holding the text.
  EXPECT_EQ(keys[1636], "");
  EXPECT_EQ(values[1636], "11");
}

TEST(IniReader, BadFilesGiveAnEmptyOrPartialTableNeverACrash) {
  const std::pair<const char*, int> cases[] = {
      {"files/truncated-utf16.lug", 1},  // the odd last byte is dropped, "8888=Cut" still reads
      {"files/no-app.lug", 0},
      {"files/missing.lug", 0},
      {"language", 0},  // a folder
  };
  for (const auto& [file, count] : cases) EXPECT_EQ(Read(LangData(file)).count, count) << file;
  const Section junk = Read(LangData("files/junk.lug"));
  EXPECT_EQ(junk.count, 0);  // no "[App]" in it

  Texts keys, values;
  // A 1 MiB value is cut to 793 characters, the same limit as for an entry read from a file.
  EXPECT_EQ(CIniReader::ReadSectionFromBytes("[App]\n10000=" + std::string(1 << 20, 'x'), keys, values), 1);
  EXPECT_EQ(values[0].size(), 793u);
  keys.clear(), values.clear();
  // The 12-byte literal keeps its NULs, and the entry before '=' reads as an empty key.
  EXPECT_EQ(CIniReader::ReadSectionFromBytes(std::string("[App]\n\0\0\0=\0\n", 12), keys, values), 1);
  EXPECT_EQ(keys, Texts{""});
}

}  // namespace
