// The language table.
#include "common/lang/langtable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_set>

#include "common/format/numtext.h"
#include "common/lang/inireader.h"
#include "platform/profile/profile.h"

namespace {

constexpr int kMenuLevels = 5;
// A position of 100 or more has no two-digit group of its own and would spill into its parent's
// digits, so it gets no key.
constexpr int kMaxMenuPosition = 99;  // two decimal digits per level

// Renders the number in plain decimal, without locale, sign padding or leading zeros: 80102 gives
// "80102".
std::string Decimal(std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The integer value of a key's leading decimal digits (after an optional
// sign, no blank before); nullopt when it has none or they do not fit 64 bits.
std::optional<std::int64_t> LeadingInteger(std::string_view key) {
  const numtext::IntegerPrefix r = numtext::ParseInt64Prefix(key);
  // "10001abc" still gives 10001, and "abc" gives none.
  if (r.used == 0 || r.overflow) return std::nullopt;
  return r.value;
}

// The scan runs in table order, so among duplicate keys the first wins, and a generated key never
// hides a file key.
const std::string* FindValue(const CLanguageTable::Snapshot& table, std::string_view key) {
  for (std::size_t i = 0; i < table.keys.size(); ++i)
    if (table.keys[i] == key) return &table.values[i];
  return nullptr;
}

// Guards g_main_table. Registration, the table destructor and GetLanguageString all take it, so a
// lookup cannot run while the registered table is destroyed.
std::mutex g_main_mutex;
const CLanguageTable* g_main_table = nullptr;

}  // namespace

// Starts with an empty snapshot, so GetSnapshot never returns null, even before the first Load.
CLanguageTable::CLanguageTable(LanguageProgram program)
    : program_(program), table_(std::make_shared<const Snapshot>()) {}

// Unregisters itself if it is still the main table, so GetLanguageString cannot reach a destroyed
// table.
CLanguageTable::~CLanguageTable() {
  std::lock_guard lock(g_main_mutex);
  if (g_main_table == this) g_main_table = nullptr;
}

void CLanguageTable::ExtractDefaultLanguage() {
  const auto& info = GetLanguageProgramInfo(program_);
  const auto resource = plat::FindResource(kLanguageResourceType, info.resource_id);
  if (!resource || resource->empty()) return;
  std::string path = plat::WriteUserTempFile(info.app, info.default_file, *resource);
  // When the write fails, any path set earlier by an extraction or SetDefaultFilePath is kept.
  if (!path.empty()) default_path_ = std::move(path);
}

void CLanguageTable::FindLanguageFiles() {
  const std::string dir = plat::ProgramDirectory();
  // With no program directory the folder stays empty, and the list is emptied without searching.
  FindLanguageFiles(dir.empty() ? std::string() : dir + "/language/");
}

void CLanguageTable::FindLanguageFiles(const std::string& folder) {
  folder_ = folder;
  // Paths are built as folder_ plus the relative path, so the trailing slash is needed.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  files_.Clear();
  if (!folder_.empty()) files_.Search(folder_, "*.lug");
}

int CLanguageTable::GetCurrentIndex() const { return current_index_.load(); }

void CLanguageTable::SetCurrentIndex(int index) {
  const int n = GetLanguageFileCount();
  // With 3 files, 7 becomes 2 and -4 becomes -1; with no files, every index becomes -1.
  if (index < -1) index = -1;
  if (index > n - 1) index = n - 1;
  current_index_.store(index);
}

std::string CLanguageTable::GetLanguageName(int index) const {
  if (index < 0) return "English";
  const auto& files = files_.Results();
  if (files.empty()) return {};
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(index), files.size() - 1);
  std::string name = CIniReader(folder_ + files_.PathOf(i)).ReadLanguageName();
  if (!name.empty()) return name;
  // When key 8888 is missing, "es.lug" gives "es", and a name without a dot stays whole.
  const auto dot = files[i].rfind('.');
  return dot == std::string::npos ? files[i] : files[i].substr(0, dot);
}

std::string CLanguageTable::GetLanguageFilePath(int index) const {
  const auto& files = files_.Results();
  if (files.empty() || index < 0) return default_path_;
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(index), files.size() - 1);
  return folder_ + files_.PathOf(i);
}

int CLanguageTable::Load() {
  const int index = GetCurrentIndex();
  // Any index other than -1 goes through GetLanguageFilePath, which clamps it and falls back to
  // the built-in path when there are no files.
  const std::string path = index == -1 ? default_path_ : GetLanguageFilePath(index);
  auto table = std::make_shared<Snapshot>();
  // An empty or unreadable path leaves the file part empty, so only the built-in entries and
  // generated keys follow.
  if (!path.empty()) CIniReader(path).ReadSection(table->keys, table->values);
  // What a language file lacks is the built-in English text: without it, a
  // menu item would keep the language shown before and a label go blank.
  if (index != -1 && !default_path_.empty() && path != default_path_) {
    std::vector<std::string> keys, values;
    CIniReader(default_path_).ReadSection(keys, values);
    // Only the language file's keys are checked, so duplicates within the built-in file are all
    // appended, still in file order.
    const std::unordered_set<std::string> held(table->keys.begin(), table->keys.end());
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
      if (held.count(keys[i]) != 0) continue;
      table->keys.push_back(std::move(keys[i]));
      table->values.push_back(std::move(values[i]));
    }
  }
  const int n = GetLanguageFileCount();
  for (int i = 0; i < n; ++i) {
    char key[32];
    // File 0 gets key "8030402" and file 11 gets "8030413"; from i + 2 = 100 on, the number prints
    // three digits.
    std::snprintf(key, sizeof key, "80304%02d", i + 2);
    table->keys.emplace_back(key);
    table->values.push_back(GetLanguageName(i));
  }
  std::shared_ptr<const Snapshot> done = std::move(table);
  // `done` is declared before the lock, so it outlives the lock and the old snapshot is freed
  // after the lock is released.
  std::lock_guard lock(mutex_);
  table_.swap(done);
  return 1;
}

std::shared_ptr<const CLanguageTable::Snapshot> CLanguageTable::GetSnapshot() const {
  std::lock_guard lock(mutex_);
  return table_;
}

std::string CLanguageTable::GetText(int id) const {
  const auto table = GetSnapshot();
  const std::string* v = FindValue(*table, Decimal(id));
  return v ? *v : std::string();
}

bool CLanguageTable::TranslateControl(ITextWindow* window, int id) const {
  if (!window) return false;
  const auto table = GetSnapshot();
  for (std::size_t i = 0; i < table->keys.size(); ++i) {
    const auto v = LeadingInteger(table->keys[i]);
    // Unlike GetText, this matches by leading digits, so a key "1001x" also answers for control
    // 1001.
    if (v && *v == id) {
      window->SetText(table->values[i]);
      return true;
    }
  }
  return false;
}

int CLanguageTable::TranslateDialog(ITranslatableDialog& dialog) const {
  const int count = dialog.GetChildCount();
  // A null child is skipped by TranslateControl, and untranslated controls keep their current
  // text.
  for (int i = 0; i < count; ++i) TranslateControl(dialog.GetChild(i), dialog.GetChildId(i));
  return 1;
}

void CLanguageTable::TranslateMenu(ITranslatableMenu& menu_bar) const {
  const auto table = GetSnapshot();
  // The parent key is 8, so the bar's item p gets 8 * 100 + p = 800 + p. One snapshot serves the
  // whole tree, so a concurrent Load cannot mix two languages in one menu.
  Translate(menu_bar, menu_bar, 8, 1, *table);
}

void CLanguageTable::Translate(ITranslatableMenu& menu_bar, ITranslatableMenu& menu, std::int64_t parent_key, int level,
                               const Snapshot& table) const {
  const int count = std::min(menu.GetItemCount(), kMaxMenuPosition + 1);
  for (int p = 0; p < count; ++p) {
    const std::int64_t key = parent_key * 100 + p;
    TranslateItem(menu_bar, menu, p, key, table);
    // At level five the items are relabelled, but their popups are not entered.
    if (level >= kMenuLevels) continue;
    if (ITranslatableMenu* sub = menu.GetSubMenu(p)) Translate(menu_bar, *sub, key, level + 1, table);
  }
}

void CLanguageTable::TranslateMenuItem(ITranslatableMenu& menu_bar, ITranslatableMenu& menu, int position,
                                       std::int64_t key) const {
  const auto table = GetSnapshot();
  TranslateItem(menu_bar, menu, position, key, *table);
}

void CLanguageTable::TranslateItem(ITranslatableMenu& menu_bar, ITranslatableMenu& menu, int position, std::int64_t key,
                                   const Snapshot& table) const {
  if (position < 0 || position >= menu.GetItemCount()) return;
  if (menu.GetItemId(position) == 0) return;  // separator
  const std::string* v = FindValue(table, Decimal(key));
  if (!v) return;
  std::string text = *v;
  for (char& c : text)
    if (c == '#') c = '\t';
  // The item is reached again from menu_bar through the key's positions, not through `menu`.
  SetMenuItemTextByKey(menu_bar, key, text);
}

std::vector<int> MenuKeyPositions(std::int64_t key) {
  int levels;
  // For example, 80102 has five digits, so two levels: 80102 / 10000 = 8, and the remainder 102
  // gives positions 1 and 2.
  if (key < 800) return {};
  if (key < 1000)
    levels = 1;
  else if (key < 100000)
    levels = 2;
  else if (key < 10000000)
    levels = 3;
  else if (key < 1000000000)
    levels = 4;
  else if (key < 100000000000)
    levels = 5;
  else
    return {};
  // The key must be the digit 8 followed by exactly two digits per level.
  std::int64_t scale = 1;
  for (int i = 0; i < levels; ++i) scale *= 100;
  // Keys such as 900 or 70102 are rejected here because their leading part is not exactly 8.
  if (key / scale != 8) return {};
  std::vector<int> positions(static_cast<std::size_t>(levels));
  std::int64_t rest = key % scale;
  for (int i = levels - 1; i >= 0; --i) {
    positions[static_cast<std::size_t>(i)] = static_cast<int>(rest % 100);
    rest /= 100;
  }
  return positions;
}

bool SetMenuItemTextByKey(ITranslatableMenu& menu_bar, std::int64_t key, const std::string& text) {
  const std::vector<int> positions = MenuKeyPositions(key);
  if (positions.empty()) return false;
  ITranslatableMenu* menu = &menu_bar;
  // Every position except the last must open a popup; an out-of-range position or a missing popup
  // makes the whole call fail.
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    if (positions[i] >= menu->GetItemCount()) return false;
    menu = menu->GetSubMenu(positions[i]);
    if (!menu) return false;
  }
  const int last = positions.back();
  if (last >= menu->GetItemCount()) return false;
  return menu->SetItemText(last, text);
}

void SetMainLanguageTable(const CLanguageTable* table) {
  std::lock_guard lock(g_main_mutex);
  g_main_table = table;
}

std::string GetLanguageString(int id) {
  std::shared_ptr<const CLanguageTable::Snapshot> table;
  {
    // The snapshot is taken under the lock so the table cannot be destroyed meanwhile; the search
    // itself runs unlocked on the held copy.
    std::lock_guard lock(g_main_mutex);
    if (!g_main_table) return {};
    table = g_main_table->GetSnapshot();
  }
  // An unknown id and a key with an empty value both give an empty text, which GetLanguageStringOr
  // treats as absent.
  const std::string* v = FindValue(*table, Decimal(id));
  return v ? *v : std::string();
}
