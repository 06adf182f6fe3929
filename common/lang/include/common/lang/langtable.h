// The language table: the key/text pairs of one language file, the list of
// language files, and the translation of menus, dialogs and single texts.
//
// Language files are INI-style "*.lug" files with one section "App" of
// entries key=value (read by CIniReader). Keys:
//   8888                    the language's display name;
//   8 + two digits a level  menu items by position (800-899 the menu bar,
//                           80000.. their items, then 7, 9 and 11 digits);
//   dialog and control identifiers, 10000-10099 program texts, command
//   identifiers 32771-32870 for toolbar labels and tooltips;
//   "80304" + two digits    generated at load: i + 2 for every language
//                           file i, valued with its display name.
// Duplicate keys stay; the first one wins in every lookup. In a menu text
// every "#" becomes a TAB. A language file's missing keys take the built-in
// file's texts.
//
// A load replaces the whole table at once: a lookup from another thread sees
// either the old or the new language, never a half-filled table.
//
// Rules: `CIniReader`, `CLanguageTable`, `GetLanguageString` and
// `CFileFindExt`; menus and dialogs are translated through
// `ITranslatableMenu` / `ITranslatableDialog` / `ITextWindow`
// (`common/lang/langui.h`), which the Qt side implements.
// What holds:
//   - A `CLanguageTable` is an immutable snapshot swapped under a lock.
//   - `GetLanguageString` answers after the frame calls `SetMainLanguageTable`.
//   - `CFileFindExt` never follows folder links.
//   - Menu keys are "8" plus two digits per level, up to five levels;
//     positions above 99 get no key.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/lang/filefindext.h"
#include "common/lang/langres.h"
#include "common/lang/langui.h"

class CLanguageTable {
 public:
  // One loaded language: keys in file order (then the generated keys) and
  // their values.
  struct Snapshot {
    std::vector<std::string> keys;
    std::vector<std::string> values;
  };

  explicit CLanguageTable(LanguageProgram program = LanguageProgram::Scope);
  ~CLanguageTable();
  CLanguageTable(const CLanguageTable&) = delete;
  CLanguageTable& operator=(const CLanguageTable&) = delete;

  // Writes the program's registered "Language" resource unchanged to the
  // per-user temporary folder (plat::WriteUserTempFile) under the
  // program's own file name and remembers the path. Without the resource,
  // with an empty one or when the write fails, the path stays empty.
  void ExtractDefaultLanguage();

  // Lists the "*.lug" files of the folder "language" beside the program
  // and its sub-folders, each with its path below that folder
  // ("sub/es.lug"), sorted by file name without regard to case.
  void FindLanguageFiles();
  // The same for a given folder.
  void FindLanguageFiles(const std::string& folder);

  // Fills the table from the file of the current index (the built-in file
  // for -1), then, for a language file, the built-in file's entries whose
  // keys it lacks (so every text it does not hold is the built-in English
  // one, also for a file that cannot be read), then appends the generated
  // language-name keys. Returns 1.
  int Load();

  // -1 (or below) gives "English"; with no files, empty; otherwise the index
  // is limited to n - 1 and the name is the file's key 8888, or the file name
  // (without its folder) without its extension when it has none.
  std::string GetLanguageName(int index) const;
  // With no files, or for an index below 0: the built-in file's path;
  // otherwise the language folder + the path below it of file
  // min(index, n - 1), so a file of a sub-folder opens from there.
  std::string GetLanguageFilePath(int index) const;

  // The value of the first key that equals `id` in decimal; empty when none.
  std::string GetText(int id) const;

  // Sets the window's text to the value of the first key whose leading
  // decimal digits give `id`; false when none (or no window).
  bool TranslateControl(ITextWindow* window, int id) const;
  // TranslateControl for every child of the dialog in Z order. Returns 1.
  int TranslateDialog(ITranslatableDialog& dialog) const;

  // Relabels the whole menu tree from the menu bar down, five levels deep:
  // the menu-bar item at position p has key 800 + p, an item at position i
  // of a popup has its parent's key * 100 + i. Positions above 99 have no key.
  void TranslateMenu(ITranslatableMenu& menu_bar) const;
  // Relabels the item at `position` of `menu` (reached from `menu_bar` by
  // the positions the key encodes) when it is no separator and the key has
  // a text.
  void TranslateMenuItem(ITranslatableMenu& menu_bar, ITranslatableMenu& menu, int position, std::int64_t key) const;

  // The current language: -1 the built-in file, 0 .. n - 1 a language file.
  // A stored index is clamped into -1 .. n - 1.
  int GetCurrentIndex() const;
  void SetCurrentIndex(int index);

  int GetLanguageFileCount() const { return static_cast<int>(files_.Results().size()); }
  // Each file's path below the language folder, in the list's order.
  std::vector<std::string> GetLanguageFiles() const { return files_.Paths(); }
  const std::string& GetLanguageFolder() const { return folder_; }
  const std::string& GetDefaultFilePath() const { return default_path_; }
  // For tests and for programs that keep their files elsewhere.
  void SetDefaultFilePath(std::string path) { default_path_ = std::move(path); }

  // The file finder (its message handler shows the queue-full message).
  CFileFindExt& FileFinder() { return files_; }

  // The loaded table; never null.
  std::shared_ptr<const Snapshot> GetSnapshot() const;

 private:
  void Translate(ITranslatableMenu& menu_bar, ITranslatableMenu& menu, std::int64_t parent_key, int level,
                 const Snapshot& table) const;
  void TranslateItem(ITranslatableMenu& menu_bar, ITranslatableMenu& menu, int position, std::int64_t key,
                     const Snapshot& table) const;

  LanguageProgram program_;
  std::atomic<int> current_index_{-1};
  CFileFindExt files_;
  std::string folder_;
  std::string default_path_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Snapshot> table_;
};

// Sets the text of the menu item that `key` names: its two-digit groups after
// the leading 8 are the positions from the menu bar down (3 digits one level,
// 5 two, 7 three, 9 four, 11 five). False when the key names no item.
bool SetMenuItemTextByKey(ITranslatableMenu& menu_bar, std::int64_t key, const std::string& text);

// The menu positions a key names, from the menu bar down; empty when the key
// is no menu key.
std::vector<int> MenuKeyPositions(std::int64_t key);

// The process-wide text lookup: the main frame's table's text for `id`, or
// an empty text while no main frame has registered its table.
std::string GetLanguageString(int id);
// The main frame registers its table once it exists and unregisters it
// (nullptr) before the table is destroyed.
void SetMainLanguageTable(const CLanguageTable* table);
