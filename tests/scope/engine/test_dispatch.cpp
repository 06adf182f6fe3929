// The communication thread's dispatcher: model effect, queuing, and the
// order of posts relative to queuing, for every identifier.
#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/transport/device.h>
#include <scope/instrument/protocol.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/dds.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/trigger/trigger.h>
#include <testsupport/message_table.h>

#include "engine_fixture.h"

using namespace engine_test;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

// Calls DispatchUserMessage on the test thread, with no workers running. The members are public
// because the ModelRow lambdas take a Dispatch& and call Send on it, and C++ forbids reaching
// protected members through a base reference from a derived test. SetUp installs the logging frame
// as the app-wide link so that posts made during dispatch appear in the log. TearDown clears the
// link so it never points at a destroyed frame.
class Dispatch : public ::testing::Test {
 public:
  void SetUp() override {
    product = ProbeProduct::Make(log);
    scope::SetAppFrameLink(&frame);
    log.Take();
  }
  void TearDown() override { scope::SetAppFrameLink(nullptr); }

  // Send gives a plain integer lParam. SendWith wraps the value in a heap payload, which the
  // dispatcher checks for requests that need a 64-bit or floating value.
  void Send(ScopeMessageId id, uint64_t w, int64_t l) { product->DispatchUserMessage(plat::Message(ToUint(id), w, l)); }
  template <class T>
  void SendWith(ScopeMessageId id, uint64_t w, T value) {
    product->DispatchUserMessage(plat::Message(ToUint(id), w, plat::MakePayload<T>(value)));
  }
  // Counts the records in the command queue. Dispatching a request only adds records here; nothing
  // is sent to a device.
  size_t Queued() { return product->GetCommandQueue().size(); }

  EventLog log;
  LoggingFrame frame{log};
  std::unique_ptr<ProbeProduct> product;
};

// A valid request for every identifier the communication thread receives:
// each is queued, except the actions; every other identifier is dropped.
TEST_F(Dispatch, EveryIdentifierIsQueuedOrDroppedAsItsUseSays) {
  // Connect, disconnect and read-setup act at once instead of queuing, so the sweep below skips
  // them; the tests further down cover them separately.
  const std::set<uint32_t> actions = {ToUint(ScopeMessageId::ConnectDevice), ToUint(ScopeMessageId::DisconnectDevice),
                                      ToUint(ScopeMessageId::ReadSetup)};
  product->GetDevice()->m_connectionType = brisolt::link::kConnectLan;  // a disconnect does nothing
  // Sweeps identifiers 1100 to 1330. For each one, the message table's entry for the communication
  // thread decides both the payload to build and the expected count. If the entry asks for
  // HeapInt64, the message carries int64 100. If it asks for HeapDouble, it carries 2.5. Otherwise
  // lParam is a plain 1. wParam is 1 in all cases, so index 1 must be valid for every queued
  // identifier. The queue is cleared each time, so the expected count is 1 for an identifier in
  // the table and 0 for any other.
  for (uint32_t id = 1100; id <= 1330; ++id) {
    if (actions.count(id)) continue;
    const scope::MessageUse* use = scope::FindMessageUse(id, scope::MessageTarget::CommThread);
    plat::Message msg(id, 1, 1);
    if (use && use->lParam == scope::LParamKind::HeapInt64) msg = plat::Message(id, 1, plat::MakePayload<int64_t>(100));
    if (use && use->lParam == scope::LParamKind::HeapDouble) msg = plat::Message(id, 1, plat::MakePayload<double>(2.5));
    product->GetCommandQueue().clear();
    product->DispatchUserMessage(std::move(msg));
    EXPECT_EQ(Queued(), use ? 1u : 0u) << "identifier " << id;
  }
}

// Each of the four identifiers writes exactly one default-branch warning, so the count must be 4.
// The earlier Take empties the capture, so the second batch must leave no lines and queue nothing.
TEST_F(Dispatch, IdentifiersOutsideTheRangesWarnAndDoNothing) {
  TraceCapture traces;
  for (uint32_t id : {1000u, 1125u, 1300u, 1303u}) product->DispatchUserMessage(plat::Message(id, 0, 0));
  EXPECT_EQ(Queued(), 0u);
  auto lines = TraceCapture::Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Warning:User Message Dispatch Default Process!\n"), 4);
  // Move identifiers and gaps inside the trigger range are silent.
  for (uint32_t id : {1142u, 1145u, 1153u, 1162u, 1170u, 1177u, 1182u, 1189u, 1197u, 1205u, 1218u, 1229u,
                      1240u, 1252u, 1263u, 1265u, 1128u, 1129u, 1133u, 1271u, 1272u, 1275u, 1276u})
    product->DispatchUserMessage(plat::Message(id, 0, 0));
  EXPECT_EQ(Queued(), 0u);
  EXPECT_TRUE(TraceCapture::Take().empty());
}

// A marker value. When a row expects it, the row instead expects whatever the reader returned
// before the send; this is used where the test does not fix the starting value.
constexpr int64_t kUnchanged = INT64_MIN;

// One model request. send acts through the fixture, read pulls one model value out as int64, and
// queued says whether exactly one record must be queued.
struct ModelRow {
  const char* name;
  std::function<void(Dispatch&)> send;
  std::function<int64_t(CProductKLX300&)> read;
  int64_t expected;
  bool queued;
};

TEST_F(Dispatch, RequestsChangeTheModelAndQueueOrAreIgnoredForBadIndexes) {
  using I = ScopeMessageId;
  auto trig = [](CProductKLX300& p) { return p.GetTrigger(); };
  // The rows show several rules. Only the low 16 bits of wParam pick a channel: 0x10002 reaches
  // channel 2, while 0xFFFF is rejected. Out-of-range indexes and values are ignored and not
  // queued (trigger mode 14, window source 99, LIN byte 4, memory depth 9, generator channel 3). A
  // request that needs a payload but arrives as a plain integer is ignored (pulse width, generator
  // offset). A slope time of 1 is stored as 8.
  const std::vector<ModelRow> rows = {
      {"enable", [](Dispatch& d) { d.Send(I::SetChannelEnable, 1, 0); },
       [](CProductKLX300& p) { return p.GetChannel(1)->GetEnabled(); }, 0, true},
      {"enable, low 16 bits", [](Dispatch& d) { d.Send(I::SetChannelEnable, 0x10002, 0); },
       [](CProductKLX300& p) { return p.GetChannel(2)->GetEnabled(); }, 0, true},
      {"enable, channel 9", [](Dispatch& d) { d.Send(I::SetChannelEnable, 9, 0); },
       [](CProductKLX300& p) { return p.GetChannel(0)->GetEnabled(); }, 1, false},
      {"enable, channel -1", [](Dispatch& d) { d.Send(I::SetChannelEnable, 0xFFFF, 0); },
       [](CProductKLX300& p) { return p.GetChannel(0)->GetEnabled(); }, 1, false},
      {"coupling", [](Dispatch& d) { d.Send(I::SetCoupling, 3, 2); },
       [](CProductKLX300& p) { return p.GetChannel(3)->GetCoupling(); }, 2, true},
      {"bandwidth", [](Dispatch& d) { d.Send(I::SetBandwidthLimit, 0, 1); },
       [](CProductKLX300& p) { return p.GetChannel(0)->GetBandwidthLimit(); }, 1, true},
      {"fine", [](Dispatch& d) { d.Send(I::SetVoltDivAdjustType, 0, 1); },
       [](CProductKLX300& p) { return p.GetChannel(0)->GetFineCoarse(); }, 1, true},
      {"invert", [](Dispatch& d) { d.Send(I::SetInvert, 2, 1); },
       [](CProductKLX300& p) { return p.GetChannel(2)->GetInvert(); }, 1, true},
      {"trigger mode 3", [](Dispatch& d) { d.Send(I::SetTrigMode, 3, 0); },
       [=](CProductKLX300& p) { return trig(p)->GetCurrentMode(); }, 3, true},
      {"trigger mode 14", [](Dispatch& d) { d.Send(I::SetTrigMode, 14, 0); },
       [=](CProductKLX300& p) { return trig(p)->GetCurrentMode(); }, 0, false},
      {"sweep", [](Dispatch& d) { d.Send(I::SetTrigSweep, 1, 0); },
       [=](CProductKLX300& p) { return trig(p)->GetSweep(); }, 1, true},
      {"window source", [](Dispatch& d) { d.Send(I::SetTrigWindowSource, 2, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kWindow, TriggerField::Source); }, 2, true},
      {"window source 99", [](Dispatch& d) { d.Send(I::SetTrigWindowSource, 99, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kWindow, TriggerField::Source); }, 0, false},
      {"edge source EXT", [](Dispatch& d) { d.Send(I::SetTrigEdgeSource, 4, 0); },
       [=](CProductKLX300& p) { return trig(p)->ModeAs<CTriggerModeEdge>(0)->GetSource(); }, 4, true},
      {"edge slope", [](Dispatch& d) { d.Send(I::SetTrigEdgeSlope, 2, 0); },
       [=](CProductKLX300& p) { return trig(p)->ModeAs<CTriggerModeEdge>(0)->GetValue(TriggerField::Slope); }, 2, true},
      {"pulse width", [](Dispatch& d) { d.SendWith<int64_t>(I::SetTrigPulseWidth, 0, 5000); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kPulse, TriggerField::Time); }, 5000, true},
      {"pulse width without value", [](Dispatch& d) { d.Send(I::SetTrigPulseWidth, 0, 5000); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kPulse, TriggerField::Time); }, 8, false},
      {"pulse source 8", [](Dispatch& d) { d.Send(I::SetTrigPulseSource, 8, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kPulse, TriggerField::Source); }, 0, false},
      {"video line", [](Dispatch& d) { d.Send(I::SetTrigVideoLineNum, 0x7FFFFFFF, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kVideo, TriggerField::LineNumber); }, 0x7FFFFFFF,
       true},
      {"slope time clamped", [](Dispatch& d) { d.SendWith<int64_t>(I::SetTrigSlopeTime, 0, 1); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kSlope, TriggerField::Time); }, 8, true},
      {"pattern code", [](Dispatch& d) { d.Send(I::SetTrigPatternPattern, 3, 4); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kPattern, TriggerField::Code, 3); }, 4, true},
      {"pattern slot 4", [](Dispatch& d) { d.Send(I::SetTrigPatternPattern, 4, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kPattern, TriggerField::Code, 3); }, 1, false},
      {"interval condition", [](Dispatch& d) { d.Send(I::SetTrigIntervalCondition, 3, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kInterval, TriggerField::Condition); }, 3, true},
      {"under amp time", [](Dispatch& d) { d.SendWith<int64_t>(I::SetTrigUnderAmplitudeTime, 0, 777); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kUnderAmplitude, TriggerField::Time); }, 777, true},
      {"uart baud", [](Dispatch& d) { d.SendWith<int64_t>(I::SetTrigBusUARTBaudRate, 0, 115200); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kUART, TriggerField::BaudRate); }, 115200, true},
      {"uart logic", [](Dispatch& d) { d.Send(I::SetTrigBusUARTLogic, 2, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kUART, TriggerField::When); }, 2, true},
      {"lin data byte 3", [](Dispatch& d) { d.Send(I::SetTrigBusLINData, 3, 0x5A); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kLIN, TriggerField::Data, 3); }, 0x5A, true},
      {"lin data byte 4", [](Dispatch& d) { d.Send(I::SetTrigBusLINData, 4, 0x5A); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kLIN, TriggerField::Data, 3); }, kUnchanged, false},
      {"lin mask", [](Dispatch& d) { d.Send(I::SetTrigBusLINDataMask, 1, 1); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kLIN, TriggerField::DataMask, 1); }, 1, true},
      {"can id", [](Dispatch& d) { d.SendWith<int64_t>(I::SetTrigBusCANID, 0, 0x1FFFFFFF); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kCAN, TriggerField::Identifier); }, 0x1FFFFFFF, true},
      {"can mask byte 9", [](Dispatch& d) { d.Send(I::SetTrigBusCANDataMask, 9, 1); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kCAN, TriggerField::DataMask, 0); }, kUnchanged,
       false},
      {"spi level source", [](Dispatch& d) { d.Send(I::SetTrigBusSPILevelSrc, 1, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kSPI, TriggerField::ActiveLine); }, 1, true},
      {"spi level source 2", [](Dispatch& d) { d.Send(I::SetTrigBusSPILevelSrc, 2, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kSPI, TriggerField::ActiveLine); }, 0, false},
      {"spi data", [](Dispatch& d) { d.SendWith<int64_t>(I::SetTrigBusSPIData, 0, 0xABCDEF); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kSPI, TriggerField::Data); }, 0xABCDEF, true},
      {"iic data byte 7", [](Dispatch& d) { d.Send(I::SetTrigBusIICData, 7, 0x33); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kIIC, TriggerField::Data, 7); }, 0x33, true},
      {"iic mask byte 8", [](Dispatch& d) { d.Send(I::SetTrigIICDataMask, 8, 1); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kIIC, TriggerField::DataMask, 7); }, kUnchanged,
       false},
      {"iic address", [](Dispatch& d) { d.Send(I::SetTrigIICAddress, 0x50, 0); },
       [](CProductKLX300& p) { return p.GetTriggerValue(CTrigger::kIIC, TriggerField::Address); }, 0x50, true},
      {"level without millivolts", [](Dispatch& d) { d.Send(I::SetEdgeLevel, 0, 0); },
       [](CProductKLX300&) { return 0; }, 0, false},
      {"slope level element 8", [](Dispatch& d) { d.SendWith<double>(I::SetSlopeLevel, 8, 1.0); },
       [](CProductKLX300&) { return 0; }, 0, false},
      {"slope level element 7", [](Dispatch& d) { d.SendWith<double>(I::SetSlopeLevel, 7, 1.0); },
       [](CProductKLX300&) { return 0; }, 0, true},
      {"timebase", [](Dispatch& d) { d.Send(I::SetTimebase, 0, 7); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetTimebaseIndex(); }, 7, true},
      {"time mode", [](Dispatch& d) { d.Send(I::SetTimeMode, 1, 0); },
       [](CProductKLX300& p) { return TimebaseModeNumber(p.GetHorizontal()->GetTimeMode()); }, 1, true},
      {"acquire", [](Dispatch& d) { d.Send(I::SetAcquireType, 2, 0); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetAcquireType(); }, 2, true},
      {"xy source Y", [](Dispatch& d) { d.Send(I::SetXYSource, 1, 3); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetXYSourceY(); }, 3, true},
      {"xy source channel 4", [](Dispatch& d) { d.Send(I::SetXYSource, 0, 4); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetXYSourceX(); }, 0, false},
      {"averages", [](Dispatch& d) { d.Send(I::SetAverages, 3, 0); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetAverages(); }, 3, true},
      {"memory depth", [](Dispatch& d) { d.Send(I::SetMemoryDepth, 2, 0); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetMemoryDepth(); }, 32000, true},
      {"memory depth 9", [](Dispatch& d) { d.Send(I::SetMemoryDepth, 9, 0); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetMemoryDepthIndex(); }, 0, false},
      {"memory depth value", [](Dispatch& d) { d.Send(I::SetMemoryDepthValue, 1600000, 0); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetMemoryDepth(); }, 1600000, true},
      {"memory depth value 0", [](Dispatch& d) { d.Send(I::SetMemoryDepthValue, 0, 0); },
       [](CProductKLX300& p) { return p.GetHorizontal()->GetMemoryDepth(); }, 4000, false},
      {"generator output", [](Dispatch& d) { d.Send(I::SetDDSOutput, 1, 0); },
       [](CProductKLX300& p) { return p.GetDDS()->GetOutput(0); }, 1, true},
      {"generator waveform 10", [](Dispatch& d) { d.Send(I::SetDDSFunction, 10, 0); },
       [](CProductKLX300& p) { return p.GetDDS()->GetWaveform(0); }, 0, false},
      {"generator frequency", [](Dispatch& d) { d.SendWith<double>(I::SetDDSFrequency, 0, 2500.0); },
       [](CProductKLX300& p) { return static_cast<int64_t>(p.GetDDS()->GetFrequency(0)); }, 2500, true},
      {"generator offset without value", [](Dispatch& d) { d.Send(I::SetDDSOffset, 0, 3); },
       [](CProductKLX300& p) { return static_cast<int64_t>(p.GetDDS()->GetOffset(0)); }, 0, false},
      {"generator channel 3", [](Dispatch& d) { d.Send(I::SetDDSChannel, 3, 0); }, [](CProductKLX300&) { return 0; }, 0,
       false},
  };
  // Each row runs on a fresh product. The value before the send is read first, so both the
  // unchanged marker and the untouched-model check below have something to compare against.
  for (const ModelRow& r : rows) {
    auto fresh = ProbeProduct::Make(log);
    product.swap(fresh);
    const int64_t before = r.read(*product);
    r.send(*this);
    EXPECT_EQ(r.read(*product), r.expected == kUnchanged ? before : r.expected) << r.name;
    // A request that is not queued must also leave the model alone. So every rejected row's
    // expected value must equal the starting value; for example, "xy source channel 4" expects X
    // to stay 0.
    if (!r.queued) {
      EXPECT_EQ(r.read(*product), before) << r.name;
    }
    EXPECT_EQ(Queued(), r.queued ? 1u : 0u) << r.name;
  }
}

// Posts and queuing in the order the requests need: the data thread and the
// frame see the posts relative to the queued record as listed.
TEST_F(Dispatch, PostsAndQueuingComeInOrder) {
  // Each row lists, in log order, the data-thread posts, the queued record and the frame posts
  // that one request produces. This shows which posts come before queuing and which come after.
  struct Row {
    ScopeMessageId id;
    uint64_t w;
    int64_t l;
    std::vector<std::string> events;
  };
  const std::vector<Row> rows = {
      {ScopeMessageId::SetVoltDiv, 2, 5, {"data:1303(0,0)", "queue:1127(2,5) run=1"}},
      {ScopeMessageId::SetProbe, 1, 2, {"data:1303(0,0)", "queue:1132(1,2) run=1", "frame:1127(1,1)"}},
      {ScopeMessageId::SetTimebase, 0, 9, {"data:1269(0,9)", "data:1303(0,0)", "queue:1269(0,9) run=1"}},
      {ScopeMessageId::SetXYSource, 0, 2, {"queue:1282(0,2) run=1", "data:1309(0,0)"}},
      {ScopeMessageId::SetChannelOffset, 1, -30, {"queue:1130(1,-30) run=1"}},
      // Queued while still running, then stopped, then the frame is told.
      {ScopeMessageId::SetRunState, 0, 0, {"queue:1278(0,0) run=1", "frame:1278(0,0)"}},
  };
  for (const Row& r : rows) {
    // Every row starts with the run state set to 1, so each queued record logs run=1. The last row
    // stops the instrument, which the check after the loop confirms.
    product->m_nRunState.store(1);
    log.Take();
    Send(r.id, r.w, r.l);
    EXPECT_EQ(log.Take(), r.events) << ToUint(r.id);
  }
  EXPECT_EQ(product->m_nRunState.load(), 0);
}

// Records stay in the order they were dispatched: the enable first, then the double 1.25, then the
// int64 -4000. Each payload comes through the queue with its value intact.
TEST_F(Dispatch, QueuedRecordsKeepTheirOrderAndPayloads) {
  Send(ScopeMessageId::SetChannelEnable, 0, 1);
  SendWith<double>(ScopeMessageId::SetDDSAmplitude, 0, 1.25);
  SendWith<int64_t>(ScopeMessageId::SetDelayTime, 0, -4000);
  auto& q = product->GetCommandQueue();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].id, 1126u);
  ASSERT_NE(q[1].PayloadAs<double>(), nullptr);
  if (const auto* v = q[1].PayloadAs<double>()) {
    EXPECT_EQ(*v, 1.25);
  }
  ASSERT_NE(q[2].PayloadAs<int64_t>(), nullptr);
  EXPECT_EQ(*q[2].PayloadAs<int64_t>(), -4000);
}

// On a LAN connection, a disconnect changes nothing and logs nothing. On USB it closes the link,
// posts to the frame, and clears both the connected flag and the run state, without queuing a
// record.
TEST_F(Dispatch, DisconnectActsOnlyOnUsb) {
  product->m_bConnected.store(1);
  product->GetDevice()->m_connectionType = brisolt::link::kConnectLan;
  Send(ScopeMessageId::DisconnectDevice, 0, 0);
  EXPECT_EQ(product->m_bConnected.load(), 1);
  EXPECT_TRUE(log.Take().empty());

  product->GetDevice()->m_connectionType = brisolt::link::kConnectUsb;
  Send(ScopeMessageId::DisconnectDevice, 0, 0);
  EXPECT_EQ(product->m_bConnected.load(), 0);
  EXPECT_EQ(product->m_nRunState.load(), 0);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"close", "frame:1278(0,0)"}));
  EXPECT_EQ(Queued(), 0u);
}

// Read-setup reads the setup at once, logs only that, and leaves the queue empty.
TEST_F(Dispatch, ReadSetupReadsAndIsNotQueued) {
  Send(ScopeMessageId::ReadSetup, 0, 0);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"readsetup"});
  EXPECT_EQ(Queued(), 0u);
}

// Each queued generator record carries the generator channel that was
// current when it was dispatched, so a later switch of the generator page
// does not send it to another channel.
TEST_F(Dispatch, GeneratorRecordsCarryTheChannelTheyWereDispatchedFor) {
  struct Case {
    ScopeMessageId id;
    int channel;
  };
  // Frequency and amplitude need a double payload and are sent with SendWith. The other two are
  // sent with a plain wParam of 1.
  const Case cases[] = {{ScopeMessageId::SetDDSOutput, 0},
                        {ScopeMessageId::SetDDSFunction, 2},
                        {ScopeMessageId::SetDDSFrequency, 1},
                        {ScopeMessageId::SetDDSAmplitude, 2}};
  auto& q = product->GetCommandQueue();
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUint(c.id));
    q.clear();
    // The channel is set right before the dispatch, so the tag checked below must reflect the
    // channel that was current at that moment.
    product->GetDDS()->SetCurrentChannel(c.channel);
    if (c.id == ScopeMessageId::SetDDSFrequency || c.id == ScopeMessageId::SetDDSAmplitude)
      SendWith<double>(c.id, 0, 1.0);
    else
      Send(c.id, 1, 0);
    ASSERT_EQ(q.size(), 1u);
    // The queued lParam is kGeneratorChannelTag combined by bitwise OR with the channel. For
    // example, channel 2 gives the tag with 2 added in its low bits.
    EXPECT_EQ(q.back().lParam, brisolt::link::kGeneratorChannelTag | c.channel);
  }
  // Records other than these four carry no tag.
  q.clear();
  // The generator-channel request itself is queued with lParam 0, so no tag bits are added to it.
  Send(ScopeMessageId::SetDDSChannel, 1, 0);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q.back().lParam, 0);
}

}  // namespace
