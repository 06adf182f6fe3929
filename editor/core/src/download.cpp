// The waveform download into one of the generator's arbitrary-waveform
// memories, over a link opened only for it.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/format/numtext.h"
#include "editor/core/product.h"
#include "platform/trace/trace.h"

namespace quennet {
namespace {

constexpr int kHalfSamples = kMaxSamples / 2;
constexpr int kBlockDataBytes = kHalfSamples * 2;
// The pause between the download's two blocks, for the generator to take
// the first.
constexpr int kBetweenBlocksMs = 200;

}  // namespace

void CProduct::ReleaseAll() {
  device_.reset();
  screen_.reset();
}

void CProduct::SetDevice(std::unique_ptr<brisolt::link::CDevice> device) { device_ = std::move(device); }

void CProduct::RenewDevice() {
  const auto* old = dynamic_cast<const brisolt::link::CDeviceVisaDSO*>(device_.get());
  if (old == nullptr || !old->session().Interrupted()) return;
  auto fresh = std::make_unique<brisolt::link::CDeviceVisaDSO>(old->variant(), clock_);
  fresh->m_connectionType = old->m_connectionType;
  fresh->SetIPAddress(old->GetIPAddress());
  device_ = std::move(fresh);
  linked = false;
}

int CProduct::DiscoverDevices() {
  if (!device_) return 0;
  // The address becomes part of a resource string: only four numbers pass.
  if (device_->m_connectionType == brisolt::link::kConnectLan && !IsDottedIPv4(device_->GetIPAddress())) return 0;
  return device_->Find();
}

int CProduct::OpenDevice() {
  if (!device_) return 0;
  if (device_->Open()) return 1;
  // A failed open may have left its connection open (it took the
  // connection, then the identity never came): nothing stays open.
  device_->Close();
  return 0;
}

void CProduct::CloseDevice() {
  if (device_) device_->Close();
  linked = false;
}

std::string CProduct::GetDeviceIPAddress() const { return device_ ? device_->GetIPAddress() : std::string(); }

std::array<std::string, 2> CProduct::DownloadBlocks() const {
  std::vector<std::int16_t> block(kMaxSamples, 0);
  for (int i = 0; i < count_; ++i)
    block[static_cast<std::size_t>(i)] = DownloadSampleFromValue(samples_[static_cast<std::size_t>(i)]);
  std::string header =
      numtext::Printf("TRACe%d:DATA:DAC16 CHANnel%d,#508192", downloadPosition + 1, downloadChannel + 1);
  std::array<std::string, 2> out;
  for (int half = 0; half < 2; ++half) {
    std::string& b = out[static_cast<std::size_t>(half)];
    b.reserve(header.size() + kBlockDataBytes);
    b = header;
    for (int i = 0; i < kHalfSamples; ++i) {
      auto v = static_cast<std::uint16_t>(block[static_cast<std::size_t>(half * kHalfSamples + i)]);
      b.push_back(static_cast<char>(v & 0xFF));
      b.push_back(static_cast<char>(v >> 8));
    }
  }
  return out;
}

bool CProduct::DownloadToDevice() {
  if (!device_ || !linked) return false;
  return WriteDownloadBlocks(DownloadBlocks());
}

bool CProduct::WriteDownloadBlocks(const std::array<std::string, 2>& blocks) {
  if (!device_ || !linked) return false;
  plat::DebugTrace("Download waveform data!\n");
  const bool first = device_->WriteBlock(blocks[0].data(), static_cast<int>(blocks[0].size()));
  clock_->SleepMs(kBetweenBlocksMs);
  const bool second = device_->WriteBlock(blocks[1].data(), static_cast<int>(blocks[1].size()));
  return first && second;
}

}  // namespace quennet
