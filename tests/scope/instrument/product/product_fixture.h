// Shared set-up for the product tests: the instrument product laid out on a
// known screen, sample records and bitmap helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <common/screen/screen.h>
#include <platform/gdi/cdc.h>
#include <platform/gdi/gdi_bits.h>
#include <scope/instrument/product_klx300.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/channel_klx300.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/horizontal.h>
#include <testsupport/pixel_dc.h>

namespace product_test {

// The screen rectangle: its main grid is 20..520 x 15..415 (500 x 400).
inline constexpr RECT kScreen{0, 0, 540, 440};

inline std::unique_ptr<CProductKLX300> MakeProduct(RECT screen = kScreen) {
  auto p = CProductKLX300::Create();
  p->Layout(screen);
  return p;
}

// A record of the samples (format 2: every sample is data) centred on the
// trigger.
inline std::unique_ptr<CDataDSO> Record(CHorizontal* h, std::vector<int16_t> samples, double rate = 1e6,
                                        double captureScale = 500.0) {
  const int64_t n = static_cast<int64_t>(samples.size());
  return CDataDSO::Create(h, 2, std::move(samples), n, rate, captureScale, 0, CDataDSO::Snapshot{}, 1.0, 0);
}

inline std::unique_ptr<CDataDSO> Constant(CHorizontal* h, int16_t value, int64_t n = 4000, double rate = 1e6) {
  return Record(h, std::vector<int16_t>(static_cast<size_t>(n), value), rate);
}

// Installs one record in channel i.
inline int Install(CProduct& p, int i, std::unique_ptr<CDataDSO> rec) {
  std::array<std::unique_ptr<CDataDSO>, WaveformSet::kChannels> records;
  records[static_cast<size_t>(i)] = std::move(rec);
  return p.SetWaveforms(1u << i, std::move(records));
}

// A memory DC with a w x h bitmap, filled with one colour.
class Bitmap : public testsupport::PixelDC {
 public:
  Bitmap(int w, int h, COLORREF fill = 0) : PixelDC(w, h, fill) {}
};

}  // namespace product_test
