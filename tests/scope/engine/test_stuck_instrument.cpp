// The worker threads against a fake instrument that answers every waveform
// query by repeating itself (loopback 127.0.43.n): the fetches end, requests
// still reach the instrument, the link is reported lost after a few such
// fetches, and the close is prompt.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <fake/fake_instrument.h>
#include <fake/fake_waveforms.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/protocol.h>
#include <scope/messages/message_ids.h>

#include "engine_fixture.h"
#include "testsupport/fake_lan_workers.h"

using namespace engine_test;
using brisolt::fake::FakeReply;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;
using brisolt::link::CDeviceThreads;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

enum class Fault { RepeatHeader, RepeatData };

struct StuckCase {
  const char* name;
  Fault fault;
  bool single;  // a full-memory read (single capture) first
  int host;     // 127.0.43.host, + 10 for the second test
};

class StuckInstrument : public ::testing::TestWithParam<StuckCase>, protected testsupport::FakeLanWorkerRig {
 protected:
  void SetUp() override {
    const StuckCase& c = GetParam();
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string at = "127.0.43." + std::to_string(c.host + (test.rfind("Close", 0) == 0 ? 10 : 0));
    KeepSettings();
    FakeWaveConfig cfg;
    cfg.present = {1, 1, 0, 0, 0, 0, 0, 0};
    cfg.screenSamples = 500;
    cfg.memorySamples = 4000;
    cfg.memoryBlock = 500;
    waves.SetConfig(cfg);
    const std::string header = FakeWaveforms::HeaderPacket(cfg, 128, 2 * 500 + 99, 0) + "\n";
    const std::string memory = waves.MemoryPackets().front();
    const std::string data = waves.ScreenPackets().at(1);
    const std::string screen = c.fault == Fault::RepeatHeader ? header : data;
    // Each repeat takes the instrument 10 ms, so the test's request is
    // posted well before the link can be given up.
    fake.On("PRIVate:WAVeform:DATA:DISP?", [screen](const std::string&) {
      return std::optional<FakeReply>(FakeReply{screen, 10});
    });
    fake.On("PRIVate:WAVeform:DATA:ALL?", [memory](const std::string&) {
      return std::optional<FakeReply>(FakeReply{memory, 10});
    });
    testsupport::FakeLanOptions options;  // 300 ms to open, 1 s for the identity
    options.openDevice = false;
    ASSERT_TRUE(Open(at, clock, options)) << failure;
    if (c.single) product->m_nSinglePending.store(SingleCapture::Pending);
    ASSERT_TRUE(StartWorkers(frame));
  }
  void TearDown() override { Stop(); }
  bool Received(const std::string& line) {
    for (const auto& c : fake.Commands())
      if (c == line) return true;
    return false;
  }

  EventLog log;
  // Posts to the workers go to the threads; notifications are logged.
  WorkerFrame frame{log};
  TestClock clock;
};

TEST_P(StuckInstrument, FetchesEndRequestsGoOutTheLinkIsLostAndTheCloseIsPrompt) {
  frame.workers = threads.get();
  // A request posted while the fetches repeat reaches the instrument.
  ASSERT_TRUE(threads->PostToCommThread(plat::Message(ToUint(ScopeMessageId::SetChannelEnable), 2, 1)));
  ASSERT_TRUE(log.WaitFor("sent-frame:1275(0,0)", 10000)) << "the link was never reported lost";
  EXPECT_TRUE(fake.WaitForCommands(1, 100));
  bool sent = false;
  for (const auto& c : fake.Commands()) sent = sent || c.rfind("CHANnel3:DISPlay", 0) == 0;
  EXPECT_TRUE(sent) << "the request never reached the instrument";
  EXPECT_EQ(log.Count("sent-frame:1275(0,0)"), 1);
  EXPECT_EQ(log.Count("frame:1278(0,0)"), 1);
  EXPECT_EQ(product->m_bConnected.load(), 0);
  EXPECT_EQ(product->m_nRunState.load(), 0);
  EXPECT_EQ(product->m_nBoundedFetches.load(), 0);  // the close cleared it

  const auto start = std::chrono::steady_clock::now();
  threads->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(threads->Running(CDeviceThreads::Worker::Comm));
}

// The close while the instrument keeps repeating itself, before the link
// is given up.
TEST_P(StuckInstrument, CloseDuringTheRepeatsEndsWithinASecond) {
  frame.workers = threads.get();
  ASSERT_TRUE(fake.WaitForCommands(3, 5000));
  const auto start = std::chrono::steady_clock::now();
  threads->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(Faults, StuckInstrument,
                         ::testing::Values(StuckCase{"ScreenHeader", Fault::RepeatHeader, false, 20},
                                           StuckCase{"ScreenData", Fault::RepeatData, false, 21},
                                           StuckCase{"MemoryPacket", Fault::RepeatHeader, true, 22}),
                         [](const ::testing::TestParamInfo<StuckCase>& i) { return std::string(i.param.name); });

}  // namespace
