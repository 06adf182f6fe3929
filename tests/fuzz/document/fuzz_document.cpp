// Opens arbitrary bytes as a document file into the instrument product. A
// refused file must leave the product's own document unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <scope/instrument/document_file.h>
#include <scope/instrument/product_klx300.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto product = CProductKLX300::Create();
  const auto before = document_file::Save(*product);
  std::string error;
  if (!document_file::Load(*product, data, size, &error)) {
    if (error.empty() || document_file::Save(*product) != before) std::abort();
    return 0;
  }
  // What was accepted saves and loads again.
  const auto again = document_file::Save(*product);
  if (!document_file::Load(*product, again.data(), again.size(), &error)) std::abort();
  return 0;
}
