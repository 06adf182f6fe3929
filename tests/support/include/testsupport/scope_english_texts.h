// The scope's built-in English texts as the process-wide language table,
// for tests below the windows that check a reported message text. The test
// program links test_scope_english_texts, which names the texts' file.
#pragma once

#include <common/lang/langtable.h>

namespace testsupport {

// Registers the English table (again, after a test's own language).
inline void UseScopeEnglishTexts() {
  static CLanguageTable* table = [] {
    auto* t = new CLanguageTable();
    t->SetDefaultFilePath(BRISOLT_DEFAULT_LUG);
    t->Load();
    return t;
  }();
  SetMainLanguageTable(table);
}

}  // namespace testsupport
