// Language files as untrusted input: decoding, profile reading, the table's
// lookups and the menu and dialog translation.
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/lang/inireader.h"
#include "common/lang/langtable.h"
#include "platform/profile/profile.h"
#include "testsupport/temp_file.h"

namespace {

// Test menu that records translated text in place; each item owns its submenu through a
// unique_ptr, so the whole tree is freed with the root.
struct Menu : ITranslatableMenu {
  struct Item {
    std::uint32_t id;
    std::string text;
    std::unique_ptr<Menu> sub;
  };
  std::vector<Item> items;
  int GetItemCount() const override { return static_cast<int>(items.size()); }
  // Uses at(), so a position outside the items throws. GetSubMenu and SetItemText instead answer
  // an out-of-range position with nullptr or false.
  std::uint32_t GetItemId(int p) const override { return items.at(static_cast<std::size_t>(p)).id; }
  ITranslatableMenu* GetSubMenu(int p) override {
    return p >= 0 && p < GetItemCount() ? items[static_cast<std::size_t>(p)].sub.get() : nullptr;
  }
  bool SetItemText(int p, const std::string& t) override {
    if (p < 0 || p >= GetItemCount()) return false;
    items[static_cast<std::size_t>(p)].text = t;
    return true;
  }
};

// Four items per menu, every item but a separator opening a popup, five levels.
void Build(Menu& m, int depth) {
  for (int i = 0; i < 4; ++i) {
    // Position 2 is the separator, with id 0 and never a submenu. Every other item gets id
    // 0xFFFFFFFF.
    Menu::Item item{i == 2 ? 0u : 0xFFFFFFFFu, "item", nullptr};
    // Starting from Build(bar, 1), depths 1 to 4 each open three popups and depth 5 opens none.
    // That gives 1+3+9+27+81 = 121 menus of four items each.
    if (depth < 5 && i != 2) {
      item.sub = std::make_unique<Menu>();
      Build(*item.sub, depth + 1);
    }
    m.items.push_back(std::move(item));
  }
}

struct Dialog : ITranslatableDialog {
  struct Child : ITextWindow {
    std::string text;
    void SetText(const std::string& t) override { text = t; }
  };
  // Four fixed children with ids 1000 to 1003. GetChild indexes without a check, so callers must
  // keep i within 0..GetChildCount()-1.
  Child children[4];
  int GetChildCount() const override { return 4; }
  int GetChildId(int i) const override { return 1000 + i; }
  ITextWindow* GetChild(int i) override { return &children[i]; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> keys, values;
  // The same bytes are read as a single INI section. from_chars succeeds on any leading number and
  // ignores what follows, so a key like "12abc" still reaches MenuKeyPositions as 12.
  CIniReader::ReadSectionFromBytes(bytes, keys, values);
  for (const auto& k : keys) {
    std::int64_t v = 0;
    if (std::from_chars(k.data(), k.data() + k.size(), v).ec == std::errc()) MenuKeyPositions(v);
  }
  const auto profile = plat::ProfileData::Parse(bytes);
  plat::ProfileString(profile, "App", "8888", "", CIniReader::kNameBufferChars);
  plat::ProfileSectionEntries(profile, "App", 64);

  // Through a file, as the table reads it; the file goes when this input's
  // run ends.
  const testsupport::TempFile file(data, size, ".lug");
  if (!file.Ok()) return 0;
  CLanguageTable table;
  table.SetDefaultFilePath(file.Path());
  table.Load();
  // 1000 is also the first dialog child id, and 8888 is the key looked up in the profile above.
  for (int id : {0, 100, 1000, 8888, 10000, 32771}) table.GetText(id);
  Menu bar;
  Build(bar, 1);
  table.TranslateMenu(bar);
  Dialog dialog;
  table.TranslateDialog(dialog);
  return 0;
}
