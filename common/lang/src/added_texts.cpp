/*
 * Falls back to the built-in English text whenever the process-wide lookup returns an empty text,
 * and translates a file error's reason only for targets that are not regular files.
 */
#include "common/lang/added_texts.h"

#include "common/lang/langtable.h"

std::string GetLanguageStringOr(int id, std::string_view english) {
  std::string text = GetLanguageString(id);
  return text.empty() ? std::string(english) : text;
}

std::string FileErrorLanguageText(plat::FileError error, int system_error) {
  if (error == plat::FileError::NotRegular)
    return GetLanguageStringOr(kNotRegularFileText, plat::FileErrorText(plat::FileError::NotRegular));
  return plat::FileErrorText(error, system_error);
}
