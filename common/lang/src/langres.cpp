// The built-in default language files, as each program installs its own.
#include "common/lang/langres.h"

#include "platform/profile/profile.h"

namespace {

// Written only while the program starts (static initialisation of the
// program's own language library), read afterwards.
std::span<const unsigned char>& InstalledFile(LanguageProgram program) {
  static std::span<const unsigned char> files[2];
  return files[program == LanguageProgram::Editor ? 1 : 0];
}

}  // namespace

const LanguageProgramInfo& GetLanguageProgramInfo(LanguageProgram program) {
  static constexpr LanguageProgramInfo kScope{"brisolt", 352, "brisolt-default.lug"};
  static constexpr LanguageProgramInfo kEditor{"quennet", 322, "quennet-default.lug"};
  return program == LanguageProgram::Editor ? kEditor : kScope;
}

void InstallBuiltInLanguageFile(LanguageProgram program, std::span<const unsigned char> bytes) {
  InstalledFile(program) = bytes;
}

std::span<const unsigned char> BuiltInLanguageFile(LanguageProgram program) { return InstalledFile(program); }

void RegisterBuiltInLanguage(LanguageProgram program) {
  const std::span<const unsigned char> bytes = BuiltInLanguageFile(program);
  if (bytes.empty()) return;  // the program's language library is not linked in
  plat::RegisterResource(kLanguageResourceType, GetLanguageProgramInfo(program).resource_id, bytes);
}
