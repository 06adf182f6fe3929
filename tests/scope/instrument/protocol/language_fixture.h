// The scope's built-in English texts as the process-wide language table,
// for tests that check a reported message text.
#pragma once

#include "common/lang/langtable.h"

namespace protocol_test {

// Registers the English table (again, after a test's own language).
inline void UseEnglishTexts() {
  static CLanguageTable* table = [] {
    auto* t = new CLanguageTable();
    t->SetDefaultFilePath(BRISOLT_DEFAULT_LUG);
    t->Load();
    return t;
  }();
  SetMainLanguageTable(table);
}

}  // namespace protocol_test
