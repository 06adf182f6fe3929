// The built-in default language files of the two programs.
#pragma once

#include <span>

enum class LanguageProgram {
  Scope,   // Brisolt: resource "Language" 352
  Editor,  // Quennet: resource "Language" 322
};

struct LanguageProgramInfo {
  const char* app;           // folder name for per-user files
  int resource_id;           // identifier of the "Language" resource
  const char* default_file;  // name of the written built-in file
};

inline constexpr const char* kLanguageResourceType = "Language";

const LanguageProgramInfo& GetLanguageProgramInfo(LanguageProgram program);

// The bytes of the program's built-in file (8-bit text, CR LF).
std::span<const unsigned char> BuiltInLanguageFile(LanguageProgram program);

// Registers the program's built-in file as its "Language" resource, the way
// it is linked into the original program. Each program calls it once at
// start-up for itself only, so neither program finds the other's texts.
void RegisterBuiltInLanguage(LanguageProgram program);
