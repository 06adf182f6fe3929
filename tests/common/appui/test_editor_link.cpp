// A program built on the editor's core and the shared Qt layer alone loads
// none of the measurement, FFT and drawing libraries.
#include <link.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/appui/commands.h>
#include <editor/core/product.h>

namespace appui {
namespace {

int Collect(dl_phdr_info* info, size_t, void* data) {
  auto* names = static_cast<std::vector<std::string>*>(data);
  if (info->dlpi_name != nullptr) names->emplace_back(info->dlpi_name);
  return 0;
}

TEST(EditorLink, NoneOfTheThreeLibrariesIsLoaded) {
  // Uses both layers, so the linker cannot leave them out.
  quennet::CProduct product;
  CommandRegistry registry;
  registry.Add(32771, [] {});
  EXPECT_TRUE(registry.Has(32771));

  std::vector<std::string> loaded;
  dl_iterate_phdr(Collect, &loaded);
  ASSERT_FALSE(loaded.empty());
  bool saw_gdi = false;
  for (const std::string& name : loaded) {
    for (const char* banned : {"libTolvarin", "libSpectrel", "libDravelin"})
      EXPECT_EQ(name.find(banned), std::string::npos) << name;
    if (name.find("libdravelin-gdi") != std::string::npos) saw_gdi = true;
  }
  // The check sees the shared libraries this program does load.
  EXPECT_TRUE(saw_gdi);
}

}  // namespace
}  // namespace appui
