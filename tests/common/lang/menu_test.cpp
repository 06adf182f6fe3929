// Menu keys and positions, and relabelling a menu tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/lang/langtable.h"
#include "testdir.h"

namespace {

// A menu tree as the programs' menus present it.
struct FakeMenu : ITranslatableMenu {
  // One entry of the fake menu. A plain item has no submenu, a separator gets id 0, and a popup
  // gets id 0xFFFFFFFF and owns its submenu. The tests expect an item added by Separator() to keep
  // its text after relabelling.
  struct Item {
    std::uint32_t id;
    std::string text;
    std::unique_ptr<FakeMenu> sub;
  };
  std::vector<Item> items;

  FakeMenu& Add(std::uint32_t id, std::string text) {
    items.push_back({id, std::move(text), nullptr});
    return *this;
  }
  FakeMenu& Separator() { return Add(0, "--sep--"); }
  FakeMenu& Popup(std::string text) {
    // Returns the new submenu so that later Add calls chain into it. The submenu lives on the
    // heap, so a reference kept by a caller stays valid when later pushes grow this vector.
    items.push_back({0xFFFFFFFFu, std::move(text), std::make_unique<FakeMenu>()});
    return *items.back().sub;
  }
  int GetItemCount() const override { return static_cast<int>(items.size()); }
  // Uses at(), so an out-of-range position throws here, while GetSubMenu and SetItemText return
  // nullptr or false for it.
  std::uint32_t GetItemId(int p) const override { return items.at(static_cast<std::size_t>(p)).id; }
  ITranslatableMenu* GetSubMenu(int p) override {
    if (p < 0 || p >= GetItemCount()) return nullptr;
    return items[static_cast<std::size_t>(p)].sub.get();
  }
  bool SetItemText(int p, const std::string& t) override {
    if (p < 0 || p >= GetItemCount()) return false;
    items[static_cast<std::size_t>(p)].text = t;
    return true;
  }
  // Follows every index but the last through submenus, then returns the last item's text. The path
  // must be non-empty, and each earlier index must name a popup. For example, {1, 0, 1} reads
  // View, then Save as Image, then its item 1.
  const std::string& Text(std::vector<int> path) const {
    const FakeMenu* m = this;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) m = m->items.at(static_cast<std::size_t>(path[i])).sub.get();
    return m->items.at(static_cast<std::size_t>(path.back())).text;
  }
};

// A key is 8 followed by one two-digit position per level, for one to five levels. For example,
// 8010200 drops the 8 and splits "01 02 00" into {1, 2, 0}. Any other digit count, first digit or
// sign gives an empty list.
TEST(MenuKeys, KeyNamesPositionsFromTheMenuBarDown) {
  const std::pair<std::int64_t, std::vector<int>> cases[] = {
      {800, {0}},
      {803, {3}},
      {899, {99}},
      {80000, {0, 0}},
      {80304, {3, 4}},
      {8010200, {1, 2, 0}},
      {8030400, {3, 4, 0}},
      {802020103, {2, 2, 1, 3}},
      {80203040506, {2, 3, 4, 5, 6}},
      {89999999999, {99, 99, 99, 99, 99}},
      // no menu keys
      {0, {}},
      {-800, {}},
      {799, {}},
      {900, {}},
      {1000, {}},
      {8000, {}},
      {90000, {}},
      {800000, {}},
      {100000000000, {}},
      {800000000000, {}},
      {INT64_MAX, {}},
      {INT64_MIN, {}},
  };
  for (const auto& [key, positions] : cases) EXPECT_EQ(MenuKeyPositions(key), positions) << key;
}

// Builds one key per path by appending each position as two digits. For example, with levels 2 and
// a = 42, the positions are 42 and (42 + 17) % 100 = 59, so the key goes 8 → 842 → 84259.
TEST(MenuKeys, EveryPathRoundTripsThroughItsKey) {
  for (int levels = 1; levels <= 5; ++levels) {
    for (int a : {0, 1, 42, 99}) {
      std::vector<int> path;
      std::int64_t key = 8;
      for (int l = 0; l < levels; ++l) {
        const int p = (a + 17 * l) % 100;
        path.push_back(p);
        key = key * 100 + p;
      }
      EXPECT_EQ(MenuKeyPositions(key), path) << key;
    }
  }
}

class MenuTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    // A '#' in a text is expected to come out as a tab. The file lists 80100 twice, and the first
    // entry is the one expected to win.
    dir_.Write("m.lug",
               "[App]\r\n"
               "800=&Datei\r\n"
               "80000=&Verbinden#Strg+C\r\n"
               "80001=#Mitte#\r\n"
               "80002=Trenner\r\n"  // a separator: never relabelled
               "801=&Ansicht\r\n"   // a popup keeps its items
               "8010000=Normal\r\n"
               "80100=Bild\r\n"
               "80100=zweites\r\n"  // the first key wins
               "8010001=Invers\r\n"
               "80203040506=Tief\r\n"       // fifth level
               "8020304050600=Zu tief\r\n"  // sixth level: not looked at
               "80299=Position 99\r\n"
               "80400=Nicht da\r\n");  // no such menu
    // The path has to be set before Load reads the table.
    table_.SetDefaultFilePath((dir_ / "m.lug").string());
    table_.Load();

    FakeMenu& file = bar_.Popup("&File");
    file.Add(1, "&Connect").Add(2, "&Export Data").Separator().Add(3, "&Exit");
    FakeMenu& view = bar_.Popup("&View");
    FakeMenu& image = view.Popup("Save as Image");
    image.Add(10, "Normal").Add(11, "Inverse");
    FakeMenu& acquire = bar_.Popup("&Acquire");
    for (int i = 0; i < 3; ++i) acquire.Add(20 + i, "a" + std::to_string(i));
    FakeMenu& l2 = acquire.Popup("l2");  // position 3
    for (int i = 0; i < 4; ++i) l2.Add(30, "b");
    FakeMenu& l3 = l2.Popup("l3");  // position 4
    for (int i = 0; i < 5; ++i) l3.Add(40, "c");
    FakeMenu& l4 = l3.Popup("l4");  // position 5
    for (int i = 0; i < 6; ++i) l4.Add(50, "d");
    FakeMenu& l5 = l4.Popup("l5");  // position 6
    l5.Add(60, "deep");
    // Acquire already holds a0–a2 and l2 at positions 0–3, so these fill positions 4 to 98.
    for (int i = 4; i < 99; ++i) acquire.Add(70, "x");
    acquire.Add(71, "at 99");   // position 99
    acquire.Add(72, "at 100");  // position 100 has no key
  }
  TestDir dir_;
  CLanguageTable table_;
  FakeMenu bar_;
};

TEST_F(MenuTranslation, RelabelsItemsByPositionKeys) {
  table_.TranslateMenu(bar_);
  const std::pair<std::vector<int>, std::string> cases[] = {
      {{0}, "&Datei"},           {{0, 0}, "&Verbinden\tStrg+C"},
      {{0, 1}, "\tMitte\t"},     {{0, 2}, "--sep--"},
      {{0, 3}, "&Exit"},         {{1}, "&Ansicht"},
      {{1, 0}, "Bild"},          {{1, 0, 0}, "Normal"},
      {{1, 0, 1}, "Invers"},     {{2}, "&Acquire"},
      {{2, 3, 4, 5, 6}, "Tief"}, {{2, 3, 4, 5, 6, 0}, "deep"},
      {{2, 99}, "Position 99"},  {{2, 100}, "at 100"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(bar_.Text(path), text) << ::testing::PrintToString(path);
  ASSERT_NE(bar_.items[1].sub, nullptr);
  // Relabelling the popup at 80100 changes only its text. Its submenu keeps both of its items.
  EXPECT_EQ(bar_.items[1].sub->items[0].sub->items.size(), 2u);
}

TEST_F(MenuTranslation, PositionAbove99NeverReachesAnotherItem) {
  // Position 100 of popup 2 would make key 80300 = item 0 of popup 3.
  FakeMenu& about = bar_.Popup("A&bout");
  about.Separator();
  // Overwrites the file that SetUp's path still points to, so the next Load replaces the table
  // with these two keys.
  dir_.Write("m.lug", "[App]\r\n80300=wrong\r\n80200=a0\r\n");
  table_.Load();
  table_.TranslateMenu(bar_);
  EXPECT_EQ(bar_.Text({3, 0}), "--sep--");
  EXPECT_EQ(bar_.Text({2, 0}), "a0");
}

TEST_F(MenuTranslation, SingleItemAndKeysThatNameNoItem) {
  // Relabels one item of the given submenu from the given key. The popup's own label stays
  // "&File".
  table_.TranslateMenuItem(bar_, *bar_.items[0].sub, 0, 80000);
  EXPECT_EQ(bar_.Text({0, 0}), "&Verbinden\tStrg+C");
  EXPECT_EQ(bar_.Text({0}), "&File");
  table_.TranslateMenuItem(bar_, *bar_.items[0].sub, 2, 80002);  // separator
  EXPECT_EQ(bar_.Text({0, 2}), "--sep--");
  table_.TranslateMenuItem(bar_, *bar_.items[0].sub, 9, 80009);  // no such position
  // None of these keys reaches an item. 80400 names bar position 4, which does not exist. 80099
  // and 8009900 name File position 99. 8000099 and 80001000000 pass through File items that are
  // not popups. 799 and -1 are not keys.
  for (std::int64_t key : {80400LL, 80099LL, 8000099LL, 80001000000LL, 8009900LL, 799LL, -1LL})
    EXPECT_FALSE(SetMenuItemTextByKey(bar_, key, "x")) << key;
  // 8010001 goes View (1), then Save as Image (0), then Inverse (1).
  EXPECT_TRUE(SetMenuItemTextByKey(bar_, 8010001, "y"));
  EXPECT_EQ(bar_.Text({1, 0, 1}), "y");
}

TEST(MenuTranslationEmpty, EmptyTableKeepsTheTexts) {
  // No file path is set before Load.
  CLanguageTable table;
  table.Load();
  FakeMenu bar;
  bar.Popup("&File").Add(1, "&Connect");
  table.TranslateMenu(bar);
  EXPECT_EQ(bar.Text({0}), "&File");
  EXPECT_EQ(bar.Text({0, 0}), "&Connect");
}

}  // namespace
