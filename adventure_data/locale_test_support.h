#pragma once
// For tests: a process locale with a decimal comma and dot grouping, in both
// the C library (printf, strtod) and the C++ global locale (streams), for as
// long as the object lives. Where no such locale is installed, one is built
// with localedef into a temporary folder once per process.

#include <clocale>
#include <cstdlib>
#include <locale>
#include <memory>
#include <string>

#include "testing/temp_dir.h"

namespace com::korvane::tools {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    previous_ = std::locale::global(
        std::locale(std::locale::classic(), std::make_unique<Comma>().release()));
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      static Korvane::testing::TempDir built;
      static const bool made = std::system(("localedef -i de_DE -f UTF-8 '" + built.str() +
                                            "/de_DE.UTF-8' >/dev/null 2>&1")
                                               .c_str()) == 0;
      if (made) {
        setenv("LOCPATH", built.str().c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
      }
    }
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::locale::global(previous_);
  }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // Whether the C library now writes numbers with a comma.
  bool Active() const { return std::localeconv()->decimal_point == std::string(","); }

 private:
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  std::locale previous_;
};

}  // namespace com::korvane::tools
