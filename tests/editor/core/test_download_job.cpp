#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "fake/fake_instrument.h"
#include "quennet/download_job.h"
#include "quennet/product.h"
#include "scope/link/device.h"

namespace {

using brisolt::fake::FakeInstrument;
using quennet::DownloadJob;
using quennet::DownloadResult;

void AimAt(quennet::CProduct& p, const std::string& address) {
  p.Device()->m_connectionType = brisolt::link::kConnectLan;
  p.Device()->SetIPAddress(address);
  p.downloadPosition = 1;
  p.downloadChannel = 2;
}

TEST(EditorDownloadJob, WritesTheBlocksMadeBeforeItStarted) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.32.10"));
  fake.Start();
  quennet::CProduct p;
  AimAt(p, "127.0.32.10");
  const auto expected = p.DownloadBlocks();
  std::vector<int> stages;
  std::atomic<int> done{0};
  DownloadJob job;
  job.Start(
      &p, [&](int stage) { stages.push_back(stage); }, [&] { ++done; });
  // The caller's samples may change once the job runs: the blocks were made.
  const DownloadResult r = job.Join();
  EXPECT_EQ(r, DownloadResult::Done);
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(stages, (std::vector<int>{1, 2}));
  EXPECT_FALSE(p.linked) << "closed after the writes";
  ASSERT_TRUE(fake.WaitForCommands(3, 3000));
  const auto got = fake.Commands();
  EXPECT_EQ(got[1], expected[0]);
  EXPECT_EQ(got[2], expected[1]);
  EXPECT_EQ(got[1].substr(0, 34), "TRACe2:DATA:DAC16 CHANnel3,#508192");
  fake.Stop();
}

TEST(EditorDownloadJob, NoInstrumentIsNotConnected) {
  quennet::CProduct p;
  AimAt(p, "127.0.32.11");
  DownloadJob job;
  std::vector<int> stages;
  job.Start(&p, [&](int stage) { stages.push_back(stage); }, {});
  EXPECT_EQ(job.Join(), DownloadResult::NotConnected);
  EXPECT_EQ(stages, (std::vector<int>{1}));
  EXPECT_FALSE(p.linked);
  EXPECT_FALSE(job.Running());
}

TEST(EditorDownloadJob, AnAddressThatIsNoAddressFindsNothing) {
  quennet::CProduct p;
  AimAt(p, "127.0.32.12::4000::SOCKET");
  DownloadJob job;
  job.Start(&p, {}, {});
  EXPECT_EQ(job.Join(), DownloadResult::NotConnected);
}

TEST(EditorDownloadJob, DestroyedWhileRunningWaitsForTheThread) {
  quennet::CProduct p;
  AimAt(p, "127.0.32.13");
  {
    DownloadJob job;
    job.Start(&p, {}, {});
  }  // joins; the product outlives it
  EXPECT_FALSE(p.linked);
}

}  // namespace
