/*
 * Checks the depth limit, the refusal messages and the member order of both parse functions. The
 * generated texts sit exactly at the limit, one level above it and far beyond it.
 */
#include "engine/runtime/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Arrays(2) gives [[]].
std::string Arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Objects(2) gives {"a":{"a":1}}; the inner number adds no level.
std::string Objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  return text + std::string(depth, '}');
}

TEST(JsonTextTest, RefusesTextsNestedDeeperThanTheLimitAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
    const char* error;  // part of the reason when refused
  };
  // The unclosed text is reported as too deep rather than as a syntax error, because the limit is
  // hit long before the text ends.
  const Case cases[] = {
      {"flat object", R"({"uid":"u","n":[1,2,{"x":null}]})", true, ""},
      {"arrays at the limit", Arrays(kJsonDepthLimit), true, ""},
      {"objects at the limit", Objects(kJsonDepthLimit), true, ""},
      {"arrays one too deep", Arrays(kJsonDepthLimit + 1), false, "nested deeper than 512"},
      {"objects one too deep", Objects(kJsonDepthLimit + 1), false, "nested deeper than 512"},
      {"a hundred thousand deep", Arrays(100000), false, "nested deeper than 512"},
      {"deep inside a member", "{\"token\":\"t\",\"uid\":" + Arrays(100000) + "}", false,
       "nested deeper"},
      {"unclosed", std::string(100000, '['), false, "nested deeper"},
      {"not JSON", "{\"a\":", false, "parse error"},
      {"trailing text", "{} x", false, "parse error"},
      {"empty", "", false, "parse error"},
      {"NaN is no JSON", R"({"offsetY":NaN})", false, "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const nlohmann::json value = ParseJson(c.text, &error);
    std::string orderedError;
    const nlohmann::ordered_json ordered = ParseOrderedJson(c.text, &orderedError);
    EXPECT_EQ(!value.is_discarded(), c.parses);
    EXPECT_EQ(!ordered.is_discarded(), c.parses);
    if (c.parses) {
      // What a parse lets through can be copied and dumped as the logging
      // paths do, and reads back as the same value.
      const nlohmann::json copy = value;
      // Dumping and parsing again must give an equal value; the ordered form is read back through
      // the plain parser so that the two can be compared.
      EXPECT_EQ(ParseJson(copy.dump()), value);
      EXPECT_EQ(ParseJson(ordered.dump()), value);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      // Both forms go through the same builder, so their messages must match, and both stay empty
      // on success.
      EXPECT_EQ(orderedError, error);
    }
  }
}

TEST(JsonTextTest, KeepsTheOrderOfMembersInTheOrderedForm) {
  EXPECT_EQ(ParseOrderedJson(R"({"b":1,"a":2})").dump(), R"({"b":1,"a":2})");
  // The plain form sorts its members by key, which is why a comes first here.
  EXPECT_EQ(ParseJson(R"({"b":1,"a":2})").dump(), R"({"a":2,"b":1})");
}

}  // namespace
}  // namespace engine
