// Reads the "App" section of a language file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CIniReader {
 public:
  static constexpr std::size_t kSectionBufferChars = 18000;  // whole section
  static constexpr std::size_t kEntryBufferChars = 800;      // one entry
  static constexpr std::size_t kNameBufferChars = 260;       // the language name

  explicit CIniReader(std::string path) : path_(std::move(path)) {}

  // The "App" key "8888" (the language's display name), at most 259
  // characters; empty when absent or when the file cannot be read.
  std::string ReadLanguageName() const;

  // Appends the keys and values of the "App" section in file order: the
  // section as a buffer of 18000 characters holds it, each entry cut after
  // 799 characters and split at its first "=" (an entry without "=" gives an
  // empty key and the whole entry as value). Returns the number of keys.
  // A missing or unreadable file appends nothing.
  int ReadSection(std::vector<std::string>& keys, std::vector<std::string>& values) const;

  // The same for the bytes of a file.
  static int ReadSectionFromBytes(std::string_view file_bytes, std::vector<std::string>& keys,
                                  std::vector<std::string>& values);

  // Splits section entries as ReadSection does.
  static int SplitEntries(const std::vector<std::string>& entries, std::vector<std::string>& keys,
                          std::vector<std::string>& values);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
