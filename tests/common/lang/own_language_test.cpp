// A program holds its own built-in language file only: this test program
// links the scope's language library and not the editor's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/lang/langres.h"
#include "platform/profile/profile.h"

namespace {

// Reads a file under the source tree byte for byte. A file that cannot be opened yields an empty
// string, which is why the test asserts non-empty first.
std::string SourceFile(const std::string& rel) {
  std::ifstream in(std::string(LANG_SOURCE_ROOT) + "/" + rel, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(OwnLanguageFile, TheScopeHoldsItsFileAndNotTheEditors) {
  const std::string scope = SourceFile("scope/ui/res/default.lug");
  ASSERT_FALSE(scope.empty());
  const auto bytes = BuiltInLanguageFile(LanguageProgram::Scope);
  // The built-in copy must match the file on disk byte for byte.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), scope);
  EXPECT_TRUE(BuiltInLanguageFile(LanguageProgram::Editor).empty());
}

TEST(OwnLanguageFile, AMissingFileRegistersNoResource) {
  const int editor_id = GetLanguageProgramInfo(LanguageProgram::Editor).resource_id;
  const int scope_id = GetLanguageProgramInfo(LanguageProgram::Scope).resource_id;
  // The editor's built-in file is empty in this program, and the checks below expect no resource
  // to be registered for it.
  RegisterBuiltInLanguage(LanguageProgram::Editor);
  RegisterBuiltInLanguage(LanguageProgram::Scope);
  EXPECT_FALSE(plat::FindResource(kLanguageResourceType, editor_id).has_value());
  ASSERT_TRUE(plat::FindResource(kLanguageResourceType, scope_id).has_value());
  EXPECT_EQ(plat::FindResource(kLanguageResourceType, scope_id)->size(),
            BuiltInLanguageFile(LanguageProgram::Scope).size());
}

}  // namespace
