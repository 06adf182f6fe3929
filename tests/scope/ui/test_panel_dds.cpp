// The generator page: what it shows for a model state, what every choice and
// entry posts, and that a model value it cannot show gives a safe selection.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <common/lang/langtable.h>
#include <scope/instrument/product.h>
#include <scope/messages/frame_link.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/dds.h>

#include "fake_model.h"
#include "key_events.h"
#include "scope/ui/my_edit.h"
#include "scope/ui/panel_dds.h"
#include "scope/ui/panel_la.h"
#include "scope/ui/product_model.h"
#include "texts_fixture.h"

namespace scope::ui::testing {
namespace {

// One post as recorded by the link. The defaulted == lets EXPECT_EQ compare whole vectors, and
// operator<< below prints any mismatch.
struct DdsPost {
  std::uint32_t id;
  std::uint64_t w;
  std::int64_t l;
  double value;  // the heap double, -1 when there is none
  bool operator==(const DdsPost&) const = default;
};
std::ostream& operator<<(std::ostream& os, const DdsPost& p) {
  return os << "{" << p.id << ", " << p.w << ", " << p.l << ", " << p.value << "}";
}

// The texts of every entry, in list order.
std::vector<std::string> Items(QComboBox* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
  return out;
}
std::string Text(QLineEdit* e) { return e->text().toStdString(); }

class DDSPageTest : public BuiltInTextsTest {
 protected:
  // The page is destroyed before the base tear-down runs, so it never outlives the text table it
  // was given.
  void TearDown() override {
    page.reset();
    BuiltInTextsTest::TearDown();
  }
  CDlgDDS& Open() {
    // Assigning to page destroys any earlier page, so each call builds a fresh page from the model
    // as it is now.
    page = std::make_unique<CDlgDDS>(&model, &table);
    return *page;
  }
  // Drains the link. Every post must go to the communication target; a post without a double
  // payload is recorded with -1.
  std::vector<DdsPost> Posts() {
    std::vector<DdsPost> out;
    for (auto& e : link.Take()) {
      EXPECT_EQ(e.target, RecordingFrameLink::Target::Comm);
      const double* v = e.msg.PayloadAs<double>();
      out.push_back({e.msg.id, e.msg.wParam, e.msg.lParam, v ? *v : -1.0});
    }
    return out;
  }
  // Enters a text, then presses Enter or leaves the edit.
  void Type(CMyEdit* edit, const char* text, bool enter) {
    // setText skips the edit's filter, so any text reaches the rewrite.
    edit->setText(QString::fromUtf8(text));
    if (enter) {
      Key(edit, Qt::Key_Return, QStringLiteral("\r"));
    } else {
      // A FocusOut sent directly takes the focus-loss path without moving focus to another widget.
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(edit, &out);
    }
  }
  FakeModel model;
  std::unique_ptr<CDlgDDS> page;
};

TEST_F(DDSPageTest, FillsFromTheCurrentChannel) {
  struct Case {
    int count, current;
    std::vector<std::string> channels;
    int output;
    std::string freq, amp, offset;
    int waveform;
    bool freqOn, ampOn;
  };
  // Channel 0 keeps its start waveform 0; channel 1 gets 4, which disables frequency, and channel
  // 2 gets 5, which disables frequency and amplitude, as the rows below expect.
  model.ddsWaveform[2] = 5;
  model.ddsWaveform[1] = 4;
  const Case cases[] = {
      {1, 0, {"CH1"}, 0, "1.000 kHz", "1.00 V", "0.00 V", 0, true, true},
      {2, 1, {"CH1", "CH2"}, 1, "2.500 kHz", "500 mV", "250 mV", 4, false, true},
      {3, 2, {"CH1", "CH2", "CH3"}, 0, "50.00 Hz", "2.00 V", "1.50 V", 5, false, false},
      // More channels than the model holds: the list stops at three.
      {7, 2, {"CH1", "CH2", "CH3"}, 0, "50.00 Hz", "2.00 V", "1.50 V", 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Each row opens a fresh page; the rows read CH1, CH2 and CH3 start values from the fake
    // model, which differ per channel.
    model.ddsCount = c.count;
    model.ddsCurrent = c.current;
    CDlgDDS& p = Open();
    EXPECT_EQ(Items(p.ChannelList()), c.channels);
    EXPECT_EQ(p.ChannelList()->currentIndex(), c.current);
    // Two output entries taken from the language table, in this order.
    EXPECT_EQ(Items(p.OutputList()), (std::vector<std::string>{table.GetText(10001), table.GetText(10000)}));
    EXPECT_EQ(p.OutputList()->currentIndex(), c.output);
    EXPECT_EQ(Items(p.WaveformList()), (std::vector<std::string>{"Sine", "Square", "Ramp", "Exp", "Noise", "DC", "Arb1",
                                                                 "Arb2", "Arb3", "Arb4"}));
    EXPECT_EQ(p.WaveformList()->currentIndex(), c.waveform);
    EXPECT_EQ(Text(p.FrequencyEdit()), c.freq);
    EXPECT_EQ(Text(p.AmplitudeEdit()), c.amp);
    EXPECT_EQ(Text(p.OffsetEdit()), c.offset);
    EXPECT_EQ(p.FrequencyEdit()->LastValidText(), c.freq);
    EXPECT_EQ(p.FrequencyEdit()->isEnabled(), c.freqOn);
    EXPECT_EQ(p.AmplitudeEdit()->isEnabled(), c.ampOn);
    EXPECT_TRUE(p.OffsetEdit()->isEnabled());
  }
  // Filling four pages posted nothing.
  EXPECT_TRUE(Posts().empty());
}

TEST_F(DDSPageTest, NoGeneratorReportedLeavesEverythingEmptyAndPostsNothing) {
  // Zero and negative counts are treated alike: every list stays empty, and an applied frequency
  // or an activated channel neither posts nor stores a channel.
  for (int count : {0, -1}) {
    model.ddsCount = count;
    CDlgDDS& p = Open();
    EXPECT_EQ(p.ChannelList()->count(), 0);
    EXPECT_EQ(p.OutputList()->count(), 0);
    EXPECT_EQ(p.WaveformList()->count(), 0);
    EXPECT_EQ(Text(p.FrequencyEdit()), "");
    p.FrequencyEdit()->setText(QStringLiteral("5 kHz"));
    p.ApplyFrequency();
    emit p.ChannelList()->activated(0);
    EXPECT_TRUE(Posts().empty());
    EXPECT_TRUE(model.ddsChannelsSet.empty());
  }
}

TEST_F(DDSPageTest, ModelValuesOutsideTheListsSelectNothing) {
  model.ddsCount = 2;
  model.ddsCurrent = 2;  // beyond the reported channels
  model.ddsWaveform[2] = 42;
  model.ddsOutput[2] = 7;
  CDlgDDS& p = Open();
  // Current channel 2 lies past the two reported channels, so no channel entry is selected.
  EXPECT_EQ(p.ChannelList()->currentIndex(), -1);
  EXPECT_EQ(p.WaveformList()->currentIndex(), -1);
  // An output value of 7 still selects the second entry, not none.
  EXPECT_EQ(p.OutputList()->currentIndex(), 1);
  // Waveform 42 is neither 4 nor 5, so the enable rule keeps frequency on.
  EXPECT_TRUE(p.FrequencyEdit()->isEnabled());
  // A current channel the model does not hold at all shows its start values.
  model.ddsCurrent = -3;
  CDlgDDS& q = Open();
  EXPECT_EQ(q.ChannelList()->currentIndex(), -1);
  // With current -3 the page shows 1.000 kHz and the first waveform, though no channel entry is
  // selected.
  EXPECT_EQ(Text(q.FrequencyEdit()), "1.000 kHz");
  EXPECT_EQ(q.WaveformList()->currentIndex(), 0);
}

TEST_F(DDSPageTest, WaveformChoiceAppliesTheEnableRuleAndPosts) {
  CDlgDDS& p = Open();
  for (int code = 0; code < CDlgDDS::kWaveformCount; ++code) {
    SCOPED_TRACE(code);
    // Every code from 0 to kWaveformCount - 1 posts 1288 with the code in wParam and no payload,
    // and applies the enable rule.
    Choose(p.WaveformList(), code);
    EXPECT_EQ(p.FrequencyEdit()->isEnabled(), code != 4 && code != 5);
    EXPECT_EQ(p.AmplitudeEdit()->isEnabled(), code != 5);
    EXPECT_TRUE(p.OffsetEdit()->isEnabled());
    EXPECT_EQ(Posts(), (std::vector<DdsPost>{{1288, static_cast<std::uint64_t>(code), 0, -1.0}}));
  }
}

TEST_F(DDSPageTest, OutputChoicePostsAlways) {
  CDlgDDS& p = Open();
  // A repeated choice of the same entry posts again; nothing compares it with the previous choice.
  Choose(p.OutputList(), 1);
  Choose(p.OutputList(), 1);
  Choose(p.OutputList(), 0);
  EXPECT_EQ(Posts(), (std::vector<DdsPost>{{1287, 1, 0, -1.0}, {1287, 1, 0, -1.0}, {1287, 0, 0, -1.0}}));
}

TEST_F(DDSPageTest, ChannelChangePostsStoresAndReloads) {
  model.ddsCount = 3;
  CDlgDDS& p = Open();
  // Choosing CH2 posts 1292 with index 1, stores channel 1 in the model, and reloads every control
  // from CH2's values.
  Choose(p.ChannelList(), 1);
  EXPECT_EQ(Posts(), (std::vector<DdsPost>{{1292, 1, 0, -1.0}}));
  EXPECT_EQ(model.ddsChannelsSet, std::vector<int>{1});
  EXPECT_EQ(p.OutputList()->currentIndex(), 1);
  EXPECT_EQ(p.WaveformList()->currentIndex(), 1);
  EXPECT_EQ(Text(p.FrequencyEdit()), "2.500 kHz");
  EXPECT_EQ(Text(p.AmplitudeEdit()), "500 mV");
  EXPECT_EQ(Text(p.OffsetEdit()), "250 mV");
  EXPECT_EQ(p.OffsetEdit()->LastValidText(), "250 mV");
  // An entry now compares with CH2's stored value.
  Type(p.FrequencyEdit(), "2.5k", true);
  EXPECT_TRUE(Posts().empty());
  // The switch applies the new channel's waveform rule.
  model.ddsWaveform[2] = 4;
  Choose(p.ChannelList(), 2);
  EXPECT_FALSE(p.FrequencyEdit()->isEnabled());
  EXPECT_TRUE(p.AmplitudeEdit()->isEnabled());
  model.ddsWaveform[0] = 5;
  Choose(p.ChannelList(), 0);
  EXPECT_FALSE(p.AmplitudeEdit()->isEnabled());
  Posts();
  // Nothing selected: ignored.
  emit p.ChannelList()->activated(-1);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(DDSPageTest, EntriesShowTheirCanonicalTextAndPostChangedValues) {
  struct Case {
    int edit;  // 0 frequency, 1 amplitude, 2 offset
    const char* typed;
    std::string shown;
    std::vector<DdsPost> posts;
  };
  // Posts are 1289 for frequency, 1290 for amplitude and 1291 for offset, with the value as the
  // double payload. An entry is compared with the model's stored value, which a post does not
  // change, so "1k" after "2.5k" still equals the stored 1000 Hz and posts nothing.
  const Case cases[] = {
      {0, "2.5k", "2.500 kHz", {{1289, 0, 0, 2500.0}}},
      {0, "1k", "1.000 kHz", {}},  // the stored 1000 Hz
      {0, "3M", "3.000 MHz", {{1289, 0, 0, 3e6}}},
      {1, "500m", "500 mV", {{1290, 0, 0, 0.5}}},
      {1, "1", "1.00 V", {}},
      {2, "250m", "250 mV", {{1291, 0, 0, 0.25}}},
      {2, "1.5", "1.50 V", {{1291, 0, 0, 1.5}}},
  };
  // The same steps run once with Enter and once with focus loss, each on a fresh page.
  for (bool enter : {true, false}) {
    CDlgDDS& p = Open();
    CMyEdit* edits[] = {p.FrequencyEdit(), p.AmplitudeEdit(), p.OffsetEdit()};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + (enter ? " enter" : " focus"));
      Type(edits[c.edit], c.typed, enter);
      EXPECT_EQ(Text(edits[c.edit]), c.shown);
      EXPECT_EQ(Posts(), c.posts);
    }
  }
}

TEST_F(DDSPageTest, UnreadableAndNegativeTextsAreSafe) {
  CDlgDDS& p = Open();
  // Without a blank nothing is read.
  p.FrequencyEdit()->setText(QStringLiteral("2500"));
  p.ApplyFrequency();
  p.AmplitudeEdit()->setText(QStringLiteral(" V"));
  p.ApplyAmplitude();
  EXPECT_TRUE(Posts().empty());
  // A negative value (pasted, bypassing the edit) becomes 0.
  p.AmplitudeEdit()->setText(QStringLiteral("-5 V"));
  p.ApplyAmplitude();
  // A negative value is clamped to 0, shown as "0.0 V", and posted as 0.
  EXPECT_EQ(Text(p.AmplitudeEdit()), "0.0 V");
  EXPECT_EQ(Posts(), (std::vector<DdsPost>{{1290, 0, 0, 0.0}}));
  p.FrequencyEdit()->setText(QStringLiteral("-2 kHz"));
  p.ApplyFrequency();
  EXPECT_EQ(Text(p.FrequencyEdit()), "0.0 Hz");
  EXPECT_EQ(Posts(), (std::vector<DdsPost>{{1289, 0, 0, 0.0}}));
  // A pasted text the edit cannot read gives way to its last valid text.
  p.OffsetEdit()->setText(QStringLiteral("-5 ms"));
  // This goes through the edit's Enter, so the unreadable text is replaced by the last valid "0.00
  // V", and the page posts nothing because that equals the stored offset.
  Key(p.OffsetEdit(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(Text(p.OffsetEdit()), "0.00 V");
  EXPECT_TRUE(Posts().empty());
}

TEST_F(DDSPageTest, EnterIsConsumedByThePage) {
  CDlgDDS& p = Open();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  press.ignore();
  QApplication::sendEvent(&p, &press);
  EXPECT_TRUE(press.isAccepted());
}

TEST_F(DDSPageTest, PostsAreDroppedWhenTheCommunicationThreadIsNotRunning) {
  CDlgDDS& p = Open();
  // Posts are dropped when the communication thread is reported as not running, and also when no
  // frame link is set at all.
  link.commRunning = false;
  Choose(p.WaveformList(), 3);
  Type(p.FrequencyEdit(), "5k", true);
  EXPECT_TRUE(Posts().empty());
  SetAppFrameLink(nullptr);
  Choose(p.OutputList(), 1);
  EXPECT_TRUE(Posts().empty());
}

// The product's generator settings and pod flags reach the pages.
TEST_F(DDSPageTest, ProductModelFeedsBothPages) {
  // The product model, not the fake, so the values below come from a real CDDS.
  std::unique_ptr<IScopeModel> m = CreateProductModel();
  CProduct* product = ProductOf(m.get());
  ASSERT_NE(product, nullptr);
  CDDS* dds = product->GetDDS();
  ASSERT_NE(dds, nullptr);
  {
    // Built in its own block before any channel count is set, and destroyed there.
    CDlgDDS fresh(m.get(), &table);  // nothing reported yet
    EXPECT_EQ(fresh.ChannelList()->count(), 0);
  }
  dds->SetChannelCount(2);
  dds->SetCurrentChannel(1);
  dds->SetOutput(1, 1);
  dds->SetWaveform(1, 5);
  dds->SetFrequency(1, 5000.0);
  dds->SetAmplitude(1, 0.5);
  dds->SetOffset(1, 0.25);
  CDlgDDS p(m.get(), &table);
  EXPECT_EQ(p.ChannelList()->count(), 2);
  EXPECT_EQ(p.ChannelList()->currentIndex(), 1);
  EXPECT_EQ(p.OutputList()->currentIndex(), 1);
  // Waveform 5 selects the sixth entry and disables amplitude.
  EXPECT_EQ(p.WaveformList()->currentIndex(), 5);
  EXPECT_FALSE(p.AmplitudeEdit()->isEnabled());
  // 5000 Hz shows as "5.000 kHz", following the hertz rule of three decimals.
  EXPECT_EQ(Text(p.FrequencyEdit()), "5.000 kHz");
  EXPECT_EQ(Text(p.AmplitudeEdit()), "500 mV");
  EXPECT_EQ(Text(p.OffsetEdit()), "250 mV");
  // Choosing CH1 sets the product's current channel and reloads its start frequency.
  Choose(p.ChannelList(), 0);
  EXPECT_EQ(dds->GetCurrentChannel(), 0);
  EXPECT_EQ(Text(p.FrequencyEdit()), "1.000 kHz");
  EXPECT_EQ(Posts(), (std::vector<DdsPost>{{1292, 0, 0, -1.0}}));

  // Before any transfer no pod is drawn and no box is ticked.
  {
    CDLGLA none(m.get());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(none.PodBox(i)->isChecked()) << i;
  }
  // A transfer that carried L1 and L3 only set up their lanes; the next
  // transfer, while it is read, has cleared the presence flags: the boxes
  // still say what is drawn.
  product->GetChannel(4)->SetLineMask(15);
  product->GetChannel(6)->SetLineMask(15);
  for (auto& present : product->m_channelPresent) present = 0;
  CDLGLA la(m.get());
  const bool checked[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(la.PodBox(i)->isChecked(), checked[i]) << i;
}

}  // namespace
}  // namespace scope::ui::testing
