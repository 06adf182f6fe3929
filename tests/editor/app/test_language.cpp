// The editor's Language submenu as a user meets it: the default item, a
// separator and one item per language file, check marks, switching to a
// file and back to English, and the index kept in the settings.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include "common/appui/language_menu.h"
#include "frame_fixture.h"

namespace quennet::app::testing {
namespace {

class LanguageMenuTest : public FrameTest {
 protected:
  // Writes `names.size()` language files; each names itself (key 8888) and
  // renames the File menu (key 800).
  void WriteLanguages(const std::vector<std::string>& names) {
    const QString folder = dir_.filePath("language");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (std::size_t i = 0; i < names.size(); ++i) {
      QFile file(folder + QStringLiteral("/%1-lang.lug").arg(i));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(("[App]\r\n8888=" + names[i] + "\r\n800=File " + names[i] + "\r\n").c_str());
    }
    language_folder_ = folder;
  }
  QMenu* Submenu() { return frame_->LanguageMenu().Menu(); }
  int StoredIndex() { return QSettings(kOrg, kApp).value("Workspace/Lanuage", -99).toInt(); }
  // The check marks of the default item and the n file items, in order.
  std::vector<bool> Checks(int n) {
    std::vector<bool> out;
    out.push_back(frame_->Commands().IsChecked(cmd::kLanguageDefault).value_or(false));
    for (int i = 0; i < n; ++i) out.push_back(frame_->Commands().IsChecked(cmd::kLanguageFirst + i).value_or(false));
    return out;
  }
};

TEST_F(LanguageMenuTest, TheSubmenuOffersEnglishAndEveryFileAndLeadsBack) {
  const std::vector<std::vector<std::string>> kCases = {{}, {"Deutsch"}, {"Deutsch", "Dansk", "Norsk"}};
  for (const auto& names : kCases) {
    SCOPED_TRACE(names.size());
    QSettings(kOrg, kApp).clear();
    WriteLanguages(names);
    CMainFrame& f = Make();
    const int n = static_cast<int>(names.size());
    const QList<QAction*> items = Submenu()->actions();
    ASSERT_EQ(items.size(), n + 2);
    EXPECT_EQ(items[0]->data().toInt(), cmd::kLanguageDefault);
    EXPECT_EQ(items[0]->text(), "Default(English)");
    EXPECT_TRUE(items[1]->isSeparator());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(items[i + 2]->data().toInt(), cmd::kLanguageFirst + i);
      EXPECT_EQ(items[i + 2]->text().toStdString(), names[static_cast<std::size_t>(i)]);
    }
    std::vector<bool> english(static_cast<std::size_t>(n) + 1, false);
    english[0] = true;
    EXPECT_EQ(Checks(n), english);
    EXPECT_EQ(f.LanguageTable().GetCurrentIndex(), -1);
    EXPECT_EQ(StoredIndex(), -1);
    EXPECT_FALSE(f.Execute(cmd::kLanguageFirst + n)) << "no item past the files";

    if (n > 0) {
      // The last file, then back to English through the default item.
      const int last = n - 1;
      ASSERT_TRUE(f.Execute(cmd::kLanguageFirst + last));
      EXPECT_EQ(StoredIndex(), last);
      EXPECT_EQ(f.FileMenu()->title().toStdString(), "File " + names.back());
      std::vector<bool> chosen(static_cast<std::size_t>(n) + 1, false);
      chosen[static_cast<std::size_t>(last) + 1] = true;
      EXPECT_EQ(Checks(n), chosen);
      EXPECT_EQ(Submenu()->actions().size(), n + 2) << "a switch keeps the items";
      EXPECT_EQ(Submenu()->actions()[0]->data().toInt(), cmd::kLanguageDefault);
      EXPECT_EQ(Submenu()->actions()[last + 2]->text().toStdString(), names.back());

      ASSERT_TRUE(f.Execute(cmd::kLanguageDefault));
      EXPECT_EQ(StoredIndex(), -1);
      EXPECT_EQ(f.FileMenu()->title(), "&File");
      EXPECT_EQ(Checks(n), english);
      EXPECT_EQ(Submenu()->actions()[0]->text(), "Default(English)");
    }
    frame_.reset();
  }
}

TEST_F(LanguageMenuTest, TheSavedLanguageComesBackAtStart) {
  WriteLanguages({"Deutsch", "Dansk", "Norsk"});
  QSettings(kOrg, kApp).setValue("Workspace/Lanuage", 1);
  CMainFrame& f = Make();
  EXPECT_EQ(f.LanguageTable().GetCurrentIndex(), 1);
  EXPECT_EQ(f.FileMenu()->title(), "File Dansk");
  EXPECT_EQ(Checks(3), (std::vector<bool>{false, false, true, false}));
  ASSERT_TRUE(f.Execute(cmd::kLanguageDefault));
  EXPECT_EQ(StoredIndex(), -1);
}

}  // namespace
}  // namespace quennet::app::testing
