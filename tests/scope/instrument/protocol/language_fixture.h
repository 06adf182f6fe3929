// The scope's built-in English texts as the process-wide language table,
// for tests that check a reported message text.
#pragma once

#include "common/lang/langtable.h"

namespace protocol_test {

inline void UseEnglishTexts() {
  static CLanguageTable* table = [] {
    auto* t = new CLanguageTable();
    t->SetDefaultFilePath(BRISOLT_DEFAULT_LUG);
    t->Load();
    SetMainLanguageTable(t);
    return t;
  }();
  (void)table;
}

}  // namespace protocol_test
