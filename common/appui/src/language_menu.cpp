/*
 * Sets up a program's language table and keeps its Language submenu. The default entry heads the
 * submenu, followed by a separator and one checkable command for each language file found.
 * Choosing an entry sets the table's index, stores it through the caller's hook, loads the
 * language, re-translates the menu bar, lets the caller relabel everything else, and refreshes
 * every command, so the check moves to the new entry.
 */
#include "common/appui/language_menu.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QMenu>

#include <common/lang/langtable.h>
#include <platform/profile/profile.h>

#include "common/appui/commands.h"
#include "common/appui/qt_lang.h"

namespace appui {

std::string ProgramLanguageFolder(LanguageProgram program) {
  const std::string dir = plat::ProgramDirectory();
  // With no program directory the result is empty, rather than a path starting from the root.
  if (dir.empty()) return std::string();
  return dir + "/language/" + GetLanguageProgramInfo(program).app + "/";
}

void SetUpLanguageTable(CLanguageTable& table, LanguageProgram program, const std::string& folder,
                        const std::string& default_file, int stored_index) {
  // The built-in language is registered and extracted before the files are searched; the stored
  // index is set last, once the files it counts are known.
  RegisterBuiltInLanguage(program);
  table.ExtractDefaultLanguage();
  if (!default_file.empty()) table.SetDefaultFilePath(default_file);
  table.FindLanguageFiles(folder.empty() ? ProgramLanguageFolder(program) : folder);
  table.SetCurrentIndex(stored_index);
}

CLanguageMenu::CLanguageMenu(CLanguageTable& table, CommandRegistry& registry, int default_command,
                             std::function<void(int index)> store_index, std::function<void()> relabel)
    : table_(table),
      registry_(registry),
      default_command_(default_command),
      store_index_(std::move(store_index)),
      relabel_(std::move(relabel)) {
  // Index -1 is the default language, and its check follows the table's current index.
  registry_.Add(
      default_command_, [this] { SetLanguage(-1); }, {},
      [this] { return std::optional<bool>(table_.GetCurrentIndex() == -1); });
}

void CLanguageMenu::SetMenus(QWidget* menu_bar, QMenu* language_menu) {
  menu_bar_ = menu_bar;
  language_menu_ = language_menu;
  if (!language_menu_) return;
  // The submenu's head: the default command, then a separator.
  QAction* def = registry_.Action(default_command_);
  const QList<QAction*> actions = language_menu_->actions();
  // A head that is already in place is left alone, so a second call does not add it twice.
  if (def == nullptr || (!actions.isEmpty() && actions.front() == def)) return;
  for (QAction* a : actions) language_menu_->removeAction(a);
  def->setText(QStringLiteral("Default(English)"));
  language_menu_->addAction(def);
  language_menu_->addSeparator();
}

void CLanguageMenu::Build() {
  if (!language_menu_) return;
  const QList<QAction*> actions = language_menu_->actions();
  // The first two actions, the default entry and the separator, stay; the language entries of an
  // earlier build go.
  for (int i = 2; i < actions.size(); ++i) language_menu_->removeAction(actions[i]);
  // No more languages are listed than the command range holds, and any further files get no entry.
  const int n = std::min(table_.GetLanguageFileCount(), kLanguageLast - kLanguageFirst + 1);
  for (int i = 0; i < n; ++i) {
    const int id = kLanguageFirst + i;
    QAction* a = registry_.Add(
        id, [this, i] { SetLanguage(i); }, {},
        [this, i] { return std::optional<bool>(table_.GetCurrentIndex() == i); });
    a->setText(ToQ(table_.GetLanguageName(i)));
    language_menu_->addAction(a);
  }
}

void CLanguageMenu::SetLanguage(int index) {
  table_.SetCurrentIndex(index);
  // What gets stored is the table's index after the set, not necessarily the index asked for.
  if (store_index_) store_index_(table_.GetCurrentIndex());
  table_.Load();
  if (menu_bar_) {
    QtMenuAdapter bar(menu_bar_);
    table_.TranslateMenu(bar);
  }
  if (relabel_) relabel_();
  // Refresh re-runs every check rule, which moves the tick to the new language.
  registry_.Refresh();
}

}  // namespace appui
