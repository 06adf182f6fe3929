// The instrument product connected over loopback to a fake instrument that
// keeps a settings state, with a recording frame link and a fake clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "fake/fake_instrument.h"
#include "fake/fake_setup.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/setup_readback.h"
#include "scope/messages/frame_link.h"

namespace readback_test {

inline constexpr RECT kScreen{0, 0, 540, 440};

inline std::unique_ptr<CProductKLX300> MakeProduct(
    brisolt::link::LinkClock& clock = brisolt::link::DefaultLinkClock()) {
  auto p = CProductKLX300::Create(clock);
  p->Layout(kScreen);
  return p;
}

struct Frames {
  scope::RecordingFrameLink link;
  Frames() { scope::SetAppFrameLink(&link); }
  ~Frames() { scope::SetAppFrameLink(nullptr); }
  // (id, wParam, lParam) of every notification to the frame so far.
  std::vector<std::array<int64_t, 3>> Take() {
    std::vector<std::array<int64_t, 3>> out;
    for (auto& e : link.Take())
      if (e.target == scope::RecordingFrameLink::Target::Frame)
        out.push_back({static_cast<int64_t>(e.msg.id), static_cast<int64_t>(e.msg.wParam), e.msg.lParam});
    return out;
  }
};

// A connected product; `host` picks this bench's own loopback address.
struct Bench {
  brisolt::fake::FakeInstrument fake;
  std::shared_ptr<brisolt::fake::FakeSetup> setup;
  brisolt::link::FakeLinkClock clock;          // the transport's pauses
  brisolt::link::FakeLinkClock readbackClock;  // the readback's own
  std::unique_ptr<CProductKLX300> product;
  Frames frames;

  explicit Bench(int host) : Bench("127.0.42." + std::to_string(host)) {}
  explicit Bench(const std::string& address) {
    EXPECT_TRUE(fake.ListenTcp(address));
    setup = brisolt::fake::InstallSetupReplies(fake);
    fake.Start();
    brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
    v.openTimeoutMs = 400;
    v.discoveryTimeoutMs = 400;
    auto dev = std::make_unique<brisolt::link::CDeviceVisaDSO>(v, &clock);
    dev->m_connectionType = brisolt::link::kConnectLan;
    dev->m_lanAddress = address;
    EXPECT_GE(dev->Find(), 1);
    EXPECT_EQ(dev->Open(), 1);
    product = MakeProduct(readbackClock);
    product->SetDevice(std::move(dev));
    product->m_bConnected.store(1);
  }
  ~Bench() {
    product.reset();
    fake.Stop();
  }
  void Send(const std::string& line) { (void)product->GetDevice()->Write(line); }
  // Queries seen by the fake, without the set commands.
  std::vector<std::string> Queries() const {
    std::vector<std::string> out;
    for (auto& c : fake.Commands())
      if (!c.empty() && c.back() == '?') out.push_back(c);
    return out;
  }
};

}  // namespace readback_test
