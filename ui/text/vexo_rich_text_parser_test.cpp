/*
 * Checks the parser through the plain data it returns: the text with its added line feed, the mask
 * numbers, the arguments by tag start and the picture list. The fixture supplies the path formats;
 * a test then parses a literal and compares the marks with numbers worked out by hand as code plus
 * tag length. Tags too long for that sum are read through Block() instead.
 */
#include "ui/text/vexo_rich_text_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Korvane {
namespace {

using P = VexoRichTextParser;

// The non-zero mask entries as (index, value).
std::vector<std::pair<int, int>> Marks(const P::Result& r) {
  // The walk goes up by index, so expected lists must be written in text order.
  std::vector<std::pair<int, int>> out;
  for (std::size_t i = 0; i < r.mask.size(); ++i)
    if (r.mask[i] != 0) out.emplace_back(static_cast<int>(i), r.mask[i]);
  return out;
}

class ParserTest : public ::testing::Test {
 protected:
  ParserTest() {
    parser.formats.emotePngPathFormat = "Emote/{0}.png";
    parser.formats.animEmotePrefabPathFormat = "AnimEmote/{0}.prefab";
    parser.formats.cIconPngPathFormat = "Icon/{0}.png";
  }
  P parser;
};

TEST_F(ParserTest, MasksAndArguments) {
  using Marked = std::vector<std::pair<int, int>>;
  // The first bold pair reads as 20700 + 3 at unit 1 and 20800 + 4 at unit 5. The colour rows show
  // that the hash sign is optional and counts towards the length, giving 15 units with it and 14
  // without.
  struct Case {
    std::u16string text;
    Marked marks;
  } cases[] = {
      {u"a<r>b", {}},
      {u"x<b>y</b>", {{1, 20703}, {5, 20804}}},
      {u"<color=#ff0000>", {{0, 20015}}},
      {u"<color=ff0000>", {{0, 20014}}},
      {u"<color=#ff00008>", {{0, 20016}}},
      {u"<color=#ff000>", {}},  // five digits
      {u"<emote=12>", {}},
      {u"<i></i><u></u><d></d><size=30></size>",
       {{0, 20903},
        {3, 21004},
        {7, 20203},
        {10, 20604},
        {14, 21303},
        {17, 21404},
        {21, 21109},
        {30, 21207}}},
      {u"<url=a\nb>go</url>", {{0, 20109}, {11, 20306}}},  // a link argument may hold a line feed
      {u"<color=#ff0000>x</color>", {{0, 20015}, {16, 20408}}},
  };
  for (const auto& c : cases) {
    const auto r = parser.Parse(c.text, true);
    // The case texts are ASCII, so narrowing them for the failure message loses nothing.
    EXPECT_EQ(Marks(r), c.marks) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(r.mask.size(), r.text.size());
  }
  auto r = parser.Parse(u"a<r>b", true);
  EXPECT_EQ(r.text, u"a\nb\n");
  r = parser.Parse(u"<color=#ff0000>", true);
  EXPECT_EQ(r.parms.at(0), u"ff0000");
  r = parser.Parse(u"x<b>", true);
  EXPECT_EQ(r.parms.at(1), u"<b>");  // a tag without a group keeps its own text
}

TEST_F(ParserTest, EmotesIconsAndPictures) {
  auto r = parser.Parse(u"<emote=012><emote=512><emote=012>", true);
  // The mask gives 512 the same 10000 + 11 as the others; that it is animated shows in its asset
  // code, 10100. The repeated 012 is listed once.
  EXPECT_EQ(Marks(r), (std::vector<std::pair<int, int>>{{0, 10011}, {11, 10011}, {22, 10011}}));
  EXPECT_EQ(r.preLoadAsset, (std::vector<std::pair<std::string, int>>{
                                {"Emote/012.png", 10000}, {"AnimEmote/512.prefab", 10100}}));
  // The greedy argument swallows the later tag, which is still marked.
  r = parser.Parse(u"<icon=a><b>x", true);
  EXPECT_EQ(Marks(r), (std::vector<std::pair<int, int>>{{0, 10311}, {8, 20703}}));
  EXPECT_EQ(r.parms.at(0), u"a><b");
  EXPECT_EQ(r.preLoadAsset, (std::vector<std::pair<std::string, int>>{{"Icon/a><b.png", 10300}}));
  r = parser.Parse(u"<res=UI/a.png>", true);
  EXPECT_EQ(r.preLoadAsset, (std::vector<std::pair<std::string, int>>{{"UI/a.png", 10200}}));
  // These four numbers sit at the edges of the two ranges, 1 to 499 and 500 to 999.
  EXPECT_EQ(P::GetEmoteType(0), P::RICHTEXT_UNKNOWN);
  EXPECT_EQ(P::GetEmoteType(499), 10000);
  EXPECT_EQ(P::GetEmoteType(500), 10100);
  EXPECT_EQ(P::GetEmoteType(1000), P::RICHTEXT_UNKNOWN);
  EXPECT_TRUE(P::IsPunctuation(u'，'));
  EXPECT_FALSE(P::IsPunctuation(u'a'));
}

TEST_F(ParserTest, PicturePathsThatLeaveTheAssetRootAreRefused) {
  for (const char16_t* path :
       {u"../x.png", u"UI/../../x.png", u"/etc/x.png", u"C:/x.png", u"a\\..\\x.png"}) {
    const auto r = parser.Parse(std::u16string(u"<res=") + path + u">", true);
    EXPECT_TRUE(r.preLoadAsset.empty());
    // A zero mask entry means plain text, so a refused tag stays visible.
    EXPECT_EQ(r.mask[0], 0);
  }
  // Here the dots merely begin a longer segment name, which is allowed.
  EXPECT_TRUE(P::IsSafeAssetPath("UI/..x/a.png"));
}

TEST_F(ParserTest, RichTextOffMarksNothing) {
  const auto r = parser.Parse(u"a<r><b>", false);
  EXPECT_EQ(r.text, u"a<r><b>\n");
  EXPECT_TRUE(Marks(r).empty());
}

TEST_F(ParserTest, LongTagsKeepTheirCodeAndLength) {
  // The tag is 5 + 144 + 1 = 150 units. A plain sum, 20100 + 150 = 20250, would read as an
  // underline of 50 units, so the length has to come from longLengths. The end tag starts at 150 +
  // 2 = 152.
  const std::u16string arg(144, u'x');
  const auto r = parser.Parse(u"<url=" + arg + u">go</url>", true);
  int code = 0, length = 0;
  P::Block(r, 0, code, length);
  EXPECT_EQ(code, P::RICHTEXT_LINK_BASE);
  EXPECT_EQ(length, 150);
  EXPECT_EQ(r.parms.at(0), arg);
  P::Block(r, 152, code, length);
  EXPECT_EQ(code, P::RICHTEXT_LINK_END);
  EXPECT_EQ(length, 6);
}

TEST_F(ParserTest, AHundredThousandUnitsParse) {
  std::u16string text;
  while (text.size() < 100000) text += u"<icon=aaaaaaaaaaaaaaaaaaaaaaaa <b>";
  const auto r = parser.Parse(text, true);
  // The division drops the length part: a long icon tag is marked 10399, which gives 10300. The
  // greedy argument runs to the last bracket, so the first tag spans the whole input.
  EXPECT_EQ(r.mask[0] / 100 * 100, P::RICHTEXT_CICON_BASE);
  int code = 0, length = 0;
  P::Block(r, 0, code, length);
  EXPECT_EQ(length, static_cast<int>(text.size()));
}

}  // namespace
}  // namespace Korvane
