// The instrument end of the link benchmarks: the fake instrument on a
// loopback address serving one waveform configuration, and the scope's
// product with its device opened over LAN to it on a clock that does not
// sleep (the product's clock). While the rig lives, `link` is the
// application's frame link; the destructor takes it back and stops the fake.
//
//   struct Rig : benchsupport::FakeLanRig<MyLink> { ... };
//   if (!rig.Open("127.0.x.y", cfg)) state.SkipWithError(...);
#pragma once

#include <memory>
#include <string>

#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "fake/fake_instrument.h"
#include "fake/fake_waveforms.h"
#include "platform/visa/visa_test.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"

namespace benchsupport {

template <class Link>
struct FakeLanRig {
  brisolt::fake::FakeInstrument fake;
  brisolt::fake::FakeWaveforms waves{fake};
  brisolt::link::FakeLinkClock clock;
  Link link;
  std::unique_ptr<CProductKLX300> product;
  brisolt::link::CDevice* device = nullptr;  // the product's

  FakeLanRig() = default;
  FakeLanRig(const FakeLanRig&) = delete;
  FakeLanRig& operator=(const FakeLanRig&) = delete;
  ~FakeLanRig() {
    scope::SetAppFrameLink(nullptr);
    fake.Stop();
  }

  // Serves `cfg` on `address` and makes the product with its device.
  // False when the fake cannot listen (no product then) or the device does
  // not open (the product is made and the link is installed).
  bool Open(const std::string& address, const brisolt::fake::FakeWaveConfig& cfg) {
    if (!fake.ListenTcp(address)) return false;
    waves.SetConfig(cfg);
    brisoltVisaSetTestResources("", VI_FALSE);
    fake.Start();
    product = CProductKLX300::Create(clock);
    brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
    v.openTimeoutMs = 2000;
    auto dev = std::make_unique<brisolt::link::CDeviceVisaDSO>(v, &clock);
    dev->m_connectionType = brisolt::link::kConnectLan;
    dev->m_lanAddress = address;
    const bool open = dev->Find() >= 1 && dev->Open() == 1;
    device = dev.get();
    product->SetDevice(std::move(dev));
    scope::SetAppFrameLink(&link);
    return open;
  }
};

}  // namespace benchsupport
