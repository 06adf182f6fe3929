// After any reconnect the model, the toolbar and the instrument agree: the
// worker threads against a fake instrument that hangs and then loses its link
// while the user changes settings, and connects whose setup reply comes late
// or never whole. Loopback addresses 127.0.40.30-39.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <common/transport/device.h>
#include <fake/fake_instrument.h>
#include <fake/fake_setup.h>
#include <fake/fake_waveforms.h>
#include <platform/visa/visa_test.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/setup_readback.h>
#include <scope/messages/message_ids.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/horizontal.h>

#include "engine_fixture.h"

using namespace engine_test;
using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeReply;
using brisolt::fake::FakeSetup;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;
using brisolt::link::CDeviceThreads;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

// What the toolbar shows, kept as the main frame keeps it: the user's pick
// when the user picks, and the model's value when a notification asks for a
// refresh (volts/div, coupling, timebase).
class ToolbarFrame : public WorkerFrame {
 public:
  using WorkerFrame::WorkerFrame;
  struct Shown {
    std::array<int, 4> volt{};
    std::array<int, 4> coupling{};
    int timebase = -1;
  };
  std::atomic<CProduct*> model{nullptr};

  bool PostToFrame(plat::Message m) override {
    if (CProduct* p = model.load()) Refresh(*p, m);
    return WorkerFrame::PostToFrame(std::move(m));
  }
  void FillAll(const CProduct& p) {
    std::lock_guard<std::mutex> lock(mu_);
    for (int ch = 0; ch < 4; ++ch) {
      shown_.volt[ch] = p.GetChannelScaleIndex(ch);
      shown_.coupling[ch] = p.GetChannel(ch)->GetCoupling();
    }
    shown_.timebase = p.GetHorizontal()->GetTimebaseIndex();
  }
  // The user picks in a combo; the frame posts the request.
  void Pick(ScopeMessageId id, int ch, int value) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (id == ScopeMessageId::SetVoltDiv) shown_.volt[ch] = value;
      if (id == ScopeMessageId::SetCoupling) shown_.coupling[ch] = value;
      if (id == ScopeMessageId::SetTimebase) shown_.timebase = value;
    }
    PostToCommThread(plat::Message(ToUint(id), static_cast<uint64_t>(ch), value));
  }
  Shown Get() {
    std::lock_guard<std::mutex> lock(mu_);
    return shown_;
  }

 private:
  void Refresh(const CProduct& p, const plat::Message& m) {
    std::lock_guard<std::mutex> lock(mu_);
    const int ch = static_cast<int>(m.wParam);
    switch (static_cast<ScopeMessageId>(m.id)) {
      case ScopeMessageId::SetVoltDiv:
      case ScopeMessageId::SetProbe:
        if (ch >= 0 && ch < 4) shown_.volt[ch] = p.GetChannelScaleIndex(ch);
        break;
      case ScopeMessageId::SetCoupling:
        if (ch >= 0 && ch < 4) shown_.coupling[ch] = p.GetChannel(ch)->GetCoupling();
        break;
      case ScopeMessageId::SetTimebase:
        shown_.timebase = p.GetHorizontal()->GetTimebaseIndex();
        break;
      default:
        break;
    }
  }
  std::mutex mu_;
  Shown shown_;
};

class LinkState : public ::testing::Test {
 protected:
  void Listen(const std::string& addr) {
    address = addr;
    ASSERT_TRUE(fake.ListenTcp(address));
    setup = brisolt::fake::InstallSetupReplies(fake);
    setup->SetField(FakeSetup::kRun, "ON");
    FakeWaveConfig cfg;
    cfg.present = {1, 1, 0, 0, 0, 0, 0, 0};
    cfg.screenSamples = 500;
    cfg.memorySamples = 1000;
    cfg.memoryBlock = 250;
    waves.SetConfig(cfg);
    brisoltVisaSetTestResources("", VI_FALSE);
    fake.Start();
    product = CProductKLX300::Create(clock);
    brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
    v.openTimeoutMs = 400;
    v.discoveryTimeoutMs = 1000;
    auto dev = std::make_unique<brisolt::link::CDeviceVisaDSO>(v, &deviceClock);
    dev->m_connectionType = brisolt::link::kConnectLan;
    dev->m_lanAddress = address;
    product->SetDevice(std::move(dev));
    frame.model = product.get();
    scope::SetAppFrameLink(&frame);
  }
  void StartThreads() {
    threads = std::make_unique<CDeviceThreads>(*product, frame);
    frame.workers = threads.get();
    ASSERT_TRUE(threads->Start());
  }
  void TearDown() override {
    if (threads) threads->Stop();
    threads.reset();
    scope::SetAppFrameLink(nullptr);
    fake.Stop();
  }
  size_t Queries(const char* query) {
    size_t n = 0;
    for (const auto& c : fake.Commands()) n += c == query;
    return n;
  }
  bool MoreScreenQueries(size_t n) {
    const size_t target = Queries("PRIVate:WAVeform:DATA:DISP?") + n;
    return WaitUntil([&] { return Queries("PRIVate:WAVeform:DATA:DISP?") >= target; });
  }
  // The instrument's own setup, read as a fresh product reads it.
  std::unique_ptr<CProductKLX300> Instrument() {
    auto p = CProductKLX300::Create();
    EXPECT_EQ(brisolt::link::ApplySetupReply(*p, setup->SetupReply()), brisolt::link::kSetupFieldCount);
    return p;
  }

  std::string address;
  FakeInstrument fake;
  std::shared_ptr<FakeSetup> setup;
  FakeWaveforms waves{fake};
  EventLog log;
  ToolbarFrame frame{log};
  TestClock clock;
  brisolt::link::FakeLinkClock deviceClock;
  std::unique_ptr<CProductKLX300> product;
  std::unique_ptr<CDeviceThreads> threads;
};

// The instrument hangs; the user sets CH2 to 2 V/div; the link is lost; the
// user sets CH1 to AC and another timebase while someone sets CH3 to
// 500 mV/div on the instrument itself; then the user connects again. Every
// change the user made reaches the instrument, and model, toolbar and
// instrument agree.
TEST_F(LinkState, ChangesAcrossAStallAndALossAreSentAndShown) {
  Listen("127.0.40.30");
  StartThreads();
  ASSERT_TRUE(WaitUntil([&] { return product->m_bConnected.load() == 1; }));
  ASSERT_TRUE(MoreScreenQueries(3));
  frame.FillAll(*product);
  const int volt2V = product->GetChannel(1)->FindVoltIndex(2000.0);
  const int volt500mV = product->GetChannel(2)->FindVoltIndex(500.0);
  const int timebase = product->GetHorizontal()->GetTimebaseIndex() + 2;
  ASSERT_NE(product->GetChannelScaleIndex(1), volt2V);
  ASSERT_EQ(product->GetChannel(0)->GetCoupling(), 0);

  // The instrument hangs: the next query waits for a reply that never comes.
  const size_t heard = fake.Commands().size();
  fake.SetStalled(true);
  ASSERT_TRUE(fake.WaitForCommands(heard + 1, 5000));
  frame.Pick(ScopeMessageId::SetVoltDiv, 1, volt2V);
  ASSERT_TRUE(log.WaitFor("sent-frame:1275(0,0)", 10000)) << "the hung link was never given up";
  ASSERT_TRUE(WaitUntil([&] { return product->m_bConnected.load() == 0; }));

  setup->Apply("CHANnel3:SCALe 5.000e-01V");
  frame.Pick(ScopeMessageId::SetCoupling, 0, 1);
  frame.Pick(ScopeMessageId::SetTimebase, 0, timebase);
  ASSERT_TRUE(WaitUntil([&] {
    return product->GetChannel(0)->GetCoupling() == 1 && product->GetHorizontal()->GetTimebaseIndex() == timebase;
  }));

  fake.SetStalled(false);
  plat::Message connect(ToUint(ScopeMessageId::ConnectDevice), brisolt::link::kConnectLan, 0);
  connect.payload = plat::MakePayload<std::string>(address);
  ASSERT_TRUE(threads->PostToCommThread(std::move(connect)));
  ASSERT_TRUE(WaitUntil([&] { return product->m_bConnected.load() == 1; }));
  ASSERT_TRUE(MoreScreenQueries(3));
  threads->Stop();
  scope::SetAppFrameLink(nullptr);

  auto instrument = Instrument();
  EXPECT_EQ(instrument->GetChannelScaleIndex(1), volt2V) << "the change made while the link hung was lost";
  EXPECT_EQ(instrument->GetChannel(0)->GetCoupling(), 1) << "the change made while disconnected was lost";
  EXPECT_EQ(instrument->GetHorizontal()->GetTimebaseIndex(), timebase);
  EXPECT_EQ(instrument->GetChannelScaleIndex(2), volt500mV);
  const ToolbarFrame::Shown shown = frame.Get();
  for (int ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE("CH" + std::to_string(ch + 1));
    EXPECT_EQ(product->GetChannelScaleIndex(ch), instrument->GetChannelScaleIndex(ch));
    EXPECT_EQ(product->GetChannel(ch)->GetCoupling(), instrument->GetChannel(ch)->GetCoupling());
    EXPECT_EQ(shown.volt[ch], product->GetChannelScaleIndex(ch));
    EXPECT_EQ(shown.coupling[ch], product->GetChannel(ch)->GetCoupling());
  }
  EXPECT_EQ(product->GetHorizontal()->GetTimebaseIndex(), timebase);
  EXPECT_EQ(shown.timebase, timebase);
  EXPECT_TRUE(product->GetCommandQueue().empty());
}

// A connect whose setup reply comes late asks again and streams on the
// instrument's setup; one whose reply never comes whole is not connected.
// The reads time out after 400 ms; a late rest comes 600 ms after the first
// half, within the time the transport waits for it before the next command.
TEST_F(LinkState, ConnectReadsTheWholeSetupOrReportsNotConnected) {
  struct ConnectCase {
    const char* name;
    int host;
    int lateReplies;  // replies whose rest comes after the time-out
    bool restNever;   // the first reply's rest never comes
    int connected;
  };
  const ConnectCase cases[] = {
      {"late once", 31, 1, false, 1},
      {"always late", 32, 99, false, 0},
      {"rest never comes", 33, 0, true, 0},
  };
  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeInstrument here;
    ASSERT_TRUE(here.ListenTcp("127.0.40." + std::to_string(c.host)));
    auto state = brisolt::fake::InstallSetupReplies(here);
    state->Apply("CHANnel1:SCALe 1.000e-01V");  // the instrument is at 100 mV/div
    auto calls = std::make_shared<std::atomic<int>>(0);
    here.On("SETUp:ALL?", [state, calls, c](const std::string&) {
      const std::string reply = state->SetupReply();
      FakeReply r;
      const int call = (*calls)++;
      r.bytes = c.restNever && call == 0 ? reply.substr(0, reply.size() / 2) : reply;
      if (!c.restNever && call < c.lateReplies) {
        r.chunkSize = reply.size() / 2 + 1;
        r.chunkPauseMs = 600;
      }
      return std::optional(r);
    });
    here.Start();
    auto p = CProductKLX300::Create(clock);
    brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
    v.openTimeoutMs = 400;
    v.discoveryTimeoutMs = 1000;
    p->SetDevice(std::make_unique<brisolt::link::CDeviceVisaDSO>(v, &deviceClock));
    p->GetDevice()->m_connectionType = brisolt::link::kConnectLan;
    p->GetDevice()->SetIPAddress("127.0.40." + std::to_string(c.host));
    scope::SetAppFrameLink(&frame);
    log.Take();

    EXPECT_EQ(p->Connect(), c.connected);
    EXPECT_EQ(p->m_bConnected.load(), c.connected);
    size_t screen = 0;
    for (const auto& line : here.Commands()) screen += line == "PRIVate:WAVeform:DATA:DISP?";
    if (c.connected == 1) {
      EXPECT_EQ(p->GetChannelScaleIndex(0), p->GetChannel(0)->FindVoltIndex(100.0));
      EXPECT_EQ(log.Count("sent-frame:1275(0,0)"), 0);
      EXPECT_EQ(screen, 1u);  // the connect's one waveform read
    } else {
      EXPECT_EQ(log.Count("sent-frame:1275(0,0)"), 1);
      EXPECT_EQ(screen, 0u);  // no streaming on the start-up settings
    }
    scope::SetAppFrameLink(nullptr);
    p.reset();
    here.Stop();
  }
}

}  // namespace
