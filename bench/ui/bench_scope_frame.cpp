// From a waveform set reaching the device-data thread to the view's pixels,
// with CH1-CH4 on and the fake instrument streaming four-channel screen
// transfers as fast as the communication thread asks for them.
//
// BM_FrameLatency runs the application's own pieces: the product model, a
// 1400 x 800 view on Qt's offscreen platform and the two worker threads
// (StartDeviceWorkers). Its timestamps:
//   arrival   the communication thread posts the set to the data thread (the
//             post passes through the frame link the workers are given);
//   installed the data thread's redraw request, after it installed the set
//             (SetWaveforms with math and measurements) - taken in the
//             invalidate callback, which queues QWidget::update on the
//             user-interface thread as the frame does;
//   painted   the view's paintEvent has returned: the screen drawn into the
//             memory bitmap and that bitmap painted into the window's
//             backing store (taken in an override of paintEvent);
//   flushed   the update that painted it has returned, its backing store
//             flushed to the window system (taken in an override of event,
//             after QEvent::UpdateRequest). On the offscreen platform that
//             is a copy in memory; on a real X server (QT_QPA_PLATFORM=xcb,
//             e.g. under Xvfb) it is the image handed to the server.
// The platform is Qt's offscreen one unless QT_QPA_PLATFORM names another;
// run it both ways, e.g.
//   build/bin/bench_scope_frame
//   Xvfb :28 & QT_QPA_PLATFORM=xcb DISPLAY=:28 build/bin/bench_scope_frame
// A set counts as shown by the first paint that began after it was
// installed; repaints are coalesced as in the application, so sets that
// arrive faster than paints are not all shown.
//
// After the stream has stopped, with its last records still installed, one
// paint's stages are timed apart on the same view: the product's Draw into
// the memory bitmap (RenderScreen), the frame painted into an image of the
// window's size (the blit into the backing store), a whole repaint, and
// memcpy of one frame as the reference.
//
// For reference, measured in the same run on loopback addresses of their
// own: BM_ProtocolTurn, the raw four-channel screen turn (the same queries
// and packet reads, nothing parsed) with the device's pauses after each
// command not slept but summed, and BM_ProtocolTurnPaced with them slept -
// the most screen turns per second the protocol allows; BM_TransferTurn,
// the product's transfer of a turn (ReadWaveform: parsing and records,
// pauses not slept); BM_Install, the data thread's SetWaveforms of one set.
//
// The program ends with one summary line, the median latency (to painted)
// beside its goal (at most 1.5 ms), with the latency to flushed and the
// platform. It runs for about 10 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <common/transport/device.h>
#include <common/transport/link_clock.h>
#include <fake/fake_instrument.h>
#include <fake/fake_setup.h>
#include <fake/fake_waveforms.h>
#include <platform/gdi/gdi_bits.h>
#include <platform/visa/visa_test.h>
#include <scope/instrument/product_klx300.h>
#include <scope/instrument/protocol.h>
#include <scope/messages/frame_link.h>
#include <scope/messages/message_ids.h>
#include <scope/model/core/channel.h>

#include "scope/ui/main_view.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"

using Clock = std::chrono::steady_clock;
using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeSetup;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::FakeWaveforms;
using scope::ScopeMessageId;

namespace {

constexpr int kViewWidth = 1400;
constexpr int kViewHeight = 800;
constexpr int kConnectTimeoutMs = 20000;
constexpr int kWarmUpMs = 500;
constexpr int kWindowMs = 5000;
constexpr int kStageRepeats = 40;

constexpr const char* kStreamAddress = "127.0.9.50";
constexpr const char* kProtocolAddress = "127.0.9.51";
constexpr const char* kTransferAddress = "127.0.9.52";
constexpr const char* kInstallAddress = "127.0.9.53";
constexpr const char* kPacedAddress = "127.0.9.54";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest-rank percentile (p in 0..1); 0 for no values.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double rank = p * static_cast<double>(v.size());
  size_t i = static_cast<size_t>(rank);
  if (static_cast<double>(i) == rank && i > 0) --i;
  return v[std::min(i, v.size() - 1)];
}

// Four channels of 2500 screen samples (10 divisions of 250 points at
// 1 ms/div, so 250 kS/s), one 10000-byte data packet after the header packet.
constexpr const char* kTimebase = "1.000000e-03";
FakeWaveConfig Screen4() {
  FakeWaveConfig c;
  c.present = {1, 1, 1, 1, 0, 0, 0, 0};
  c.screenSamples = 2500;
  c.screenPacketBytes = 10000;
  c.timePerDivision = 1000000000;  // ps
  c.sampleRate = "2.500e+05";
  return c;
}

// What the final line reports.
struct Summary {
  bool streamed = false;
  double medianMs = 0, p90Ms = 0, fps = 0, setsPerS = 0, flushedMedianMs = 0, flushedP90Ms = 0;
  double arrivalToInstallMs = 0, installToPaintMs = 0, paintMs = 0;
  double renderMs = 0, blitMs = 0, repaintMs = 0, memcpyMs = 0;
  double protocolTurnsPerS = 0, pacedTurnsPerS = 0, pauseMsPerTurn = 0, transferTurnsPerS = 0, installMs = 0;
};
Summary g_summary;

// ----------------------------------------------------------- the frame side

// The frame the workers talk to. Requests go on to the worker threads; posts
// to the data thread are timestamped in queue order (the data thread takes
// them in that order, one per turn). The one synchronous notification (the
// device is not connected) is served on the sending thread, so it never
// waits for the user-interface thread; other notifications are dropped.
class BenchFrameLink final : public scope::IFrameLink {
 public:
  struct Arrival {
    bool set = false;  // a waveform set, not another request
    Clock::time_point at{};
  };

  void SetWorkers(scope::IFrameLink* workers) { workers_.store(workers); }

  bool PostToCommThread(plat::Message msg) override {
    scope::IFrameLink* w = workers_.load();
    return w != nullptr && w->PostToCommThread(std::move(msg));
  }
  bool PostToDataThread(plat::Message msg) override {
    scope::IFrameLink* w = workers_.load();
    if (w == nullptr) return false;
    const bool set = msg.id == ToUint(ScopeMessageId::NewWaveformData);
    // Held across the post: the record's order is the queue's.
    std::lock_guard<std::mutex> lock(mu_);
    const Clock::time_point at = Clock::now();
    if (!w->PostToDataThread(std::move(msg))) return false;
    pending_.push_back(Arrival{set, at});
    if (set) ++setsPosted_;
    return true;
  }
  bool PostToFrame(plat::Message) override { return true; }
  void SendToFrame(plat::Message) override {}
  bool PostToWindow(plat::WindowId, plat::Message) override { return false; }

  // The request the data thread has just handled (the oldest not yet
  // taken); a request that asks for no redraw would shift this by one, which
  // the counts at the end show.
  bool TakeOldest(Arrival* out) {
    std::lock_guard<std::mutex> lock(mu_);
    if (pending_.empty()) return false;
    *out = pending_.front();
    pending_.pop_front();
    return true;
  }
  long SetsPosted() const {
    std::lock_guard<std::mutex> lock(mu_);
    return setsPosted_;
  }

 private:
  std::atomic<scope::IFrameLink*> workers_{nullptr};
  mutable std::mutex mu_;
  std::deque<Arrival> pending_;
  long setsPosted_ = 0;
};

struct Install {
  bool set = false;
  Clock::time_point arrival{}, installed{};
};
struct Paint {
  Clock::time_point begin{}, end{};
};
struct Update {
  Clock::time_point end{};
  size_t paintsBefore = 0;  // paints done when the update returned
};

// The redraw requests of the data thread, timestamped there.
class InstallLog {
 public:
  void Add(const Install& i) {
    std::lock_guard<std::mutex> lock(mu_);
    installs_.push_back(i);
  }
  std::vector<Install> Copy() const {
    std::lock_guard<std::mutex> lock(mu_);
    return installs_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mu_);
    return installs_.size();
  }

 private:
  mutable std::mutex mu_;
  std::vector<Install> installs_;
};

// The application's view, with the end of every paint timestamped (user-
// interface thread only).
class TimedView final : public scope::ui::CBrisoltView {
 public:
  std::vector<Paint> paints;
  std::vector<Update> updates;

 protected:
  void paintEvent(QPaintEvent* e) override {
    const Clock::time_point begin = Clock::now();
    CBrisoltView::paintEvent(e);
    paints.push_back(Paint{begin, Clock::now()});
  }
  // A top-level widget paints and flushes its backing store while it
  // handles the update request.
  bool event(QEvent* e) override {
    const bool update = e->type() == QEvent::UpdateRequest;
    const bool handled = CBrisoltView::event(e);
    if (update) updates.push_back(Update{Clock::now(), paints.size()});
    return handled;
  }
};

// Runs the user-interface thread's event loop (waiting for events, as the
// application's does) for `ms`.
void RunEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` holds or the time-out; returns `done`.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  return done();
}

template <class F>
double MedianMs(int repeats, F&& f) {
  std::vector<double> v;
  v.reserve(static_cast<size_t>(repeats));
  for (int i = 0; i < repeats; ++i) {
    const Clock::time_point t = Clock::now();
    f();
    v.push_back(Ms(Clock::now() - t));
  }
  return Percentile(std::move(v), 0.5);
}

// The stream itself; false with a reason when it could not run.
bool RunStream(benchmark::State& state, std::string* why) {
  FakeInstrument fake;
  if (!fake.ListenTcp(kStreamAddress)) {
    *why = "the fake instrument cannot listen";
    return false;
  }
  auto setup = brisolt::fake::InstallSetupReplies(fake);
  FakeWaveforms waves(fake);
  waves.SetConfig(Screen4());
  for (int ch = 0; ch < 4; ++ch) setup->SetField(FakeSetup::Channel(ch, FakeSetup::kDisplay), "ON");
  setup->SetField(FakeSetup::kTimebase, kTimebase);
  fake.Start();
  brisoltVisaSetTestResources("", VI_FALSE);  // the start-up connect finds nothing, at once

  std::unique_ptr<scope::ui::IScopeModel> model = scope::ui::CreateProductModel();
  if (!model) {
    *why = "no product in this build";
    return false;
  }
  BenchFrameLink link;
  scope::SetAppFrameLink(&link);
  InstallLog log;
  TimedView view;
  view.paints.reserve(4096);
  view.updates.reserve(4096);
  view.SetModel(model.get());
  view.resize(kViewWidth, kViewHeight);
  model->SetNotifyWindow(1);
  model->ResetDefaults();
  view.show();
  RunEventsFor(50);
  const QImage withoutRecords = view.LastFrame();

  TimedView* target = &view;
  std::unique_ptr<scope::ui::DeviceWorkers> workers =
      scope::ui::StartDeviceWorkers(model.get(), link, [&link, &log, target] {
        const Clock::time_point now = Clock::now();
        BenchFrameLink::Arrival a;
        if (link.TakeOldest(&a)) log.Add(Install{a.set, a.at, now});
        // Dropped with the view if it is gone by then.
        QMetaObject::invokeMethod(
            target, [target] { target->update(); }, Qt::QueuedConnection);
      });
  if (!workers) {
    scope::SetAppFrameLink(nullptr);
    *why = "no link engine in this build";
    return false;
  }
  link.SetWorkers(workers->Link());
  const auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };

  bool ok = link.PostToCommThread(
      plat::Message(ToUint(ScopeMessageId::ConnectDevice), 1, plat::MakePayload(std::string(kStreamAddress))));
  ok = ok && RunEventsUntil([&] { return model->Connected() && log.Count() > 0; }, kConnectTimeoutMs);
  if (!ok) *why = "no waveform arrived from the fake instrument";
  int channelsOn = 0;
  for (int ch = 0; ch < model->AnalogChannelCount(); ++ch) channelsOn += model->ChannelOn(ch) ? 1 : 0;
  if (ok && (channelsOn != 4 || model->TransferChannelCount() != 4)) {
    ok = false;
    *why = "the four channels are not on";
  }

  Clock::time_point t0{}, t1{};
  if (ok) {
    RunEventsFor(kWarmUpMs);
    t0 = Clock::now();
    RunEventsFor(kWindowMs);
    t1 = Clock::now();
  }
  workers->Stop(pump);
  link.SetWorkers(nullptr);
  const long setsPosted = link.SetsPosted();
  workers.reset();
  RunEventsFor(20);  // the last queued repaints
  if (!ok) {
    scope::SetAppFrameLink(nullptr);
    fake.Stop();
    return false;
  }

  // Latency of the sets installed in the window.
  const std::vector<Install> installs = log.Copy();
  const std::vector<Paint>& paints = view.paints;
  const std::vector<Update>& updates = view.updates;
  std::vector<double> latency, flushedLatency, toInstall, toPaint, paintTime;
  long setsInWindow = 0, shownSets = 0;
  std::vector<std::ptrdiff_t> shownBy;  // the paint that showed each set
  for (const Install& i : installs) {
    if (!i.set || i.installed < t0 || i.installed >= t1) continue;
    ++setsInWindow;
    auto p = std::lower_bound(paints.begin(), paints.end(), i.installed,
                              [](const Paint& a, Clock::time_point t) { return a.begin < t; });
    if (p == paints.end()) continue;
    ++shownSets;
    shownBy.push_back(p - paints.begin());
    latency.push_back(Ms(p->end - i.arrival));
    // The first update that returned after this paint had run flushed it.
    const size_t painted = static_cast<size_t>(p - paints.begin()) + 1;
    auto u = std::lower_bound(updates.begin(), updates.end(), painted,
                              [](const Update& a, size_t n) { return a.paintsBefore < n; });
    if (u != updates.end()) flushedLatency.push_back(Ms(u->end - i.arrival));
    toInstall.push_back(Ms(i.installed - i.arrival));
    toPaint.push_back(Ms(p->begin - i.installed));
  }
  // A set whose paint also showed the next one was replaced before it was
  // seen (the redraw requests coalesced).
  long replacedSets = 0;
  for (size_t k = 1; k < shownBy.size(); ++k) replacedSets += shownBy[k] == shownBy[k - 1] ? 1 : 0;
  long framesInWindow = 0;
  for (const Paint& p : paints) {
    if (p.end >= t0 && p.end < t1) {
      ++framesInWindow;
      paintTime.push_back(Ms(p.end - p.begin));
    }
  }
  const double seconds = std::chrono::duration<double>(t1 - t0).count();

  // One paint's stages, on the last records.
  GdiConstPixels px{};
  double render = 0, blit = 0, reference = 0, repaint = 0;
  if (model->RenderScreen(view.width(), view.height(), &px) && px.bits != nullptr) {
    render = MedianMs(kStageRepeats, [&] { model->RenderScreen(view.width(), view.height(), &px); });
    const QImage frame(reinterpret_cast<const uchar*>(px.bits), px.width, px.height, px.stride, QImage::Format_RGB32);
    std::vector<unsigned char> copy(static_cast<size_t>(px.stride) * static_cast<size_t>(px.height));
    reference = MedianMs(kStageRepeats, [&] {
      std::memcpy(copy.data(), px.bits, copy.size());
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
    });
    QImage window(px.width, px.height, QImage::Format_RGB32);
    blit = MedianMs(kStageRepeats, [&] {
      QPainter painter(&window);
      painter.drawImage(0, 0, frame);
    });
    repaint = MedianMs(kStageRepeats, [&] { view.repaint(); });
  }
  // The traces are there: pixels that differ from the screen without records.
  long tracePixels = 0;
  const QImage last = view.LastFrame();
  if (last.size() == withoutRecords.size())
    for (int y = 0; y < last.height(); ++y)
      for (int x = 0; x < last.width(); ++x) tracePixels += last.pixel(x, y) != withoutRecords.pixel(x, y) ? 1 : 0;
  scope::SetAppFrameLink(nullptr);
  fake.Stop();

  if (tracePixels < kViewWidth) {
    *why = "the view shows no traces";
    return false;
  }

  Summary& s = g_summary;
  s.streamed = true;
  s.medianMs = Percentile(latency, 0.5);
  s.p90Ms = Percentile(latency, 0.9);
  s.flushedMedianMs = Percentile(flushedLatency, 0.5);
  s.flushedP90Ms = Percentile(flushedLatency, 0.9);
  s.fps = seconds > 0 ? static_cast<double>(framesInWindow) / seconds : 0;
  s.setsPerS = seconds > 0 ? static_cast<double>(setsInWindow) / seconds : 0;
  s.arrivalToInstallMs = Percentile(toInstall, 0.5);
  s.installToPaintMs = Percentile(toPaint, 0.5);
  s.paintMs = Percentile(paintTime, 0.5);
  s.renderMs = render;
  s.blitMs = blit;
  s.memcpyMs = reference;
  s.repaintMs = repaint;

  state.counters["latency_median_ms"] = s.medianMs;
  state.counters["latency_p90_ms"] = s.p90Ms;
  state.counters["flushed_median_ms"] = s.flushedMedianMs;
  state.counters["flushed_p90_ms"] = s.flushedP90Ms;
  state.counters["fps"] = s.fps;
  state.counters["sets_per_s"] = s.setsPerS;
  state.counters["trace_pixels"] = static_cast<double>(tracePixels);
  state.counters["sets_unshown"] = static_cast<double>(setsInWindow - shownSets);
  state.counters["sets_replaced_unseen"] = static_cast<double>(replacedSets);
  state.counters["arrival_to_install_ms"] = s.arrivalToInstallMs;
  state.counters["install_to_paint_ms"] = s.installToPaintMs;
  state.counters["paint_ms"] = s.paintMs;
  state.counters["render_ms"] = render;
  state.counters["blit_ms"] = blit;
  state.counters["repaint_ms"] = repaint;
  state.counters["memcpy_ms"] = reference;
  if (reference > 0) state.counters["repaint_x_memcpy"] = repaint / reference;
  // All posted sets but at most the one in flight at the stop ask for a
  // redraw; a larger gap means the FIFO matching above slipped.
  state.counters["sets_not_redrawn"] =
      static_cast<double>(setsPosted - static_cast<long>(std::count_if(installs.begin(), installs.end(),
                                                                       [](const Install& i) { return i.set; })));
  return true;
}

void BM_FrameLatency(benchmark::State& state) {
  for (auto _ : state) {
    std::string why;
    if (!RunStream(state, &why)) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
}

// ------------------------------------------------------- protocol reference

// Keeps the waveform sets the transfer posts (or drops them).
class CapturingFrameLink final : public scope::IFrameLink {
 public:
  bool keep = false;
  std::vector<plat::Message> sets;
  bool PostToCommThread(plat::Message) override { return true; }
  bool PostToDataThread(plat::Message msg) override {
    if (keep && msg.id == ToUint(ScopeMessageId::NewWaveformData)) sets.push_back(std::move(msg));
    return true;
  }
  bool PostToFrame(plat::Message) override { return true; }
  void SendToFrame(plat::Message) override {}
  bool PostToWindow(plat::WindowId, plat::Message) override { return true; }
};

// A product linked to the fake over LAN, without worker threads. Unpaced,
// the device's pauses (15 ms after each command written over LAN) are taken
// on a clock that does not sleep, and recorded; paced, they are slept.
struct Rig {
  FakeInstrument fake;
  FakeWaveforms waves{fake};
  brisolt::link::FakeLinkClock clock;
  CapturingFrameLink link;
  std::unique_ptr<CProductKLX300> product;
  brisolt::link::CDevice* device = nullptr;
  bool ok = false;

  Rig(const std::string& address, bool paced) {
    if (!fake.ListenTcp(address)) return;
    waves.SetConfig(Screen4());
    brisoltVisaSetTestResources("", VI_FALSE);
    fake.Start();
    product = CProductKLX300::Create(clock);
    for (int ch = 0; ch < 4; ++ch)
      if (CChannel* c = product->GetChannel(ch)) c->SetEnabled(1);
    brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
    v.openTimeoutMs = 2000;
    auto dev = std::make_unique<brisolt::link::CDeviceVisaDSO>(
        v, paced ? &brisolt::link::DefaultLinkClock() : static_cast<brisolt::link::LinkClock*>(&clock));
    dev->m_connectionType = brisolt::link::kConnectLan;
    dev->m_lanAddress = address;
    ok = dev->Find() >= 1 && dev->Open() == 1;
    device = dev.get();
    product->SetDevice(std::move(dev));
    scope::SetAppFrameLink(&link);
  }
  ~Rig() {
    scope::SetAppFrameLink(nullptr);
    fake.Stop();
  }
};

// The raw screen turn: one query and one packet read per packet.
int64_t RunProtocolTurns(benchmark::State& state, Rig& rig, double* turnsPerS) {
  std::vector<char> buffer(brisolt::link::kReplyBufferSize + 1);
  const size_t packets = rig.waves.ScreenPackets().size();
  const Clock::time_point start = Clock::now();
  int64_t turns = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < packets; ++i) {
      (void)rig.device->Write("PRIVate:WAVeform:DATA:DISP?");
      int length = 0;
      (void)rig.device->Read(buffer.data(), &length);
      benchmark::DoNotOptimize(length);
    }
    ++turns;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  *turnsPerS = seconds > 0 ? static_cast<double>(turns) / seconds : 0;
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["turns_per_s"] = *turnsPerS;
  return turns;
}

// The packet exchange alone, its pauses not slept.
void BM_ProtocolTurn(benchmark::State& state) {
  Rig rig(kProtocolAddress, false);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  rig.clock.ClearSleeps();
  const int64_t turns = RunProtocolTurns(state, rig, &g_summary.protocolTurnsPerS);
  long pauses = 0;
  for (int ms : rig.clock.Sleeps()) pauses += ms;
  g_summary.pauseMsPerTurn = turns > 0 ? static_cast<double>(pauses) / static_cast<double>(turns) : 0;
  state.counters["pause_ms_per_turn"] = g_summary.pauseMsPerTurn;
}

// The same with the device's pauses slept: the fastest the protocol can turn.
void BM_ProtocolTurnPaced(benchmark::State& state) {
  Rig rig(kPacedAddress, true);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  RunProtocolTurns(state, rig, &g_summary.pacedTurnsPerS);
}

void BM_TransferTurn(benchmark::State& state) {
  Rig rig(kTransferAddress, false);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  const Clock::time_point start = Clock::now();
  int64_t turns = 0;
  for (auto _ : state) {
    rig.product->ReadWaveform();
    ++turns;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  g_summary.transferTurnsPerS = seconds > 0 ? static_cast<double>(turns) / seconds : 0;
  state.counters["turns_per_s"] = g_summary.transferTurnsPerS;
  if (g_summary.protocolTurnsPerS > 0)
    state.counters["x_protocol"] = g_summary.protocolTurnsPerS / g_summary.transferTurnsPerS;
}

void BM_Install(benchmark::State& state) {
  Rig rig(kInstallAddress, false);
  if (!rig.ok) {
    state.SkipWithError("no fake instrument");
    return;
  }
  rig.link.keep = true;
  std::vector<double> times;
  int64_t installed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.link.sets.clear();
    rig.product->ReadWaveform();
    plat::Message msg;
    if (!rig.link.sets.empty()) msg = std::move(rig.link.sets.front());
    auto* set = msg.PayloadOf<WaveformSet>();
    std::unique_ptr<WaveformSet> owned(set);
    if (set != nullptr) msg.payload.release();
    state.ResumeTiming();
    if (!owned) {
      state.SkipWithError("the transfer posted no set");
      break;
    }
    const Clock::time_point t = Clock::now();
    installed += rig.product->SetWaveforms(std::move(owned));
    times.push_back(Ms(Clock::now() - t));
  }
  g_summary.installMs = Percentile(times, 0.5);
  state.counters["sets_installed"] = static_cast<double>(installed);
  state.counters["install_median_ms"] = g_summary.installMs;
}

BENCHMARK(BM_ProtocolTurn)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ProtocolTurnPaced)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_TransferTurn)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_Install)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_FrameLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Summary& s = g_summary;
  if (s.streamed) {
    const double ofProtocol = s.pacedTurnsPerS > 0 ? 100.0 * s.setsPerS / s.pacedTurnsPerS : 0.0;
    const double xMemcpy = s.memcpyMs > 0 ? s.repaintMs / s.memcpyMs : 0.0;
    std::printf(
        "scope frame, 4 channels, %dx%d, platform %s: latency median %.2f ms (goal: at most 1.50 ms), p90 %.2f ms; "
        "to flushed median %.2f ms, p90 %.2f ms; %.1f frames/s, %.1f sets/s "
        "(%.0f%% of the protocol's %.1f turns/s with its %.0f ms of pauses; without them protocol %.0f, "
        "product transfer %.0f turns/s); arrival->installed %.2f ms (install alone %.3f), installed->paint %.2f ms, "
        "paint %.2f ms; repaint %.2f ms = %.1fx memcpy (draw %.2f, blit %.3f, memcpy %.3f)\n",
        kViewWidth, kViewHeight, qPrintable(QGuiApplication::platformName()), s.medianMs, s.p90Ms, s.flushedMedianMs,
        s.flushedP90Ms, s.fps, s.setsPerS, ofProtocol, s.pacedTurnsPerS, s.pauseMsPerTurn, s.protocolTurnsPerS,
        s.transferTurnsPerS, s.arrivalToInstallMs, s.installMs, s.installToPaintMs, s.paintMs, s.repaintMs, xMemcpy,
        s.renderMs, s.blitMs, s.memcpyMs);
  } else {
    std::printf("scope frame: the stream did not run\n");
  }
  return 0;
}
