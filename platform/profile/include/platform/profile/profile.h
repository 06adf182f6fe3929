// Private-profile (INI) files as the original platform reads them, the
// per-user temporary folder, and resources embedded in the program.
//
// Text encodings of profile files (decided from the bytes, in this order):
//   - UTF-16 LE or BE with a byte-order mark (FF FE / FE FF); an odd last
//     byte is dropped, an unpaired surrogate becomes U+FFFD;
//   - UTF-8 with a byte-order mark (EF BB BF); invalid sequences become
//     U+FFFD;
//   - without a mark: UTF-8 when the whole file is valid UTF-8, otherwise
//     the ANSI code page, which is Latin-1 here (every byte one character).
// Everything returned is UTF-8.
//
// Reading rules (those of GetPrivateProfileSectionW / GetPrivateProfileStringW):
//   - lines end at CR or LF; leading and trailing white space of a line is
//     ignored, empty lines are skipped;
//   - "[name]" starts a section (the name is what lies between "[" and the
//     last "]"); section and key names compare without regard to ASCII case;
//     the first section of a name is the one read;
//   - a line is split at its first "="; white space before the "=" and after
//     it is dropped; a line without "=" is a key without a value;
//   - lines whose key starts with ";" are comments;
//   - a NUL character ends the key or value it appears in;
//   - lengths and buffer sizes count UTF-16 code units, as the platform's
//     wide-character functions do.
//
// Rules: profile (INI) reading for language files, embedded resources by
// name, and `WriteUserTempFile`.
// What holds: a byte-order mark decides the encoding, else valid UTF-8 is
// UTF-8, else Latin-1; lengths count UTF-16 units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 / UTF-16 conversions (Utf8ToUtf16, Utf16ToUtf8, Utf16Length,
// Utf8PrefixUtf16Units) the readers use, one broken-sequence rule for all.
#include "platform/text/text.h"

namespace plat {

enum class TextEncoding { Utf8, Utf8Bom, Latin1, Utf16Le, Utf16Be };

// Decodes the bytes of a text file into UTF-16 following the rules above.
std::u16string DecodeText(std::string_view bytes, TextEncoding* detected = nullptr);

// Files larger than this are not read (the reading functions treat them as
// unreadable).
inline constexpr std::size_t kMaxProfileFileBytes = 64u << 20;

// One parsed profile file.
class ProfileData {
 public:
  struct Key {
    std::u16string name;
    std::u16string value;
    bool has_value = false;  // the line had an "="
  };
  struct Section {
    std::u16string name;
    std::vector<Key> keys;
  };

  ProfileData() = default;
  static ProfileData Parse(std::string_view file_bytes);
  // Reads and parses a file; nullopt when it cannot be read.
  static std::optional<ProfileData> Load(const std::string& path);

  const std::vector<Section>& sections() const { return sections_; }
  const Section* FindSection(std::u16string_view name) const;

 private:
  std::vector<Section> sections_;
};

// The entries of a section ("key=value", or the key alone for a line without
// "=") as a buffer of buffer_chars characters receives them: when they do not
// all fit, the data is cut after buffer_chars - 2 characters and the last
// entry is the cut one. A missing section, a missing or unreadable file or a
// buffer of fewer than 3 characters gives no entries.
std::vector<std::string> ProfileSectionEntries(const ProfileData& data, std::string_view section,
                                               std::size_t buffer_chars);
std::vector<std::string> GetPrivateProfileSection(std::string_view section, const std::string& path,
                                                  std::size_t buffer_chars);

// The value of a key as a buffer of buffer_chars characters receives it (at
// most buffer_chars - 1 characters); a value enclosed in double quotes loses
// them. The default when the section, the key or its "=" is missing, or when
// the file cannot be read.
std::string ProfileString(const ProfileData& data, std::string_view section, std::string_view key,
                          std::string_view default_value, std::size_t buffer_chars);
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view default_value,
                                    const std::string& path, std::size_t buffer_chars);

// ---- per-user temporary folder ----------------------------------------------
//
// The folder is $XDG_RUNTIME_DIR when it is an absolute path to a directory
// (not a link) owned by the user with no access for group or others;
// otherwise the folder <cache>/<app>, where <cache> is $XDG_CACHE_HOME (when
// absolute) or $HOME/.cache. The cache folders are created with mode 0700
// when missing; <app> must be a directory (not a link) owned by the user with
// no group or other access, else the folder is refused.
//
// Writes `bytes` to the file `file_name` in that folder: an existing file of
// that name is removed first, the new file is created exclusively (mode
// 0600, never through a link) and written whole. Returns the full path, or
// an empty text when anything fails (nothing is left behind then).
std::string WriteUserTempFile(std::string_view app, std::string_view file_name, std::span<const unsigned char> bytes);

// The folder of the running program (without a trailing "/"), empty when it
// cannot be found.
std::string ProgramDirectory();

// ---- resources embedded in the program ---------------------------------------
//
// A program registers its resources (type, numeric identifier, bytes) at
// start-up; FindResource/LoadResource look them up. The bytes must outlive
// the registration (they are normally static arrays). Thread-safe.
void RegisterResource(std::string_view type, int id, std::span<const unsigned char> bytes);
void UnregisterResource(std::string_view type, int id);
// nullopt when no resource of that type and identifier is registered.
std::optional<std::span<const unsigned char>> FindResource(std::string_view type, int id);

}  // namespace plat
