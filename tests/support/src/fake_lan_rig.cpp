/*
 * Builds a test rig that puts a fake instrument on a LAN address and gives a new product a VISA
 * device that reaches it over LAN. Open must run first; KeepSettings, Queries and InstallLink work
 * on what it made, and Stop, also run by the destructor, takes it down again.
 */
#include "testsupport/fake_lan_rig.h"

#include "platform/visa/visa_test.h"

namespace testsupport {

// With a worker rig this runs after that rig's Stop has already called this one, so the base
// teardown runs twice; linked_ is false by then, so the frame link is not cleared a second time.
FakeLanRig::~FakeLanRig() { FakeLanRig::Stop(); }

brisolt::fake::FakeSetup& FakeLanRig::KeepSettings() {
  // The setup replies are installed once; later calls return the same object and do not set the
  // run field back to ON.
  if (!setup) {
    setup = brisolt::fake::InstallSetupReplies(fake);
    setup->SetField(brisolt::fake::FakeSetup::kRun, "ON");
  }
  return *setup;
}

bool FakeLanRig::Open(const std::string& at, brisolt::link::LinkClock& productClock, const FakeLanOptions& options) {
  lanAddress = at;
  if (!fake.ListenTcp(lanAddress)) {
    failure = "the fake instrument cannot listen on " + lanAddress + ":5025";
    return false;
  }
  brisoltVisaSetTestResources("", VI_FALSE);
  fake.Start();
  product = CProductKLX300::Create(productClock);
  brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Scope();
  v.openTimeoutMs = options.openTimeoutMs;
  if (options.discoveryTimeoutMs) v.discoveryTimeoutMs = *options.discoveryTimeoutMs;
  auto dev =
      std::make_unique<brisolt::link::CDeviceVisaDSO>(v, options.deviceClock ? options.deviceClock : &deviceClock);
  dev->m_connectionType = brisolt::link::kConnectLan;
  dev->m_lanAddress = lanAddress;
  bool open = true;
  // Find and Open are tried only when the options ask, and Open is skipped when Find reports fewer
  // than one instrument. On failure the device still goes into the product and the link is still
  // installed, so Stop is needed either way.
  if (options.openDevice && dev->Find() < 1) {
    failure = "the device does not find the fake instrument on " + lanAddress;
    open = false;
  } else if (options.openDevice && dev->Open() != 1) {
    failure = "the device does not open the fake instrument on " + lanAddress;
    open = false;
  }
  // The raw pointer is taken before ownership moves into the product and is valid only while
  // product lives, so Stop clears it before resetting product.
  device = dev.get();
  product->SetDevice(std::move(dev));
  if (options.link) InstallLink(*options.link);
  return open;
}

void FakeLanRig::InstallLink(scope::IFrameLink& link) {
  scope::SetAppFrameLink(&link);
  linked_ = true;
}

void FakeLanRig::Stop() {
  if (linked_) scope::SetAppFrameLink(nullptr);
  linked_ = false;
  fake.Stop();
  device = nullptr;
  product.reset();
}

size_t FakeLanRig::Queries(const std::string& command) {
  size_t n = 0;
  for (const auto& c : fake.Commands()) n += c == command;
  return n;
}

}  // namespace testsupport
