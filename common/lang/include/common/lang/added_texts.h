// Texts both programs show beyond the original's keys, with their keys in
// both built-in language files (scope/ui/res/default.lug,
// editor/res/default.lug), and the lookup that keeps the built-in English
// text where no language table is registered yet.
//
//   const std::string text = GetLanguageStringOr(kHelpNotOpenedText, "The help file %1 could not be opened.");
//   report(FileErrorLanguageText(error, system_error));  // a file error's reason line
#pragma once

#include <string>
#include <string_view>

#include "platform/file/regular_file.h"

// "This is not a regular file (a folder, a device or a pipe).": why a save,
// an export or a read refuses a folder, a pipe or a device.
inline constexpr int kNotRegularFileText = 10115;
// "The help file %1 could not be opened."
inline constexpr int kHelpNotOpenedText = 10116;

// GetLanguageString(id), or `english` while no main table is registered or
// it holds no text for `id`.
std::string GetLanguageStringOr(int id, std::string_view english);

// The reason line for a file error: the program's own sentence in the
// current language (a target that is not a regular file); the system's
// reason (strerror) as the system gives it.
std::string FileErrorLanguageText(plat::FileError error, int system_error = 0);
