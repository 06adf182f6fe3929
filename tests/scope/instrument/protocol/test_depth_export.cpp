// Memory depths end to end against the fake oscilloscope (127.0.47.n): the
// depth the user picks goes out through the settings push, the export's
// full-memory read brings that many samples per channel and the file holds
// them all; a full read that breaks off part way is never reported as saved.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fake/fake_scope.h"
#include "scope/instrument/protocol.h"
#include "scope/model/core/horizontal.h"

#include "transfer_fixture.h"

using brisolt::fake::FakeSetup;
using brisolt::fake::WaveFault;

namespace {

class DepthExport : public protocol_test::TransferRig {
 protected:
  std::string Address() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (name == "EveryDepthIsExportedWhole") return "127.0.47.1";
    if (name == "AFullReadBrokenOffIsNotReportedAsSaved") return "127.0.47.2";
    return "127.0.47.3";
  }
  void SetUp() override {
    protocol_test::TransferRig::SetUp();
    char dir[] = "/tmp/brisolt-depth-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
    product->m_notifyWindow = 5;
    for (int c = 0; c < 4; ++c) product->GetChannel(c)->SetEnabled(1);
  }
  void TearDown() override {
    protocol_test::TransferRig::TearDown();
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "files left behind";
  }
  // The depth as the frame sends the dialog's choice, pushed to the fake.
  bool SetDepth(int depth) {
    product->DispatchUserMessage(
        plat::Message(scope::ToUint(scope::ScopeMessageId::SetMemoryDepthValue), static_cast<uint64_t>(depth), 0));
    product->SendQueuedSettings();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scope.Setup().Field(FakeSetup::kMemoryDepth) != std::to_string(depth)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return product->GetHorizontal()->GetMemoryDepth() == depth;
  }
  // The texts shown by the frame since the last call.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(link->mu);
    for (const auto& m : link->kept)
      if (m.id == scope::ToUint(scope::ScopeMessageId::ShowMessageText) && m.wParam == 0)
        if (const auto* t = m.PayloadAs<std::string>()) out.push_back(*t);
    link->kept.clear();
    return out;
  }
  std::string folder;
  brisolt::fake::FakeScope scope{fake};
};

struct Block {
  int64_t size = -1;      // the "#SIZE=" line
  int64_t lines = 0;      // sample lines
  int64_t lastIndex = 0;  // index of the last sample line
};

// The blocks of an export file, by channel name ("CH1" ..).
std::map<std::string, Block> Blocks(const std::string& path) {
  std::map<std::string, Block> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  Block* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#CHANNEL:", 0) == 0) {
      current = &out[line.substr(9)];
    } else if (current && line.rfind("#SIZE=", 0) == 0) {
      current->size = std::stoll(line.substr(6));
    } else if (line.empty()) {
      current = nullptr;
    } else if (current && line != "Index,Time(s),Volt(V)") {
      ++current->lines;
      current->lastIndex = std::stoll(line.substr(0, line.find(',')));
    }
  }
  return out;
}

// Four channels: the dialog's 8K, 80K and 800K (the deeper 8M and 16M take
// the same path with bigger buffers, and a file of gigabytes), and the
// instrument's default 4000.
TEST_F(DepthExport, EveryDepthIsExportedWhole) {
  for (int depth : {8000, 80000, 800000, 4000}) {
    SCOPED_TRACE(depth);
    ASSERT_TRUE(SetDepth(depth));
    const std::string path = folder + "/wave-" + std::to_string(depth) + ".txt";
    product->SetExportPath(path);
    product->m_nExportState = ExportState::Requested;
    product->ReadWaveform();
    EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The Data saved successfully!"});
    const auto blocks = Blocks(path);
    ASSERT_EQ(blocks.size(), 4u);
    for (const auto& [name, b] : blocks) {
      SCOPED_TRACE(name);
      EXPECT_EQ(b.size, depth);
      EXPECT_EQ(b.lines, depth);
      EXPECT_EQ(b.lastIndex, depth);
    }
    std::remove(path.c_str());
  }
}

// A full read that breaks off after some packets brings no record: the
// export reports failure and writes no file, even with records of an
// earlier read installed.
TEST_F(DepthExport, AFullReadBrokenOffIsNotReportedAsSaved) {
  ASSERT_TRUE(SetDepth(80000));
  product->ReadWaveform();  // screen records: what an export must not write
  ASSERT_NE(Record(0), nullptr);
  for (WaveFault fault : {WaveFault::Truncate, WaveFault::NoMark, WaveFault::LieSize, WaveFault::Drop}) {
    SCOPED_TRACE(static_cast<int>(fault));
    scope.Waveforms().SetFault(fault, 5);
    const std::string path = folder + "/broken.txt";
    product->SetExportPath(path);
    product->m_nExportState = ExportState::Requested;
    product->ReadWaveform();
    EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The Data saved failed!"});
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0) << "a file was written";
  }
}

// The export writes the records of its own full read: a data thread that
// installs them late (a deep record takes a while) is waited for, within a
// bound; one that never does ends the export as failed rather than writing
// the records of an earlier read as saved.
TEST_F(DepthExport, TheExportWaitsForTheRecordsOfItsRead) {
  ASSERT_TRUE(SetDepth(80000));
  product->ReadWaveform();  // screen records: what the export must not write
  ASSERT_NE(Record(0), nullptr);
  constexpr int kNever = -1;
  for (int late : {0, 3, kNever}) {
    SCOPED_TRACE(late);
    const std::string path = folder + "/late.txt";
    product->SetExportPath(path);
    product->m_nExportState = ExportState::Requested;
    link->hold = true;
    int after = -1;  // pauses since the 2000 ms one
    clock.hook = [&](int ms) {
      if (ms == 2000) after = 0;
      if (after < 0) return;
      if (after++ == late && link->held) product->SetWaveforms(std::move(link->held));
    };
    clock.ClearSleeps();
    product->ReadWaveform();
    clock.hook = nullptr;
    link->hold = false;
    link->held.reset();
    EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
    const auto sleeps = clock.Sleeps();
    ASSERT_GE(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[0], 1500);
    EXPECT_EQ(sleeps[1], 2000);
    if (late == kNever) {
      EXPECT_EQ(Texts(), std::vector<std::string>{"The Data saved failed!"});
      struct stat st {};
      EXPECT_NE(stat(path.c_str(), &st), 0) << "the records of an earlier read were written";
      EXPECT_EQ(sleeps.size(), 2u + brisolt::link::kExportInstallWaitMs / brisolt::link::kExportInstallStepMs);
    } else {
      EXPECT_EQ(Texts(), std::vector<std::string>{"The Data saved successfully!"});
      EXPECT_EQ(sleeps.size(), 2u + static_cast<size_t>(late));
      const auto blocks = Blocks(path);
      ASSERT_EQ(blocks.size(), 4u);
      for (const auto& [name, b] : blocks) EXPECT_EQ(b.lines, 80000) << name;
      std::remove(path.c_str());
    }
  }
}

}  // namespace
