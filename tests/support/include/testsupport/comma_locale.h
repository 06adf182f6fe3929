// A desktop locale whose decimal point is a comma, switched on for one test.
//
//   ScopedCommaLocale comma;
//   if (!comma) GTEST_SKIP() << ScopedCommaLocale::kMissing;
//   ... code under test sees a comma-decimal process and thread locale ...
//
// The process-wide locale (every category: glibc leaks a little on mixed
// ones) and the calling thread's locale are both switched; the destructor
// restores exactly what it found, whatever that was.
#pragma once

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <string>

namespace testsupport {

class ScopedCommaLocale {
 public:
  static constexpr const char* kMissing =
      "no comma-decimal locale installed (scripts/setup-deps.sh generates de_DE.UTF-8)";

  ScopedCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                             "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8"}) {
      locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
      if (loc == static_cast<locale_t>(nullptr)) continue;
      if (!HasDecimalComma(loc)) {
        freelocale(loc);
        continue;
      }
      const char* current = std::setlocale(LC_ALL, nullptr);
      savedProcess_ = current ? current : "C";
      if (std::setlocale(LC_ALL, name) == nullptr) {
        freelocale(loc);
        continue;
      }
      locale_ = loc;
      savedThread_ = uselocale(loc);
      name_ = name;
      return;
    }
  }
  ~ScopedCommaLocale() {
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    uselocale(savedThread_);
    freelocale(locale_);
    std::setlocale(LC_ALL, savedProcess_.c_str());
  }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  explicit operator bool() const { return locale_ != static_cast<locale_t>(nullptr); }
  const std::string& name() const { return name_; }

  // True when this locale prints 1.5 as "1,5".
  static bool HasDecimalComma(locale_t loc) {
    const locale_t old = uselocale(loc);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    uselocale(old);
    return std::string(buf) == "1,5";
  }

 private:
  locale_t locale_ = static_cast<locale_t>(nullptr);
  locale_t savedThread_ = static_cast<locale_t>(nullptr);
  std::string savedProcess_;
  std::string name_;
};

}  // namespace testsupport
