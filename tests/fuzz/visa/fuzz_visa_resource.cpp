// Resource strings: the parser refuses or returns fields within their limits,
// and the canonical USB form of a parsed name parses to the same device.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/visa/visa_detail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  auto r = brisolt::visa::ParseResourceName(name);
  if (!r) return 0;
  using brisolt::visa::ResourceKind;
  if (r->kind == ResourceKind::Tcpip && (r->host.empty() || r->port == 0)) __builtin_trap();
  if (r->kind == ResourceKind::Serial && r->devicePath.compare(0, 5, "/dev/") != 0) __builtin_trap();
  if (r->kind == ResourceKind::Usb) {
    std::string canon =
        brisolt::visa::UsbResourceString(r->board, r->vendorId, r->productId, r->serial, r->interfaceNumber);
    auto again = brisolt::visa::ParseResourceName(canon);
    if (r->serial.find("::") == std::string::npos) {
      if (!again || again->vendorId != r->vendorId || again->productId != r->productId || again->serial != r->serial ||
          again->interfaceNumber != r->interfaceNumber)
        __builtin_trap();
    }
    for (const auto& form : brisolt::visa::MatchForms(name)) (void)brisolt::visa::ParseResourceName(form);
  }
  return 0;
}
