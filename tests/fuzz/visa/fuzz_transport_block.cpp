// The "#9" block search of the transport reads only the received bytes: the
// input is copied into a buffer of exactly its size, so ASan catches any
// read past it. Also the USBTMC reply header parser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/transport/device.h"
#include "platform/visa/usbtmc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> exact(data, data + size);
  for (bool lan : {false, true}) {
    int64_t total = brisolt::link::BlockExpectedTotal(exact.data(), exact.size(), lan);
    if (total < -1 || total > static_cast<int64_t>(size) + 999999999 + 1) __builtin_trap();
  }
  if (size >= 1) {
    auto h = brisolt::usbtmc::ParseDevDepMsgIn(data + 1, size - 1, data[0]);
    if (h && size - 1 < brisolt::usbtmc::kHeaderSize) __builtin_trap();
  }
  std::string text = brisolt::link::FromInstrumentText(exact.data(), exact.size());
  if (brisolt::link::ToInstrumentText(text) != std::string(exact.begin(), exact.end())) __builtin_trap();
  (void)brisolt::link::UpperInstrumentText(text);
  return 0;
}
