// The built-in default language files of the two programs. Each program
// embeds its own file (brisolt_language, quennet_language), which installs
// itself here while the program starts; neither program holds the other's.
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

// Called by a program's embedded language file during static
// initialisation; the bytes must live as long as the program.
void InstallBuiltInLanguageFile(LanguageProgram program, std::span<const unsigned char> bytes);

// The bytes of the program's built-in file (8-bit text, CR LF); empty in a
// program that does not link that program's language library.
std::span<const unsigned char> BuiltInLanguageFile(LanguageProgram program);

// Registers the program's built-in file as its "Language" resource, the way
// it is linked into the original program. Each program calls it once at
// start-up for itself only, so neither program finds the other's texts.
void RegisterBuiltInLanguage(LanguageProgram program);
