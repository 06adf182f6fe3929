// Reading the "App" section of a language file.
#include "common/lang/inireader.h"

#include "platform/profile/profile.h"

namespace {
constexpr const char* kSection = "App";
}

std::string CIniReader::ReadLanguageName() const {
  return plat::GetPrivateProfileString(kSection, "8888", "", path_, kNameBufferChars);
}

int CIniReader::SplitEntries(const std::vector<std::string>& entries, std::vector<std::string>& keys,
                             std::vector<std::string>& values) {
  for (const auto& raw : entries) {
    // The cut counts UTF-16 units, not bytes, so an entry of 1000 units keeps only its first 799.
    const std::string entry = plat::Utf8PrefixUtf16Units(raw, kEntryBufferChars - 1);
    // Only the first "=" splits, so "10001=a=b" gives key "10001" and value "a=b".
    const auto eq = entry.find('=');
    if (eq == std::string::npos) {
      keys.emplace_back();
      values.push_back(entry);
    } else {
      keys.push_back(entry.substr(0, eq));
      values.push_back(entry.substr(eq + 1));
    }
  }
  // The count covers every key in the vector, including any the caller had already placed there.
  return static_cast<int>(keys.size());
}

int CIniReader::ReadSection(std::vector<std::string>& keys, std::vector<std::string>& values) const {
  return SplitEntries(plat::GetPrivateProfileSection(kSection, path_, kSectionBufferChars), keys, values);
}

int CIniReader::ReadSectionFromBytes(std::string_view file_bytes, std::vector<std::string>& keys,
                                     std::vector<std::string>& values) {
  // The bytes are parsed in memory, so no file is opened.
  const auto data = plat::ProfileData::Parse(file_bytes);
  return SplitEntries(plat::ProfileSectionEntries(data, kSection, kSectionBufferChars), keys, values);
}
