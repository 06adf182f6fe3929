// A connect reads the instrument's whole setup or is not connected: connects
// whose setup reply comes late or never whole. Loopback addresses
// 127.0.40.30-39.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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

// Waits up to `ms` for `done`.
template <class F>
bool WaitUntil(F done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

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
  WorkerFrame frame{log};
  TestClock clock;
  brisolt::link::FakeLinkClock deviceClock;
  std::unique_ptr<CProductKLX300> product;
  std::unique_ptr<CDeviceThreads> threads;
};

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
