// The language table: language files, loading, lookups, the built-in files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/lang/inireader.h"
#include "common/lang/langtable.h"
#include "platform/profile/profile.h"
#include "testdir.h"

using Texts = std::vector<std::string>;

namespace {

// Expected language names held as UTF-8 bytes and compared byte for byte.
const std::string kFrench =
    "Fran\xC3\xA7"
    "ais";
const std::string kSpanish =
    "Espa\xC3\xB1"
    "ol";

// Reads a file from the source tree under LANG_SOURCE_ROOT, for comparison with the embedded
// copies.
std::string SourceFile(const std::string& rel) { return ReadBytes(std::string(LANG_SOURCE_ROOT) + "/" + rel); }

// Copies the embedded bytes into a string so EXPECT_EQ can compare them with a file's contents.
std::string AsString(std::span<const unsigned char> s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// Points the per-user temporary folder at a private test folder.
class RuntimeDir {
 public:
  // Keeps any previous value so that the destructor can put it back; setenv is called with its
  // overwrite flag set.
  RuntimeDir() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  // Restores the old value, or removes the variable if there was none, so later tests see the
  // original environment.
  ~RuntimeDir() {
    if (old_)
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }

 private:
  TestDir dir_;
  std::optional<std::string> old_;
};

class LanguageFolder : public ::testing::Test {
 protected:
  // Each test starts with the fixture folder's four language files listed.
  void SetUp() override { table_.FindLanguageFiles(LangData("language")); }
  CLanguageTable table_;
};

TEST_F(LanguageFolder, ListsLugFilesSortedWithoutCase) {
  // es.lug lies in a sub-folder: listed with its path below the folder,
  // in its place by name.
  EXPECT_EQ(table_.GetLanguageFiles(), (Texts{"de.lug", "sub/es.lug", "Fr.lug", "noname.lug"}));
  // The folder comes back with a trailing '/'.
  EXPECT_EQ(table_.GetLanguageFolder(), LangData("language") + "/");
}

TEST_F(LanguageFolder, NamesComeFromKey8888OrTheFileName) {
  // Negative indices name the default, "English". An index past the end uses the last file. A file
  // without key 8888 is named after its file name, as "noname" is.
  const std::pair<int, std::string> cases[] = {
      {-1, "English"}, {-7, "English"}, {0, "Deutsch"}, {1, kSpanish},
      {2, kFrench},    {3, "noname"},   {4, "noname"},  {1000, "noname"},
  };
  for (const auto& [i, name] : cases) EXPECT_EQ(table_.GetLanguageName(i), name) << i;
}

TEST_F(LanguageFolder, FilePathUsesTheLastFileBeyondTheList) {
  // Negative indices fall back to this path.
  table_.SetDefaultFilePath("/tmp/default.lug");
  const std::string folder = LangData("language/");
  EXPECT_EQ(table_.GetLanguageFilePath(0), folder + "de.lug");
  EXPECT_EQ(table_.GetLanguageFilePath(1), folder + "sub/es.lug");
  EXPECT_EQ(table_.GetLanguageFilePath(2), folder + "Fr.lug");
  // 99 is past the four files, so the last file's path is used.
  EXPECT_EQ(table_.GetLanguageFilePath(99), folder + "noname.lug");
  EXPECT_EQ(table_.GetLanguageFilePath(-1), "/tmp/default.lug");
  EXPECT_EQ(table_.GetLanguageFilePath(-99), "/tmp/default.lug");
}

TEST_F(LanguageFolder, StoredIndexIsClampedAtBothEnds) {
  // The index is clamped to -1 through count-1; with four files, 4 and INT32_MAX become 3.
  const std::pair<int, int> cases[] = {{-1, -1}, {-2, -1}, {INT32_MIN, -1}, {0, 0}, {3, 3}, {4, 3}, {INT32_MAX, 3}};
  for (const auto& [stored, used] : cases) {
    table_.SetCurrentIndex(stored);
    EXPECT_EQ(table_.GetCurrentIndex(), used) << stored;
  }
  CLanguageTable empty;
  // With no files, the upper bound is below -1, so any index, even 5, clamps to -1.
  empty.FindLanguageFiles("/nonexistent/language");
  empty.SetCurrentIndex(5);
  EXPECT_EQ(empty.GetCurrentIndex(), -1);
}

TEST_F(LanguageFolder, LoadFillsTheTableAndAppendsTheLanguageKeys) {
  table_.SetCurrentIndex(0);
  EXPECT_EQ(table_.Load(), 1);
  EXPECT_EQ(table_.GetText(10093), "Saved = OK");
  // de.lug holds two 10000 entries; the lookup returns the earlier one.
  EXPECT_EQ(table_.GetText(10000), "EIN");  // the first of two wins
  EXPECT_EQ(table_.GetText(1000), "Bandbreite");
  EXPECT_EQ(table_.GetText(80000), "&Verbinden#Strg+C");  // "#" stays outside menus
  // Only the [App] section is read.
  EXPECT_EQ(table_.GetText(10002), "");                   // in another section
  EXPECT_EQ(table_.GetText(4242), "");
  const auto t = table_.GetSnapshot();
  // After the file's own entries, Load appends one key per listed file, 8030402 to 8030405 for
  // files 0 to 3, each holding that file's language name.
  const Texts generated_keys(t->keys.end() - 4, t->keys.end());
  const Texts generated_values(t->values.end() - 4, t->values.end());
  EXPECT_EQ(generated_keys, (Texts{"8030402", "8030403", "8030404", "8030405"}));
  EXPECT_EQ(generated_values, (Texts{"Deutsch", kSpanish, kFrench, "noname"}));

  // Switching replaces everything.
  table_.SetCurrentIndex(2);
  table_.Load();
  EXPECT_EQ(table_.GetText(10000), "MARCHE");
  EXPECT_EQ(table_.GetText(10093), "");
  // Fr.lug gives 3 entries of its own plus the 4 generated keys, and none of de.lug's remain.
  EXPECT_EQ(table_.GetSnapshot()->keys.size(), 3u + 4u);

  // The file of the sub-folder loads from there.
  table_.SetCurrentIndex(1);
  table_.Load();
  // sub/es.lug holds a single entry, plus the same 4 generated keys.
  EXPECT_EQ(table_.GetSnapshot()->keys.size(), 1u + 4u);
  EXPECT_EQ(table_.GetText(8888), kSpanish);
}

// Files in sub-folders, at any depth, are listed with their path below the
// language folder and named and loaded from their own file; files of the
// same name in different folders are two languages. A listed file gone
// before its load gives only the generated keys.
TEST(LanguageTable, FilesOfSubFoldersOpenFromTheirOwnFolder) {
  TestDir dir;
  dir.Write("x.lug", "[App]\r\n8888=Root\r\n10093=in the folder\r\n");
  dir.Write("sub/x.lug", "[App]\r\n8888=Sub\r\n10093=in sub\r\n");
  dir.Write("sub/deeper/y.lug", "[App]\r\n10093=deep down\r\n");
  dir.Write("sub/deeper/gone.lug", "[App]\r\n8888=Gone\r\n");
  CLanguageTable table;
  table.FindLanguageFiles(dir.path().string());
  // The list is sorted by file name alone, so sub/deeper/gone.lug comes first, and the two x.lug
  // keep the order they were found in: root before sub.
  EXPECT_EQ(table.GetLanguageFiles(), (Texts{"sub/deeper/gone.lug", "x.lug", "sub/x.lug", "sub/deeper/y.lug"}));
  const std::string folder = dir.path().string() + "/";
  EXPECT_EQ(table.GetLanguageFilePath(2), folder + "sub/x.lug");
  EXPECT_EQ(table.GetLanguageFilePath(3), folder + "sub/deeper/y.lug");
  // Without key 8888 the name is the file's own name, not its path.
  EXPECT_EQ(table.GetLanguageName(3), "y");
  const std::pair<int, const char*> loads[] = {{1, "in the folder"}, {2, "in sub"}, {3, "deep down"}};
  for (const auto& [index, text] : loads) {
    table.SetCurrentIndex(index);
    ASSERT_EQ(table.Load(), 1);
    EXPECT_EQ(table.GetText(10093), text) << index;
  }
  const auto t = table.GetSnapshot();
  // The generated names follow list order, and y.lug, having no key 8888, contributes its file
  // name "y".
  EXPECT_EQ(Texts(t->values.end() - 4, t->values.end()), (Texts{"Gone", "Root", "Sub", "y"}));

  // The file stays listed after it is removed, so loading index 0 yields only the 4 generated
  // keys.
  std::filesystem::remove(dir / "sub/deeper/gone.lug");
  table.SetCurrentIndex(0);
  table.Load();
  EXPECT_EQ(table.GetSnapshot()->keys.size(), 4u);
  EXPECT_EQ(table.GetText(8888), "");
}

TEST(LanguageTable, MissingFolderAndMissingDefaultGiveAnEmptyTable) {
  CLanguageTable table;
  table.FindLanguageFiles("/nonexistent/language/");
  // With no files, index 0 has no name, while -1 still names the default.
  EXPECT_EQ(table.GetLanguageFileCount(), 0);
  EXPECT_EQ(table.GetLanguageName(0), "");
  EXPECT_EQ(table.GetLanguageName(-1), "English");
  table.SetCurrentIndex(3);
  // Index 3 clamps to -1, the default path, which is not set here. Load still returns 1, and since
  // no files are listed nothing is generated.
  EXPECT_EQ(table.Load(), 1);
  EXPECT_TRUE(table.GetSnapshot()->keys.empty());
  EXPECT_EQ(table.GetText(8888), "");
}

namespace {

// Which control ids the table gives which texts (nullopt: none, the
// control keeps its own).
void ExpectControlTexts(const CLanguageTable& table,
                        const std::vector<std::pair<int, std::optional<std::string>>>& cases) {
  // Records the last text set; "resource" stands for the control's own text when none is applied.
  struct Window : ITextWindow {
    std::string text = "resource";
    void SetText(const std::string& t) override { text = t; }
  };
  for (const auto& [id, text] : cases) {
    Window w;
    // TranslateControl returns whether it set a text.
    EXPECT_EQ(table.TranslateControl(&w, id), text.has_value()) << id;
    EXPECT_EQ(w.text, text.value_or("resource")) << id;
  }
}

}  // namespace

TEST(LanguageTable, ControlsMatchTheKeysLeadingDigits) {
  TestDir dir;
  // A key's leading number is parsed: "01001" matches 1001, "1002x" matches 1002, and signed keys
  // match negative or positive ids. "abc" has no number and matches nothing, not even id 0.
  dir.Write("t.lug",
            "[App]\r\n8888=T\r\nabc=no digits\r\n01001=Volt DIV\r\n1002x=Invert\r\n"
            "99999999999999999999=overflow\r\n-5=minus\r\n+7=plus\r\n");
  CLanguageTable table;
  table.SetDefaultFilePath((dir / "t.lug").string());
  table.Load();
  ExpectControlTexts(table, {
                                {1001, "Volt DIV"},
                                {1002, "Invert"},
                                {-5, "minus"},
                                {7, "plus"},
                                {0, std::nullopt},
                                {8888, "T"},
                                {-1, std::nullopt},
                                {INT32_MAX, std::nullopt},  // an overflowing key matches nothing
                            });
  // A null window is refused.
  EXPECT_FALSE(table.TranslateControl(nullptr, 1001));
  // GetText compares the whole key.
  EXPECT_EQ(table.GetText(1001), "");
}

// A key's number is one sign and the digits up to the first other
// character, and reaches both ends of the id range.
TEST(LanguageTable, ControlKeysAtTheIntegerExtremes) {
  TestDir dir;
  // "1.5" matches id 1, "+-13" has no number, and the 64-bit minimum lies outside the int range
  // and matches no id, not even 0.
  dir.Write("t.lug",
            "[App]\r\n-2147483648=min\r\n2147483647=max\r\n1.5=dot\r\n+-13=signs\r\n"
            "-9223372036854775808=low\r\n");
  CLanguageTable table;
  table.SetDefaultFilePath((dir / "t.lug").string());
  table.Load();
  ExpectControlTexts(table, {
                                {INT32_MIN, "min"},
                                {INT32_MAX, "max"},
                                {1, "dot"},
                                {13, std::nullopt},
                                {-13, std::nullopt},
                                {0, std::nullopt},
                            });
}

TEST(LanguageTable, DialogChildrenAreTranslatedById) {
  CLanguageTable table;
  table.SetDefaultFilePath(LangData("language/de.lug"));
  table.Load();
  // A stub dialog that exposes its children by index for TranslateDialog to walk.
  struct Dialog : ITranslatableDialog {
    struct Child : ITextWindow {
      int id;
      std::string text;
      Child(int i, std::string t) : id(i), text(std::move(t)) {}
      void SetText(const std::string& t) override { text = t; }
    };
    // Ids -1 and 1050 have no key in de.lug, so those children keep their text.
    std::vector<Child> children{{1000, "BandWidth Limit"}, {-1, "static"}, {1050, "Peak-Peak"}, {10001, "x"}};
    int GetChildCount() const override { return static_cast<int>(children.size()); }
    int GetChildId(int i) const override { return children[static_cast<std::size_t>(i)].id; }
    ITextWindow* GetChild(int i) override { return &children[static_cast<std::size_t>(i)]; }
  } dialog;
  // TranslateDialog returns 1 here; the children's texts are checked below.
  EXPECT_EQ(table.TranslateDialog(dialog), 1);
  Texts texts;
  for (const auto& c : dialog.children) texts.push_back(c.text);
  EXPECT_EQ(texts, (Texts{"Bandbreite", "static", "Peak-Peak",
                          "Gr\xC3\xB6\xC3\x9F"
                          "e"}));
}

// ---- the built-in default files ---------------------------------------------

TEST(BuiltInLanguage, EmbeddedBytesAreTheSourceFiles) {
  const std::string scope = SourceFile("scope/ui/res/default.lug");
  const std::string editor = SourceFile("editor/res/default.lug");
  ASSERT_FALSE(scope.empty());
  ASSERT_FALSE(editor.empty());
  // The embedded bytes must match the source files exactly.
  EXPECT_EQ(AsString(BuiltInLanguageFile(LanguageProgram::Scope)), scope);
  EXPECT_EQ(AsString(BuiltInLanguageFile(LanguageProgram::Editor)), editor);
  for (const std::string* file : {&scope, &editor}) {
    // Each built-in file starts with the [App] header and ends with CRLF.
    EXPECT_EQ(file->substr(0, 7), "[App]\r\n");
    EXPECT_EQ(file->substr(file->size() - 2), "\r\n");
    for (std::size_t i = 0; i < file->size(); ++i)
      if ((*file)[i] == '\n') {
        // i - 1 never goes below 0 here because byte 0 was just checked to be '['.
        ASSERT_EQ((*file)[i - 1], '\r') << i;
      }
  }
}

TEST(BuiltInLanguage, HoldsTheProgramsTexts) {
  struct Case {
    LanguageProgram program;
    int count;
    std::vector<std::pair<std::string, std::string>> samples;
  };
  // Per program: the total entry count, the fixed first and last keys, and sample values that must
  // be present.
  const Case cases[] = {
      {LanguageProgram::Scope,
       254,
       {{"8888", "English"},
        {"800", "&File"},
        {"802020103", "CH4"},
        {"80304", "Language"},
        {"8030400", "Default(English)"},
        {"336", "Communication Type"},
        {"10093", "The image saved successfully!"},
        {"10099", "The Data saved failed!"},
        {"10100", "The page could not be printed."},
        {"10110", "The document %1 could not be saved."},
        {"10113", "%1 already exists."},
        {"10115", "This is not a regular file (a folder, a device or a pipe)."},
        {"10151", "The device answered but sent no setup. The device is not connected!"},
        {"32870", "Wave Gen"}}},
      {LanguageProgram::Editor,
       89,
       {{"8888", "English"},
        {"80104", "Lanuage"},
        {"8010400", "Default(English)"},
        {"311", "Waveform data Download"},
        {"10013", "Cursor at"},
        {"10100", "The page could not be printed."},
        {"10115", "This is not a regular file (a folder, a device or a pipe)."},
        {"10116", "The help file %1 could not be opened."},
        {"10121", "Line %1: %2."},
        {"10130", "Sample %1 holds the code %2; the generator takes codes 0 to 4095."},
        {"10144", "Cancel"},
        {"32801", "Default Setup"}}},
  };
  for (const auto& c : cases) {
    Texts keys, values;
    EXPECT_EQ(CIniReader::ReadSectionFromBytes(AsString(BuiltInLanguageFile(c.program)), keys, values), c.count);
    ASSERT_EQ(keys.front(), "8888");
    ASSERT_EQ(keys.back(), c.program == LanguageProgram::Scope ? "32870" : "32801");
    for (const auto& [key, value] : c.samples) {
      std::size_t i = 0;
      while (i < keys.size() && keys[i] != key) ++i;
      ASSERT_LT(i, keys.size()) << key;
      EXPECT_EQ(values[i], value) << key;
    }
  }
}

TEST(BuiltInLanguage, EachProgramWritesItsOwnFileUnchanged) {
  // Redirects the runtime folder so that the extracted files land in the test folder.
  RuntimeDir runtime;
  // The resources must be registered before ExtractDefaultLanguage can find them.
  RegisterBuiltInLanguage(LanguageProgram::Scope);
  RegisterBuiltInLanguage(LanguageProgram::Editor);
  CLanguageTable scope(LanguageProgram::Scope);
  CLanguageTable editor(LanguageProgram::Editor);
  // Writes the registered bytes to a file in the runtime folder and records that file as the
  // default path.
  scope.ExtractDefaultLanguage();
  editor.ExtractDefaultLanguage();
  EXPECT_EQ(scope.GetDefaultFilePath(), (runtime / "brisolt-default.lug").string());
  EXPECT_EQ(editor.GetDefaultFilePath(), (runtime / "quennet-default.lug").string());
  EXPECT_EQ(ReadBytes(scope.GetDefaultFilePath()), SourceFile("scope/ui/res/default.lug"));
  EXPECT_EQ(ReadBytes(editor.GetDefaultFilePath()), SourceFile("editor/res/default.lug"));

  // With no files listed, the index clamps to -1 and Load reads the extracted default file.
  scope.FindLanguageFiles("/nonexistent/");
  scope.Load();
  EXPECT_EQ(scope.GetText(10005), "No instrument was connected");
  editor.Load();
  EXPECT_EQ(editor.GetText(10005), "Successfully import waveform data!");
  // Removes both registrations so that later tests start without them.
  plat::UnregisterResource(kLanguageResourceType, 352);
  plat::UnregisterResource(kLanguageResourceType, 322);
}

TEST(BuiltInLanguage, WithoutTheResourceOrAFolderThePathStaysEmpty) {
  RuntimeDir runtime;
  plat::UnregisterResource(kLanguageResourceType, 352);
  CLanguageTable table;
  table.ExtractDefaultLanguage();
  // With no resource registered, no path is set and no file is written.
  EXPECT_EQ(table.GetDefaultFilePath(), "");
  EXPECT_FALSE(std::filesystem::exists(runtime / "brisolt-default.lug"));

  static const unsigned char nothing[1] = {0};
  // An empty resource also leaves the path empty.
  plat::RegisterResource(kLanguageResourceType, 352, std::span<const unsigned char>(nothing, 0));
  table.ExtractDefaultLanguage();
  EXPECT_EQ(table.GetDefaultFilePath(), "");

  // A write that fails (a folder in the way) leaves the path empty.
  RegisterBuiltInLanguage(LanguageProgram::Scope);
  // A folder under the target name makes the write fail.
  std::filesystem::create_directory(runtime / "brisolt-default.lug");
  table.ExtractDefaultLanguage();
  EXPECT_EQ(table.GetDefaultFilePath(), "");
  plat::UnregisterResource(kLanguageResourceType, 352);
}

// ---- the process-wide lookup -------------------------------------------------

TEST(GetLanguageString, FollowsTheMainTable) {
  // No table is registered, so every lookup yields an empty string.
  EXPECT_EQ(GetLanguageString(10093), "");  // no main window yet
  {
    CLanguageTable table;
    table.SetDefaultFilePath(LangData("language/de.lug"));
    table.Load();
    // GetLanguageString now reads from this table, until the table is destroyed at the end of the
    // block.
    SetMainLanguageTable(&table);
    EXPECT_EQ(GetLanguageString(10093), "Saved = OK");
    EXPECT_EQ(GetLanguageString(4242), "");
  }
  // The table unregisters itself when it goes.
  EXPECT_EQ(GetLanguageString(10093), "");
}

TEST(GetLanguageString, AnotherThreadSeesOneWholeLanguage) {
  CLanguageTable table;
  table.FindLanguageFiles(LangData("language"));
  SetMainLanguageTable(&table);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  // The reader runs while the main thread keeps reloading. Any mix of two languages, or keys and
  // values of different lengths within one snapshot, counts as bad.
  std::thread reader([&] {
    while (!stop.load()) {
      const std::string name = GetLanguageString(8888);
      // Before the first Load the table is empty, so "" is also an accepted name.
      if (name != "" && name != "Deutsch" && name != kFrench) ++bad;
      const auto t = table.GetSnapshot();
      if (t->keys.size() != t->values.size()) ++bad;
      std::string first;
      for (std::size_t i = 0; i < t->keys.size(); ++i)
        if (t->keys[i] == "800") {
          first = t->values[i];
          break;
        }
      // "&Datei" has 6 characters and "&Fichier" has 8; a longer text would not be either
      // language's value.
      if (table.GetText(800).size() > 8) ++bad;
      if (!t->keys.empty() && first != "&Datei" && first != "&Fichier") ++bad;
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Alternates between de.lug (0) and Fr.lug (2), replacing the whole table each time.
    table.SetCurrentIndex(i % 2 == 0 ? 0 : 2);
    table.Load();
  }
  stop = true;
  reader.join();
  // Clears the process-wide table before the local one goes away.
  SetMainLanguageTable(nullptr);
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
