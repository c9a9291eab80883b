/*
 * Tests the localised texts and sprites end to end: each test packs a small content set, starts a
 * loader on it and looks at the objects the loader creates. Start packs the Login template with a
 * given table and runs PrefabString::Init, Copy creates an object and TextAt reads one of its
 * texts. The sprite tests also write the "imagestring" list, which has to exist before
 * SpriteLanguageManager is first used.
 */
#include "assets/prefab_string.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/assets_test_support.h"
#include "assets/game_language.h"
#include "assets/sprite_language_manager.h"
#include "engine/runtime/player_prefs.h"
#include "engine/ui/toolkit.h"

namespace Korvane {
namespace {

using engine::LogType;

// Login has a text on its root, a Title text below Panel and an Icon without text, so one template
// covers root entries, nested entries and entries whose target has no text.
constexpr const char* kPanel = R"({"name":"Login","components":[{"type":"RectTransform"},{"type":"Text","fields":{"text":"root"}}],
  "children":[{"name":"Panel","components":[{"type":"RectTransform"}],
    "children":[{"name":"Title","components":[{"type":"Text","fields":{"text":"authored"}}]},
                {"name":"Icon","components":[{"type":"Image"}]}]}]})";

class PrefabStringTest : public testing::AssetsTest {
 protected:
  // Both singletons go before and after each test, so language and sprite list are read anew from
  // that test's own files.
  PrefabStringTest() {
    engine::RegisterUiComponents();
    GameLanguage::DestroyInstance();
    SpriteLanguageManager::DestroyInstance();
  }
  ~PrefabStringTest() override {
    GameLanguage::DestroyInstance();
    SpriteLanguageManager::DestroyInstance();
  }

  // Packs the template and an English text table, chooses English and loads
  // the table.
  void Start(const std::string& table) {
    ASSERT_NO_FATAL_FAILURE(PackContent({{"Assets/UI/Login/Login.prefab.json", kPanel},
                                         {"Assets/International/languageconfig/languageConfig.json", R"(["English"])"},
                                         {"Assets/International/prefabstring/English/prefabstring.json", table}}));
    loader = engine::GameObject::Create("Loader")->AddComponent<Asset::Runtime::MobileLoader>();
    loader->Initialize();
    // Must precede Init, which asks GameLanguage for the current language to choose the table.
    engine::PlayerPrefs::SetString(GameLanguage::LanguageKey, "English");
    PrefabString::Instance().Init();
  }

  engine::Handle<engine::GameObject> Copy(const std::string& path) {
    return loader->LoadAssetSync(path, {}, true, false).As<engine::GameObject>();
  }

  static std::string TextAt(const engine::Handle<engine::GameObject>& root, std::string_view path) {
    engine::Transform* t = path.empty() ? &root->transform() : root->transform().Find(path);
    return t->gameObject()->GetComponent<engine::Text>()->text;
  }

  engine::Handle<Asset::Runtime::MobileLoader> loader;
};

// The key ending in "$ignored" is cut to Panel/Title and so overwrites the first row's Welcome.
// Missing has no node and Icon has no Text; both are passed over silently, hence no logged error
// at the end.
TEST_F(PrefabStringTest, CopiesOfATemplateShowTheTableTextsForThatExactPath) {
  ASSERT_NO_FATAL_FAILURE(Start(R"([
    {"key":"UI/Login/Login.prefab$Panel/Title","value":"Welcome"},
    {"key":"UI/Login/Login.prefab$","value":"Root text"},
    {"key":"UI/Login/Login.prefab$Panel/Missing","value":"nowhere"},
    {"key":"UI/Login/Login.prefab$Panel/Icon","value":"not a text"},
    {"key":"UI/Login/Login.prefab","value":"no child path"},
    {"key":"UI/Login/Login.prefab$Panel/Title$ignored","value":"Welcome back"}])"));
  const auto& map = PrefabString::Instance().Map();
  ASSERT_EQ(map.size(), 1u);
  ASSERT_EQ(map.at("UI/Login/Login.prefab").size(), 5u) << "the entry without \"$\" is skipped";
  EXPECT_EQ(map.at("UI/Login/Login.prefab")[0]["key"], "Panel/Title");

  for (int i = 0; i < 2; ++i) {
    auto copy = Copy("UI/Login/Login.prefab");
    ASSERT_TRUE(copy);
    EXPECT_EQ(TextAt(copy, "Panel/Title"), "Welcome back") << "entries apply in order";
    EXPECT_EQ(TextAt(copy, ""), "Root text");
  }
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

// The loader finds the template with ".json" too, but the table is looked up by the exact string
// the caller passed, and only the shorter spelling has an entry.
TEST_F(PrefabStringTest, ADifferentlySpelledPathGetsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(R"([{"key":"UI/Login/Login.prefab$Panel/Title","value":"Welcome"}])"));
  auto copy = Copy("UI/Login/Login.prefab.json");
  ASSERT_TRUE(copy);
  EXPECT_EQ(TextAt(copy, "Panel/Title"), "authored");
}

// The first table is an object instead of an array, which is logged. French has no packed table,
// and Init then leaves the map empty too.
TEST_F(PrefabStringTest, AMissingOrMalformedTableLeavesTheAuthoredTexts) {
  ASSERT_NO_FATAL_FAILURE(Start(R"({"key":"UI/Login/Login.prefab$Panel/Title","value":"Welcome"})"));
  EXPECT_TRUE(PrefabString::Instance().Map().empty());
  EXPECT_EQ(log.Count(LogType::Error, "prefabstring.json is not a JSON array"), 1);
  EXPECT_EQ(TextAt(Copy("UI/Login/Login.prefab"), "Panel/Title"), "authored");

  GameLanguage::Instance().SetCurrentLanguage("French");
  PrefabString::Instance().Init();
  EXPECT_TRUE(PrefabString::Instance().Map().empty());
}

// The key Live differs from the path the copy is loaded by, so the loader's hook changes nothing
// and only the direct call, through the Handle overload, sets the text.
TEST_F(PrefabStringTest, AppliesToALiveObjectTreeToo) {
  ASSERT_NO_FATAL_FAILURE(Start(R"([{"key":"Live$Panel/Title","value":"Live text"}])"));
  auto copy = Copy("UI/Login/Login.prefab");
  PrefabString::Instance().LoadStaticText("Live", engine::Handle<engine::Object>(copy));
  EXPECT_EQ(TextAt(copy, "Panel/Title"), "Live text");
}

TEST_F(PrefabStringTest, LocalisedSpritePathsFollowTheLanguage) {
  dir.Write("package/Resources/imagestring", R"([{"key":"btn_ok"},{"key":"btn_close"},{"nokey":1}])");
  ASSERT_NO_FATAL_FAILURE(Start("[]"));
  // Making the instance fills the static map, so it has to come before the size check; the row
  // without "key" is dropped, leaving two.
  auto& sprites = SpriteLanguageManager::Instance();
  EXPECT_EQ(SpriteLanguageManager::map.size(), 2u);
  EXPECT_EQ(sprites.getSpriteLanguagePrefabPath("btn_ok"), "International/image/English/exchange/btn_ok_International.png");
  EXPECT_EQ(sprites.getSpriteLanguagePrefabPath("btn_other"), "");
  // The language is asked for on each call, so the switch shows without a new instance.
  GameLanguage::Instance().SetCurrentLanguage("Chinese");
  EXPECT_EQ(sprites.getSpriteLanguagePrefabPath("btn_ok"), "");
}

// Both sprites are listed, but only btn_ok has a packed English version: Ok swaps on creation,
// while Gone keeps btn_gone and logs the path it could not load.
TEST_F(PrefabStringTest, AnImageSwapsToItsLanguagesSpriteWhenCreated) {
  dir.Write("package/Resources/imagestring", R"([{"key":"btn_ok"},{"key":"btn_gone"}])");
  ASSERT_NO_FATAL_FAILURE(PackContent(
      {{"Assets/UI/Buttons/Ok.prefab.json", R"({"name":"Ok","components":[{"type":"RectTransform"},
          {"type":"Image","fields":{"sprite":"btn_ok"}},{"type":"imageLanguageChange"}],
          "children":[{"name":"Gone","components":[{"type":"Image","fields":{"sprite":"btn_gone"}},
                                                   {"type":"imageLanguageChange"}]}]})"},
       {"Assets/International/languageconfig/languageConfig.json", R"(["English"])"},
       {"Assets/International/image/English/exchange/btn_ok_International.png", testing::TinyPng()}}));
  loader = engine::GameObject::Create("Loader")->AddComponent<Asset::Runtime::MobileLoader>();
  loader->Initialize();
  engine::PlayerPrefs::SetString(GameLanguage::LanguageKey, "English");
  PrefabString::Instance().Init();

  auto copy = Copy("UI/Buttons/Ok.prefab");
  ASSERT_TRUE(copy);
  auto image = copy->GetComponent<engine::Image>();
  ASSERT_TRUE(image->sprite());
  EXPECT_EQ(image->spriteName(), "btn_ok_International");
  EXPECT_EQ(copy->transform().Find("Gone")->gameObject()->GetComponent<engine::Image>()->spriteName(), "btn_gone");
  EXPECT_TRUE(log.Contains("error ====  International/image/English/exchange/btn_gone_International.png"));
}

}  // namespace
}  // namespace Korvane
