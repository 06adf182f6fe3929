#include "scope/engine/device_threads.h"
#include "scope/engine/close_clock.h"
#include "scope/instrument/protocol.h"

#include <cerrno>
#include <string>

#include <common/transport/device.h>
#include <platform/trace/trace.h>
#include <scope/messages/message_ids.h>

#include "scope/instrument/product.h"

namespace brisolt::link {

CDeviceThreads::CDeviceThreads(CProduct& product, scope::IFrameLink& frame) : product_(product), frame_(frame) {}

LinkClock& CDeviceThreads::Clock() { return product_.Clock(); }

CDeviceThreads::~CDeviceThreads() {
  if (started_ && !stopped_) Stop();
}

bool CDeviceThreads::SignalStarted(Worker) {
  startEvent_.Set();
  return true;
}

bool CDeviceThreads::StartOne(Worker w) {
  plat::Event& exited = w == Worker::Comm ? commExited_ : dataExited_;
  plat::WorkerThread& thread = Thread(w);
  thread.Start([this, w, &exited](plat::WorkerThread&) {
    const unsigned code = w == Worker::Comm ? ThreadProcDeviceComm(*this) : ThreadProcDeviceData(*this);
    exited.Set();
    return code;
  });
  // Bounded wait for the start signal; a worker that ended instead (its
  // signal failed) is not waited for.
  const uint64_t limit = static_cast<uint64_t>(kStartTimeout.count());
  for (uint64_t waited = 0; waited < limit; waited += 10) {
    if (startEvent_.Wait(std::chrono::milliseconds(10))) return true;
    if (exited.Test()) {
      exited.Set();  // manual reset: keep it signalled for the close
      break;
    }
  }
  plat::DebugTrace(std::string(w == Worker::Comm ? "ThreadProcDeviceComm" : "ThreadProcDeviceData") +
                   " thread failed to start\n");
  return false;
}

bool CDeviceThreads::Start() {
  if (started_) return false;
  started_ = true;
  const bool comm = StartOne(Worker::Comm);
  const bool data = StartOne(Worker::Data);
  return comm && data;
}

bool CDeviceThreads::PostToCommThread(plat::Message msg) { return comm_.Post(std::move(msg)); }
bool CDeviceThreads::PostToDataThread(plat::Message msg) { return data_.Post(std::move(msg)); }

void CDeviceThreads::WaitThreadExit(Worker w, plat::Event& endEvent, const std::function<void()>& pump) {
  plat::WorkerThread& thread = Thread(w);
  if (!thread.Started()) return;
  plat::Event& exited = w == Worker::Comm ? commExited_ : dataExited_;
  for (;;) {
    // Re-signal: the thread's own test may have consumed an earlier signal.
    endEvent.Set();
    if (exited.Wait(std::chrono::milliseconds(2))) break;
    if (pump) pump();
  }
  thread.Join();
}

void CDeviceThreads::PumpingPause(int ms, const std::function<void()>& pump) {
  const uint64_t end = Clock().NowMs() + static_cast<uint64_t>(ms);
  for (uint64_t now = Clock().NowMs(); now < end; now = Clock().NowMs()) {
    if (pump) pump();
    Clock().SleepMs(static_cast<int>(std::min<uint64_t>(10, end - now)));
  }
}

void CDeviceThreads::Stop(const std::function<void()>& pump) {
  if (!started_ || stopped_) return;
  stopped_ = true;
  // A read waiting on a silent instrument would hold the close for its whole
  // time-out: the device ends it (and every later call) at once.
  if (brisolt::link::CDevice* device = product_.GetDevice()) device->Interrupt();
  // So would a pause of that thread (before a full-memory read, before an
  // export's file): a clock that can be cut ends it at once.
  auto* clock = dynamic_cast<CloseClock*>(&Clock());
  if (clock != nullptr) clock->Cut();
  commEnd_.Set();
  WaitThreadExit(Worker::Comm, commEnd_, pump);
  if (clock != nullptr) clock->Resume();
  PumpingPause(100, pump);
  dataEnd_.Set();
  WaitThreadExit(Worker::Data, dataEnd_, pump);
  plat::DebugTrace("CMainFrame::OnClose()!\n");
}

namespace {
bool Prologue(CDeviceThreads& t, CDeviceThreads::Worker w, plat::WorkerThread& thread, bool signalled) {
  // The worker's queue exists from Start on, so a post made right after the
  // start signal is never refused.
  (void)t;
  (void)w;
  if (signalled) return true;
  plat::DebugTrace("set start event failed,errno:" + std::to_string(errno) + "\n");
  thread.MarkNotRunning();
  return false;
}
// A link that the transport found broken (the instrument's end closed, the
// cable was pulled) is closed as the USB disconnect request closes it: not
// connected, stopped. Without this the thread would poll a dead link every
// turn while the status bar says "Connected". A USB unplug is the user's own
// act and is shown by the status bar alone, as the hot-plug disconnect is;
// a LAN or COM link has no such notice, so the user is told once, with the
// failed connect's box.
// An instrument that answers every query by repeating itself (each of
// several reads in a row ended on a bound of the fetch) is dropped the same
// way: its link carries nothing.
void DropLostLink(CProduct& product, scope::IFrameLink& frame) {
  const brisolt::link::CDevice* device = product.GetDevice();
  if (device == nullptr) return;
  const bool stuck = product.m_nBoundedFetches.load() >= kBoundedFetchesBeforeLinkLost;
  if (!device->LinkLost() && !stuck) return;
  const bool usb = device->m_connectionType == brisolt::link::kConnectUsb;
  plat::DebugTrace(stuck ? "Instrument repeats itself: link treated as lost!\n" : "Instrument link lost!\n");
  product.CloseDevice();
  product.m_nRunState.store(0);
  frame.PostToFrame(plat::Message(scope::ToUint(scope::ScopeMessageId::SetRunState), 0, 0));
  // This thread waits until the box is closed, as after a failed connect.
  if (!usb) frame.SendToFrame(plat::Message(scope::ToUint(scope::ScopeMessageId::DeviceNotConnected), 0, 0));
}
}  // namespace

namespace {
// Without a link there is no capture to read: an export asked for now ends
// at once, reported as failed, rather than waiting for a connect whose first
// read would be an acquisition made after it was asked for.
void EndExportWithoutLink(CProduct& product) {
  ExportState requested = ExportState::Requested;
  if (!product.m_nExportState.compare_exchange_strong(requested, ExportState::Idle)) return;
  plat::DebugTrace("Export: no instrument connected\n");
  ReportExport(product, false);
}

// An idle worker waits up to `ms` for its next request. On the real clock
// the wait is on its queue, so a post ends it at once (the bound of the
// turn stays); a test clock takes the pause as a sleep it records.
bool TakeRequest(plat::MessageQueue& queue, LinkClock& clock, int ms, plat::Message* out) {
  if (queue.TryTake(out)) return true;
  if (dynamic_cast<RealLinkClock*>(&clock) == nullptr) {
    clock.SleepMs(ms);
    return false;
  }
  return queue.Take(out, std::chrono::milliseconds(ms));
}
}  // namespace

unsigned ThreadProcDeviceComm(CDeviceThreads& t) {
  if (!Prologue(t, CDeviceThreads::Worker::Comm, t.comm_, t.SignalStarted(CDeviceThreads::Worker::Comm))) return 1;
  CProduct& product = t.product_;
  product.Connect();
  for (;;) {
    plat::Message msg;
    if (TakeRequest(t.comm_.Queue(), t.Clock(), 50, &msg)) product.DispatchUserMessage(std::move(msg));
    if (t.commEnd_.Test()) break;
    if (product.m_bConnected.load() == 1) {
      product.SendQueuedSettings();
      product.OnCommLoop();
      // An export asked for while the instrument is stopped reads the stopped
      // memory at once, as a single capture does: waiting for the next run
      // would write an acquisition made after the export was asked for.
      if (product.m_nRunState.load() == 1 || product.m_nSinglePending.load() == SingleCapture::Pending ||
          product.m_nExportState.load() == ExportState::Requested)
        product.ReadWaveform();
      DropLostLink(product, t.frame_);
    } else {
      EndExportWithoutLink(product);
    }
  }
  t.commEnd_.Set();  // the test consumed it
  plat::DebugTrace("ThreadProcDeviceComm Thread Exit!\n");
  return 0;
}

unsigned ThreadProcDeviceData(CDeviceThreads& t) {
  if (!Prologue(t, CDeviceThreads::Worker::Data, t.data_, t.SignalStarted(CDeviceThreads::Worker::Data))) return 1;
  bool redraw = false;
  for (;;) {
    plat::Message msg;
    if (TakeRequest(t.data_.Queue(), t.Clock(), 10, &msg) && HandleDataMessage(t.product_, t, std::move(msg)))
      redraw = true;
    if (t.dataEnd_.Test()) {
      t.dataEnd_.Set();
      plat::DebugTrace("ThreadProcDeviceData Thread Exit!\n");
      return 0;  // a pending redraw is dropped
    }
    if (redraw) {
      redraw = false;
      if (t.invalidate_) t.invalidate_();
    }
  }
}

}  // namespace brisolt::link
