/*
 * Compares composite formatting and plain number texts with fixed expectations, first under the
 * locale in force and then under one with a decimal comma. The last test repeats a few conversions
 * inside a fixture that changes the global locale and restores it, which shows that the output
 * does not depend on it.
 */
#include "core/text_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>

namespace Korvane {
namespace {

struct FormatCase {
  const char* format;
  FormatArgs args;
  const char* expected;
};

TEST(FormatCompositeTest, ExpandsPlaceholders) {
  // Reaches FormatArg through the HasToString constructor, which stores the returned text.
  struct Named {
    std::string ToString() const { return "named"; }
  };
  // 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit, "2.2". A
  // null argument gives empty text, which leaves two spaces before the "c".
  const std::vector<FormatCase> cases = {
      {"{0} failed: {1}", {"load", 42}, "load failed: 42"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{{literal}} {0}", {1}, "{literal} 1"},
      {"[{0,5}] [{0,-5}]", {"ab"}, "[   ab] [ab   ]"},
      {"{0:F1} {0:F0} {0:F}", {2.25}, "2.2 2 2.25"},
      {"{0:F1}", {-0.04}, "-0.0"},
      {"{0:F2}", {7}, "7.00"},
      {"{0:D3} {1:D3}", {7, -7}, "007 -007"},
      {"{0:X2} {0:x4} {1:X}", {255, -1}, "FF 00ff FFFFFFFF"},
      {"{0:N2}", {1234567.891}, "1,234,567.89"},
      {"{0:N0}", {-1234}, "-1,234"},
      {"{0:E2}", {12345.0}, "1.23E+004"},
      {"{0:F1}", {"text ignores formats"}, "text ignores formats"},
      {"{0} {1} {2} {3}", {true, false, nullptr, 'c'}, "True False  c"},
      {"{0}", {Named{}}, "named"},
      // Placeholders that name no argument or are malformed are kept as written.
      {"{2} {x} {0", {"a"}, "{2} {x} {0"},
      {"lone } brace", {}, "lone } brace"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatComposite(c.format, c.args), c.expected) << c.format;
  }
}

TEST(FormatCompositeTest, PlainNumberTexts) {
  // The large values sit around the switch to scientific layout: 123456789012345 has exponent 14,
  // below the limit of 15 for double, while 1e7f reaches the limit of 7 for float.
  const std::vector<std::pair<FormatArg, const char*>> cases = {
      {1.5, "1.5"},
      {0.1, "0.1"},
      {123.0, "123"},
      {-2.0, "-2"},
      {1e20, "1E+20"},
      {123456789012345.0, "123456789012345"},
      {1e-7, "1E-07"},
      {0.0001, "0.0001"},
      {0.1f, "0.1"},
      {1e7f, "1E+07"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::numeric_limits<long long>::min(), "-9223372036854775808"},
      {std::numeric_limits<unsigned long long>::max(), "18446744073709551615"},
  };
  for (const auto& [arg, expected] : cases) EXPECT_EQ(arg.ToString(), expected);
}

// A comma decimal point, as a German device would have.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds one character of value 3, meaning groups of three digits.
  std::string do_grouping() const override { return "\3"; }
};

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::locale::global(
        // The locale takes ownership of the facet and deletes it with the
        // last locale that uses it.
        std::locale(std::locale::classic(), std::make_unique<CommaDecimal>().release()));
    // setlocale returns null and changes nothing where the locale is not installed, so cLocale_
    // then stays empty.
    if (const char* name = std::setlocale(LC_ALL, "de_DE.UTF-8")) cLocale_ = name;
  }
  void TearDown() override {
    std::locale::global(previous_);
    std::setlocale(LC_ALL, "C");
  }
  std::locale previous_;
  std::string cLocale_;
};

TEST_F(CommaLocale, NumberTextsKeepTheDecimalPoint) {
  // Built after SetUp, so it picks up the simulated locale.
  std::ostringstream localised;
  localised << 1.5;
  ASSERT_EQ(localised.str(), "1,5");  // the simulated locale is in force

  EXPECT_EQ(FormatComposite("{0} {0:F1} {1:N1} {2}", {1.5, 1234.5, 0.25f}), "1.5 1.5 1,234.5 0.25");
  EXPECT_EQ(NumberToString(2.5), "2.5");
  EXPECT_EQ(FixedToString(3.14159, 3), "3.142");
}

}  // namespace
}  // namespace Korvane
