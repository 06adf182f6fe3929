// The fake instrument rig with the scope's worker threads running on its
// product, as the application runs them.
//
//   struct MyTest : ::testing::Test, testsupport::FakeLanWorkerRig { ... };
//   ASSERT_TRUE(Open("127.0.x.y", clock, options)) << failure;
//   ASSERT_TRUE(StartWorkers(frame));
//
// Stop() ends the threads first, then what the rig's Stop ends.
#pragma once

#include <functional>
#include <memory>

#include "scope/engine/device_threads.h"
#include "testsupport/fake_lan_rig.h"

namespace testsupport {

class FakeLanWorkerRig : public FakeLanRig {
 public:
  ~FakeLanWorkerRig() override;

  // Installs `frame` as the application's frame link, makes the threads on
  // the product and `frame`, runs `beforeStart` on them and starts them.
  [[nodiscard]] bool StartWorkers(scope::IFrameLink& frame,
                                  const std::function<void(brisolt::link::CDeviceThreads&)>& beforeStart = {});
  void Stop() override;

  std::unique_ptr<brisolt::link::CDeviceThreads> threads;
};

}  // namespace testsupport
