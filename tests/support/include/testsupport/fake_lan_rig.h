// The rig of the tests and benchmarks that talk to the fake instrument over
// loopback TCP: the fake (its waveforms, and its kept settings when asked
// for), the scope's product with a LAN device to the fake, and the
// application's frame link while the rig lives.
//
//   struct MyTest : ::testing::Test, testsupport::FakeLanRig {
//     void SetUp() override { ASSERT_TRUE(Open("127.0.x.y", clock)) << failure; }
//     void TearDown() override { Stop(); }
//     FakeLinkClock clock;  // the product's; it must outlive Stop()
//   };
//
// Stop() (also run by the destructor) undoes it in the order that leaves
// nothing running on what goes next: the frame link, then the fake, then
// the product.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "fake/fake_instrument.h"
#include "fake/fake_setup.h"
#include "fake/fake_waveforms.h"
#include "scope/instrument/product_klx300.h"
#include "scope/messages/frame_link.h"

namespace testsupport {

struct FakeLanOptions {
  uint32_t openTimeoutMs = 300;
  std::optional<uint32_t> discoveryTimeoutMs = 1000;  // empty: the scope variant's
  // Find() and Open() before the product gets the device (else whoever
  // connects does it).
  bool openDevice = true;
  // The device's clock; null: the rig's `deviceClock`.
  brisolt::link::LinkClock* deviceClock = nullptr;
  // Installed as the application's frame link once the device is the
  // product's; null: none (InstallLink later).
  scope::IFrameLink* link = nullptr;
};

class FakeLanRig {
 public:
  FakeLanRig() = default;
  FakeLanRig(const FakeLanRig&) = delete;
  FakeLanRig& operator=(const FakeLanRig&) = delete;
  virtual ~FakeLanRig();

  // Settings kept from the set commands and answered in the setup replies,
  // the instrument reported running. Before Open.
  brisolt::fake::FakeSetup& KeepSettings();

  // Serves the fake on `at` (port 5025, the test resources off), makes the
  // product on `productClock` and gives it a LAN device to the fake. False
  // when the fake cannot listen (no product then) or the device does not
  // open (the product has the device, the link is installed); `failure` says
  // which.
  [[nodiscard]] bool Open(const std::string& at, brisolt::link::LinkClock& productClock,
                          const FakeLanOptions& options = {});
  void InstallLink(scope::IFrameLink& link);

  // Idempotent.
  virtual void Stop();

  // How often the fake received `command` since its record was cleared.
  size_t Queries(const std::string& command);

  brisolt::fake::FakeInstrument fake;
  brisolt::fake::FakeWaveforms waves{fake};
  std::shared_ptr<brisolt::fake::FakeSetup> setup;  // KeepSettings()
  brisolt::link::FakeLinkClock deviceClock;
  std::string lanAddress;  // the fake's, once Open ran
  std::unique_ptr<CProductKLX300> product;
  brisolt::link::CDevice* device = nullptr;  // the product's
  std::string failure;

 private:
  bool linked_ = false;
};

}  // namespace testsupport
