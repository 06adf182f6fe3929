// The scope's two worker threads and the frame's bookkeeping of them,
// toolkit-free, for the main frame to own.
//
//   CDeviceThreads threads(product, frame);          // frame: the IFrameLink;
//                                                     // turns on product.Clock()
//   threads.SetInvalidateView([] { /* queue a repaint of the active view */ });
//   frame.SetWorkerLink(&threads);                    // before Start: the first
//                                                     // waveform is posted during it
//   threads.Start();                                  // once, after the frame is shown
//   ...
//   threads.Stop([] { /* serve calls other threads sent to the frame */ });
//
// The device-communication thread connects as its first act, then per turn
// dispatches at most one request (or sleeps 50 ms), and while connected
// pushes the queued settings and, while running, a single capture is pending
// or an export is asked for, fetches a waveform. The device-data thread handles at most one
// request per turn (or sleeps 10 ms) and asks for one redraw per turn after a
// request that changed what is shown.
//
// The communication thread sends one notification synchronously (the device
// is not connected). Stop therefore never blocks the frame's thread in a
// plain wait: between its polls it calls the frame's pump, which must serve
// such sent calls, so a close during a failed connect cannot deadlock.
//
// CDeviceThreads is also an IFrameLink: its posts to the workers go to its
// threads (dropped, payload freed, while a thread is not running) and its
// notifications go on to the frame.
//
// Rules: `scope_engine` holds `CDeviceThreads` and `HandleDataMessage`; the
// connect, the dispatcher and the command queue are `CProduct` members
// (`scope/instrument`). The model reaches the frame and the workers only
// through `scope::AppFrameLink()`.
// What holds:
//   - `CDeviceThreads` starts the two worker threads with a bounded wait. Its
//     close sequence first interrupts the product's device, so a read waiting
//     on a silent instrument does not hold the close, and its wait pumps the
//     frame's sent calls.
//   - Requests with a bad index or a missing heap value are never queued.
//   - After each connected turn the communication thread closes a lost link
//     (broken, or a session the transport found out of step) as the
//     disconnect request does (`CloseDevice`, run state 0, 1278 (0, 0)). On
//     LAN and serial it sends 1275 once (the failed-connect message); a USB
//     link only changes the status bar.
//   - A link whose last `kBoundedFetchesBeforeLinkLost` (3) reads each ended on
//     a fetch bound with no records in between is dropped the same way
//     (`CProduct::m_nBoundedFetches`, cleared by records and by
//     `CloseDevice`).
//   - An export asked for while the instrument is stopped reads the stopped
//     memory in the next turn (the capture the instrument holds, never a
//     later one); one asked for while not connected ends at once, reported
//     as failed (text 10099).
//   - An idle worker waits on its queue with the turn's bound (50 ms, 10 ms)
//     on the real clock, so a post wakes it; a test clock records the bound as
//     a pause.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <common/transport/link_clock.h>
#include <platform/thread/event.h>
#include <platform/thread/message.h>
#include <platform/thread/worker_thread.h>
#include <scope/messages/frame_link.h>

class CProduct;

namespace brisolt::link {

// The data thread's handling of one request: the model change, the forwards
// to the communication thread and the answers to panels through `link`.
// Returns whether the view is to be redrawn after it.
bool HandleDataMessage(CProduct& product, scope::IFrameLink& link, plat::Message msg);

class CDeviceThreads : public scope::IFrameLink {
 public:
  enum class Worker { Comm, Data };
  // How long Start waits for each thread's start signal.
  static constexpr std::chrono::milliseconds kStartTimeout{5000};

  CDeviceThreads(CProduct& product, scope::IFrameLink& frame);
  ~CDeviceThreads() override;  // stops the threads (without a pump) if still running
  CDeviceThreads(const CDeviceThreads&) = delete;
  CDeviceThreads& operator=(const CDeviceThreads&) = delete;

  // Called on the data thread after a turn that asks for a redraw. Set
  // before Start.
  void SetInvalidateView(std::function<void()> invalidate) { invalidate_ = std::move(invalidate); }

  // Starts the communication thread, waits (bounded) for its start signal,
  // then the same for the data thread. A thread that did not signal its
  // start is reported ("... thread failed to start") and counts as not
  // started. Returns true when both run. Only the first call does anything.
  bool Start();

  // The close sequence: the product's device is interrupted (a read or write
  // waiting on the instrument ends at once, later ones fail at once) and,
  // when the product's clock is a `CloseClock`, its pauses are cut until the
  // communication thread has ended; then
  // communication end event, wait for that thread, a
  // 100 ms pause, data end event, wait for that thread. While waiting and
  // pausing, `pump` is called between polls (on the caller's thread) to
  // serve calls the workers sent to it. Requests still queued are dropped.
  void Stop(const std::function<void()>& pump = {});

  // Posts to a worker; false (message and payload freed) when it is not running.
  bool PostToCommThread(plat::Message msg) override;
  bool PostToDataThread(plat::Message msg) override;
  // Notifications go on to the frame.
  bool PostToFrame(plat::Message msg) override { return frame_.PostToFrame(std::move(msg)); }
  void SendToFrame(plat::Message msg) override { frame_.SendToFrame(std::move(msg)); }
  bool PostToWindow(plat::WindowId window, plat::Message msg) override {
    return frame_.PostToWindow(window, std::move(msg));
  }

  bool Running(Worker w) const { return Thread(w).Running(); }
  // Exit code of an ended worker: 0 after an orderly stop, 1 after a failed
  // start signal.
  unsigned ExitCode(Worker w) const { return Thread(w).ExitCode(); }

  CProduct& Product() { return product_; }
  LinkClock& Clock();  // the product's

  friend unsigned ThreadProcDeviceComm(CDeviceThreads& threads);
  friend unsigned ThreadProcDeviceData(CDeviceThreads& threads);

 protected:
  // The start signal of a worker, from its own thread; false when it could
  // not be given (the worker then ends with exit code 1).
  virtual bool SignalStarted(Worker w);

 private:
  plat::WorkerThread& Thread(Worker w) { return w == Worker::Comm ? comm_ : data_; }
  const plat::WorkerThread& Thread(Worker w) const { return w == Worker::Comm ? comm_ : data_; }
  bool StartOne(Worker w);
  // Waits until the worker has ended, re-signalling its end event and
  // pumping between polls.
  void WaitThreadExit(Worker w, plat::Event& endEvent, const std::function<void()>& pump);
  void PumpingPause(int ms, const std::function<void()>& pump);

  CProduct& product_;
  scope::IFrameLink& frame_;
  std::function<void()> invalidate_;
  plat::Event startEvent_{plat::Event::Reset::Auto};
  plat::Event commEnd_{plat::Event::Reset::Auto};
  plat::Event dataEnd_{plat::Event::Reset::Auto};
  // Set by each worker as the last thing its procedure does.
  plat::Event commExited_{plat::Event::Reset::Manual};
  plat::Event dataExited_{plat::Event::Reset::Manual};
  bool started_ = false;
  bool stopped_ = false;
  // Declared last: destroyed (joined) first.
  plat::WorkerThread comm_;
  plat::WorkerThread data_;
};

// The thread procedures (run on the worker threads that Start creates).
unsigned ThreadProcDeviceComm(CDeviceThreads& threads);
unsigned ThreadProcDeviceData(CDeviceThreads& threads);

}  // namespace brisolt::link
