// The instrument end of the link benchmarks: the tests' fake instrument rig
// (testsupport::FakeLanRig) serving one waveform configuration, with the
// product and its device on one clock that does not sleep (the product's
// clock, 2 s to open). While the rig lives, `link` is the application's
// frame link; the destructor takes it back, stops the fake and drops the
// product.
//
//   struct Rig : benchsupport::FakeLanRig<MyLink> { ... };
//   if (!rig.Open("127.0.x.y", cfg)) state.SkipWithError(...);
#pragma once

#include <string>

#include "common/transport/link_clock.h"
#include "fake/fake_waveforms.h"
#include "testsupport/fake_lan_rig.h"

namespace benchsupport {

template <class Link>
struct FakeLanRig : testsupport::FakeLanRig {
  brisolt::link::FakeLinkClock clock;
  Link link;

  ~FakeLanRig() override { Stop(); }

  // Serves `cfg` on `address` and makes the product with its device.
  // False when the fake cannot listen (no product then) or the device does
  // not open (the product is made and the link is installed).
  bool Open(const std::string& address, const brisolt::fake::FakeWaveConfig& cfg) {
    waves.SetConfig(cfg);
    testsupport::FakeLanOptions options;
    options.openTimeoutMs = 2000;
    options.discoveryTimeoutMs.reset();
    options.deviceClock = &clock;
    options.link = &link;
    return testsupport::FakeLanRig::Open(address, clock, options);
  }
};

}  // namespace benchsupport
