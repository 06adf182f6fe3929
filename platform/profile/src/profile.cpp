// Private-profile (INI) reading with the original platform's rules.
#include <cstdio>
#include <memory>

#include "platform/file/regular_file.h"
#include "platform/profile/profile.h"

namespace plat {
namespace {

// The ASCII white-space set plus 0x1A are trimmed.
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x1A;
}

// Only A–Z are folded, so non-ASCII letters compare exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Returns a view into its argument, so the argument's storage must outlive the result.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A NUL ends the text it appears in.
std::u16string UpToNul(std::u16string_view s) {
  const auto nul = s.find(u'\0');
  return std::u16string(nul == s.npos ? s : s.substr(0, nul));
}

// A language file is read only when it is a regular file, by count and
// within the profile limit: a FIFO, a device or a folder is refused at once.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::string bytes;
  // Any read failure, including a file over kMaxProfileFileBytes, gives nullopt.
  if (ReadRegularFile(path, kMaxProfileFileBytes, &bytes) != FileError::None) return std::nullopt;
  return bytes;
}

}  // namespace

ProfileData ProfileData::Parse(std::string_view file_bytes) {
  ProfileData data;
  const std::u16string text = DecodeText(file_bytes);
  // Lines before the first section header belong to a section without a name.
  data.sections_.push_back(Section{});
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    std::u16string_view line = Trim(std::u16string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;

    // A "[" line without a closing "]" falls through and is read as a key. The name is everything
    // up to the last "]", untrimmed.
    if (line.front() == u'[') {
      const auto close = line.rfind(u']');
      if (close != line.npos && close > 0) {
        // A repeated section name adds another section, but FindSection returns only the first.
        data.sections_.push_back(Section{UpToNul(line.substr(1, close - 1)), {}});
        continue;
      }
    }
    Key key;
    const auto eq = line.find(u'=');
    // A line without "=" becomes a name with has_value false.
    if (eq == line.npos) {
      key.name = UpToNul(line);
    } else {
      key.name = UpToNul(Trim(line.substr(0, eq)));
      key.value = UpToNul(Trim(line.substr(eq + 1)));
      key.has_value = true;
    }
    // Keys before any header go to the unnamed section at index 0.
    data.sections_.back().keys.push_back(std::move(key));
  }
  return data;
}

std::optional<ProfileData> ProfileData::Load(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return Parse(*bytes);
}

const ProfileData::Section* ProfileData::FindSection(std::u16string_view name) const {
  // The first match wins; an empty name finds the unnamed leading section.
  for (const auto& s : sections_)
    if (EqualNoCase(s.name, name)) return &s;
  return nullptr;
}

std::vector<std::string> ProfileSectionEntries(const ProfileData& data, std::string_view section,
                                               std::size_t buffer_chars) {
  std::vector<std::string> entries;
  if (buffer_chars < 3) return entries;
  const std::u16string wanted = Utf8ToUtf16(section);
  const auto* sec = data.FindSection(Trim(wanted));
  if (!sec) return entries;

  // The buffer holds NUL-terminated entries and a final NUL. When they do not
  // all fit, the data is cut after buffer_chars - 2 characters and two NULs end it.
  const std::size_t room = buffer_chars - 2;
  std::size_t used = 0;
  for (const auto& key : sec->keys) {
    // Keys with neither a name nor a value (for example a line cut to nothing by a NUL) produce no
    // entry.
    if (key.name.empty() && !key.has_value) continue;
    if (!key.name.empty() && key.name.front() == u';') continue;
    std::u16string entry = key.name;
    if (key.has_value) {
      entry.push_back(u'=');
      entry += key.value;
    }
    // Each entry needs its length plus its NUL, and one more unit is kept for the final NUL. With
    // buffer_chars = 10, "ab=1" uses 5; "cd=22" needs 5 + 5 + 2 = 12 > 10, so it is cut to 8 - 5 =
    // 3 units, "cd=".
    if (used + entry.size() + 1 + 1 <= buffer_chars) {
      used += entry.size() + 1;
      entries.push_back(Utf16ToUtf8(entry));
      continue;
    }
    // Does not fit with its terminator and the final NUL: cut it.
    if (used < room) entries.push_back(Utf16ToUtf8(std::u16string_view(entry).substr(0, room - used)));
    break;
  }
  return entries;
}

std::vector<std::string> GetPrivateProfileSection(std::string_view section, const std::string& path,
                                                  std::size_t buffer_chars) {
  auto data = ProfileData::Load(path);
  if (!data) return {};
  return ProfileSectionEntries(*data, section, buffer_chars);
}

std::string ProfileString(const ProfileData& data, std::string_view section, std::string_view key,
                          std::string_view default_value, std::size_t buffer_chars) {
  if (buffer_chars == 0) return {};
  std::u16string value = Utf8ToUtf16(default_value);
  const std::u16string wanted_section = Utf8ToUtf16(section);
  const std::u16string wanted_key = Utf8ToUtf16(key);
  if (const auto* sec = data.FindSection(Trim(wanted_section))) {
    for (const auto& k : sec->keys) {
      if (!EqualNoCase(k.name, Trim(wanted_key))) continue;
      if (k.has_value) {
        value = k.value;
        // A value enclosed in matching double or single quotes loses them: 'x' becomes x.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
          value = value.substr(1, value.size() - 2);
      }
      break;
    }
  }
  // The result is cut to buffer_chars - 1 UTF-16 units, and this also applies to the default
  // value.
  if (value.size() > buffer_chars - 1) value.resize(buffer_chars - 1);
  return Utf16ToUtf8(value);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view default_value,
                                    const std::string& path, std::size_t buffer_chars) {
  auto data = ProfileData::Load(path);
  // An unreadable file still returns the default, truncated like any other value.
  if (!data) return ProfileString(ProfileData{}, section, key, default_value, buffer_chars);
  return ProfileString(*data, section, key, default_value, buffer_chars);
}

}  // namespace plat
