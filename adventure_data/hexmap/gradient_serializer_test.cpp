/*
 * Pins the text form of a gradient in both directions, along with what the reader skips and what
 * it refuses. The tests go from a fixed example through a round trip to malformed texts, then to
 * the colour parser alone. Key counts and component values show exactly how much of a bad text was
 * kept.
 */
#include "adventure_data/hexmap/gradient_serializer.h"

#include <gtest/gtest.h>

#include "adventure_data/locale_test_support.h"

namespace VirEraZiduvo {
namespace {

using engine::Color;
using engine::Gradient;

constexpr const char* kExample =
    "RGBA(1.000, 0.000, 0.000, 1.000)&0.000|RGBA(0.000, 0.000, 1.000, 1.000)&1.000|\n"
    "1.0000&0.000|0.5000&1.000|";

void ExpectColor(const Color& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
  EXPECT_FLOAT_EQ(c.a, a);
}

TEST(GradientTextTest, ExampleBothWaysWhateverTheLocale) {
  // Stays in force to the end of the test, so both the writing and the reading run under a comma
  // locale.
  com::korvane::tools::CommaDecimalLocale comma;
  Gradient g;
  g.SetKeys({{Color(1, 0, 0, 1), 0}, {Color(0, 0, 1, 1), 1}}, {{1, 0}, {0.5f, 1}});
  EXPECT_EQ(a_GradientSerializer::Serialize(g), kExample);

  std::optional<Gradient> back;
  ASSERT_TRUE(a_GradientSerializer::Deserialize(kExample, back));
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->colorKeys().size(), 2u);
  ExpectColor(back->colorKeys()[0].color, 1, 0, 0, 1.0f / 255);
  ExpectColor(back->colorKeys()[1].color, 0, 0, 1, 1.0f / 255);
  EXPECT_EQ(back->colorKeys()[1].time, 1.0f);
  ASSERT_EQ(back->alphaKeys().size(), 2u);
  EXPECT_EQ(back->alphaKeys()[1].alpha, 0.5f);
  EXPECT_EQ(back->alphaKeys()[1].time, 1.0f);
}

TEST(GradientTextTest, OneKeyRoundTrip) {
  Gradient g;
  // The values fit the written decimals, three for colours and times and four for the alpha
  // 0.3333, so apart from the colour's alpha the round trip loses nothing.
  g.SetKeys({{Color(0.25f, 0.5f, 0.75f, 1), 0.125f}}, {{0.3333f, 0.5f}});
  const std::string text = a_GradientSerializer::Serialize(g);
  EXPECT_EQ(text, "RGBA(0.250, 0.500, 0.750, 1.000)&0.125|\n0.3333&0.500|");
  std::optional<Gradient> back;
  ASSERT_TRUE(a_GradientSerializer::Deserialize(text, back));
  ASSERT_EQ(back->colorKeys().size(), 1u);
  ExpectColor(back->colorKeys()[0].color, 0.25f, 0.5f, 0.75f, 1.0f / 255);
  EXPECT_EQ(back->colorKeys()[0].time, 0.125f);
  ASSERT_EQ(back->alphaKeys().size(), 1u);
  EXPECT_EQ(back->alphaKeys()[0].alpha, 0.3333f);
}

TEST(GradientTextTest, MalformedTexts) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t colours, alphas;
  };
  // Rows with ok set show items being skipped without failing the text. The last row has a second
  // "&" with a tail, blanks around numbers and a third line, and still yields one key of each
  // kind.
  const Case cases[] = {
      {"", false, 0, 0},
      {"RGBA(1, 0, 0, 1)&0|", false, 0, 0},                    // no "\n"
      {"RGBA(1, 0, 0, 1)&0\n1&0|", false, 0, 0},               // colour line without "|"
      {"RGBA(1, 0, 0, 1)&0|\n1&0", false, 0, 0},               // alpha line without "|"
      {"RGBA(1.000, 0.000, 0.000)&0.000|\n1&0|", true, 0, 1},  // three components
      {"RGBA(1, 0, 0, 1)|RGBA(1, 0, 0, 1)&x|\n1|a&0|1&b|", true, 0, 0},
      {"RGBA(1, 0, 0, 1)&0&9|\n 0.5 & 1 |\nignored", true, 1, 1},
  };
  for (const Case& c : cases) {
    // Starts with a gradient in place, so a failing text has to clear it and not merely leave it
    // alone.
    std::optional<Gradient> g = Gradient();
    EXPECT_EQ(a_GradientSerializer::Deserialize(c.text, g), c.ok) << c.text;
    EXPECT_EQ(g.has_value(), c.ok) << c.text;
    if (g) {
      EXPECT_EQ(g->colorKeys().size(), c.colours) << c.text;
      EXPECT_EQ(g->alphaKeys().size(), c.alphas) << c.text;
    }
  }
}

TEST(GradientTextTest, ParseColor) {
  Color c;
  ASSERT_TRUE(a_GradientSerializer::TryParseColor("0.5, 0.25, 1, 255", c));
  ExpectColor(c, 0.5f, 0.25f, 1, 1);
  EXPECT_FALSE(a_GradientSerializer::TryParseColor("RGBA(1, 2, 3)", c));
  // Three numbers fail the count test before any component is read, so the colour stays white.
  ExpectColor(c, 1, 1, 1, 1);
  EXPECT_FALSE(a_GradientSerializer::TryParseColor("0.5, x, 1, 255", c));
  ExpectColor(c, 0.5f, 0, 1, 1);
  // A decimal comma acts as a separator: the text splits into six pieces, and exactly four are
  // required.
  EXPECT_FALSE(a_GradientSerializer::TryParseColor("0,5, 1, 1, 1, 1", c));
}

}  // namespace
}  // namespace VirEraZiduvo
