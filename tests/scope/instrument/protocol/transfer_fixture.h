// The waveform-transfer tests' rig: a product linked to the fake instrument
// over loopback TCP, its record sets installed as the data thread would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/data_dso.h"

#include "testsupport/fake_lan_rig.h"
#include "testsupport/scope_english_texts.h"

namespace protocol_test {

// The two waveform queries of the instrument's transfer.
constexpr const char* kScreenQuery = "PRIVate:WAVeform:DATA:DISP?";
constexpr const char* kMemoryQuery = "PRIVate:WAVeform:DATA:ALL?";

using brisolt::fake::FakeWaveforms;
using brisolt::link::FakeLinkClock;

// Hands record sets straight to the product, as the data thread would, and
// keeps every other message. With `hold` set, a set waits in `held` until
// the test installs it (a data thread that is late).
class InstallingFrameLink final : public scope::IFrameLink {
 public:
  explicit InstallingFrameLink(CProduct& p) : product(p) {}
  bool PostToCommThread(plat::Message m) override { return Keep(std::move(m)); }
  bool PostToDataThread(plat::Message m) override {
    if (m.id == static_cast<uint32_t>(scope::ScopeMessageId::NewWaveformData)) {
      ++sets;
      lastMask = static_cast<uint32_t>(m.wParam);
      std::unique_ptr<WaveformSet> set(dynamic_cast<WaveformSet*>(m.payload.release()));
      if (hold)
        held = std::move(set);
      else if (set)
        product.SetWaveforms(std::move(set));
      return true;
    }
    return Keep(std::move(m));
  }
  bool PostToFrame(plat::Message m) override { return Keep(std::move(m)); }
  void SendToFrame(plat::Message m) override { Keep(std::move(m)); }
  bool PostToWindow(plat::WindowId, plat::Message m) override { return Keep(std::move(m)); }
  bool Keep(plat::Message m) {
    std::lock_guard<std::mutex> lock(mu);
    kept.push_back(std::move(m));
    return true;
  }
  CProduct& product;
  int sets = 0;
  uint32_t lastMask = 0;
  bool hold = false;
  std::unique_ptr<WaveformSet> held;
  std::mutex mu;
  std::vector<plat::Message> kept;
};

// The tests' clock, which can run a hook at each pause the product asks for.
class HookedLinkClock final : public FakeLinkClock {
 public:
  void SleepMs(int ms) override {
    FakeLinkClock::SleepMs(ms);
    if (hook) hook(ms);
  }
  std::function<void(int ms)> hook;
};

// A product linked over loopback TCP to the fake instrument (300 ms to
// open, 1 s for the identity), whose sets are installed at once. Address()
// names the loopback address of the test.
class TransferRig : public ::testing::Test, protected testsupport::FakeLanRig {
 protected:
  virtual std::string Address() = 0;
  void SetUp() override {
    ASSERT_TRUE(Open(Address(), clock)) << failure;
    testsupport::UseScopeEnglishTexts();
    link = std::make_unique<InstallingFrameLink>(*product);
    InstallLink(*link);
  }
  void TearDown() override { Stop(); }
  const CDataDSO* Record(int i) { return product->GetChannel(i)->GetSampleRecord(); }
  std::vector<int16_t> Samples(int i) {
    const CDataDSO* r = Record(i);
    return r ? std::vector<int16_t>(r->GetSamples(), r->GetSamples() + r->GetSampleCount()) : std::vector<int16_t>{};
  }

  HookedLinkClock clock;  // the product's
  std::unique_ptr<InstallingFrameLink> link;
};

}  // namespace protocol_test
