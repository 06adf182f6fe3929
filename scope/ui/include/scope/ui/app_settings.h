// The application's two persistent values, kept in Qt's per-user settings
// store under the organisation "Varoxa Brisolt KLP300", application
// "Brisolt", group "Settings"; and the application looks.
//
// Values read back are validated: a look outside 205-219 gives 210, a
// language index outside -1 .. 100 gives -1. Window and toolbar state are
// never stored, so every start opens with the built-in layout.
#pragma once

#include <QString>

class QWidget;

namespace scope::ui {

inline constexpr const char* kSettingsOrganization = "Varoxa Brisolt KLP300";
inline constexpr const char* kSettingsApplication = "Brisolt";
inline constexpr const char* kSettingsGroup = "Settings";
inline constexpr const char* kLookKey = "ApplicationLook";
inline constexpr const char* kLanguageKey = "Lanuage";  // spelt so

int ReadApplicationLook();
void WriteApplicationLook(int look);
int ReadLanguageIndex();
void WriteLanguageIndex(int index);

// Applies look 205-219 to the application (a Qt style and palette); any
// other id keeps the current palette. Returns the look now in force.
int ApplyApplicationLook(int look, int current);

// A short name of each look (empty for an id that is none): 205-208, 210
// and 219 use the style's standard palette, 209 gray, 215 blue, 216 black,
// 217 silver and 218 aqua their own colours.
QString LookName(int look);

}  // namespace scope::ui
