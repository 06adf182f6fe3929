// The recursive file finder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/lang/filefindext.h"
#include "common/lang/inireader.h"
#include "common/lang/langtable.h"
#include "testdir.h"
#include "testsupport/special_files.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

Names Find(const std::string& folder, const std::string& ext, bool* ok = nullptr) {
  CFileFindExt finder;
  const bool r = finder.Search(folder, ext);
  if (ok) *ok = r;
  return finder.Results();
}

TEST(FileFindExt, MatchesTheLastThreeCharactersWithoutCase) {
  TestDir dir;
  for (const char* name : {"de.lug", "readme.LUG", "plug", "x.lugx", "lu", "a.txt", ".lug"}) dir.Write(name, "x");
  EXPECT_EQ(Find(dir.path(), "*.lug"), (Names{".lug", "de.lug", "plug", "readme.LUG"}));
  EXPECT_EQ(Find(dir.path(), "*.*"), (Names{".lug", "a.txt", "de.lug", "lu", "plug", "readme.LUG", "x.lugx"}));
}

TEST(FileFindExt, SearchesSubFoldersAndListsNamesOnly) {
  TestDir dir;
  dir.Write("b.lug", "x");
  dir.Write("A.lug", "x");
  dir.Write("sub/a2.lug", "x");
  dir.Write("sub/deeper/still/b.lug", "x");
  dir.Write("other/none.txt", "x");
  const Names want{"A.lug", "a2.lug", "b.lug", "b.lug"};
  EXPECT_EQ(Find(dir.path(), "*.lug"), want);
  EXPECT_EQ(Find(dir.path().string() + "/", "*.lug"), want);
  // Beside the names, each file's path below the folder, in the same order.
  CFileFindExt finder;
  ASSERT_TRUE(finder.Search(dir.path().string() + "/", "*.lug"));
  EXPECT_EQ(finder.Paths(), (Names{"A.lug", "sub/a2.lug", "b.lug", "sub/deeper/still/b.lug"}));
  EXPECT_EQ(finder.PathOf(1), "sub/a2.lug");
  // A second search appends to both; Clear empties both.
  ASSERT_TRUE(finder.Search(dir.path().string() + "/sub", "*.lug"));
  EXPECT_EQ(finder.Results(), (Names{"A.lug", "a2.lug", "a2.lug", "b.lug", "b.lug", "b.lug"}));
  EXPECT_EQ(finder.Paths(),
            (Names{"A.lug", "sub/a2.lug", "a2.lug", "b.lug", "sub/deeper/still/b.lug", "deeper/still/b.lug"}));
  finder.Clear();
  EXPECT_TRUE(finder.Results().empty());
  EXPECT_TRUE(finder.Paths().empty());
}

TEST(FileFindExt, SortsWithoutCaseAndKeepsEqualNamesInOrder) {
  CFileFindExt finder;
  finder.Results() = {"b.lug", "A.lug", "a2.lug", "_x.lug", "B.lug", "Z", "a"};
  finder.SortResults();
  // '_' sorts before the letters because the names compare in lower case.
  EXPECT_EQ(finder.Results(), (Names{"_x.lug", "a", "A.lug", "a2.lug", "b.lug", "B.lug", "Z"}));
}

TEST(FileFindExt, MissingFolderGivesNothingAndSucceeds) {
  bool ok = false;
  EXPECT_TRUE(Find("/nonexistent/language/", "*.lug", &ok).empty());
  EXPECT_TRUE(ok);
  TestDir dir;
  dir.Write("file.lug", "x");
  EXPECT_TRUE(Find((dir / "file.lug").string(), "*.lug", &ok).empty());
  EXPECT_TRUE(ok);
}

TEST(FileFindExt, DoesNotFollowFolderLinks) {
  TestDir dir;
  TestDir outside;
  outside.Write("secret.lug", "x");
  dir.Write("a/in.lug", "x");
  dir.Write("target.lug", "x");
  fs::create_directory_symlink(dir.path(), dir / "a/loop");       // a cycle
  fs::create_directory_symlink(outside.path(), dir / "outside");  // out of the tree
  fs::create_symlink(dir / "target.lug", dir / "link.lug");       // a link to a file is a file
  fs::create_symlink(dir / "gone", dir / "dangling.lug");
  EXPECT_EQ(Find(dir.path(), "*.lug"), (Names{"dangling.lug", "in.lug", "link.lug", "target.lug"}));
}

TEST(FileFindExt, TooManyPendingFoldersStopsWithAMessage) {
  // The ring keeps one slot free; the folder being read holds another.
  for (const int folders : {CFileFindExt::kQueueSlots - 2, CFileFindExt::kQueueSlots - 1}) {
    TestDir dir;
    dir.Write("top.lug", "x");
    for (int i = 0; i < folders; ++i) fs::create_directory(dir / ("d" + std::to_string(i)));
    CFileFindExt finder;
    std::vector<std::string> shown;
    finder.SetMessageHandler([&](const std::string& m) { shown.push_back(m); });
    const bool ok = finder.Search(dir.path(), "*.lug");
    if (folders == CFileFindExt::kQueueSlots - 2) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(shown, Names{"Too more folders in the same path!"});
    }
  }
}

}  // namespace

namespace {

// A pipe or a device under a language file's name is neither listed nor
// read: the list leaves it out and says so, and a reader handed its name
// reads nothing, at once.
TEST(FileFindExt, SpecialFilesAreLeftOutAndNamed) {
  TestDir dir;
  dir.Write("de.lug", "[App]\r\n8888=Deutsch\r\n");
  const auto special = testsupport::MakeSpecialFiles(dir.path().string(), ".lug");
  if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
  CFileFindExt finder;
  std::vector<std::string> messages;
  finder.SetMessageHandler([&](const std::string& text) { messages.push_back(text); });
  EXPECT_TRUE(finder.Search(dir.path().string(), "*.lug"));
  EXPECT_EQ(finder.Results(), (Names{"de.lug"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("not regular files"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("fifo.lug"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("zero.lug"), std::string::npos) << messages[0];

  for (const auto& s : special) {
    std::vector<std::string> keys, values;
    EXPECT_EQ(CIniReader(s.path).ReadSection(keys, values), 0) << s.kind;
    EXPECT_EQ(CIniReader(s.path).ReadLanguageName(), "") << s.kind;
    CLanguageTable table;
    table.SetDefaultFilePath(s.path);
    table.Load();  // returns at once, with nothing read
  }
}

}  // namespace
