// The scope application end to end: the frame with the real product and its
// two worker threads, connected over LAN (the connection dialog's request)
// to the fake instrument, which serves its known signals on four channels.
// Each test has a loopback address of its own, so test processes can run in
// parallel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>

#include <fake/fake_instrument.h>
#include <fake/fake_setup.h>
#include <fake/fake_waveforms.h>

#include "end_to_end_support.h"
#include "frame_fixture.h"
#include "scope/ui/main_view.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"
#include "scope/ui/toolbars.h"

namespace scope::ui::testing {
namespace {

using brisolt::fake::FakeSetup;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;

constexpr int kVoltDivCombo[4] = {32777, 32779, 32780, 32781};
constexpr int kTimebaseCombo = 32787;
constexpr int kSweepCombo = 32809;

// The screen transfer: 2500 samples per channel at 250 kS/s fill the ten
// divisions of 1 ms exactly, one sample per display point (no interpolation).
constexpr int kScreenSamples = 2500;

// How each channel is set on the instrument before the connect. The capture
// is at 1 V/div on every channel; the channels show it at their own scale
// and position, chosen so the four traces lie in separate bands.
struct ChannelSetup {
  double voltsPerDiv;  // the channel's setting
  int position;        // 1/25 division
  int16_t zeroOffset;  // in the packet header, removed by the client
  QRgb colour;         // the channel's pen
};
constexpr ChannelSetup kChannels[4] = {
    {5.0, 70, 3, qRgb(0xFF, 0xFF, 0x00)},   // CH1 sine +-100 -> +-20, rows 10..50 of 200
    {2.0, 20, -2, qRgb(0x00, 0xFF, 0xFF)},  // CH2 square +-50 -> +-25, rows 55..105
    {5.0, -45, 5, qRgb(0xFF, 0x00, 0x00)},  // CH3 ramp -100..99 -> +-20, rows 125..165
    {1.0, -60, 0, qRgb(0x00, 0xFF, 0x00)},  // CH4 constant -20, row 180
};

std::string Sci(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%e", v);
  return b;
}

class EndToEndTest : public EndToEndFrameTest {
 protected:
  // The fake on `address` with the channel setups above, and the frame,
  // connected to it over LAN and showing traces.
  void Connect(const std::string& address) {
    Listen(address);
    if (HasFatalFailure()) return;
    setup = brisolt::fake::InstallSetupReplies(fake);
    for (int ch = 0; ch < 4; ++ch) {
      setup->SetField(FakeSetup::Channel(ch, FakeSetup::kScale), Sci(kChannels[ch].voltsPerDiv * 10.0));
      setup->SetField(FakeSetup::Channel(ch, FakeSetup::kOffset), std::to_string(kChannels[ch].position));
    }
    ASSERT_EQ(setup->Field(FakeSetup::kTimebase), "1.000000e-03");
    ASSERT_EQ(setup->Field(FakeSetup::kRun), "ON");
    waves = std::make_unique<FakeWaveforms>(fake);
    FakeWaveConfig cfg = waves->Config();
    cfg.present = {1, 1, 1, 1, 0, 0, 0, 0};
    cfg.screenSamples = kScreenSamples;
    cfg.sampleRate = "2.500e+05";
    cfg.timePerDivision = 1000000000;  // 1 ms
    for (int ch = 0; ch < 4; ++ch) cfg.zeroOffset[ch] = kChannels[ch].zeroOffset;
    waves->SetConfig(cfg);
    StartAndConnect(address);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([this] { return frame->PaneText(1) == "Connected"; })) << frame->PaneText(1).toStdString();
    ASSERT_TRUE(WaitFor([this] { return AllTracesShown(); })) << "no traces painted";
    messagesAtConnect = messages.size();
  }

  Extent Find(const QImage& img, QRgb colour, bool inside) const {
    return FindColour(img, colour, product->GridRect(), inside);
  }

  // Every channel has pixels of its colour inside the grid of the painted
  // picture.
  bool AllTracesShown() const {
    const QImage img = frame->View()->LastFrame();
    if (img.isNull()) return false;
    for (const ChannelSetup& c : kChannels)
      if (Find(img, c.colour, true).count < 50) return false;
    return true;
  }

  // The non-query command lines received since the last ClearRecord.
  std::vector<std::string> SetLines() const {
    std::vector<std::string> out;
    for (const std::string& line : fake.Commands())
      if (line.empty() || line.back() != '?') out.push_back(line);
    return out;
  }

  std::shared_ptr<FakeSetup> setup;
  std::unique_ptr<FakeWaveforms> waves;
  size_t messagesAtConnect = 0;
};

// Each channel's trace lies in the grid at the rows its known signal gives
// for the channel's volts/div and position, spans the grid's width, and its
// colour appears outside the grid only in the channel's marker and label.
TEST_F(EndToEndTest, TheKnownSignalsArePaintedAtTheirRows) {
  Connect("127.0.94.1");
  if (HasFatalFailure()) return;
  // The setup readback took the channels' scales and positions.
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(product->ChannelPosition(ch), kChannels[ch].position) << "CH" << ch + 1;
    EXPECT_TRUE(product->ChannelOn(ch)) << "CH" << ch + 1;
  }
  EXPECT_EQ(product->VoltDivIndex(0), 12);  // 5 V, 2 V, 5 V, 1 V in the volts/div table
  EXPECT_EQ(product->VoltDivIndex(1), 11);
  EXPECT_EQ(product->VoltDivIndex(2), 12);
  EXPECT_EQ(product->VoltDivIndex(3), 10);

  // The picture the running view painted last.
  const QImage img = frame->View()->LastFrame();
  ASSERT_FALSE(img.isNull());
  if (getenv("E2E_DUMP")) img.save(getenv("E2E_DUMP"));
  const RECT g = product->GridRect();
  ASSERT_GT(g.right - g.left, 200);
  ASSERT_GT(g.bottom - g.top, 200);
  ASSERT_TRUE(InRect(RECT{0, 0, img.width() - 1, img.height() - 1}, g.right, g.bottom));
  const int height = g.bottom - g.top;

  for (int ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE("CH" + std::to_string(ch + 1));
    const ChannelSetup& c = kChannels[ch];
    // Sample values are in 1/25 division of the capture's 1 V/div; the
    // channel shows them at its own scale, 100 units above its position at
    // the grid's top and 100 below at its bottom.
    const double k = 1.0 / c.voltsPerDiv;
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int i = 0; i < kScreenSamples; ++i) {
      const int v = static_cast<int>(brisolt::fake::SyntheticAnalog(ch, i) * k);
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    const int wantTop = g.top + (100 - hi - c.position) * height / 200;
    const int wantBottom = g.top + (100 - lo - c.position) * height / 200;
    const Extent in = Find(img, c.colour, true);
    ASSERT_GT(in.count, 0);
    EXPECT_NEAR(in.top, wantTop, 1);
    EXPECT_NEAR(in.bottom, wantBottom, 1);
    // The record covers the whole screen time.
    EXPECT_LE(in.left, g.left + 3);
    EXPECT_GE(in.right, g.right - 3);

    // Outside the grid: the marker left of the grid and the label under it,
    // and for the trigger's source the level marker right of the grid (at
    // the channel's zero: the level is 0 V).
    const POINT m = product->ChannelMarker(ch);
    EXPECT_LT(m.x, g.left);
    EXPECT_EQ(m.y, g.top + (100 - c.position) * height / 200);
    const RECT marker{m.x - 12, m.y - 10, g.left - 1, m.y + 10};
    const RECT label{g.left, g.bottom + 1, img.width() - 1, g.bottom + 30};
    const RECT level =
        product->EdgeSource() == ch ? RECT{g.right + 1, m.y - 10, img.width() - 1, m.y + 10} : RECT{0, 0, -1, -1};
    const Extent out = Find(img, c.colour, false);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        if ((img.pixel(x, y) & 0xFFFFFFu) != (c.colour & 0xFFFFFFu) || InRect(g, x, y)) continue;
        if (InRect(marker, x, y) || InRect(label, x, y) || InRect(level, x, y)) continue;
        ADD_FAILURE() << "pixel of the channel's colour outside the grid at " << x << "," << y;
        y = img.height();
        break;
      }
    EXPECT_GT(out.count, 0);  // the marker and label are there
  }
  // The user was told nothing after the connect.
  EXPECT_EQ(messages.size(), messagesAtConnect);
}

// A toolbar choice reaches the instrument as exactly its command line, once;
// the waveform queries that run all the time are left aside.
TEST_F(EndToEndTest, ToolbarChoicesSendExactlyTheirCommandLines) {
  Connect("127.0.94.2");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForMoreTransfers(2));
  fake.ClearRecord();

  QComboBox* volts = frame->VerticalToolBar()->Combo(kVoltDivCombo[1]);
  ASSERT_NE(volts, nullptr);
  ASSERT_EQ(volts->count(), 14);
  ASSERT_EQ(volts->currentIndex(), 11);
  volts->setCurrentIndex(12);
  emit volts->activated(12);  // CH2 to 5 V/div
  ASSERT_TRUE(WaitFor([this] { return !SetLines().empty(); })) << ::testing::PrintToString(fake.Commands());
  EXPECT_EQ(SetLines(), std::vector<std::string>{"CHANnel2:SCALe 5.000e+00V"});

  QComboBox* timebase = frame->TriggerToolBar()->Combo(kTimebaseCombo);
  ASSERT_NE(timebase, nullptr);
  ASSERT_EQ(timebase->count(), 33);
  timebase->setCurrentIndex(10);
  emit timebase->activated(10);  // 5 us/div
  ASSERT_TRUE(WaitFor([this] { return SetLines().size() >= 2; })) << ::testing::PrintToString(fake.Commands());

  QComboBox* sweep = frame->TriggerToolBar()->Combo(kSweepCombo);
  ASSERT_NE(sweep, nullptr);
  ASSERT_EQ(sweep->count(), 2);
  sweep->setCurrentIndex(1);
  emit sweep->activated(1);  // Normal
  ASSERT_TRUE(WaitFor([this] { return SetLines().size() >= 3; })) << ::testing::PrintToString(fake.Commands());

  // Later turns of the communication thread send nothing more.
  ASSERT_TRUE(WaitForMoreTransfers(3));
  EXPECT_EQ(SetLines(), (std::vector<std::string>{"CHANnel2:SCALe 5.000e+00V", "TIMebase:SCALe 5.000000000000e-06",
                                                  "TRIGger:SWEep NORMal"}))
      << ::testing::PrintToString(fake.Commands());
  // The model and the instrument agree on the new settings.
  EXPECT_EQ(product->VoltDivIndex(1), 12);
  EXPECT_EQ(product->TimebaseIndex(), 10);
  EXPECT_EQ(product->TriggerSweep(), 1);
  EXPECT_EQ(setup->Field(FakeSetup::Channel(1, FakeSetup::kScale)), Sci(50.0));
  EXPECT_EQ(setup->Field(FakeSetup::kTimebase), "5.000000000000e-06");
  EXPECT_EQ(messages.size(), messagesAtConnect);
}

// Unplugging the instrument while it streams: the status pane says so, the
// user is told once, and the program goes on running and closes.
TEST_F(EndToEndTest, UnpluggingWhileStreamingIsShownOnceAndTheProgramGoesOn) {
  Connect("127.0.94.3");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForMoreTransfers(2));
  EXPECT_EQ(frame->PaneTextColor(1), QColor(0x00, 0x00, 0xC8));
  EXPECT_EQ(frame->TriggerToolBar()->ButtonText(32815).toStdString(), "Running");

  fake.DisconnectClients();  // the cable is pulled: the instrument's end of the link closes
  EXPECT_TRUE(WaitFor([this] { return frame->PaneText(1) == "No instrument was connected"; }))
      << frame->PaneText(1).toStdString();
  EXPECT_FALSE(product->Connected());
  EXPECT_EQ(frame->PaneTextColor(1), QColor(0xFF, 0x00, 0x00));
  EXPECT_TRUE(WaitFor([this] { return frame->TriggerToolBar()->ButtonText(32815) == "Stopped"; }));
  ASSERT_TRUE(WaitFor([this] { return messages.size() > messagesAtConnect; }));

  // The communication thread still serves requests, turn after turn, and
  // tells the user nothing more.
  QComboBox* timebase = frame->TriggerToolBar()->Combo(kTimebaseCombo);
  ASSERT_NE(timebase, nullptr);
  for (int index : {12, 13, 14}) {
    timebase->setCurrentIndex(index);
    emit timebase->activated(index);
    EXPECT_TRUE(WaitFor([&] { return product->TimebaseIndex() == index; })) << index;
  }
  ASSERT_EQ(messages.size(), messagesAtConnect + 1) << ::testing::PrintToString(messages);
  EXPECT_EQ(messages.back(), "The device is not connected!");
  EXPECT_EQ(frame->PaneText(1).toStdString(), "No instrument was connected");

  // The frame still runs its commands, and the data thread and the view
  // still follow them: dots instead of vectors (or back; the display type
  // is the process's) repaint the last traces.
  const QImage before = frame->View()->LastFrame();
  const int type = product->DisplayType() == 1 ? 0 : 1;
  EXPECT_TRUE(frame->Commands().Execute(type == 0 ? 32827 : 32826));
  EXPECT_TRUE(WaitFor([&] { return product->DisplayType() == type; }));
  EXPECT_TRUE(WaitFor([&] { return frame->View()->LastFrame() != before && AllTracesShown(); }));

  // The connection dialog connects again; the instrument streams again.
  ASSERT_TRUE(frame->PostToCommThread(plat::Message(1273, 1, plat::MakePayload(std::string("127.0.94.3")))));
  EXPECT_TRUE(WaitFor([this] { return frame->PaneText(1) == "Connected"; })) << frame->PaneText(1).toStdString();
  EXPECT_EQ(fake.ConnectionsAccepted(), 2);
  EXPECT_TRUE(WaitForMoreTransfers(2));
  EXPECT_TRUE(WaitFor([this] { return frame->TriggerToolBar()->ButtonText(32815) == "Running"; }));
  EXPECT_EQ(messages.size(), messagesAtConnect + 1);

  {
    Watchdog dog("closing the frame after the link was lost", 30);
    frame->close();
  }
  EXPECT_FALSE(frame->PostToCommThread(plat::Message(1278, 1, 0)));
  EXPECT_FALSE(frame->PostToDataThread(plat::Message(1309, 0, 0)));
  frame.reset();
}

}  // namespace
}  // namespace scope::ui::testing
