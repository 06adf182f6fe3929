// A close while the communication thread waits on a silent instrument: the
// device is interrupted, so the threads end within a second instead of after
// the read's 10 s time-out. Loopback address 127.0.44.70.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <common/transport/device.h>
#include <fake/fake_instrument.h>
#include <fake/fake_setup.h>
#include <scope/engine/close_clock.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/product_klx300.h>

#include "engine_fixture.h"

namespace {

using brisolt::link::CDeviceThreads;
using namespace engine_test;

TEST(CloseDuringRead, AStalledWaveformReadEndsWithinASecond) {
  brisolt::fake::FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.44.70"));
  auto setup = brisolt::fake::InstallSetupReplies(fake);
  setup->SetField(brisolt::fake::FakeSetup::kRun, "ON");
  // The waveform queries get no answer: every read waits its whole time-out.
  fake.OnPrefix("PRIVate:WAVeform", [](const std::string&) { return std::optional<brisolt::fake::FakeReply>(); });
  fake.Start();

  EventLog log;
  LoggingFrame frame(log);
  scope::SetAppFrameLink(&frame);
  brisolt::link::RealLinkClock clock;
  auto product = CProductKLX300::Create(clock);
  brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
  ASSERT_GE(v.openTimeoutMs, 9000u) << "the read's own time-out is long";
  product->SetDevice(std::make_unique<brisolt::link::CDeviceVisaDSO>(v));
  product->GetDevice()->m_connectionType = brisolt::link::kConnectLan;
  product->GetDevice()->SetIPAddress("127.0.44.70");
  auto threads = std::make_unique<CDeviceThreads>(*product, frame);
  ASSERT_TRUE(threads->Start());

  // Wait until the thread has asked for a waveform and is reading.
  bool asked = false;
  for (int i = 0; i < 500 && !asked; ++i) {
    for (const auto& c : fake.Commands())
      if (c.rfind("PRIVate:WAVeform", 0) == 0) asked = true;
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(asked) << "the connect did not reach the waveform fetch";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(threads->Running(CDeviceThreads::Worker::Comm));

  const auto t0 = std::chrono::steady_clock::now();
  threads->Stop();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 1500) << "the close waited out the read";
  EXPECT_FALSE(threads->Running(CDeviceThreads::Worker::Comm));
  EXPECT_FALSE(threads->Running(CDeviceThreads::Worker::Data));
  EXPECT_EQ(threads->ExitCode(CDeviceThreads::Worker::Comm), 0u);
  threads.reset();
  product.reset();
  scope::SetAppFrameLink(nullptr);
}

}  // namespace

namespace {

// The close's clock: a cut ends the pause under way at once and lets later
// ones pass at once, each counted as passed; after Resume pauses take their
// time again and the clock never goes back.
TEST(CloseClock, ACutEndsThePauseUnderWayAndCountsItAsPassed) {
  brisolt::link::CloseClock clock;
  const uint64_t start = clock.NowMs();
  std::thread sleeper([&] { clock.SleepMs(60000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto t0 = std::chrono::steady_clock::now();
  clock.Cut();
  sleeper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "the pause was not ended";
  EXPECT_GE(clock.NowMs() - start, 60000u) << "the cut pause counts as passed";

  const uint64_t before = clock.NowMs();
  clock.SleepMs(1500);  // at once while cut
  EXPECT_GE(clock.NowMs() - before, 1500u);
  EXPECT_TRUE(clock.IsCut());

  clock.Resume();
  EXPECT_FALSE(clock.IsCut());
  const uint64_t resumed = clock.NowMs();
  const auto r0 = std::chrono::steady_clock::now();
  clock.SleepMs(20);
  EXPECT_GE(std::chrono::steady_clock::now() - r0, std::chrono::milliseconds(20))
      << "a pause after Resume takes its time";
  EXPECT_GE(clock.NowMs(), resumed);
}

}  // namespace
