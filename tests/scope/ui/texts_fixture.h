// Tests of the application's dialogs, sheets and panels: the built-in
// language texts in a table of the test's own, and the application's frame
// link recording what the windows post.
#pragma once

#include <gtest/gtest.h>

#include <common/lang/langtable.h>
#include <scope/messages/frame_link.h>

namespace scope::ui::testing {

class BuiltInTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltInLanguage(LanguageProgram::Scope);
    table.ExtractDefaultLanguage();
    table.Load();
    SetAppFrameLink(&link);
  }
  void TearDown() override { SetAppFrameLink(nullptr); }

  CLanguageTable table;
  RecordingFrameLink link;
};

}  // namespace scope::ui::testing
