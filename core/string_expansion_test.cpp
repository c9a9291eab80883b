/*
 * Checks the affix tests, the text hash and the invariant number parsing against tables of inputs
 * and expected results. The affix and hash tables go through both the UTF-8 and the UTF-16
 * overloads, with ToUtf16 supplying the second form, so the two cannot drift apart on these texts.
 * The number tests use a fixture that replaces the process-wide locales before the body runs and
 * restores them afterwards, because a parser that consults the locale would pass unnoticed under
 * the classic one.
 */
#include "core/string_expansion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Korvane::Core::Runtime {
namespace {

struct AffixCase {
  const char* str;
  const char* value;
  bool starts;
  bool ends;
};

// The relation holds in either direction, so "Asse" and "Assets/" match whichever comes first. An
// empty text is both prefix and suffix of any other, hence true twice in those rows.
TEST(StringExpansionTest, SymmetricPrefixAndSuffixTests) {
  const AffixCase cases[] = {
      {"Assets/Lua/Main.lua", "Assets/Lua", true, false},
      {"Asse", "Assets/", true, false},
      {"Assets/", "Asse", true, false},
      {"abc", "xbc", false, false},
      {"abc", "abx", false, false},
      {"lua", ".lua", false, true},
      {"a.lua", ".lua", false, true},
      {".lua", "a.lua", false, true},
      {"a.lua", "b.lub", false, false},
      {"", "anything", true, true},
      {"anything", "", true, true},
      {"", "", true, true},
      {"same", "same", true, true},
      {"Lua", "lua", false, false},
      {"bc", "abc", false, true},
      {"ab", "abc", true, false},
      // Multi-byte texts compare per code point, not by partial bytes.
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", true, true},
      {"\xC3\xA9", "\xC3\xAA", false, false},
  };
  for (const AffixCase& c : cases) {
    EXPECT_EQ(StringExpansion::BetterStartsWith(c.str, c.value), c.starts)
        << "'" << c.str << "' starts '" << c.value << "'";
    EXPECT_EQ(StringExpansion::BetterEndsWith(c.str, c.value), c.ends)
        << "'" << c.str << "' ends '" << c.value << "'";
    // The temporaries from ToUtf16 live until the comparison ends, so the views made from them
    // stay valid during the call.
    EXPECT_EQ(StringExpansion::BetterStartsWith(StringExpansion::ToUtf16(c.str),
                                                StringExpansion::ToUtf16(c.value)),
              c.starts);
    EXPECT_EQ(StringExpansion::BetterEndsWith(StringExpansion::ToUtf16(c.str),
                                              StringExpansion::ToUtf16(c.value)),
              c.ends);
  }
}

// For "abc" the steps are 97, then 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354. The surrogate
// pair gives 55357 * 31 + 56832 = 1772899.
TEST(StringExpansionTest, TextHashRunsOverUtf16CodeUnits) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"", 0},
      {"abc", 96354},
      // Wraps past 2^31 and reads as signed.
      {"http://127.0.0.1:8080/android/1.0.1/AssetBundles/lua/lua.pavrel.bytes", -193449757},
      {"zzzzzzzzzzzzzzzz", -509494784},
      // Two BMP units, 0x4E2D and 0x6587.
      {"\xE4\xB8\xAD\xE6\x96\x87", 646394},
      // U+1F600 counts as its surrogate pair D83D DE00.
      {"\xF0\x9F\x98\x80", 1772899},
      // A stray byte counts as one U+FFFD.
      {"a\xFF", 'a' * 31 + 0xFFFD},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(StringExpansion::TextHash(text), expected) << text;
    EXPECT_EQ(Korvane::TextHash(text), expected) << text;
    EXPECT_EQ(StringExpansion::TextHash(StringExpansion::ToUtf16(text)), expected) << text;
  }
  EXPECT_EQ(StringExpansion::ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
}

// Grouping keeps its default of none, so a stream reads "1,5" as 1.5.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

class InvariantNumbers : public ::testing::Test {
 protected:
  // A locale built from a single facet has no name, so installing it globally leaves the C locale
  // alone. That is why setlocale is called separately.
  void SetUp() override {
    // The locale owns the facet from here on.
    previous_ = std::locale::global(
        std::locale(std::locale::classic(), std::make_unique<CommaDecimal>().release()));
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // only where the machine has it
  }
  // Restoring a named locale also sets the C locale, so the explicit "C" comes last and decides
  // the final state.
  void TearDown() override {
    std::locale::global(previous_);
    std::setlocale(LC_ALL, "C");
  }
  std::locale previous_;
};

// The stream takes the global locale when it is constructed, which is after SetUp. ASSERT ends the
// test here if the simulation failed, since the checks below would then prove nothing.
TEST_F(InvariantNumbers, ParseWithADecimalPointWhateverTheLocale) {
  std::istringstream localised("1,5");
  double viaStream = 0;
  localised >> viaStream;
  ASSERT_EQ(viaStream, 1.5);  // the simulated locale is in force

  const std::pair<const char*, float> floats[] = {
      {"1.5", 1.5f},  {"  -2.25 ", -2.25f}, {"+3", 3.0f},   {".5", 0.5f},
      {"1e3", 1000.0f}, {"1,000.5", 1000.5f}, {"-0", -0.0f}, {"1e-50", 0.0f},
  };
  for (const auto& [text, expected] : floats) {
    EXPECT_EQ(StringExpansion::ParseInvariantFloat(text), expected) << text;
  }
  // NaN is unequal to itself, so it cannot go in the table above.
  EXPECT_TRUE(std::isinf(StringExpansion::ParseInvariantFloat("-Infinity")));
  EXPECT_TRUE(std::isnan(StringExpansion::ParseInvariantFloat("NaN")));
  for (const char* bad : {"", "1,5x", "abc", "1.5.5", "--1", "1-", "inf", ",5"}) {
    EXPECT_THROW(StringExpansion::ParseInvariantFloat(bad), std::invalid_argument) << bad;
  }
  EXPECT_THROW(StringExpansion::ParseInvariantFloat("1e40"), std::out_of_range);

  EXPECT_EQ(StringExpansion::ParseInvariantInt("42"), 42);
  EXPECT_EQ(StringExpansion::ParseInvariantInt(" -2147483648 "), INT32_MIN);
  EXPECT_EQ(StringExpansion::ParseInvariantInt("+7"), 7);
  for (const char* bad : {"", "1.0", "1,000", "0x10", "- 1", "12a"}) {
    EXPECT_THROW(StringExpansion::ParseInvariantInt(bad), std::invalid_argument) << bad;
  }
  // The first value is one past the int maximum; the second exceeds 64 bits too, so overflow of a
  // wider intermediate must also be reported as out of range.
  EXPECT_THROW(StringExpansion::ParseInvariantInt("2147483648"), std::out_of_range);
  EXPECT_THROW(StringExpansion::ParseInvariantInt("99999999999999999999"), std::out_of_range);
}

}  // namespace
}  // namespace Korvane::Core::Runtime
