// Connect: the order of the link operations, the one not-connected
// notification, and the connect request; then against the fake instrument.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/transport/device.h>
#include <fake/fake_instrument.h>
#include <fake/fake_setup.h>

#include "engine_fixture.h"

using namespace engine_test;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

// Each Connect test gets a ProbeProduct logging into the shared log and the logging frame
// installed app-wide, so link operations and frame posts land in one ordered list.
class Connect : public ::testing::Test {
 protected:
  void SetUp() override {
    product = ProbeProduct::Make(log);
    scope::SetAppFrameLink(&frame);
    // Making the product and installing the link may already log events; taking them here leaves
    // each test only the events its own calls cause.
    log.Take();
  }
  // The frame is a member that dies with the fixture, so the app-wide link is cleared before it
  // goes.
  void TearDown() override { scope::SetAppFrameLink(nullptr); }

  EventLog log;
  LoggingFrame frame{log};
  std::unique_ptr<ProbeProduct> product;
};

// Table-driven: each case scripts discovery, open, setup reply and prior link state, then checks
// the result, the exact event order and the waveform reads of one Connect.
TEST_F(Connect, OperationsAndNotificationPerOutcome) {
  struct Case {
    const char* name;
    int found;
    bool opens;
    int connectedBefore;
    std::vector<std::string> events;
    int reads;
    bool setupCame = true;  // the readback got a setup reply
    bool queued = false;    // a setting made while the link was down waits
  };
  const std::vector<Case> cases = {
      {"nothing found", 0, true, 0, {"close", "discover", "sent-frame:1275(0,0)"}, 0},
      {"open fails", 1, false, 0, {"close", "discover", "open", "sent-frame:1275(0,0)"}, 0},
      {"connected", 2, true, 0, {"close", "discover", "open", "readsetup"}, 1},
      {"reconnect", 1, true, 1, {"close", "discover", "open", "readsetup"}, 1},
      {"reconnect fails", 0, true, 1, {"close", "discover", "sent-frame:1275(0,0)"}, 0},
      // No setup reply came: the link is closed, not streamed on.
      {"no setup reply",
       1,
       true,
       0,
       {"close", "discover", "open", "readsetup", "close", "sent-frame:1275(0,0)"},
       0,
       false},
      // Settings queued while the link was down go out before the readback,
      // which then reads them back as the instrument took them.
      {"queued settings", 1, true, 0, {"close", "discover", "open", "sent:1127(1,11)", "readsetup"}, 1, true, true},
      {"queued, no setup reply",
       1,
       true,
       0,
       {"close", "discover", "open", "sent:1127(1,11)", "readsetup", "close", "sent-frame:1275(0,0)"},
       0,
       false,
       true},
  };
  for (const Case& c : cases) {
    // The swap puts the old product in `fresh`, which is destroyed at the end of the iteration;
    // the Take below drops whatever making the new one logged.
    auto fresh = ProbeProduct::Make(log);
    product.swap(fresh);
    product->found = c.found;
    product->opens = c.opens;
    product->setupCame = c.setupCame;
    product->m_bConnected = c.connectedBefore;
    // The qualified call skips ProbeProduct's logging override, so the queuing leaves no event and
    // only the later "sent:" entry, here (1,11) from wParam 1 and lParam 11, shows.
    if (c.queued) product->CProduct::QueueCommand(plat::Message(ToUint(ScopeMessageId::SetVoltDiv), 1, 11));
    log.Take();
    const int result = product->Connect();
    // A connect counts as made only when the readback is the last step: "queued settings" ends in
    // "readsetup" and expects 1, while "no setup reply" ends in the notification and expects 0.
    EXPECT_EQ(result, c.events.back() == "readsetup" ? 1 : 0) << c.name;
    EXPECT_EQ(product->m_bConnected.load(), result) << c.name;
    EXPECT_EQ(log.Take(), c.events) << c.name;
    EXPECT_EQ(product->waveformReads.load(), c.reads) << c.name;
  }
}

// A ConnectDevice with type 1 and a text payload sets LAN and that address, then posts the
// readback's run state to the frame in wParam.
TEST_F(Connect, RequestSetsTheLinkAndReportsTheInstrumentsRunState) {
  product->found = 1;
  product->opens = true;
  product->setupRunState = 0;  // the instrument is stopped
  product->DispatchUserMessage(
      plat::Message(ToUint(ScopeMessageId::ConnectDevice), 1, plat::MakePayload(std::string("10.1.2.3"))));
  EXPECT_EQ(product->GetDevice()->m_connectionType, brisolt::link::kConnectLan);
  EXPECT_EQ(product->GetDevice()->GetIPAddress(), "10.1.2.3");
  EXPECT_EQ(product->m_nRunState.load(), 0);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"close", "discover", "open", "readsetup", "frame:1278(0,0)"}));
  EXPECT_TRUE(product->GetCommandQueue().empty());

  product->setupRunState = 1;
  // No payload this time, so the address from the first request stays; the run state read back is
  // now 1 and the post carries it.
  product->DispatchUserMessage(plat::Message(ToUint(ScopeMessageId::ConnectDevice), 1, 0));
  EXPECT_EQ(product->GetDevice()->GetIPAddress(), "10.1.2.3");  // no text: the address stays
  EXPECT_EQ(log.Take().back(), "frame:1278(1,0)");
}

TEST_F(Connect, RequestOnUsbOrComIgnoresTheTextAndAFailurePostsNothing) {
  const std::string before = product->GetDevice()->GetIPAddress();
  product->found = 0;
  // Types 0 and 2 are stored as the connection type, but the text is not applied; with nothing
  // found each ends in the single not-connected notification.
  for (uint64_t type : {0u, 2u}) {
    product->DispatchUserMessage(
        plat::Message(ToUint(ScopeMessageId::ConnectDevice), type, plat::MakePayload(std::string("10.9.9.9"))));
    EXPECT_EQ(product->GetDevice()->m_connectionType, static_cast<int>(type));
    EXPECT_EQ(product->GetDevice()->GetIPAddress(), before);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"close", "discover", "sent-frame:1275(0,0)"}));
  }
}

// Connection type 3 is rejected before any link operation, so nothing is logged even though
// discovery and open would succeed.
TEST_F(Connect, RequestWithAnUnknownConnectionTypeIsIgnored) {
  product->found = 1;
  product->opens = true;
  product->DispatchUserMessage(
      plat::Message(ToUint(ScopeMessageId::ConnectDevice), 3, plat::MakePayload(std::string("10.9.9.9"))));
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(product->m_bConnected.load(), 0);
}

// The product's real device against the fake instrument over loopback.
class ConnectLan : public ::testing::Test {
 protected:
  void SetUp() override { scope::SetAppFrameLink(&frame); }
  static std::unique_ptr<CProductKLX300> Product(const std::string& address) {
    auto product = CProductKLX300::Create();
    brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
    v.openTimeoutMs = 300;
    v.discoveryTimeoutMs = 300;
    product->SetDevice(std::make_unique<brisolt::link::CDeviceVisaDSO>(v));
    product->GetDevice()->m_connectionType = brisolt::link::kConnectLan;
    product->GetDevice()->SetIPAddress(address);
    return product;
  }
  void TearDown() override { scope::SetAppFrameLink(nullptr); }
  EventLog log;
  LoggingFrame frame{log};
};

TEST_F(ConnectLan, NoInstrumentGivesOneNotificationAndNoQueries) {
  auto product = Product("127.0.40.2");  // nothing listens here
  EXPECT_EQ(product->Connect(), 0);
  // Only frame posts reach the log here, since the real product's link operations are not
  // recorded.
  EXPECT_EQ(log.Take(), std::vector<std::string>{"sent-frame:1275(0,0)"});
}

TEST_F(ConnectLan, InstrumentFoundOpensAndAsksItsIdentityFirst) {
  brisolt::fake::FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.40.1"));
  brisolt::fake::InstallSetupReplies(fake);  // a connect reads the whole setup
  fake.Start();
  auto product = Product("127.0.40.1");
  EXPECT_EQ(product->Connect(), 1);
  EXPECT_EQ(log.Count("sent-frame:1275(0,0)"), 0);
  const auto commands = fake.Commands();
  ASSERT_FALSE(commands.empty());
  // The fake records the commands in the order received; the identity query must come before any
  // setup query.
  EXPECT_EQ(commands.front(), "*IDN?");
  // Closing the device also clears the connected flag.
  product->CloseDevice();
  EXPECT_EQ(product->m_bConnected.load(), 0);
  fake.Stop();
}

}  // namespace
