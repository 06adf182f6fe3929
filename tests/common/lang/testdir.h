// A temporary folder for one test, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

class TestDir {
 public:
  // mkdtemp replaces the XXXXXX in place. If it fails, path_ stays empty and the destructor
  // removes nothing.
  TestDir() {
    char tmpl[] = "/tmp/lang-test-XXXXXX";
    if (::mkdtemp(tmpl)) path_ = tmpl;
  }
  ~TestDir() {
    std::error_code ec;
    // Uses the error_code overload, so a failed removal does not throw out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

  // Writes a file (creating its folders).
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories((path_ / rel).parent_path());
    // Binary mode writes the bytes unchanged, so "\r\n" line ends reach the file as given.
    std::ofstream(path_ / rel, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Only builds the path under the test data folder; it does not check that the file exists.
inline std::string LangData(const std::string& rel) {
  return std::string(LANG_SOURCE_ROOT) + "/tests/data/lang/" + rel;
}
