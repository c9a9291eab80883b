// GameLanguage and SpriteLanguageManager from a script: the chosen language,
// stored when a script sets it, and the localised sprite paths.

#include <gtest/gtest.h>

#include "assets/assets_test_support.h"
#include "assets/bind.h"
#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "assets/sprite_language_manager.h"
#include "engine/runtime/player_prefs.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

// Runs scripts in a Lua state of its own against new language singletons, so that no language,
// default or sprite list left by another test shows up here.
class LanguageBindTest : public testing::AssetsTest {
 protected:
  LanguageBindTest() {
    GameLanguage::DestroyInstance();
    SpriteLanguageManager::DestroyInstance();
    // French is absent from the packed languageConfig.json, so the default falls back to English
    // and the test can tell a listed language from the system's.
    GameLanguage::SystemLanguageSource = [] { return SystemLanguage::French; };
  }
  ~LanguageBindTest() override {
    // The source is a static hook and would outlive the fixture, so it is taken back before the
    // next test.
    GameLanguage::SystemLanguageSource = nullptr;
    GameLanguage::DestroyInstance();
    SpriteLanguageManager::DestroyInstance();
  }
  void Run(std::string_view code) { state.DoString(code, "=test"); }
  Lua::State state;
};

TEST_F(LanguageBindTest, ScriptsReadAndChooseTheLanguageAndFindLocalisedSprites) {
  ASSERT_NO_FATAL_FAILURE(PackContent(
      {{"Assets/International/languageconfig/languageConfig.json", R"(["Chinese", "English"])"}}));
  engine::GameObject::Create("Loader")->AddComponent<Asset::Runtime::MobileLoader>()->Initialize();
  // Must be in place before the script first touches SpriteLanguageManager.Instance, because the
  // list is read once, when that instance is made.
  dir.Write("package/Resources/imagestring", R"([{"key": "btn_ok"}, {"key": "btn_cancel"}])");
  state.Bind({&BindAssets});
  Run(R"lua(
    local L = Korvane.GameLanguage.Instance
    assert(L.DefaultLanguage == 'English', 'French is not listed: English')
    assert(L.CurrentLanguage == 'English')
    local S = Korvane.SpriteLanguageManager
    assert(S.Instance:getSpriteLanguagePrefabPath('btn_ok') == 'International/image/English/exchange/btn_ok_International.png')
    assert(S.Instance:getSpriteLanguagePrefabPath('btn_other') == '')
    assert(S.map.btn_cancel == 'btn_cancel')
    L.CurrentLanguage = 'Chinese'
    assert(S.Instance:getSpriteLanguagePrefabPath('btn_ok') == '', 'Chinese is the authored language')
    L.DefaultLanguage = 'Japanese'
    assert(Korvane.GameLanguage.Instance.DefaultLanguage == 'Japanese')
    S.map = {btn_help = 'btn_help'}
    assert(S.map.btn_ok == nil and S.map.btn_help == 'btn_help')
  )lua");
  EXPECT_EQ(engine::PlayerPrefs::GetString(GameLanguage::LanguageKey), "Chinese")
      << "set by the script, stored";
  // Japanese is not in languageConfig.json, so the setter takes a default as given; C++ reads it
  // from the same instance the script changed.
  EXPECT_EQ(GameLanguage::Instance().DefaultLanguage(), "Japanese");
}

}  // namespace
}  // namespace Korvane
