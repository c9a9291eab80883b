// Table texts read into dictionaries of texts, and live script tables copied
// into nested dictionaries.

#include "script_host/sharplua_table.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "script_host/lua_dictionary.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

using Pairs = std::map<std::string, std::string>;

// Three rows follow from one rule: a pair is added at each top-level comma and at the closing
// brace, even when its parts are empty. So "{}" gives one pair of empty texts, and "{1,2}", having
// no "=", leaves each text in the key. In "{a={x=1}" the nested scan runs from index 3 to the last
// brace at 7, so reading resumes past the end and no pair is added.
TEST(SharpluaTableTest, ParsesFlatAndNestedTableTexts) {
  const struct {
    const char* text;
    Pairs expected;
  } cases[] = {
      {"{a=1,b=2}", {{"a", "1"}, {"b", "2"}}},
      {"{a={x=1,y={z=2}},b=3}", {{"a", "{x=1,y={z=2}}"}, {"b", "3"}}},
      {"{}", {{"", ""}}},
      {"{1,2}", {{"1", ""}, {"2", ""}}},
      {"{ a = \"q\" ,b=[1]}", {{" a ", " \"q\" "}, {"b", "[1]"}}},  // nothing trimmed or unquoted
      {"{k{n}=v}", {{"k", "{n}v"}}},                              // a brace while the key is read joins the value
      {"{a={x=1}", {}},  // the nested part takes the closing brace: no pair
  };
  for (const auto& c : cases) {
    // A fresh object for each row: on a shared one the repeated "a" and "b" would throw.
    SharpLua::SharpluaTable t;
    EXPECT_EQ(t.Parse(c.text), c.expected) << c.text;
    // Text() keeps the whole input, outer braces included.
    EXPECT_EQ(t.Text(), c.text);
  }
}

TEST(SharpluaTableTest, PairsGatherAcrossParsesAndARepeatedKeyFails) {
  SharpLua::SharpluaTable t;
  t.Parse("{a=1}");
  EXPECT_EQ(t.Parse("{b=2}"), (Pairs{{"a", "1"}, {"b", "2"}}));
  // The comma after "c=3" stores c, the one after "a=4" throws, and d is never reached.
  EXPECT_THROW(t.Parse("{c=3,a=4,d=5}"), std::invalid_argument);
  EXPECT_EQ(t.Dictionary(), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}})) << "pairs before the failure stay";

  SharpLua::SharpluaTable twice;
  // Both nested parts go to the value while the key stays empty. The comma stores "" with "{a=1}",
  // then the closing brace tries "" again and throws.
  EXPECT_THROW(twice.Parse("{{a=1},{b=2}}"), std::invalid_argument);
  EXPECT_EQ(twice.Dictionary(), (Pairs{{"", "{a=1}"}}));
}

// An empty text has neither brace but reports the opening one, because that check runs first.
TEST(SharpluaTableTest, MalformedTextsFailWithTheirMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a=1}", "Parse failure， format error(Must begin with {)"},
      {"{a=1", "Parse failure， format error(Must end with})"},
      {"", "Parse failure， format error(Must begin with {)"},
  };
  for (const auto& c : cases) {
    SharpLua::SharpluaTable t;
    try {
      t.Parse(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Both brace checks come before the first Add, so a rejected text leaves no pairs.
    EXPECT_TRUE(t.Dictionary().empty());
  }
}

TEST(SharpluaTableTest, AnUnbalancedNestedPartStillEnds) {
  SharpLua::SharpluaTable t;
  // Each step moves forward, so even a brace that never closes ends the parse.
  EXPECT_NO_THROW(t.Parse("{a={{x}"));
  // The scans from the first two nested braces find no balance, so each moves on by one. The third
  // matches the final "}", which ends the text without adding a pair, as in the text above.
  EXPECT_NO_THROW(t.Parse("{b={{{}"));
}

class LuaDictionaryTest : public testing::LuaTest {
 protected:
  // Asking for a LuaRef rather than a table lets an expression such as 5 through as well.
  std::string Print(const std::string& expr) {
    return LuaDictionary(state.Load("return " + expr).Call<Lua::LuaRef>()).ToString();
  }
};

TEST_F(LuaDictionaryTest, CopiesNestedTablesWithTextKeys) {
  auto ref = state.Load("return {name = 'Ann', [1] = 10, [2.5] = true, [true] = 'yes', sub = {x = 1}, f = print}")
                 .Call<Lua::LuaRef>();
  LuaDictionary d(ref);
  // The lines below dereference d.dict, so a null one has to stop the test here.
  ASSERT_TRUE(d.dict);
  EXPECT_EQ(d.dict->size(), 6u);
  EXPECT_EQ(std::get<std::string>(*d.dict->Find("name")), "Ann");
  // A key that is not text is found by its text form: 1 as "1", 2.5 as "2.5", true as "True".
  EXPECT_EQ(std::get<double>(*d.dict->Find("1")), 10);
  EXPECT_EQ(std::get<bool>(*d.dict->Find("2.5")), true);
  EXPECT_EQ(std::get<std::string>(*d.dict->Find("True")), "yes");
  const auto& sub = std::get<std::shared_ptr<LuaDictionary::Dict>>(*d.dict->Find("sub"));
  EXPECT_EQ(std::get<double>(*sub->Find("x")), 1);
  EXPECT_EQ(LuaDictionary::ValueText(*d.dict->Find("f")), "function");
}

TEST_F(LuaDictionaryTest, PrintsPairsAndInlinesNestedDictionaries) {
  EXPECT_EQ(Print("{a = 1}"), "a:1,\n");
  // Lua gives the unnamed element index 1, which becomes the printed key.
  EXPECT_EQ(Print("{0.25}"), "1:0.25,\n");
  // A nested dictionary prints its own pairs in its key's place, in the
  // order of the table's traversal.
  const std::string nested = Print("{a = {b = 'x', c = false}}");
  EXPECT_TRUE(nested == "b:x,\nc:False,\n" || nested == "c:False,\nb:x,\n") << nested;
  EXPECT_EQ(Print("{e = {}}"), "") << "an empty nested table prints as nothing";
  EXPECT_EQ(Print("{}"), "");
  // A missing dictionary prints this fixed text, which tells it apart from an empty one.
  EXPECT_EQ(LuaDictionary::Dict2String(nullptr), "xxxxxxx");
  EXPECT_EQ(Print("5"), "xxxxxxx") << "a value that is not a table gives no dictionary";
}

TEST_F(LuaDictionaryTest, RepeatedKeyTextsFailAndSelfContainingTablesEnd) {
  // Number 1 and string '1' are different keys to Lua, but both become the text "1".
  EXPECT_THROW(LuaDictionary(state.Load("return {[1] = 'n', ['1'] = 's'}").Call<Lua::LuaRef>()),
               std::invalid_argument);
  auto loop = state.Load("local t = {name = 'root', child = {}} t.self = t t.child.up = t return t").Call<Lua::LuaRef>();
  LuaDictionary d(loop);
  ASSERT_TRUE(d.dict);
  EXPECT_EQ(d.dict->Find("self"), nullptr) << "a table met again inside itself is left out";
  const auto& child = std::get<std::shared_ptr<LuaDictionary::Dict>>(*d.dict->Find("child"));
  // The cycle back through child.up is one level deeper than self and is cut in the same way.
  EXPECT_TRUE(child->empty());
  // No table repeats in this chain of 1000, so cutting cycles cannot end the copy; the nesting
  // depth itself has to raise the error.
  EXPECT_THROW(LuaDictionary(state.Load("local t = {} local c = t for i = 1, 1000 do c.n = {} c = c.n end return t")
                                 .Call<Lua::LuaRef>()),
               std::runtime_error);
}

}  // namespace
}  // namespace Korvane
