// The editor's CSV and ARB readers on arbitrary file contents. The first
// byte chooses the reader (even: CSV, odd: ARB); the rest is the file.
// Whatever a file holds, the model keeps its invariants: 8192 samples in
// the block, the count within 1..8192, a refused file changes nothing, an
// accepted CSV brings only finite values and an ARB file only values of
// 12-bit codes, within -1..1 (a larger code refuses the file).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/core/product.h"
#include "testsupport/temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool csv = (data[0] & 1) == 0;
  // Each input in a file of its own, gone when the run of this input ends.
  const testsupport::TempFile file(data + 1, size - 1, csv ? ".csv" : ".arb");
  if (!file.Ok()) return 0;
  const std::string& path = file.Path();

  quennet::CProduct product;
  product.SetSampleCount(1 + data[0] % 8192);
  const std::vector<double> before = product.Samples();
  const int count = product.SampleCount();
  const quennet::ImportResult r = csv ? quennet::ImportCsv(product, path) : quennet::ImportArb(product, path);

  const std::vector<double>& after = product.Samples();
  if (after.size() != static_cast<std::size_t>(quennet::kMaxSamples)) std::abort();
  if (product.SampleCount() < 1 || product.SampleCount() > quennet::kMaxSamples) std::abort();
  if (r.status != quennet::ImportResult::Status::Ok) {
    if (after != before || product.SampleCount() != count) std::abort();  // a refused file changes nothing
    return 0;
  }
  if (product.WaveTypeCode() != quennet::kWaveCustom) std::abort();
  for (double v : after) {
    if (!std::isfinite(v)) std::abort();
    if (!csv && (v < -1.0 || v > 1.0)) std::abort();
  }
  if (csv && product.SampleCount() != count) std::abort();
  if (!csv && product.SampleCount() != quennet::kMaxSamples) std::abort();
  return 0;
}
