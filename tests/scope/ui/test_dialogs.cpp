// The channel-setup, connection-type and memory-depth dialogs: what they show
// and what they post.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <common/appui/address_field.h>
#include <gtest/gtest.h>

#include <common/lang/langtable.h>
#include <scope/messages/frame_link.h>

#include "fake_model.h"
#include "scope/ui/dialogs.h"
#include "texts_fixture.h"

namespace scope::ui::testing {
namespace {

// A language table of the built-in texts, a fake model, and the
// application's frame link recording what the dialogs post.
class DialogTest : public BuiltInTextsTest {
 protected:
  // Drains the link's recorded posts through Take(), so each call returns only what was posted
  // since the previous call. It flattens them to tuples so a whole sequence can be compared with
  // one EXPECT_EQ.
  std::vector<std::tuple<RecordingFrameLink::Target, std::uint32_t, std::uint64_t, std::int64_t>> Posts() {
    std::vector<std::tuple<RecordingFrameLink::Target, std::uint32_t, std::uint64_t, std::int64_t>> out;
    for (auto& e : link.Take()) out.emplace_back(e.target, e.msg.id, e.msg.wParam, e.msg.lParam);
    return out;
  }
  // Each test gets a fresh fixture, so changes a test makes to this model never reach the next
  // test.
  FakeModel model;
};

constexpr auto kComm = RecordingFrameLink::Target::Comm;

// Channel index 2 gives the caption "CH3". The bandwidth list shows all three model entries with
// entry 1 preselected, and the invert list preselects ON (index 1) because `inverted` is true.
TEST_F(DialogTest, ChannelSetupShowsTheChannelAndPostsEveryChoice) {
  model.ch[2].bandwidths = {"OFF", "20M", "100M"};
  model.ch[2].bandwidth = 1;
  model.ch[2].fineIndex = 1;
  model.ch[2].inverted = true;
  CDlgCHSetup dlg(2, &model, &table);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "CH3 Setup");
  EXPECT_EQ(dlg.BandwidthList()->count(), 3);
  EXPECT_EQ(dlg.BandwidthList()->currentIndex(), 1);
  EXPECT_EQ(dlg.InvertList()->itemText(0).toStdString(), "OFF");
  EXPECT_EQ(dlg.InvertList()->itemText(1).toStdString(), "ON");
  EXPECT_EQ(dlg.InvertList()->currentIndex(), 1);
  // The Volt DIV row is filled yet never shown.
  EXPECT_EQ(dlg.AdjustList()->count(), 2);
  EXPECT_EQ(dlg.AdjustList()->currentIndex(), 1);
  dlg.show();
  EXPECT_FALSE(dlg.AdjustList()->isVisible());
  EXPECT_TRUE(dlg.BandwidthList()->isVisible());
  EXPECT_TRUE(Posts().empty());

  emit dlg.BandwidthList()->activated(1);  // the entry already selected
  emit dlg.AdjustList()->activated(0);
  emit dlg.InvertList()->activated(0);
  using P = std::tuple<RecordingFrameLink::Target, std::uint32_t, std::uint64_t, std::int64_t>;
  // Each list posts its own id to the communication thread, with the channel (2) in wParam and the
  // chosen index in lParam. Activating the entry that is already selected still posts (1134, 2,
  // 1).
  EXPECT_EQ(Posts(), (std::vector<P>{{kComm, 1134, 2, 1}, {kComm, 1135, 2, 0}, {kComm, 1136, 2, 0}}));
  // Without a running communication thread nothing is recorded.
  link.commRunning = false;
  emit dlg.InvertList()->activated(1);
  EXPECT_TRUE(Posts().empty());
}

// With a table that has no texts, the caption keeps only the channel name and a trailing space. A
// channel outside 0..3, or no model and table at all, gives an empty bandwidth list rather than a
// failure. A bad channel also disables that list.
TEST_F(DialogTest, ChannelSetupCaptionFollowsTheLanguageAndBadChannelsAreSafe) {
  CLanguageTable empty;  // an unreadable language: no texts at all
  CDlgCHSetup dlg(0, &model, &empty);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "CH1 ");
  for (int bad : {-1, 4, 1000}) {
    CDlgCHSetup odd(bad, &model, &table);
    EXPECT_EQ(odd.BandwidthList()->count(), 0);
    EXPECT_FALSE(odd.BandwidthList()->isEnabled());
  }
  CDlgCHSetup unbound(1, nullptr, nullptr);
  EXPECT_EQ(unbound.BandwidthList()->count(), 0);
}

// Types 0 to 2 check their own radio. Out-of-range types such as 7 and -3 fall back to radio 0.
// The address field is enabled only for type 1, but it always shows the caller's address.
TEST_F(DialogTest, ConnectionTypeStartsFromTheCallersValues) {
  struct Case {
    int type;
    int checked;
    bool address_enabled;
  };
  for (const Case& c :
       {Case{0, 0, false}, Case{1, 1, true}, Case{2, 2, false}, Case{7, 0, false}, Case{-3, 0, false}}) {
    int type = c.type;
    std::string address = "10.0.0.5";
    CDlgCommunicationType dlg(&type, &address, &table);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Communication Type");
    for (int t = 0; t < 3; ++t) EXPECT_EQ(dlg.Radio(t)->isChecked(), t == c.checked) << c.type;
    EXPECT_EQ(dlg.AddressEdit()->isEnabled(), c.address_enabled) << c.type;
    EXPECT_EQ(dlg.AddressEdit()->text().toStdString(), "10.0.0.5");
  }
}

// Radio clicks write through the caller's `type` pointer at once, before OK. The address is copied
// only when OK accepts the dialog.
TEST_F(DialogTest, ConnectionRadiosSetTheTypeAtOnceAndOkCopiesTheAddress) {
  int type = 1;
  std::string address = "192.168.1.72";
  CDlgCommunicationType dlg(&type, &address, &table);
  dlg.Radio(2)->click();
  EXPECT_EQ(type, 2);
  EXPECT_FALSE(dlg.AddressEdit()->isEnabled());
  dlg.Radio(1)->click();
  EXPECT_EQ(type, 1);
  EXPECT_TRUE(dlg.AddressEdit()->isEnabled());
  dlg.AddressEdit()->setText("127.0.0.9");
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(address, "127.0.0.9");
  EXPECT_EQ(type, 1);
}

// A user clicks into the shown address, or comes to it by Tab, and types
// a loopback address over it: OK hands on exactly the typed address.
TEST_F(DialogTest, ConnectionAddressTypedOverTheShownOneIsTheAddress) {
  for (const bool by_tab : {false, true}) {
    SCOPED_TRACE(by_tab ? "Tab" : "click");
    int type = 1;
    std::string address = "192.168.1.72";
    CDlgCommunicationType dlg(&type, &address, &table);
    dlg.show();
    dlg.activateWindow();
    // Focus and key delivery need an active window, so platforms that never activate one skip the
    // test instead of failing it.
    if (!QTest::qWaitForWindowActive(&dlg)) GTEST_SKIP() << "no window becomes active on this platform";
    QLineEdit* edit = dlg.AddressEdit();
    if (by_tab) {
      dlg.Radio(1)->setFocus(Qt::OtherFocusReason);
      QTest::keyClick(dlg.Radio(1), Qt::Key_Tab);
    } else {
      QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() / 3, edit->height() / 2));
    }
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("127.0.64.4"));
    EXPECT_EQ(edit->text().toStdString(), "127.0.64.4");
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(address, "127.0.64.4");
  }
}

// OK with nothing touched hands back the type and address exactly as they were given.
TEST_F(DialogTest, ConnectionOkUntouchedReturnsWhatWasShown) {
  int type = 1;
  std::string address = "192.168.1.72";
  CDlgCommunicationType dlg(&type, &address, &table);
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(address, "192.168.1.72");
}

TEST_F(DialogTest, ConnectionAddressTakesOnlyDottedIPv4) {
  int type = 1;
  std::string address = "192.168.1.72";
  CDlgCommunicationType dlg(&type, &address, &table);
  // What is typed is what the field shows; a text that is not an address
  // (characters of a resource string, a part above 255) is marked, keeps
  // OK disabled and never reaches the caller's address.
  for (const char* typed : {"10.0.0.1::INSTR", "1.2.3.4/x", "abc", "300.1.2.3", "192.168.1.1000"}) {
    dlg.AddressEdit()->clear();
    // Inserting one character at a time mimics typing. The field keeps every character, so a bad
    // address is shown and flagged rather than silently rejected.
    for (const char* p = typed; *p != '\0'; ++p) dlg.AddressEdit()->insert(QString(QChar(*p)));
    EXPECT_EQ(dlg.AddressEdit()->text().toStdString(), typed);
    const auto* field = qobject_cast<const appui::CAddressEdit*>(dlg.AddressEdit());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->ShowsNotAnAddress()) << typed;
    EXPECT_FALSE(dlg.OkButton()->isEnabled()) << typed;
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted) << typed;
    EXPECT_EQ(address, "192.168.1.72") << typed;
  }
  // An incomplete address keeps OK disabled on LAN and is never copied.
  dlg.AddressEdit()->setText("10.0.0");
  EXPECT_FALSE(dlg.OkButton()->isEnabled());
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(address, "192.168.1.72");
  dlg.Radio(0)->click();  // USB needs no address
  EXPECT_TRUE(dlg.OkButton()->isEnabled());
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(address, "192.168.1.72");
  EXPECT_EQ(type, 0);
}

// A valid address has exactly four dot-separated parts, each from 0 to 255. Any empty part, extra
// part, trailing space, letter or suffix makes it invalid.
TEST(DottedIPv4, Table) {
  const std::pair<const char*, bool> kCases[] = {
      {"192.168.1.72", true}, {"0.0.0.0", true},    {"255.255.255.255", true},
      {"127.0.0.1", true},    {"256.1.1.1", false}, {"1.2.3", false},
      {"1.2.3.4.5", false},   {"1..2.3", false},    {"", false},
      {"1.2.3.4 ", false},    {"a.b.c.d", false},   {"1.2.3.4::INSTR", false},
      {"1234.1.1.1", false},  {".1.2.3", false},    {"1.2.3.", false},
  };
  for (auto [text, ok] : kCases) EXPECT_EQ(IsDottedIPv4(text), ok) << text;
}

// The ladder's base depends on the transfer channel count: 1 channel gives 32K, 2 give 16K, and
// any other count (4, 0, 3, -5) gives 8K. Each ladder is the base ×1, ×10, ×100, ×1000 and ×2000.
// For 2 channels that is 16K, 160K, 1.6M, 16M, 32M.
TEST(MemoryDepth, EntriesFollowTheTransferChannelCount) {
  struct Case {
    int channels;
    std::vector<std::string> want;
  };
  const Case kCases[] = {
      {1, {"32K", "320K", "3.2M", "32M", "64M"}}, {2, {"16K", "160K", "1.6M", "16M", "32M"}},
      {4, {"8K", "80K", "800K", "8M", "16M"}},    {0, {"8K", "80K", "800K", "8M", "16M"}},
      {3, {"8K", "80K", "800K", "8M", "16M"}},    {-5, {"8K", "80K", "800K", "8M", "16M"}},
  };
  for (const Case& c : kCases) {
    int selected = 99;
    EXPECT_EQ(MemoryDepthEntries(c.channels, 0, &selected), c.want) << c.channels;
    // A current depth of 0 matches no entry, so the selection is reset to -1 whatever it was
    // before (here 99).
    EXPECT_EQ(selected, -1);
  }
  int selected = -1;
  MemoryDepthEntries(2, 160000, &selected);
  // A depth of 160000 with 2 channels matches "160K", the second entry. A depth of 64000000 with 1
  // channel matches "64M", the last entry.
  EXPECT_EQ(selected, 1);
  MemoryDepthEntries(1, 64000000, &selected);
  EXPECT_EQ(selected, 4);
}

// K multiplies by 1000 and M by 1000000, and fractions are allowed: "1.6M" gives 1600000. A bare
// number is taken as it stands.
TEST(MemoryDepth, TextsBecomeSampleCounts) {
  const std::pair<const char*, int> kGood[] = {
      {"1.6M", 1600000}, {"3.2M", 3200000}, {"16M", 16000000}, {"8K", 8000},
      {"80K", 80000},    {"320K", 320000},  {"64M", 64000000}, {"500", 500},
  };
  for (auto [text, want] : kGood) {
    int got = 0;
    EXPECT_TRUE(ParseMemoryDepthText(text, &got)) << text;
    EXPECT_EQ(got, want) << text;
  }
  // Every failure leaves the output at its previous value (7). "3000M" would be 3000000000, which
  // is more than an int holds, so it is rejected, and so is "1e300M".
  for (const char* bad : {"", "K", "M", "abc", "1.6X", "1e300M", "-5K", "nanK", "3000M"}) {
    int got = 7;
    EXPECT_FALSE(ParseMemoryDepthText(bad, &got)) << bad;
    EXPECT_EQ(got, 7);
  }
}

// A current depth of 160000 with 2 channels preselects "160K". Only an `activated` signal writes
// the chosen text into the result, so accepting the dialog without one leaves the result empty.
TEST(MemoryDepth, DialogPreselectsAndReturnsTheChosenText) {
  std::string result;
  CDLGMemoryDepth dlg(160000, 2, &result);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Dialog");
  ASSERT_EQ(dlg.DepthList()->count(), 5);
  EXPECT_EQ(dlg.DepthList()->currentText().toStdString(), "160K");
  dlg.accept();
  EXPECT_EQ(result, "");  // OK without a choice
  dlg.DepthList()->setCurrentIndex(2);
  emit dlg.DepthList()->activated(2);
  EXPECT_EQ(result, "1.6M");

  std::string none;
  // With 0 channels the 8K ladder is used. 12345 matches none of its entries, so nothing is
  // preselected.
  CDLGMemoryDepth fresh(12345, 0, &none);
  EXPECT_EQ(fresh.DepthList()->currentIndex(), -1);
  EXPECT_EQ(fresh.DepthList()->itemText(0).toStdString(), "8K");
}

}  // namespace
}  // namespace scope::ui::testing
