// A language file that lacks texts: every item it does not hold shows the
// program's built-in English text, whatever language was shown before.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <common/appui/commands.h>
#include <common/appui/language_menu.h>
#include <common/appui/qt_lang.h>
#include <common/lang/inireader.h>
#include <common/lang/langtable.h>

namespace appui {
namespace {

// One test parameter: the program whose built-in language file is read, the command the language
// menu treats as English, and the menu key where BuildMenus puts that command's action. The popup
// holding that key becomes the language menu.
struct ProgramCase {
  const char* name;
  LanguageProgram program;
  int default_command;       // "Default(English)"
  std::int64_t default_key;  // its menu key
};

// The name becomes the suffix of each instantiated test's name and opens every trace in
// ExpectEverything.
const ProgramCase kPrograms[] = {
    {"Brisolt", LanguageProgram::Scope, 32867, 8030400},
    {"Quennet", LanguageProgram::Editor, 32799, 8010400},
};

// Expected texts are compared with menu items only after this step. For example, a stored
// "Open#Ctrl+O" is expected to show as "Open\tCtrl+O".
std::string MenuText(std::string v) {
  for (char& c : v)
    if (c == '#') c = '\t';
  return v;
}

// Writes one [App] section with CRLF line ends, one key=value line per entry and in the given
// order.
void WriteLug(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string bytes = "[App]\r\n";
  for (const auto& [k, v] : entries) bytes += k + "=" + v + "\r\n";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The program's menus and a dialog of every control, built from its
// built-in file: a menu item for every menu key (a popup where deeper keys
// follow), a label for every control key 1000-1099.
class LanguageFallbackTest : public ::testing::TestWithParam<ProgramCase> {
 protected:
  // The order matters. BuildMenus asserts that registry_ already holds an action for
  // default_command, so it runs after the CLanguageMenu is constructed. The menus exist before
  // SetMenus and Build attach the language items to them.
  void SetUp() override {
    const ProgramCase& p = GetParam();
    const std::span<const unsigned char> bytes = BuiltInLanguageFile(p.program);
    ASSERT_FALSE(bytes.empty());
    CIniReader::ReadSectionFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), keys_,
                                     values_);
    ASSERT_GT(keys_.size(), 50u);
    for (std::size_t i = 0; i < keys_.size(); ++i) english_.emplace(keys_[i], values_[i]);  // first wins
    menu_ = std::make_unique<CLanguageMenu>(
        table_, registry_, p.default_command, [](int) {}, [] {});
    BuildMenus();
    BuildDialog();

    // A complete file, and one that holds every other text only.
    ASSERT_TRUE(dir_.isValid());
    // Key 8888 is left out of the loop and given its own value, the language's name.
    // ExpectEverything checks for "Full" and "Partial" on the appended menu items.
    std::vector<std::pair<std::string, std::string>> full{{"8888", "Full"}}, partial{{"8888", "Partial"}};
    int n = 0;
    // english_ is a std::map, so this walks keys in string order, not file order. For "10000",
    // "10001" and "1001", the first and third go into the partial file.
    for (const auto& [k, v] : english_) {
      if (k == "8888") continue;
      full.emplace_back(k, "F:" + v);
      if (n++ % 2 == 0) {
        partial.emplace_back(k, "P:" + v);
        in_partial_.insert(k);
      }
    }
    // The tests run kLanguageFirst for the complete file and kLanguageFirst + 1 for the partial
    // one, so they rely on these names keeping that order.
    WriteLug(dir_.path() + "/a-full.lug", full);
    WriteLug(dir_.path() + "/b-partial.lug", partial);

    SetUpLanguageTable(table_, p.program, dir_.path().toStdString() + "/", std::string(), -1);
    ASSERT_FALSE(table_.GetDefaultFilePath().empty());
    ASSERT_EQ(table_.GetLanguageFileCount(), 2);
    menu_->SetMenus(&bar_, language_menu_);
    // Before this call, the language menu holds the default action and the separator added at the
    // end of BuildMenus. ExpectEverything asserts four actions afterwards, so Build must append
    // exactly the two files' items.
    menu_->Build();
    menu_->SetLanguage(-1);
  }

  // A key's parent is key / 100, and 8 stands for the bar itself. For example, 803 goes on the bar
  // and 80304 goes into popup 803. Parents must come before their children in the file, or
  // popups.at throws. Each key's last position must equal the number of actions already in its
  // holder.
  void BuildMenus() {
    const ProgramCase& p = GetParam();
    std::set<std::int64_t> parents;
    std::vector<std::int64_t> menu_keys;
    for (const std::string& k : keys_) {
      const std::int64_t key = std::stoll(k);
      if (MenuKeyPositions(key).empty()) continue;
      menu_keys.push_back(key);
      if (key >= 1000) parents.insert(key / 100);
    }
    std::map<std::int64_t, QWidget*> popups{{8, &bar_}};
    int id = 40000;
    for (std::int64_t key : menu_keys) {
      QWidget* holder = popups.at(key / 100);
      const int position = MenuKeyPositions(key).back();
      ASSERT_EQ(holder->actions().size(), position) << key;
      const std::string& text = english_.at(std::to_string(key));
      QAction* a = nullptr;
      // The default command's own action is placed at its key, so the popup that holds it becomes
      // the menu CLanguageMenu fills.
      if (key == p.default_key) {
        a = registry_.Action(p.default_command);
        ASSERT_NE(a, nullptr);
        holder->addAction(a);
        language_menu_ = qobject_cast<QMenu*>(holder);
      } else if (text == "--") {
        a = new QAction(holder);
        a->setSeparator(true);
        holder->addAction(a);
      } else if (parents.count(key) != 0) {
        auto* sub = new QMenu(QStringLiteral("resource"), holder);
        a = sub->menuAction();
        holder->addAction(a);
        popups[key] = sub;
      } else {
        // Every item starts as "resource", so the English expected at start shows that the menu
        // code rewrote the text. Data ids count up from 40000.
        a = new QAction(QStringLiteral("resource"), holder);
        a->setData(id++);
        holder->addAction(a);
      }
      items_.emplace_back(key, a);
    }
    ASSERT_NE(language_menu_, nullptr);
    language_menu_->addSeparator();
  }

  // Each control key from 1000 to 1099 gets a label whose text only TranslateDialog can replace.
  void BuildDialog() {
    for (const std::string& k : keys_) {
      const int id = std::stoi(k);
      if (id < 1000 || id > 1099) continue;
      auto* label = new QLabel(QStringLiteral("resource"), &dialog_);
      SetControlId(label, id);
      labels_.emplace_back(k, label);
    }
    ASSERT_FALSE(labels_.empty());
  }

  // What key k shows: the full file's, the partial file's or English.
  enum class Shown { Full, Partial, English };
  // For the partial file, a key the file lacks must show the English text, even right after the
  // complete file showed "F:" for it.
  std::string Expected(const std::string& k, Shown shown) const {
    const std::string& e = english_.at(k);
    switch (shown) {
      case Shown::Full:
        return "F:" + e;
      case Shown::Partial:
        return in_partial_.count(k) != 0 ? "P:" + e : e;
      case Shown::English:
        break;
    }
    return e;
  }

  // The dialog is translated again on each call. The last loop covers only string-table texts: ids
  // of 10000 or more, excluding the name key 8888 and menu keys. It reads them both from the table
  // and through the main-table lookup.
  void ExpectEverything(Shown shown, const char* step) {
    SCOPED_TRACE(std::string(GetParam().name) + ": " + step);
    for (const auto& [key, action] : items_) {
      const std::string k = std::to_string(key);
      if (action->isSeparator()) continue;
      EXPECT_EQ(FromQ(action->text()), MenuText(Expected(k, shown))) << "menu item " << k;
    }
    // The appended items always carry the languages' names.
    const QList<QAction*> lang = language_menu_->actions();
    ASSERT_EQ(lang.size(), 4);
    EXPECT_EQ(FromQ(lang[2]->text()), "Full");
    EXPECT_EQ(FromQ(lang[3]->text()), "Partial");
    QtDialogAdapter adapter(&dialog_);
    table_.TranslateDialog(adapter);
    for (const auto& [k, label] : labels_) EXPECT_EQ(FromQ(label->text()), Expected(k, shown)) << "control " << k;
    for (const auto& [k, e] : english_) {
      const int id = std::stoi(k);
      if (id < 10000 || id == 8888 || !MenuKeyPositions(id).empty()) continue;
      EXPECT_EQ(table_.GetText(id), Expected(k, shown)) << "text " << k;
      EXPECT_EQ(GetLanguageStringOf(id), Expected(k, shown)) << "text " << k;
    }
  }

  // The main table is set only for this lookup and cleared after it, so nothing is left pointing
  // at this fixture's table once the test ends.
  std::string GetLanguageStringOf(int id) {
    SetMainLanguageTable(&table_);
    std::string s = GetLanguageString(id);
    SetMainLanguageTable(nullptr);
    return s;
  }

  std::vector<std::string> keys_, values_;
  std::map<std::string, std::string> english_;
  std::set<std::string> in_partial_;
  QTemporaryDir dir_;
  CLanguageTable table_{GetParam().program};
  CommandRegistry registry_;
  QMenuBar bar_;
  QMenu* language_menu_ = nullptr;
  QDialog dialog_;
  std::vector<std::pair<std::int64_t, QAction*>> items_;
  std::vector<std::pair<std::string, QLabel*>> labels_;
  // Declared last so it is destroyed first, before the table, registry and menus it was given.
  std::unique_ptr<CLanguageMenu> menu_;
};

TEST_P(LanguageFallbackTest, FullThenPartialThenEnglish) {
  ExpectEverything(Shown::English, "at start");
  ASSERT_TRUE(registry_.Execute(kLanguageFirst));
  ExpectEverything(Shown::Full, "the complete file");
  ASSERT_TRUE(registry_.Execute(kLanguageFirst + 1));
  ExpectEverything(Shown::Partial, "the partial file");
  ASSERT_TRUE(registry_.Execute(GetParam().default_command));
  ExpectEverything(Shown::English, "back to English");
  // And the partial file straight from the complete one once more, then back.
  ASSERT_TRUE(registry_.Execute(kLanguageFirst));
  ASSERT_TRUE(registry_.Execute(kLanguageFirst + 1));
  ExpectEverything(Shown::Partial, "the partial file again");
}

// A file that cannot be read holds no text at all: everything is English.
TEST_P(LanguageFallbackTest, AnUnreadableFileShowsEnglish) {
  ASSERT_TRUE(registry_.Execute(kLanguageFirst));
  ExpectEverything(Shown::Full, "the complete file");
  // The file is removed after the table has already counted it, so selecting it must still work
  // and fall back to English.
  ASSERT_TRUE(QFile::remove(dir_.path() + "/b-partial.lug"));
  in_partial_.clear();
  ASSERT_TRUE(registry_.Execute(kLanguageFirst + 1));
  SCOPED_TRACE("the file is gone");
  for (const auto& [key, action] : items_) {
    if (action->isSeparator()) continue;
    EXPECT_EQ(FromQ(action->text()), MenuText(english_.at(std::to_string(key)))) << key;
  }
  // Assumes key 10000 is in the built-in file; english_.at throws otherwise.
  EXPECT_EQ(table_.GetText(10000), english_.at("10000"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LanguageFallbackTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace appui
