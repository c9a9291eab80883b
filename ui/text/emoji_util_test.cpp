/*
 * Checks the emoji conversions against lists served by a stub loader. Make clears the shared keys
 * and installs the loader before it creates the component, because the keys are read while the
 * component awakes. Further tests drive the demonstration component through a whole edit and call
 * the conversions from a script.
 */
#include "ui/text/emoji_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "assets/game_loader.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"
#include "ui/text/get_emoji_code.h"

namespace Korvane {
namespace {

using Asset::Runtime::GameLoader;

// A loader that serves text assets from a map.
class TextLoader final : public GameLoader {
  ENGINE_TYPE(TextLoader, "Korvane.test.TextLoader")
  std::map<std::string, std::string> texts;
  void Init() override {}
  engine::Handle<engine::Object> LoadAssetSync(std::string_view path, engine::ObjectType, bool,
                                               bool) override {
    auto it = texts.find(std::string(path));
    // An unlisted path gives an empty handle, which stands for a missing asset.
    if (it == texts.end()) return {};
    return engine::Object::Create<engine::TextAsset>(it->first, it->second);
  }
  void LoadAssetASync(std::string_view, engine::ObjectType, Callback, bool, std::any,
                      bool) override {}
  void UnLoadGameObject(const engine::Handle<engine::Object>&) override {}
  void DumpAssetMap() override {}
  void OnLevelChanged() override {}
  void Reset() override {}
  void UnLoadAssetUnit(std::string_view) override {}
};

class EmojiUtilTest : public ::testing::Test {
 protected:
  engine::Handle<EmojiUtil> Make(const char* list) {
    // The keys are static and survive from test to test; without this, Awake would find them
    // filled and skip the new list.
    EmojiUtil::ClearKeys();
    auto loader = engine::GameObject::Create("Loader")->AddComponent<TextLoader>();
    // Null leaves the path out of the map, unlike "", which serves an asset with empty text.
    if (list != nullptr) loader->texts[std::string(EmojiUtil::kListPath)] = list;
    GameLoader::SetInstance(loader);
    return engine::GameObject::Create("Emoji")->AddComponent<EmojiUtil>();
  }
  void TearDown() override {
    // The loader and the keys outlive the fixture's objects, so both are reset for the next test.
    GameLoader::SetInstance({});
    EmojiUtil::ClearKeys();
  }
  engine::EngineLoop loop;
};

TEST_F(EmojiUtilTest, TokensUnknownEmojiAndPlainUnits) {
  // The first key is in upper case and is still found, since loading turns it into lower case.
  auto util = Make(R"([{"key": "1F600", "value": "x"}, {"key": "2764"}])");
  EXPECT_TRUE(EmojiUtil::Instance() == util);
  EXPECT_EQ(util->GetEmoji("a😀b"), "a┏1f600┓b");
  util->patten = "[{0}]";
  EXPECT_EQ(util->GetEmoji("a😀b"), "a[1f600]b");
  // The capture starts here, so it sees the message about 1f601, which is not in the list.
  engine::LogCapture log;
  EXPECT_EQ(util->GetEmoji("a😁b"), "a b");
  EXPECT_TRUE(log.Contains("not find 1f601"));
  // U+2600 and U+273F each fit one unit below 0xD800, so they skip the key lookup.
  EXPECT_EQ(util->GetEmoji("☀x✿"), "☀x✿");  // the basic plane's symbols are plain
  // A lone high surrogate at the end (three-byte form) is dropped; plain
  // units between the two halves of a pair go out at once.
  EXPECT_EQ(util->GetEmoji("ab\xED\xA0\xBD"), "ab");
  // The escapes are D83D and DE00 as three bytes each. The first waits in the pending pair, "z"
  // goes out, and the second completes 1f600, hence "z" before the token.
  EXPECT_EQ(util->GetEmoji("\xED\xA0\xBDz\xED\xB8\x80"), "z[1f600]");
  EXPECT_EQ(util->ReplaceEmoji("x😀\x01y\t\n\r"), "xy\t\n\r");
}

TEST_F(EmojiUtilTest, MissingOrMalformedListsGiveNoKeys) {
  // In turn: no asset, an empty text, an object instead of an array, an unclosed array, and a
  // valid array in which no item has a text under "key".
  for (const char* list : {static_cast<const char*>(nullptr), "", "{\"key\": \"1f600\"}",
                           "[1, {\"key\": 5}", "[1, {\"key\": 5}, {\"nokey\": \"1f600\"}]"}) {
    auto util = Make(list);
    EXPECT_TRUE(EmojiUtil::keys().empty()) << (list ? list : "null");
    // With no keys, the pair becomes one space, not two.
    EXPECT_EQ(util->GetEmoji("a😀"), "a ");
  }
}

TEST_F(EmojiUtilTest, DemoShowsKnownEmojiAsInlineImages) {
  auto canvas = Korvane::testing::MakeCanvas();
  auto demo = engine::GameObject::Create("Demo")->AddComponent<GetEmojiCode>();
  demo->txt = Korvane::testing::MakeRect(canvas, "In", {0, 0}, {1, 1}, {0, 0})
                  ->AddComponent<engine::InputField>();
  demo->htxt = Korvane::testing::MakeRect(canvas, "Out", {0, 0}, {1, 1}, {0, 0})
                   ->AddComponent<engine::PlatformRichText>();
  demo->jsonFile =
      engine::Object::Create<engine::TextAsset>("emoji", R"([{"key": "1F600", "value": "smile"}])");
  // The first frame runs Start, which reads the list and subscribes to the field; an edit before
  // it would go unnoticed.
  loop.RunFrame(0.02f);
  engine::LogCapture log;
  demo->txt->set_text("a😀b😁");
  // Ending an edit is what fires onEndEdit, so the field has to be activated first.
  demo->txt->ActivateInputField();
  demo->txt->DeactivateInputField();
  // Unlike GetEmoji, the demonstration keeps the unknown second emoji as it was typed.
  EXPECT_EQ(demo->htxt->text, "a<quad class=\"1f600\">b😁");
  EXPECT_EQ(demo->txt->text(), "");
  // The logged length counts UTF-16 units: 1 + 2 + 1 + 2 = 6.
  EXPECT_TRUE(log.Contains("a😀b😁,6"));
  EXPECT_TRUE(log.Contains("not find 1f601"));
}

class EmojiUtilScriptTest : public Korvane::testing::LuaTest {};

TEST_F(EmojiUtilScriptTest, ScriptsConvert) {
  engine::EngineLoop loop;
  // The script reaches the class through these bindings, so they must be in place before Run.
  state.Bind({&BindEngine, &BindUi});
  engine::GameObject::Create("Emoji")->AddComponent<EmojiUtil>();
  Run(R"(
    local util = Korvane.EmojiUtil.Instance
    util.patten = "<{0}>"
    stripped = util:ReplaceEmoji("x\u{1F600}y")
  )");
  EXPECT_EQ(Eval<std::string>("stripped"), "xy");
  EXPECT_EQ(Eval<std::string>("Korvane.EmojiUtil.Instance.patten"), "<{0}>");
}

}  // namespace
}  // namespace Korvane
