// The scope's built-in English texts as the process-wide language table,
// for tests below the windows that check a reported message text. The test
// program links test_scope_english_texts, which names the texts' file.
#pragma once

#include <common/lang/langtable.h>

namespace testsupport {

inline void UseScopeEnglishTexts() {
  static CLanguageTable* table = [] {
    auto* t = new CLanguageTable();
    t->SetDefaultFilePath(BRISOLT_DEFAULT_LUG);
    t->Load();
    SetMainLanguageTable(t);
    return t;
  }();
  (void)table;
}

}  // namespace testsupport
