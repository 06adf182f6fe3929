// The scope application end to end against the fake oscilloscope at its
// own defaults, as a person trying the suite sees it: the frame with the
// real product and its worker threads, connected over LAN (the connection
// dialog's request). Each test has its own loopback address 127.0.95.<n>.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTemporaryDir>

#include <fake/fake_instrument.h>
#include <fake/fake_scope.h>
#include <fake/fake_setup.h>

#include "common/transport/device.h"
#include "end_to_end_support.h"
#include "frame_fixture.h"
#include "other_session_document.h"
#include "platform/visa/visa_test.h"
#include "scope/instrument/measure.h"
#include "scope/instrument/product.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/data_dso.h"
#include "scope/ui/commands.h"
#include "scope/ui/main_view.h"
#include "scope/ui/model_access.h"
#include "scope/ui/panel_bar.h"
#include "scope/ui/panel_la.h"
#include "scope/ui/product_model.h"
#include "scope/ui/toolbars.h"

namespace scope::ui::testing {
namespace {

using brisolt::fake::FakeScope;
using brisolt::fake::FakeSetup;

constexpr QRgb kColours[4] = {qRgb(0xFF, 0xFF, 0x00), qRgb(0x00, 0xFF, 0xFF), qRgb(0xFF, 0x00, 0x00),
                              qRgb(0x00, 0xFF, 0x00)};
constexpr int kVolt500mV = 9, kVolt1V = 10, kVolt10V = 13;  // entries of the volts/div list
constexpr int kTimebase200us = 15, kTimebase1ms = 17;

// What a channel's record holds, read under the product's mutex.
struct RecordView {
  int64_t count = 0;
  int64_t period = 0;  // ps
  int format = -1;
  double scale = 0.0;  // mV per division
  std::vector<int16_t> data;
};

class FakeScopeEndToEnd : public EndToEndFrameTest {
 protected:
  void Connect(const std::string& address, bool usb = false) {
    Listen(address);
    if (HasFatalFailure()) return;
    scope = std::make_unique<FakeScope>(fake);
    scope->SetReportHook([this](const std::string& r) {
      std::lock_guard<std::mutex> lock(reportMutex);
      reports.push_back(r);
    });
    StartAndConnect(address, usb);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([this] { return Traces(kEndToEndWaitMs); })) << "no traces painted";
  }

  void Post(uint32_t id, uint64_t w, int64_t l) { ASSERT_TRUE(frame->PostToCommThread(plat::Message(id, w, l))); }

  // Pixels of channel ch's colour inside the grid of the last picture.
  Extent Trace(int ch) const { return FindColour(frame->View()->LastFrame(), kColours[ch], product->GridRect(), true); }

  // Every shown channel's trace reaches both edges of the grid.
  bool Traces(int ms) {
    return WaitFor(
        [this] {
          const RECT g = product->GridRect();
          if (g.right - g.left < 200) return false;
          for (int ch = 0; ch < 4; ++ch) {
            if (!product->ChannelOn(ch)) continue;
            const Extent e = Trace(ch);
            if (e.count < 50 || e.left > g.left + 3 || e.right < g.right - 3) return false;
          }
          return true;
        },
        ms);
  }

  RecordView Record(int ch) {
    RecordView v;
    CProduct* p = ProductOf(product.get());
    std::lock_guard<std::mutex> lock(p->GetMutex());
    const CDataDSO* r = p->GetChannel(ch)->GetSampleRecord();
    if (r == nullptr) return v;
    v.count = r->GetSampleCount();
    v.period = r->GetSamplePeriod();
    v.format = r->GetFormat();
    v.scale = r->GetCaptureScale();
    const int64_t data = v.format == 2 ? v.count : v.count - 32;
    v.data.assign(r->GetRecordData(), r->GetRecordData() + std::max<int64_t>(data, 0));
    return v;
  }

  // Waits until `done` holds, then for three more screen transfers and the
  // pictures they give (a stable display paints the same pixels again, so
  // a changed picture is no sign).
  bool Settle(const std::function<bool()>& done) {
    if (!WaitFor(done)) return false;
    if (!WaitForMoreTransfers(3)) return false;
    WaitFor([] { return false; }, 300);
    return true;
  }

  // Rising crossings of a channel's trace through its marker's row, counted
  // over the grid's columns from the pixels (columns touching the row count
  // for neither side).
  int ScreenPeriods(int ch) {
    const QImage img = frame->View()->LastFrame();
    const RECT g = product->GridRect();
    const int zero = product->ChannelMarker(ch).y;
    int crossings = 0, last = 0;  // -1 above the row, +1 below it, as seen last
    for (int x = g.left; x <= g.right; ++x) {
      int top = INT32_MAX, bottom = INT32_MIN;
      for (int y = g.top; y <= g.bottom; ++y)
        if ((img.pixel(x, y) & 0xFFFFFFu) == (kColours[ch] & 0xFFFFFFu))
          top = std::min(top, y), bottom = std::max(bottom, y);
      if (top == INT32_MAX) continue;
      const int side = bottom < zero - 2 ? -1 : top > zero + 2 ? 1 : 0;  // screen y grows downwards
      if (side == 0) continue;
      if (last == 1 && side == -1) ++crossings;
      last = side;
    }
    return crossings;
  }

  std::unique_ptr<FakeScope> scope;
  std::mutex reportMutex;
  std::vector<std::string> reports;
};

// At the defaults every trace spans the grid, the four lie apart, CH1's
// 1 kHz sine of 1 V reads 1.000 kHz and 2.00 V peak to peak in the
// application's own measurements, and the fake heard nothing it did not know.
TEST_F(FakeScopeEndToEnd, AtTheDefaultsEveryTraceSpansTheGridAndCH1Measures) {
  Connect("127.0.95.1");
  if (HasFatalFailure()) return;
  if (const char* dump = std::getenv("E2E_DUMP")) frame->View()->LastFrame().save(dump);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_TRUE(product->ChannelOn(ch)) << ch;
    EXPECT_EQ(product->VoltDivIndex(ch), kVolt1V) << ch;
  }
  EXPECT_EQ(product->TimebaseIndex(), kTimebase1ms);
  // Separate bands: CH2 above CH1 above CH3 above CH4.
  const Extent c1 = Trace(0), c2 = Trace(1), c3 = Trace(2), c4 = Trace(3);
  EXPECT_LT(c2.bottom, c1.top);
  EXPECT_LT(c1.bottom, c3.top);
  EXPECT_LT(c3.bottom, c4.top);
  // CH1 fills two of the eight divisions.
  const RECT g = product->GridRect();
  EXPECT_NEAR(c1.bottom - c1.top, (g.bottom - g.top) / 4, 3);

  const RecordView r = Record(0);
  EXPECT_EQ(r.count, 2500);
  EXPECT_EQ(r.period, 4000000);
  EXPECT_EQ(r.scale, 1000.0);

  CMeasure* measure = ProductOf(product.get())->GetMeasure();
  ASSERT_NE(measure, nullptr);
  ASSERT_TRUE(measure->SetSource(0));
  ASSERT_TRUE(measure->SetItem(CMeasure::kPeakPeak, CMeasure::kPeakPeak));
  ASSERT_TRUE(measure->SetItem(CMeasure::kFrequency, CMeasure::kFrequency));
  EXPECT_TRUE(WaitFor([&] { return measure->GetItemText(0, CMeasure::kFrequency) == "Freq = 1.000 kHz"; }))
      << measure->GetItemText(0, CMeasure::kFrequency);
  EXPECT_TRUE(WaitFor([&] { return measure->GetItemText(0, CMeasure::kPeakPeak) == "Vpp = 2.00 V"; }))
      << measure->GetItemText(0, CMeasure::kPeakPeak);
  std::lock_guard<std::mutex> lock(reportMutex);
  EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
}

// A faster timebase shows fewer periods of CH1's 1 kHz sine: at 1 ms/div
// the ten divisions start and end at a rising zero crossing and hold nine
// more; at 200 us/div they hold the one at the trigger point.
TEST_F(FakeScopeEndToEnd, ATimebaseChangeChangesThePeriodOnScreen) {
  Connect("127.0.95.2");
  if (HasFatalFailure()) return;
  EXPECT_EQ(ScreenPeriods(0), 9);
  Post(1269, 0, kTimebase200us);
  ASSERT_TRUE(Settle([this] { return Record(0).period == 800000; })) << Record(0).period;
  EXPECT_EQ(product->TimebaseIndex(), kTimebase200us);
  EXPECT_EQ(scope->Setup().Field(FakeSetup::kTimebase), "2.000000000000e-04");
  ASSERT_TRUE(Traces(5000));
  EXPECT_EQ(ScreenPeriods(0), 1);
}

// The issue a person met: CH1 at 5 V/div with probe x10, then probe x1; Stop
// then Run re-reads the setup and keeps 500 mV/div x1, as the instrument
// reports the scale at the input.
TEST_F(FakeScopeEndToEnd, ProbeAndScaleRoundTripThroughStopAndRun) {
  Connect("127.0.95.3");
  if (HasFatalFailure()) return;
  Post(1132, 0, 1);           // probe x10
  Post(1127, 0, kVolt500mV);  // 500 mV/div at the input: 5 V/div shown
  ASSERT_TRUE(WaitFor([this] {
    return scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kScale)) == "5.000000e+01";
  })) << scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kScale));
  Post(1132, 0, 0);  // probe x1
  ASSERT_TRUE(WaitFor([this] { return scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kProbe)) == "1"; }));
  EXPECT_EQ(scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kScale)), "5.000000e+00");
  Post(1278, 0, 0);
  ASSERT_TRUE(WaitFor([this] { return product->RunState() == 0; }));
  fake.ClearRecord();
  Post(1278, 1, 0);
  ASSERT_TRUE(WaitFor([this] {
    int reads = 0;
    for (const auto& c : fake.Commands()) reads += c == "SETUp:ALL?";
    return reads >= 1 && product->RunState() == 1;
  }));
  ASSERT_TRUE(Settle([this] { return Record(0).scale == 500.0; })) << Record(0).scale;
  EXPECT_EQ(product->ProbeIndex(0), 0);
  EXPECT_EQ(product->VoltDivIndex(0), kVolt500mV);
  // 2 V peak to peak at 500 mV/div: four divisions on the screen.
  const RECT g = product->GridRect();
  const Extent e = Trace(0);
  EXPECT_NEAR(e.bottom - e.top, (g.bottom - g.top) / 2, 3);
}

// CH2's square of 0.5 V about +2.5 V: AC coupling brings it to its marker,
// GND makes it a flat line there.
TEST_F(FakeScopeEndToEnd, CouplingMovesTheTrace) {
  Connect("127.0.95.4");
  if (HasFatalFailure()) return;
  const RECT g = product->GridRect();
  const int div = (g.bottom - g.top) / 8;
  const int zero = product->ChannelMarker(1).y;
  Extent dc = Trace(1);
  EXPECT_NEAR(dc.top, zero - 3 * div, 2);
  EXPECT_NEAR(dc.bottom, zero - 2 * div, 2);
  Post(1131, 1, 1);  // AC
  ASSERT_TRUE(Settle([this] { return scope->Setup().Field(FakeSetup::Channel(1, FakeSetup::kCoupling)) == "AC"; }));
  Extent ac = Trace(1);
  EXPECT_NEAR(ac.top, zero - div / 2, 2);
  EXPECT_NEAR(ac.bottom, zero + div / 2, 2);
  Post(1131, 1, 2);  // GND
  ASSERT_TRUE(Settle([this] { return scope->Setup().Field(FakeSetup::Channel(1, FakeSetup::kCoupling)) == "GND"; }));
  Extent gnd = Trace(1);
  EXPECT_LE(gnd.bottom - gnd.top, 1);
  EXPECT_NEAR(gnd.top, zero, 1);
  EXPECT_GE(gnd.right - gnd.left, g.right - g.left - 3);
}

// CH1 at 10 V/div is a thin band; auto-scale brings it to 500 mV/div, four
// divisions high, and the setup reply after it says so.
TEST_F(FakeScopeEndToEnd, AutoScaleBringsASignalToAReadableSize) {
  Connect("127.0.95.5");
  if (HasFatalFailure()) return;
  Post(1127, 0, kVolt10V);
  ASSERT_TRUE(Settle([this] { return Record(0).scale == 10000.0; }));
  const RECT g = product->GridRect();
  EXPECT_LT(Trace(0).bottom - Trace(0).top, (g.bottom - g.top) / 20);
  Post(1284, 0, 0);  // the application waits 5.5 s, then reads the setup back
  ASSERT_TRUE(WaitFor([this] { return product->VoltDivIndex(0) == kVolt500mV; }, 30000)) << product->VoltDivIndex(0);
  ASSERT_TRUE(Settle([this] { return Record(0).scale == 500.0; }));
  EXPECT_EQ(product->TimebaseIndex(), kTimebase200us);
  EXPECT_EQ(product->EdgeSource(), 0);
  const Extent e = Trace(0);
  EXPECT_NEAR(e.bottom - e.top, (g.bottom - g.top) / 2, 3);
}

// A single capture at a depth of 64000 arrives whole: every sample of every
// channel of the fake's capture is in the records.
TEST_F(FakeScopeEndToEnd, ASingleCaptureAt64kArrivesWhole) {
  Connect("127.0.95.6");
  if (HasFatalFailure()) return;
  Post(1286, 64000, 0);
  ASSERT_TRUE(WaitFor([this] { return scope->Setup().Field(FakeSetup::kMemoryDepth) == "64000"; }));
  Post(1141, 0, 0);
  ASSERT_TRUE(WaitFor([this] { return Record(0).format == 1; }, 30000)) << "no full-memory record";
  EXPECT_EQ(product->RunState(), 0);
  // The instrument stopped after the capture: its current acquisition is the
  // one sent.
  const brisolt::fake::FakeWaveConfig sent = scope->MemoryConfig();
  ASSERT_EQ(sent.memorySamples, 64000);
  for (int ch = 0; ch < 4; ++ch) {
    const RecordView r = Record(ch);
    EXPECT_EQ(r.count, 64000) << ch;
    ASSERT_EQ(r.data.size(), 64000u - 32u) << ch;
    std::vector<int16_t> want;
    for (size_t i = 16; i + 16 < sent.memoryBytes[static_cast<size_t>(ch)].size(); ++i)
      want.push_back(static_cast<int16_t>(static_cast<int8_t>(sent.memoryBytes[static_cast<size_t>(ch)][i]) -
                                          sent.zeroOffset[static_cast<size_t>(ch)]));
    EXPECT_EQ(r.data, want) << ch;
  }
  std::lock_guard<std::mutex> lock(reportMutex);
  EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
}

// A logic pod switched on from the logic page is carried by the next
// transfers and drawn: its four lines, in its pen colour, in the rows at the
// top of the grid. Its counter's bytes hold line feeds: over LAN and through
// a USB name standing for the fake's socket (as the try script connects),
// the transfer reads them as samples.
TEST_F(FakeScopeEndToEnd, ALogicPodSwitchedOnIsDrawn) {
  for (const bool usb : {false, true}) {
    SCOPED_TRACE(usb ? "USB name" : "LAN");
    const std::string address = usb ? "127.0.95.10" : "127.0.95.9";
    struct ListedOnly {
      ~ListedOnly() { brisoltVisaSetTestResources(nullptr, VI_TRUE); }
    } listed;
    if (usb) {
      const std::string resources = "USB0::4617::1::FAKE0001::INSTR=TCPIP0::" + address + "::5025::SOCKET";
      brisoltVisaSetTestResources(resources.c_str(), VI_FALSE);
    }
    Connect(address, usb);
    if (HasFatalFailure()) return;
    Post(1293, 0x300 + 1, 0);  // LA3 checked
    ASSERT_TRUE(Settle([this] { return Record(6).count > 0; })) << "no L3 record";
    const RECT g = product->GridRect();
    const Extent e = FindColour(frame->View()->LastFrame(), qRgb(0xFF, 0x80, 0x00), g, true);
    // Four lines of 1/16 of the grid each, across the grid's width.
    EXPECT_GT(e.count, 4 * (g.right - g.left));
    EXPECT_LE(e.bottom, g.top + 4 * (g.bottom - g.top) / 16);
    EXPECT_LE(e.left, g.left + 3);
    EXPECT_GE(e.right, g.right - 3);
    CloseFrame(frame);
    product.reset();
    fake.Stop();
  }
}

// The logic page's boxes say what the screen shows from its first opening
// on: the fake starts with every pod off, so none is ticked and none drawn;
// ticking LA1 brings its lanes, and the next opening shows LA1 ticked.
TEST_F(FakeScopeEndToEnd, TheLogicPageTicksExactlyThePodsThatAreDrawn) {
  Connect("127.0.95.11");
  if (HasFatalFailure()) return;
  const RECT g = product->GridRect();
  const int width = g.right - g.left;
  const auto lanePixels = [&] { return FindColour(frame->View()->LastFrame(), qRgb(0xFF, 0x80, 0x00), g, true).count; };
  const auto openPage = [&]() -> CDLGLA* {
    CDialogPopup* popup = frame->OpenPanel(cmd::kLA);
    return popup != nullptr ? qobject_cast<CDLGLA*>(popup->Panel()) : nullptr;
  };
  CDLGLA* page = openPage();
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(page->PodBox(i)->isChecked()) << i;
    EXPECT_EQ(Record(4 + i).count, 0) << i;
  }
  EXPECT_LT(lanePixels(), width);
  page->PodBox(0)->click();
  EXPECT_TRUE(page->PodBox(0)->isChecked());
  ASSERT_TRUE(Settle([this] { return Record(4).count > 0; })) << "no L1 record";
  EXPECT_GT(lanePixels(), 4 * width);
  frame->OpenPopup()->close();
  QApplication::processEvents();
  page = openPage();
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(page->PodBox(i)->isChecked(), i == 0) << i;
  frame->OpenPopup()->close();
  QApplication::processEvents();
}

// A ".spj" handed to the running, connected program (from the file
// manager) is read as a start with it reads it: nothing of it is sent, the
// instrument's setup is read back over it, and the model, the toolbar and
// the measurements then say what the instrument does.
TEST_F(FakeScopeEndToEnd, ADocumentOpenedWhileConnectedAgreesWithTheInstrument) {
  Connect("127.0.95.7");
  if (HasFatalFailure()) return;
  // A document of another session: CH1 at 500 mV/div with probe x10, CH2 AC.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.spj"));
  QString error;
  ASSERT_TRUE(WriteOtherSessionDocument(path, &error)) << error.toStdString();

  const std::string scale = scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kScale));
  const std::string probe = scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kProbe));
  const std::string coupling = scope->Setup().Field(FakeSetup::Channel(1, FakeSetup::kCoupling));
  fake.ClearRecord();
  ASSERT_TRUE(frame->OpenDocument(path));
  EXPECT_EQ(frame->DocumentPath(), path);
  ASSERT_TRUE(WaitFor([this] {
    const std::vector<std::string> heard = fake.Commands();
    return std::count(heard.begin(), heard.end(), std::string("SETUp:ALL?")) >= 1;
  })) << "the setup was not read back";
  ASSERT_TRUE(Settle([this] { return product->VoltDivIndex(0) == kVolt1V && product->ProbeIndex(0) == 0; }))
      << product->VoltDivIndex(0) << " " << product->ProbeIndex(0);

  // The instrument kept its settings; the model says the same.
  EXPECT_EQ(scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kScale)), scale);
  EXPECT_EQ(scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kProbe)), probe);
  EXPECT_EQ(scope->Setup().Field(FakeSetup::Channel(1, FakeSetup::kCoupling)), coupling);
  EXPECT_EQ(product->CouplingIndex(1), 0);
  EXPECT_EQ(Record(0).scale, 1000.0);
  // Only questions went out: nothing of the document was sent.
  for (const std::string& line : fake.Commands()) EXPECT_NE(line.find('?'), std::string::npos) << line;
  EXPECT_EQ(frame->VerticalToolBar()->Combo(32777)->currentIndex(), kVolt1V);

  // CH1's 2 Vpp sine measures 2 Vpp again.
  CMeasure* measure = ProductOf(product.get())->GetMeasure();
  ASSERT_NE(measure, nullptr);
  ASSERT_TRUE(measure->SetSource(0));
  ASSERT_TRUE(measure->SetItem(CMeasure::kPeakPeak, CMeasure::kPeakPeak));
  EXPECT_TRUE(WaitFor([&] { return measure->GetItemText(0, CMeasure::kPeakPeak) == "Vpp = 2.00 V"; }))
      << measure->GetItemText(0, CMeasure::kPeakPeak);
}

// A file that is no document is reported, and the instrument's settings
// stay on the screen.
TEST_F(FakeScopeEndToEnd, AFileThatIsNoDocumentChangesNothing) {
  Connect("127.0.95.8");
  if (HasFatalFailure()) return;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("notes.spj"));
  WriteFile(path, "these are my notes, not a document");
  messages.clear();
  EXPECT_FALSE(frame->OpenDocument(path));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be opened"), std::string::npos) << messages[0];
  EXPECT_TRUE(frame->DocumentPath().isEmpty());
  EXPECT_FALSE(frame->OpenDocument(dir.path()));  // a folder
  ASSERT_TRUE(Settle([this] { return product->VoltDivIndex(0) == kVolt1V; }));
  EXPECT_EQ(product->TimebaseIndex(), kTimebase1ms);
}

}  // namespace
}  // namespace scope::ui::testing
