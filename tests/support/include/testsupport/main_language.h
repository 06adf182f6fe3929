// A language of a test's own as the process-wide language table
// (GetLanguageString) for as long as the object lives: a language file of the
// given entries, loaded over the built-in file at `default_path` (when given)
// as a program loads a chosen language. Afterwards no table is registered.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/lang/langtable.h"

namespace testsupport {

class MainLanguage {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  explicit MainLanguage(const Entries& entries, const std::string& default_path = std::string()) {
    const char* tmp = ::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brisolt-lang-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) return;
    dir_ = dir;
    file_ = dir_ + "/test.lug";
    std::string bytes = "[App]\r\n8888=Test\r\n";
    for (const auto& [k, v] : entries) bytes += k + "=" + v + "\r\n";
    if (std::FILE* f = std::fopen(file_.c_str(), "wb")) {
      ok_ = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
      ok_ = std::fclose(f) == 0 && ok_;
    }
    if (!default_path.empty()) table_.SetDefaultFilePath(default_path);
    table_.FindLanguageFiles(dir_ + "/");
    ok_ = ok_ && table_.GetLanguageFileCount() == 1;
    table_.SetCurrentIndex(0);
    table_.Load();
    SetMainLanguageTable(&table_);
  }
  ~MainLanguage() {
    SetMainLanguageTable(nullptr);
    if (!file_.empty()) ::unlink(file_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  MainLanguage(const MainLanguage&) = delete;
  MainLanguage& operator=(const MainLanguage&) = delete;

  // False when the file could not be written or was not found.
  bool Ok() const { return ok_; }
  const CLanguageTable& Table() const { return table_; }

 private:
  std::string dir_, file_;
  bool ok_ = false;
  CLanguageTable table_;
};

}  // namespace testsupport
