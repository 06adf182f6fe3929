// A main frame bound to a FakeModel, with its worker posts recorded, message
// boxes captured, a fixed clock and an empty language folder of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <scope/messages/frame_link.h>

#include "fake_model.h"
#include "scope/ui/app_settings.h"
#include "scope/ui/main_frame.h"

namespace scope::ui::testing {

inline void ClearSettings() {
  QSettings s(kSettingsOrganization, kSettingsApplication);
  s.clear();
  s.sync();
}

inline void WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A file's bytes, to compare; "(missing)" when it cannot be read.
inline std::string FileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "(missing)";
  return f.readAll().toStdString();
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearSettings(); }
  void TearDown() override {
    frame.reset();
    ClearSettings();
  }

  // A frame's options for tests: the test's own language folder, the fixed
  // clock, message boxes captured (a question is answered with `answer`),
  // no timers, worker threads or USB watcher unless a test switches them on.
  FrameOptions TestOptions() {
    FrameOptions o;
    o.language_folder = langDir.path().toStdString() + "/";
    o.clock = [this] { return now; };
    o.message = [this](const QString& text, bool ask) {
      messages.push_back(text.toStdString());
      return answer || !ask;
    };
    o.start_timers = false;
    o.start_device_threads = false;
    o.watch_usb_devices = false;  // the host's own USB devices stay out of the tests
    return o;
  }

  // Builds the frame; language files may be put into langDir first.
  void Make(bool bind_model = true) {
    const FrameOptions o = TestOptions();
    frame = std::make_unique<CMainFrame>(o);
    frame->SetWorkerLink(&workers);
    frame->InitAfterShow(bind_model ? &model : nullptr);
    workers.Take();  // start-up posts nothing, but start each test clean
  }

  // The ids and parameters posted since the last call.
  struct Posted {
    RecordingFrameLink::Target target;
    std::uint32_t id;
    std::uint64_t w;
    std::int64_t l;
    bool operator==(const Posted&) const = default;
  };
  std::vector<Posted> TakePosts() {
    std::vector<Posted> out;
    for (auto& e : workers.Take()) out.push_back({e.target, e.msg.id, e.msg.wParam, e.msg.lParam});
    return out;
  }

  QTemporaryDir langDir;
  FakeModel model;
  RecordingFrameLink workers;
  QDateTime now{QDate(2024, 3, 5), QTime(9, 7, 41)};
  std::vector<std::string> messages;
  bool answer = true;
  std::unique_ptr<CMainFrame> frame;
};

constexpr auto kComm = RecordingFrameLink::Target::Comm;
constexpr auto kData = RecordingFrameLink::Target::Data;

}  // namespace scope::ui::testing
