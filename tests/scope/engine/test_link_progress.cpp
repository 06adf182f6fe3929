// The worker threads against an instrument that repeats itself now and then
// but moves on (its link is kept, records keep coming), and one whose reply
// stalls past the read time-out and the resynchronisation (the link is
// dropped, and after a new connect the model is the instrument's again).
// Loopback addresses 127.0.40.20-29.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <fake/fake_setup.h>
#include <fake/fake_waveforms.h>
#include <scope/engine/device_threads.h>
#include <scope/messages/message_ids.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>

#include "engine_fixture.h"
#include "testsupport/fake_lan_workers.h"

using namespace engine_test;
using brisolt::fake::FakeSetup;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::SyntheticAnalog;
using brisolt::fake::WaveFault;
using brisolt::link::CDeviceThreads;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

class LinkProgress : public ::testing::Test, protected testsupport::FakeLanWorkerRig {
 protected:
  void Start(const std::string& addr) {
    address = addr;
    KeepSettings();
    cfg.present = {1, 1, 0, 0, 0, 0, 0, 0};
    cfg.screenSamples = 500;
    cfg.screenPacketBytes = 200;
    cfg.memorySamples = 1000;
    cfg.memoryBlock = 250;
    waves.SetConfig(cfg);
    testsupport::FakeLanOptions options;
    options.openTimeoutMs = 200;  // 10 s against the instrument: stalls below are scaled alike
    options.discoveryTimeoutMs.reset();
    options.openDevice = false;
    ASSERT_TRUE(Open(address, clock, options)) << failure;
    ASSERT_TRUE(StartWorkers(frame, [this](CDeviceThreads& t) { frame.workers = &t; }));
  }
  void TearDown() override { Stop(); }
  // Waits until the instrument has been asked `n` more screen queries.
  bool WaitForScreenQueries(size_t n, int timeoutMs = 10000) {
    const size_t target = Queries("PRIVate:WAVeform:DATA:DISP?") + n;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (Queries("PRIVate:WAVeform:DATA:DISP?") >= target) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Channel 2's record holds the instrument's samples.
  bool RecordIsTheInstruments(size_t count) {
    std::lock_guard<std::mutex> lock(product->GetMutex());
    const CDataDSO* r = product->GetChannel(1)->GetSampleRecord();
    if (!r || static_cast<size_t>(r->GetSampleCount()) != count) return false;
    for (size_t i = 0; i < count; ++i)
      if (r->GetSamples()[i] != SyntheticAnalog(1, static_cast<int64_t>(i))) return false;
    return true;
  }

  std::string address;
  FakeWaveConfig cfg;
  EventLog log;
  WorkerFrame frame{log};
  TestClock clock;
};

// Every second waveform reply is the previous packet again: the fetches
// complete, records keep arriving, the link is kept.
TEST_F(LinkProgress, AnInstrumentThatRepeatsEverySecondReplyKeepsItsLink) {
  waves.SetRepeatEvery(2);
  Start("127.0.40.20");
  ASSERT_TRUE(WaitForScreenQueries(120)) << "the fetches stopped";
  EXPECT_EQ(log.Count("sent-frame:1275(0,0)"), 0);
  EXPECT_EQ(log.Count("frame:1278(0,0)"), 0);
  EXPECT_EQ(product->m_bConnected.load(), 1);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 0);
  EXPECT_TRUE(RecordIsTheInstruments(500));
}

// A waveform reply stalls for 2.5 and 6 read time-outs (25 s and 60 s
// against the instrument's 10 s). Meanwhile the instrument's channel 2 is
// set to 0.2 (then 0.5) V/div. The late reply is never taken for another query's: the
// link is dropped, and after the user's new connect the model equals the
// instrument, records come again and a single capture completes.
TEST_F(LinkProgress, AReplyStalledPastTheResyncEndsWithTheModelEqualToTheInstrument) {
  Start("127.0.40.21");
  ASSERT_TRUE(WaitForScreenQueries(12));
  int drops = 0;
  for (const int stallMs : {500, 1200}) {
    SCOPED_TRACE(stallMs);
    const double voltsPerDiv = stallMs == 500 ? 0.2 : 0.5;
    waves.SetFault(WaveFault::Stall, 2, stallMs);
    setup->Apply("CHANnel2:SCALe " + std::to_string(voltsPerDiv));
    ++drops;
    ASSERT_TRUE(log.WaitFor("sent-frame:1275(0,0)", 5000));
    for (int i = 0; i < 200 && log.Count("sent-frame:1275(0,0)") < drops; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(log.Count("sent-frame:1275(0,0)"), drops) << "the link was not dropped";
    EXPECT_EQ(product->m_bConnected.load(), 0);
    // Let the late reply come on the old socket, then connect again.
    std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
    setup->SetField(FakeSetup::kRun, "ON");
    plat::Message connect(ToUint(ScopeMessageId::ConnectDevice), brisolt::link::kConnectLan, 0);
    connect.payload = plat::MakePayload<std::string>(address);
    ASSERT_TRUE(threads->PostToCommThread(std::move(connect)));
    for (int i = 0; i < 500 && product->m_bConnected.load() != 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(product->m_bConnected.load(), 1);
    // The connect fetches only after its readback.
    ASSERT_TRUE(WaitForScreenQueries(12)) << "no fetches after the new connect";
    EXPECT_EQ(product->GetChannelScaleIndex(1), product->GetChannel(1)->FindVoltIndex(voltsPerDiv * 1000.0));
    EXPECT_TRUE(RecordIsTheInstruments(500));
    const size_t fullReads = Queries("PRIVate:WAVeform:DATA:ALL?");
    product->m_nSinglePending.store(SingleCapture::Pending);
    for (int i = 0; i < 500 && product->m_nSinglePending.load() != SingleCapture::None; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(WaitForScreenQueries(6));
    EXPECT_EQ(Queries("PRIVate:WAVeform:DATA:ALL?"), fullReads + 4);  // its four packets, each once
    EXPECT_EQ(product->m_bConnected.load(), 1);
  }
  EXPECT_EQ(log.Count("sent-frame:1275(0,0)"), 2);
}

}  // namespace
