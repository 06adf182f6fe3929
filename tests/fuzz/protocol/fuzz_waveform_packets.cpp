// The waveform transfer over a scripted device: input byte 0 chooses the
// read (bit 0: full memory, bits 1-2: memory depth index, bit 3: LAN line
// ends); then replies, each a 2-byte little-endian length and its bytes.
// Every read after the script gets nothing. The records that come out must
// satisfy their invariants (CDataDSO::Create checks them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/model/core/horizontal.h"

namespace {

class ScriptDevice : public brisolt::link::CDevice {
 public:
  std::vector<std::string> replies;
  size_t next = 0;
  bool Write(std::string) override { return true; }
  bool Read(char* buffer, int* length) override {
    if (next >= replies.size()) {
      *length = 0;
      buffer[0] = 0;
      return false;
    }
    const std::string& r = replies[next++];
    const size_t n = std::min<size_t>(r.size(), brisolt::link::kReplyBufferSize);
    std::memcpy(buffer, r.data(), n);
    buffer[n] = 0;
    *length = static_cast<int>(n);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static brisolt::link::FakeLinkClock clock;
  static scope::DroppingFrameLink link;
  static std::unique_ptr<CProductKLX300> product = [] {
    auto p = CProductKLX300::Create(clock);
    scope::SetAppFrameLink(&link);
    return p;
  }();
  if (size < 1) return 0;
  auto device = std::make_unique<ScriptDevice>();
  device->m_connectionType = (data[0] & 8) ? brisolt::link::kConnectLan : brisolt::link::kConnectUsb;
  for (size_t p = 1; p + 2 <= size;) {
    size_t n = data[p] | (size_t{data[p + 1]} << 8);
    p += 2;
    n = std::min(n, size - p);
    device->replies.emplace_back(reinterpret_cast<const char*>(data + p), n);
    p += n;
  }
  brisolt::link::PacketHeader header;
  for (const auto& r : device->replies) brisolt::link::ParsePacketHeader(r.data(), r.size(), &header);
  product->GetHorizontal()->SetMemoryDepthIndex((data[0] >> 1) & 3);
  product->SetDevice(std::move(device));
  product->m_nSinglePending = (data[0] & 1) ? SingleCapture::Pending : SingleCapture::None;
  product->m_nExportState = ExportState::Idle;
  product->ReadWaveform();
  return 0;
}
