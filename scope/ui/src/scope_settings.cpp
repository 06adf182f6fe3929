// The scope application's stored values on the shared settings helper.
#include <QString>
#include <QVariant>

#include <common/appui/settings.h>

#include "scope/ui/app_settings.h"
#include "scope/ui/commands.h"

namespace scope::ui {
namespace {

// One store shared by every read and write here, built on first use. A function-local static is
// initialized once, even across threads.
const appui::AppSettings& Store() {
  static const appui::AppSettings kStore(QString::fromLatin1(kSettingsOrganization),
                                         QString::fromLatin1(kSettingsApplication),
                                         QString::fromLatin1(kSettingsGroup));
  return kStore;
}

// Four hexadecimal digits, upper-cased; anything else gives the fallback.
std::string ReadHexId(const char* key, const char* fallback) {
  // A missing value gives the fallback, and the fallback itself is not checked.
  const QVariant v = Store().Value(QString::fromLatin1(key));
  if (!v.isValid()) return fallback;
  const QString text = v.toString();
  if (text.size() != 4) return fallback;
  std::string out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // For example, "1a2b" becomes "1A2B", while "1a2" or "12g4" returns the fallback.
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return fallback;
    // Only lower-case hex letters are at or above 'a', so digits and capitals pass through
    // unchanged.
    out += static_cast<char>(u >= 'a' ? u - ('a' - 'A') : u);
  }
  return out;
}

}  // namespace

int ReadApplicationLook() {
  return Store().ReadInt(QString::fromLatin1(kLookKey), appui::kLookDefault, appui::kLookFirst, appui::kLookLast);
}
void WriteApplicationLook(int look) { Store().WriteInt(QString::fromLatin1(kLookKey), look); }
int ReadLanguageIndex() {
  // The language is -1 by default, with the upper limit set by the number of languages.
  return Store().ReadInt(QString::fromLatin1(kLanguageKey), -1, -1, appui::kLanguageLast - appui::kLanguageFirst);
}
void WriteLanguageIndex(int index) { Store().WriteInt(QString::fromLatin1(kLanguageKey), index); }

std::string ReadHotPlugDeviceIdentifier() {
  // Produces the form VID_xxxx&PID_yyyy, each half falling back on its own.
  return "VID_" + ReadHexId(kHotPlugVendorKey, kHotPlugVendorDefault) + "&PID_" +
         ReadHexId(kHotPlugProductKey, kHotPlugProductDefault);
}

}  // namespace scope::ui
