// The library binds by name: every listed function resolves from the .so.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(DravelinExports, AllThirtyFiveResolveByName) {
  void* lib = dlopen(DRAVELIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  std::ifstream in(DRAVELIN_EXPORTS);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  EXPECT_EQ(names.size(), 35u);
  for (const std::string& name : names) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  // The decorated spellings cannot exist in ELF; nothing answers to them.
  for (const char* decorated : {"_VXDrawEllipse@24", "_VXDrawDecode@56", "_VXDrawMeasLine@32"})
    EXPECT_EQ(dlsym(lib, decorated), nullptr) << decorated;
  dlclose(lib);
}

}  // namespace
