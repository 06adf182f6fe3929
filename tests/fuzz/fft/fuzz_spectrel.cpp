// dsoVXFFT on arbitrary samples, sizes, window and unit codes: it must stay
// inside its arrays and never crash (non-finite samples included).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "spectrel/spectrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint16_t window = data[0];
  const int16_t dB = static_cast<int16_t>(static_cast<int8_t>(data[1]));
  // The sample count comes from the input too (bounded); samples past the
  // supplied bytes are 0.
  const uint32_t n = (static_cast<uint32_t>(data[2]) << 8 | data[3]) % 5000u;
  data += 4;
  size -= 4;
  std::vector<double> x(n, 0.0);
  const size_t bytes = size < n * sizeof(double) ? size : n * sizeof(double);
  if (bytes > 0) std::memcpy(x.data(), data, bytes);
  std::vector<double> out(n / 2 + 1, 0.0);
  const int32_t ok = dsoVXFFT(x.data(), n, window, out.data(), dB);
  if ((n >= 2) != (ok == 1)) __builtin_trap();
  return 0;
}
