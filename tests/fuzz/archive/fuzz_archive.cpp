// Reads arbitrary bytes as an archive of objects with counts, strings and maps.
#include <cstddef>
#include <cstdint>

#include "platform/archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::ArchiveReader r(data, size);
  std::uint64_t n = 0;
  if (!r.Count(&n, 64)) return 0;
  for (std::uint64_t i = 0; i < n && r.Ok(); ++i) {
    plat::ArchiveReader::ObjectTag t;
    if (!r.ObjectHeader(&t)) break;
    std::int32_t v;
    std::string s;
    r.Int32(&v);
    r.String(&s, 1024);
    std::uint64_t m = 0;
    if (r.Count(&m, 64))
      for (std::uint64_t k = 0; k < m && r.Ok(); ++k) {
        double d;
        r.Int32(&v);
        r.Double(&d);
      }
  }
  return 0;
}
