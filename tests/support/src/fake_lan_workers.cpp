/*
 * Extends the LAN rig with device worker threads: StartWorkers installs the frame link and then
 * starts them, and Stop stops them before the base teardown drops the product they were built on.
 */
#include "testsupport/fake_lan_workers.h"

namespace testsupport {

FakeLanWorkerRig::~FakeLanWorkerRig() { FakeLanWorkerRig::Stop(); }

bool FakeLanWorkerRig::StartWorkers(scope::IFrameLink& frame,
                                    const std::function<void(brisolt::link::CDeviceThreads&)>& beforeStart) {
  InstallLink(frame);
  threads = std::make_unique<brisolt::link::CDeviceThreads>(*product, frame);
  if (beforeStart) beforeStart(*threads);
  return threads->Start();
}

void FakeLanWorkerRig::Stop() {
  if (threads) threads->Stop();
  threads.reset();
  FakeLanRig::Stop();
}

}  // namespace testsupport
