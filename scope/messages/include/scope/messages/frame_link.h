// How the model, the view, dialogs and the worker threads reach the main
// frame: the two posts to the worker threads and the notifications back to
// windows. The frame implements this; tests use RecordingFrameLink.
//
// Rules: `ScopeMessageId`, `IFrameLink` (posts to the workers, notifications
// to the frame and panels), `SetAppFrameLink`, and `RecordingFrameLink` for
// tests.
// What holds: `SendToFrame` is the one synchronous call; 1307 with wParam
// `kMessageTextToStatusBar` puts its text in the status bar's fourth pane
// instead of a box.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/thread/message.h"
#include "scope/messages/message_ids.h"

namespace scope {

class IFrameLink {
 public:
  virtual ~IFrameLink() = default;

  // Posts a request to the device-communication thread. False (and the
  // message with its payload freed) when that thread is not running.
  virtual bool PostToCommThread(plat::Message msg) = 0;

  // Posts a request to the device-data thread; false as above.
  virtual bool PostToDataThread(plat::Message msg) = 0;

  // Posts a notification to the model's notify window (the main frame).
  virtual bool PostToFrame(plat::Message msg) = 0;

  // Sends a notification to the main frame and returns once it was handled.
  // The frame keeps serving these while it waits for the workers to end.
  virtual void SendToFrame(plat::Message msg) = 0;

  // Posts a notification to a panel's window, only while it still exists.
  virtual bool PostToWindow(plat::WindowId window, plat::Message msg) = 0;
};

// The application's frame as senders outside it reach it (null before the
// frame is bound and after it is gone). Not owned.
void SetAppFrameLink(IFrameLink* link);
IFrameLink* AppFrameLink();

// Posting helpers through the application's frame: dropped (payload freed,
// false returned) when there is no frame or the thread is not running.
bool PostToCommThread(ScopeMessageId id, std::uint64_t wParam, std::int64_t lParam);
bool PostToCommThread(ScopeMessageId id, std::uint64_t wParam, std::unique_ptr<plat::MessagePayload> payload);
bool PostToDataThread(ScopeMessageId id, std::uint64_t wParam, std::int64_t lParam);
bool PostToDataThread(ScopeMessageId id, std::uint64_t wParam, std::unique_ptr<plat::MessagePayload> payload);

// A frame link that accepts every message and drops it at once (its payload
// is freed), for benchmarks and fuzz targets that measure or probe one side.
class DroppingFrameLink final : public IFrameLink {
 public:
  bool PostToCommThread(plat::Message) override { return true; }
  bool PostToDataThread(plat::Message) override { return true; }
  bool PostToFrame(plat::Message) override { return true; }
  void SendToFrame(plat::Message) override {}
  bool PostToWindow(plat::WindowId, plat::Message) override { return true; }
};

// A frame link that records every message, for tests. Thread-safe.
class RecordingFrameLink final : public IFrameLink {
 public:
  enum class Target { Comm, Data, Frame, FrameSent, Window };
  struct Entry {
    Target target;
    plat::WindowId window;
    plat::Message msg;
  };

  bool PostToCommThread(plat::Message msg) override { return Record(Target::Comm, 0, std::move(msg), commRunning); }
  bool PostToDataThread(plat::Message msg) override { return Record(Target::Data, 0, std::move(msg), dataRunning); }
  bool PostToFrame(plat::Message msg) override { return Record(Target::Frame, 0, std::move(msg), true); }
  void SendToFrame(plat::Message msg) override { Record(Target::FrameSent, 0, std::move(msg), true); }
  bool PostToWindow(plat::WindowId window, plat::Message msg) override {
    return Record(Target::Window, window, std::move(msg), window != 0);
  }

  // Takes everything recorded so far.
  std::vector<Entry> Take();
  std::size_t Count() const;

  std::atomic<bool> commRunning{true};
  std::atomic<bool> dataRunning{true};

 private:
  bool Record(Target t, plat::WindowId w, plat::Message msg, bool accept);
  mutable std::mutex mu_;
  std::vector<Entry> entries_;
};

}  // namespace scope
