// The product's device operations and the connect sequence.
#include <common/transport/device.h>
#include <platform/trace/trace.h>
#include <scope/messages/frame_link.h>
#include <scope/model/core/data_dso.h>

#include "scope/instrument/product.h"
#include "scope/instrument/setup_readback.h"

int CProduct::DiscoverDevices() {
  brisolt::link::CDevice* device = GetDevice();
  return device ? device->Find() : 0;
}

int CProduct::OpenDevice() {
  brisolt::link::CDevice* device = GetDevice();
  return device ? device->Open() : 0;
}

void CProduct::CloseDevice() {
  if (brisolt::link::CDevice* device = GetDevice()) device->Close();
  m_bConnected.store(0);
  m_nBoundedFetches.store(0);  // a new link starts with a clean count
  // The deep sample memory kept for the next reads is not held while no
  // reads can come.
  CDataDSO::TrimRecycled(static_cast<int64_t>(CDataDSO::kRecycledSamples));
}

int CProduct::Connect() {
  // Always start from a closed link: a failed open may have left sessions
  // open while the connected flag stayed 0.
  CloseDevice();
  bool noSetup = false;
  const int found = DiscoverDevices();
  if (found <= 0) {
    m_bConnected.store(0);
  } else {
    m_bConnected.store(OpenDevice() == 1 ? 1 : 0);
    if (m_bConnected.load() == 1) {
      // Settings the user changed while the link was down (and those a lost
      // link never took) go out first: the readback after them then shows
      // what the instrument holds, the user's changes included.
      if (!GetCommandQueue().empty()) SendQueuedSettings();
      ReadSetupAll();
      if (SetupReplyCame()) {
        ReadWaveform();
      } else {
        // Streaming on a setup the instrument never sent would show the
        // start-up settings as if they were the instrument's.
        plat::DebugTrace("Connect: the instrument sent no setup; not connected\n");
        CloseDevice();
        noSetup = true;
      }
    }
  }
  if (m_bConnected.load() == 0) {
    // The frame shows the not-connected box (saying why, when the instrument
    // answered but sent no setup); this thread waits for it.
    plat::Message note(scope::ToUint(scope::ScopeMessageId::DeviceNotConnected), 0, 0);
    if (noSetup) note.payload = plat::MakePayload<std::string>(brisolt::link::SetupNotSentText());
    if (scope::IFrameLink* frame = scope::AppFrameLink()) frame->SendToFrame(std::move(note));
  }
  return m_bConnected.load();
}
