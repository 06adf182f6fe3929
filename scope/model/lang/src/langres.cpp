// The built-in default language files of the two programs.
#include "scope/langres.h"

#include <cstddef>

#include "platform/profile.h"

namespace scope::embedded {
// The spans returned below point straight at these arrays without copying, so callers use the
// stored bytes themselves.
extern const unsigned char brisolt_default_lug[];
extern const std::size_t brisolt_default_lug_size;
extern const unsigned char quennet_default_lug[];
extern const std::size_t quennet_default_lug_size;
}  // namespace scope::embedded

const LanguageProgramInfo& GetLanguageProgramInfo(LanguageProgram program) {
  static constexpr LanguageProgramInfo kScope{"brisolt", 352, "brisolt-default.lug"};
  static constexpr LanguageProgramInfo kEditor{"quennet", 322, "quennet-default.lug"};
  // Any value other than Editor, Scope included, gets the Scope entry.
  return program == LanguageProgram::Editor ? kEditor : kScope;
}

std::span<const unsigned char> BuiltInLanguageFile(LanguageProgram program) {
  using namespace scope::embedded;
  // As above, only Editor is singled out; every other value gives the Scope file.
  if (program == LanguageProgram::Editor) return {quennet_default_lug, quennet_default_lug_size};
  return {brisolt_default_lug, brisolt_default_lug_size};
}

void RegisterBuiltInLanguage(LanguageProgram program) {
  // Registers the bytes under the shared type name with the program's own id (352 for Scope, 322
  // for Editor), so each program's call supplies only its own file.
  platform::RegisterResource(kLanguageResourceType, GetLanguageProgramInfo(program).resource_id,
                             BuiltInLanguageFile(program));
}
