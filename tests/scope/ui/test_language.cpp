// The language menu and relabelling of menus, toolbars, tooltips, channel
// popups and the model's channel texts.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>

#include "common/appui/qt_lang.h"
#include "frame_fixture.h"
#include "scope/ui/dialogs.h"
#include "scope/ui/toolbars.h"

namespace scope::ui::testing {
namespace {

class LanguageTest : public FrameTest {
 protected:
  // de.lug has a name key and texts for menus, toolbars, channel popups and the about dialog;
  // Fr.lug has a single text. Lines end in CR LF, and non-ASCII texts are written as UTF-8 bytes.
  void AddLanguages() {
    WriteFile(langDir.path() + "/de.lug",
              "[App]\r\n8888=Deutsch\r\n800=&Datei\r\n80000=&Verbinden#Strg+C\r\n80003=&Beenden\r\n"
              "803=&Hilfe\r\n80304=Sprache\r\n8030400=Standard (Englisch)\r\n"
              "10000=EIN\r\n10001=AUS\r\n10002=Einstellung\r\n10006=Grob\r\n10007=Fein\r\n"
              "32861=Mathe\r\n32786=Zeit\r\n32808=Ausl\xC3\xB6ser\r\n32864=Messen\r\n32816=L\xC3\xA4uft\r\n"
              "32817=Angehalten\r\n32777=CH1 V/Div setzen\r\n100=\xC3\x9C"
              "ber\r\n");
    WriteFile(langDir.path() + "/Fr.lug", "[App]\r\n10000=MARCHE\r\n");
  }
  // The index helpers do no bounds checks; they rely on the fixed menu layout of the frame.
  QAction* MenuBarItem(int i) { return frame->menuBar()->actions()[i]; }
  QAction* Item(int bar, int i) { return MenuBarItem(bar)->menu()->actions()[i]; }
};

TEST_F(LanguageTest, WithoutLanguageFilesOnlyTheDefaultIsOffered) {
  Make();
  // Only the default entry and a separator follow it, with no files to list. The current index -1
  // means the built-in texts are in use.
  ASSERT_EQ(frame->LanguageMenu()->actions().size(), 2);
  EXPECT_EQ(frame->LanguageMenu()->actions()[0]->data().toInt(), 32867);
  EXPECT_TRUE(frame->LanguageMenu()->actions()[1]->isSeparator());
  EXPECT_EQ(frame->LanguageTable().GetCurrentIndex(), -1);
  EXPECT_TRUE(*frame->Commands().IsChecked(32867));
  // The built-in language replaced the resource texts.
  EXPECT_EQ(MenuBarItem(3)->menu()->actions()[4]->text().toStdString(), "Language");
  EXPECT_EQ(Item(0, 0)->text().toStdString(), "&Connect");
  EXPECT_EQ(Item(0, 3)->text().toStdString(), "&Exit");
  EXPECT_EQ(Item(1, 3)->text().toStdString(), "Copy Image to Clipboard(Normal)");
}

TEST_F(LanguageTest, ChoosingALanguageRelabelsEverything) {
  AddLanguages();
  Make();
  QMenu* lang = frame->LanguageMenu();
  // The default, a separator, then one entry per file, with ids 9001 and 9002 in the order that
  // gives indices 0 and 1.
  ASSERT_EQ(lang->actions().size(), 4);
  EXPECT_EQ(lang->actions()[2]->data().toInt(), 9001);
  EXPECT_EQ(lang->actions()[2]->text().toStdString(), "Deutsch");
  EXPECT_EQ(lang->actions()[3]->data().toInt(), 9002);
  EXPECT_EQ(lang->actions()[3]->text().toStdString(), "Fr");  // no name key: the file name

  // Choosing a language saves its index and moves the check mark. The ids 9001, 9002 and 32867 act
  // as one group.
  ASSERT_TRUE(frame->Commands().Execute(9001));
  EXPECT_EQ(ReadLanguageIndex(), 0);
  EXPECT_TRUE(*frame->Commands().IsChecked(9001));
  EXPECT_FALSE(*frame->Commands().IsChecked(9002));
  EXPECT_FALSE(*frame->Commands().IsChecked(32867));
  EXPECT_EQ(MenuBarItem(0)->text().toStdString(), "&Datei");
  // The file text "&Verbinden#Strg+C" shows as "&Verbinden\tStrg+C": the number sign becomes the
  // tab that sets off the shortcut.
  EXPECT_EQ(Item(0, 0)->text().toStdString(), "&Verbinden\tStrg+C");
  EXPECT_EQ(Item(0, 3)->text().toStdString(), "&Beenden");
  EXPECT_EQ(MenuBarItem(3)->text().toStdString(), "&Hilfe");
  EXPECT_EQ(lang->actions()[0]->text().toStdString(), "Standard (Englisch)");
  // The generated keys name the appended items, with the languages' names.
  EXPECT_EQ(lang->actions()[2]->text().toStdString(), "Deutsch");
  // Separators keep no text of their own.
  EXPECT_TRUE(Item(0, 2)->isSeparator());

  auto* v = frame->VerticalToolBar();
  auto* t = frame->TriggerToolBar();
  // A key missing from the file keeps its built-in text, as CH1 shows.
  EXPECT_EQ(v->ButtonText(32861).toStdString(), "Mathe");
  EXPECT_EQ(v->ButtonText(32771).toStdString(), "CH1");
  EXPECT_EQ(t->ButtonText(32786).toStdString(), "Zeit");
  EXPECT_EQ(t->ButtonText(32808).toStdString(), "Ausl\xC3\xB6ser");
  EXPECT_EQ(t->ButtonText(32864).toStdString(), "Messen");
  // The button id stays 32815 while its text is key 32816's here, and key 32817's in the no-model
  // test.
  EXPECT_EQ(t->ButtonText(32815).toStdString(), "L\xC3\xA4uft");  // run state 1
  EXPECT_EQ(v->ToolTipFor(32777).toStdString(), "CH1 V/Div setzen");
  // Each of the four channel popups, and the model's off and fine texts for every channel, get the
  // same language's texts.
  for (int ch = 0; ch < 4; ++ch) {
    const auto a = frame->ChannelPopup(ch)->actions();
    EXPECT_EQ(a[0]->text().toStdString(), "EIN");
    EXPECT_EQ(a[1]->text().toStdString(), "AUS");
    EXPECT_EQ(a[2]->text().toStdString(), "Einstellung");
    EXPECT_EQ(model.offTextsSet[ch], "AUS");
    EXPECT_EQ((model.fineTextsSet[{ch, 0}]), "Grob");
    EXPECT_EQ((model.fineTextsSet[{ch, 1}]), "Fein");
  }

  // A language with few texts: what it lacks is the built-in English text,
  // never the language shown before, never blank.
  ASSERT_TRUE(frame->Commands().Execute(9002));
  // Switching languages starts again from the built-in texts, so texts from the previous language
  // do not linger.
  EXPECT_EQ(ReadLanguageIndex(), 1);
  EXPECT_EQ(MenuBarItem(0)->text().toStdString(), "&File");
  EXPECT_EQ(Item(0, 0)->text().toStdString(), "&Connect");
  EXPECT_EQ(MenuBarItem(3)->text().toStdString(), "A&bout");
  EXPECT_EQ(lang->actions()[0]->text().toStdString(), "Default(English)");
  EXPECT_EQ(frame->ChannelPopup(0)->actions()[0]->text().toStdString(), "MARCHE");
  EXPECT_EQ(frame->ChannelPopup(0)->actions()[1]->text().toStdString(), "OFF");
  EXPECT_EQ(v->ToolTipFor(32777).toStdString(), "Set CH1 VoltDIV");
  EXPECT_EQ(t->ButtonText(32786).toStdString(), "Time");
  EXPECT_EQ(v->ButtonText(32861).toStdString(), "Math");
  EXPECT_EQ(model.offTextsSet[0], "OFF");

  // The default entry saves index -1.
  ASSERT_TRUE(frame->Commands().Execute(32867));
  EXPECT_EQ(ReadLanguageIndex(), -1);
  EXPECT_EQ(MenuBarItem(0)->text().toStdString(), "&File");
  EXPECT_EQ(v->ToolTipFor(32777).toStdString(), "Set CH1 VoltDIV");
  EXPECT_EQ(t->ButtonText(32815).toStdString(), "Running");
}

TEST_F(LanguageTest, HoveringShowsTheCurrentLanguagesTooltip) {
  AddLanguages();
  Make();
  frame->show();
  QWidget* combo = frame->VerticalToolBar()->Control(32777);
  // The tooltip is asked for through a help event on the control itself, so the check covers what
  // hovering shows, not just stored text.
  auto hover = [combo] {
    QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(combo, &e);
    return QToolTip::text().toStdString();
  };
  EXPECT_EQ(hover(), "Set CH1 VoltDIV");
  frame->Commands().Execute(9001);
  EXPECT_EQ(hover(), "CH1 V/Div setzen");
}

TEST_F(LanguageTest, TheSavedLanguageIsAppliedAtStart) {
  AddLanguages();
  WriteLanguageIndex(0);
  Make();
  // The saved index is applied while the frame is built, before any command runs.
  EXPECT_EQ(frame->LanguageTable().GetCurrentIndex(), 0);
  EXPECT_EQ(MenuBarItem(0)->text().toStdString(), "&Datei");
  // The about dialog reads its title from the language table it is given.
  CAboutDlg about(&frame->LanguageTable());
  EXPECT_EQ(about.windowTitle().toStdString(),
            "\xC3\x9C"
            "ber");
}

TEST_F(LanguageTest, ASavedIndexPastTheFilesUsesTheLastFile) {
  AddLanguages();
  WriteLanguageIndex(57);
  Make();
  // The saved 57 is clamped to the last file's index and written back.
  EXPECT_EQ(frame->LanguageTable().GetCurrentIndex(), 1);
  EXPECT_EQ(ReadLanguageIndex(), 1);
}

TEST_F(LanguageTest, WithoutAModelTheFrameStillStarts) {
  AddLanguages();
  // Without a model, choosing a language and running commands 32790 and 32835 must neither fail
  // nor post anything.
  Make(false);
  ASSERT_TRUE(frame->Commands().Execute(9001));
  EXPECT_EQ(frame->TriggerToolBar()->ButtonText(32815).toStdString(), "Angehalten");
  frame->UpdateConnectionStatus();
  frame->Commands().Execute(32790);
  frame->Commands().Execute(32835);
  EXPECT_TRUE(TakePosts().empty());
}

TEST(QtMenuAdapter, ReportsIdsSeparatorsAndPopups) {
  QMenu menu;
  QAction* a = menu.addAction("a");
  a->setData(32871);
  menu.addSeparator();
  QMenu* sub = menu.addMenu("sub");
  sub->addAction("x");
  appui::QtMenuAdapter adapter(&menu);
  // The separator counts as an item, so three actions give three items.
  EXPECT_EQ(adapter.GetItemCount(), 3);
  // Ids come from the action data. A separator gives 0, a submenu gives 0xFFFFFFFF, and an index
  // out of range gives 0.
  EXPECT_EQ(adapter.GetItemId(0), 32871u);
  EXPECT_EQ(adapter.GetItemId(1), 0u);
  EXPECT_EQ(adapter.GetItemId(2), 0xFFFFFFFFu);
  EXPECT_EQ(adapter.GetItemId(9), 0u);
  EXPECT_EQ(adapter.GetSubMenu(0), nullptr);
  ASSERT_NE(adapter.GetSubMenu(2), nullptr);
  EXPECT_EQ(adapter.GetSubMenu(2)->GetItemCount(), 1);
  EXPECT_EQ(adapter.GetSubMenu(-1), nullptr);
  // On a submenu item, SetItemText renames the submenu's title; an index past the end returns
  // false.
  EXPECT_TRUE(adapter.SetItemText(2, "renamed"));
  EXPECT_EQ(sub->title().toStdString(), "renamed");
  EXPECT_FALSE(adapter.SetItemText(3, "none"));
}

}  // namespace
}  // namespace scope::ui::testing
