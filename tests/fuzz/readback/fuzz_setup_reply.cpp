// Instrument replies of the setup readback into one product: the setup
// reply, the system information and the generator reply. The first byte
// picks the parser and the generator count.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "scope/instrument/product_klx300.h"
#include "scope/instrument/setup_readback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<CProductKLX300> product = [] {
    auto p = CProductKLX300::Create();
    p->Layout(RECT{0, 0, 540, 440});
    return p;
  }();
  if (size == 0) return 0;
  const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
    case 1:
      brisolt::link::ApplySetupReply(*product, reply);
      break;
    case 2:
      brisolt::link::ApplySystemInfoReply(*product, reply);
      break;
    default:
      brisolt::link::ApplyGeneratorReply(*product, reply, static_cast<int>(data[0] >> 2) - 8);
      brisolt::link::ParseSetupNormalReply(reply);
      break;
  }
  return 0;
}
