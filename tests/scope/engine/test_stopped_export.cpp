// Export Data on a stopped instrument, with the worker threads against the
// fake oscilloscope (loopback 127.0.101.1-9): the export reads the stopped
// memory at once and writes the capture the instrument holds, never one made
// after it was asked for; a later Run writes no second file and shows no
// second message. Without a link an export ends at once, reported failed.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fake/fake_scope.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/protocol.h>
#include <scope/messages/message_ids.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>

#include "engine_fixture.h"
#include "testsupport/fake_lan_workers.h"
#include "testsupport/scope_english_texts.h"
#include "testsupport/special_files.h"

using namespace engine_test;
using brisolt::fake::FakeScope;
using brisolt::fake::FakeSetup;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::SignalKind;
using brisolt::fake::SignalSpec;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value column of each channel's block ("CH1" ..), as written.
std::map<std::string, std::vector<std::string>> Values(const std::string& text) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string>* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#CHANNEL:", 0) == 0) {
      current = &out[line.substr(9)];
    } else if (line.empty()) {
      current = nullptr;
    } else if (current && line[0] >= '0' && line[0] <= '9') {
      current->push_back(line.substr(line.rfind(',') + 1));
    }
  }
  return out;
}

// What the file shows of the instrument's full memory: each sample's volts
// as the export writes them.
std::map<std::string, std::vector<std::string>> MemoryValues(const FakeWaveConfig& memory) {
  std::map<std::string, std::vector<std::string>> out;
  for (size_t k = 0; k < 4; ++k) {
    if (!memory.present[k]) continue;
    const double scale = std::stod(memory.voltsPerDiv[k]) * 1000.0;
    auto& column = out["CH" + std::to_string(k + 1)];
    for (uint8_t b : memory.memoryBytes[k]) {
      const int raw = static_cast<int8_t>(b) - memory.zeroOffset[k];
      char text[64];
      std::snprintf(text, sizeof text, "%e", static_cast<double>(raw) * scale * 0.04 * 0.001);
      column.emplace_back(text);
    }
  }
  return out;
}

class StoppedExport : public ::testing::Test, protected testsupport::FakeLanWorkerRig {
 protected:
  void SetUp() override {
    testsupport::UseScopeEnglishTexts();
    char dir[] = "/tmp/brisolt-stopped-export-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
  }
  void TearDown() override {
    Stop();
    for (const std::string& f : written) std::remove(f.c_str());  // a file, a link, a FIFO or an empty folder
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "files left behind";
  }
  // The fake oscilloscope on `at`, noise on every channel so that each
  // acquisition differs from the one before, the workers connected and
  // streaming.
  void Connect(const std::string& at) {
    scope = std::make_unique<FakeScope>(fake);
    for (int c = 0; c < 4; ++c) {
      SignalSpec s = scope->Signal(c);
      s.noise = 0.05;
      scope->SetSignal(c, s);
    }
    testsupport::FakeLanOptions options;
    options.openDevice = false;
    ASSERT_TRUE(Open(at, clock, options)) << failure;
    ASSERT_TRUE(StartWorkers(frame, [this](brisolt::link::CDeviceThreads& t) { frame.workers = &t; }));
    ASSERT_TRUE(WaitUntil([&] { return product->m_bConnected.load() == 1; }));
    ASSERT_TRUE(MoreScreenReads(2));
  }
  bool MoreScreenReads(size_t n) {
    const size_t target = Queries("PRIVate:WAVeform:DATA:DISP?") + n;
    return WaitUntil([&] { return Queries("PRIVate:WAVeform:DATA:DISP?") >= target; });
  }
  void Post(bool comm, ScopeMessageId id, uint64_t w, int64_t l) {
    plat::Message m(ToUint(id), w, l);
    ASSERT_TRUE(comm ? threads->PostToCommThread(std::move(m)) : threads->PostToDataThread(std::move(m)));
  }
  void Export(const std::string& path) {
    written.push_back(path);
    ASSERT_TRUE(threads->PostToDataThread(
        plat::Message(ToUint(ScopeMessageId::RequestExport), 1, plat::MakePayload(std::string(path)))));
  }
  // The message box texts the frame was given since the last call.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const plat::Message& m : frame.TakeMessages())
      if (m.id == ToUint(ScopeMessageId::ShowMessageText) && m.wParam == 0)
        if (const auto* t = m.PayloadAs<std::string>()) out.push_back(*t);
    return out;
  }
  // Waits for the export's message box.
  std::vector<std::string> ExportTexts(int ms = 10000) {
    std::vector<std::string> texts;
    WaitUntil(
        [&] {
          for (const std::string& t : Texts()) texts.push_back(t);
          return !texts.empty();
        },
        ms);
    return texts;
  }
  size_t FilesInFolder() {
    size_t n = 0;
    for (const std::string& f : written) {
      struct stat st {};
      n += stat(f.c_str(), &st) == 0 ? 1 : 0;
    }
    return n;
  }

  EventLog log;
  WorkerFrame frame{log};
  TestClock clock;  // the product's: the protocol's pauses take no time
  std::unique_ptr<FakeScope> scope;
  std::string folder;
  std::vector<std::string> written;
};

// Stop, then export: the full memory the stopped instrument holds is read
// at once and written; no acquisition is made for it. Run afterwards streams
// new acquisitions but writes no second file and shows no second message.
TEST_F(StoppedExport, StopThenExportWritesTheStoppedCaptureOnce) {
  Connect("127.0.101.1");
  if (HasFatalFailure()) return;
  Post(true, ScopeMessageId::SetRunState, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return scope->Setup().Field(FakeSetup::kRun) == "OFF"; }));
  ASSERT_TRUE(WaitUntil([&] { return product->m_nRunState.load() == 0; }));
  frame.TakeMessages();
  const int64_t stoppedAt = scope->Acquisitions();
  const FakeWaveConfig memory = scope->MemoryConfig();  // what the stopped instrument holds
  // A change made while stopped shows on the screen, not in the memory.
  Post(true, ScopeMessageId::SetVoltDiv, 0, static_cast<int64_t>(product->GetChannel(0)->FindVoltIndex(2000.0)));
  ASSERT_TRUE(
      WaitUntil([&] { return scope->Setup().Field(FakeSetup::Channel(0, FakeSetup::kScale)) != "1.000000e+01"; }));

  const std::string path = folder + "/stopped.txt";
  const auto asked = std::chrono::steady_clock::now();
  Export(path);
  EXPECT_EQ(ExportTexts(), std::vector<std::string>{"The Data saved successfully!"});
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  EXPECT_EQ(scope->Acquisitions(), stoppedAt) << "an acquisition was made for the export";
  const std::string text = ReadFile(path);
  const auto values = Values(text);
  const auto want = MemoryValues(memory);
  ASSERT_EQ(values.size(), 4u);
  for (const auto& [name, column] : want) {
    SCOPED_TRACE(name);
    ASSERT_EQ(values.count(name), 1u);
    EXPECT_EQ(values.at(name).size(), 4000u);
    EXPECT_TRUE(values.at(name) == column) << "the file does not hold the stopped capture";
  }
  EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
  const size_t fullReads = Queries("PRIVate:WAVeform:DATA:ALL?");

  Post(true, ScopeMessageId::SetRunState, 1, 0);
  ASSERT_TRUE(MoreScreenReads(4));
  EXPECT_GT(scope->Acquisitions(), stoppedAt);
  EXPECT_EQ(Texts(), std::vector<std::string>{}) << "a second message after Run";
  EXPECT_TRUE(ReadFile(path) == text) << "Run wrote the file again";
  EXPECT_EQ(Queries("PRIVate:WAVeform:DATA:ALL?"), fullReads) << "Run read the full memory again";
  EXPECT_EQ(FilesInFolder(), 1u);
}

// Single, then export: the file holds the single capture's records as the
// screen shows them; Run afterwards writes nothing more.
TEST_F(StoppedExport, SingleThenExportWritesTheSingleCapture) {
  Connect("127.0.101.2");
  if (HasFatalFailure()) return;
  Post(true, ScopeMessageId::SetTrigSweepSingle, 0, 0);
  ASSERT_TRUE(WaitUntil([&] {
    for (int c = 0; c < 4; ++c) {
      const CChannel* ch = product->GetChannel(c);
      std::lock_guard<std::mutex> lock(product->GetMutex());
      const CDataDSO* r = ch->GetSampleRecord();
      if (r == nullptr || r->GetFormat() != 1) return false;
    }
    return true;
  })) << "no single capture";
  EXPECT_EQ(product->m_nRunState.load(), 0);
  const int64_t single = scope->Acquisitions();
  const std::string want = brisolt::link::FormatWaveformText(brisolt::link::SnapshotExportChannels(*product));
  frame.TakeMessages();

  const std::string path = folder + "/single.csv";
  Export(path);
  EXPECT_EQ(ExportTexts(), std::vector<std::string>{"The Data saved successfully!"});
  EXPECT_EQ(scope->Acquisitions(), single);
  EXPECT_TRUE(ReadFile(path) == want) << "the file does not hold the single capture";

  Post(true, ScopeMessageId::SetRunState, 1, 0);
  ASSERT_TRUE(MoreScreenReads(4));
  EXPECT_GT(scope->Acquisitions(), single);
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_TRUE(ReadFile(path) == want);
  EXPECT_EQ(FilesInFolder(), 1u);
}

// Without a link there is nothing to read: the export ends at once, reported
// failed, and the connect that follows writes nothing.
TEST_F(StoppedExport, WithoutALinkTheExportEndsFailed) {
  scope = std::make_unique<FakeScope>(fake);
  testsupport::FakeLanOptions options;
  options.openDevice = false;
  ASSERT_TRUE(Open("127.0.101.3", clock, options)) << failure;
  fake.Stop();  // nothing answers: the first connect fails
  ASSERT_TRUE(StartWorkers(frame, [this](brisolt::link::CDeviceThreads& t) { frame.workers = &t; }));
  ASSERT_TRUE(log.WaitFor("sent-frame:1275(0,0)", 10000));
  frame.TakeMessages();
  const std::string path = folder + "/none.txt";
  Export(path);
  EXPECT_EQ(ExportTexts(), std::vector<std::string>{"The Data saved failed!"});
  EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
  EXPECT_EQ(FilesInFolder(), 0u);
}

// Export Data into a FIFO nobody reads, a link to a device or a folder:
// refused at once with the reason, the instrument is not read for it, and
// the communication thread goes on (the next Run streams).
TEST_F(StoppedExport, ATargetThatIsNoRegularFileIsRefusedAtOnce) {
  Connect("127.0.101.4");
  if (HasFatalFailure()) return;
  Post(true, ScopeMessageId::SetRunState, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return scope->Setup().Field(FakeSetup::kRun) == "OFF"; }));
  const auto special = testsupport::MakeSpecialFiles(folder, ".txt");
  for (const auto& f : special) written.push_back(f.path);
  if (special.size() < 3) GTEST_SKIP() << "the system did not make every special file";
  frame.TakeMessages();
  for (const auto& f : special) {
    SCOPED_TRACE(f.kind);
    Export(f.path);
    EXPECT_EQ(
        ExportTexts(3000),
        std::vector<std::string>{"The Data saved failed!\nThis is not a regular file (a folder, a device or a pipe)."});
    EXPECT_EQ(product->m_nExportState.load(), ExportState::Idle);
  }
  EXPECT_EQ(Queries("PRIVate:WAVeform:DATA:ALL?"), 0u) << "the instrument was read for a refused export";
  Post(true, ScopeMessageId::SetRunState, 1, 0);
  EXPECT_TRUE(MoreScreenReads(2)) << "the communication thread no longer runs";
  EXPECT_EQ(Texts(), std::vector<std::string>{});
}

}  // namespace
