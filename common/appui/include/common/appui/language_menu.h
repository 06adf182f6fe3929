// The language handling both programs share: the frame's language table set
// up at creation, and the Language submenu with its switch.
//
// The submenu's first item is the program's "Default(English)" command
// (32867 in the scope, 32799 in the editor), then a separator, then one item
// per language file i with command 9001 + i (at most 101). Choosing one
// stores its index, loads the table, retranslates the menu bar and calls
// the program's own relabelling.
#pragma once

#include <functional>
#include <string>

#include <QMenu>
#include <QPointer>

#include <common/lang/langres.h>

class CLanguageTable;
class QWidget;

namespace appui {

class CommandRegistry;

inline constexpr int kLanguageFirst = 9001, kLanguageLast = 9101;

// "<program folder>/language/<program>/" ("brisolt" or "quennet"): each
// program lists only its own files, also when both stand in one folder.
// Empty when the program's folder is unknown.
std::string ProgramLanguageFolder(LanguageProgram program);

// The table's set-up while the frame is created: the program's built-in
// file registered and written out (`default_file`, when given, is used in
// its place), the language files of `folder` listed (empty: the program's
// own folder above), and the current index set to `stored_index` (the table
// limits it to the files found).
void SetUpLanguageTable(CLanguageTable& table, LanguageProgram program, const std::string& folder,
                        const std::string& default_file, int stored_index);

class CLanguageMenu {
 public:
  // Registers `default_command` (check mark while the index is -1).
  // `store_index` keeps the chosen index ("Lanuage"); `relabel` is the
  // program's own relabelling after each switch.
  CLanguageMenu(CLanguageTable& table, CommandRegistry& registry, int default_command,
                std::function<void(int index)> store_index, std::function<void()> relabel);

  // The menu bar that is retranslated and the Language submenu. The
  // submenu gets its head here, the default command ("Default(English)")
  // and a separator, unless it starts with that command already.
  void SetMenus(QWidget* menu_bar, QMenu* language_menu);
  QMenu* Menu() const { return language_menu_; }
  int DefaultCommand() const { return default_command_; }

  // Replaces the appended items by one per language file (9001 + i).
  void Build();
  // Switches to language `index` (-1 the built-in English): the table's
  // index, the stored index, the load, the menu bar's texts, the program's
  // relabelling, the commands' rules.
  void SetLanguage(int index);

 private:
  CLanguageTable& table_;
  CommandRegistry& registry_;
  int default_command_;
  std::function<void(int)> store_index_;
  std::function<void()> relabel_;
  QPointer<QWidget> menu_bar_;
  QPointer<QMenu> language_menu_;
};

}  // namespace appui
