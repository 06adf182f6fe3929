// The editor's CSV and ARB readers on arbitrary file contents. The first
// byte chooses the reader (even: CSV, odd: ARB); the rest is the file.
// Whatever a file holds, the model keeps its invariants: 8192 samples in
// the block, the count within 1..8192, a refused file changes nothing, an
// accepted CSV brings only finite values and an ARB file only values of
// its 16-bit codes.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quennet/product.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz_editor_files.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    std::atexit([] { ::rmdir(Folder().c_str()); });
    return std::string(made);
  }();
  return folder;
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool csv = (data[0] & 1) == 0;
  const std::string path = Folder() + (csv ? "/input.csv" : "/input.arb");
  if (!WriteFile(path, data + 1, size - 1)) return 0;

  quennet::CProduct product;
  product.SetSampleCount(1 + data[0] % 8192);
  const std::vector<double> before = product.Samples();
  const int count = product.SampleCount();
  const quennet::ImportResult r = csv ? quennet::ImportCsv(product, path) : quennet::ImportArb(product, path);
  std::remove(path.c_str());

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
    if (!csv && (v < -1.0 || v > 65535 * 2 / 4095.0 - 1 + 1e-9)) std::abort();
  }
  if (csv && product.SampleCount() != count) std::abort();
  if (!csv && product.SampleCount() != quennet::kMaxSamples) std::abort();
  return 0;
}
