// The application's persistent values, kept in Qt's per-user settings
// store under the organisation "Varoxa Brisolt KLP300", application
// "Brisolt", group "Settings" (through the shared settings helper); and
// the application looks.
//
// Values read back are validated: a look outside 205-219 gives 210, a
// language index outside -1 .. 100 gives -1. Window and toolbar state are
// never stored, so every start opens with the built-in layout.
#pragma once

#include <string>

#include <common/appui/looks.h>

namespace scope::ui {

inline constexpr const char* kSettingsOrganization = "Varoxa Brisolt KLP300";
inline constexpr const char* kSettingsApplication = "Brisolt";
inline constexpr const char* kSettingsGroup = "Settings";
inline constexpr const char* kLookKey = "ApplicationLook";
inline constexpr const char* kLanguageKey = "Lanuage";  // spelt so

// The USB hot-plug filter's identifiers, four hexadecimal digits each
// ("HotPlugVendorId", "HotPlugProductId" in the same group). The product
// default is not the one instrument discovery looks for (0001).
inline constexpr const char* kHotPlugVendorKey = "HotPlugVendorId";
inline constexpr const char* kHotPlugProductKey = "HotPlugProductId";
inline constexpr const char* kHotPlugVendorDefault = "1209";
inline constexpr const char* kHotPlugProductDefault = "0002";

int ReadApplicationLook();
void WriteApplicationLook(int look);
int ReadLanguageIndex();
void WriteLanguageIndex(int index);
// "VID_" + vendor + "&PID_" + product, upper case, as device-interface
// names carry it. A value that is not exactly four hexadecimal digits
// (either case) gives that identifier's default.
std::string ReadHotPlugDeviceIdentifier();

}  // namespace scope::ui
