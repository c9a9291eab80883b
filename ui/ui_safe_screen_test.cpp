/*
 * Checks how panels are fitted to the screen, from the packed device table to the anchors and
 * sizes that end up on the rectangles. The table tests pack a small content folder, start a loader
 * on it and watch its reference map to see that the asset is kept or given back. The layout tests
 * need no loader: they set a pretend screen, then call OnSafeScreen on a bound panel. UISafeScreen
 * keeps its state in static members, so the fixture restores them before and after each test.
 */
#include "ui/ui_safe_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/asset_bundle_manager.h"
#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "assets/game_loader.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/engine_folders.h"
#include "testing/temp_dir.h"
#include "engine/ui/toolkit.h"
#include "ui/lua_behaviour.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

using engine::LogType;
using engine::Vector2;

// The folders are set before the path helper is reset, and the clean-up runs at both ends so that
// a test neither inherits nor leaves static state.
class UISafeScreenTest : public ::testing::Test {
 protected:
  UISafeScreenTest() {
    testing::UseEngineFolders(dir.path());
    PathHelper::Reset();
    Clean();
  }
  ~UISafeScreenTest() override {
    UISafeScreen::Reset();
    Clean();
  }

  static void Clean() {
    // This must come before the loader instance is cleared below, because Reset gives the table
    // asset back through that instance.
    UISafeScreen::Reset();
    // Reset puts back just the width and height, so the whole value is replaced here; otherwise
    // the anchors and rectangle of an earlier test would stay.
    UISafeScreen::runtimeSafeScreen = UISafeScreen::SafeScreen("Runtime", 1280, 720);
    UISafeScreen::resolutionX = 1280.0f;
    UISafeScreen::resolutionY = 720.0f;
    engine::Screen::SetResolution(1280, 720);
    engine::Screen::ResetSafeArea();
    engine::SystemInfo::Set(engine::SystemInfoValues{});
    Asset::AssetBundle::AssetBundleManager::Instance().Reset();
    Asset::Runtime::GameLoader::SetInstance({});
  }

  // Packs one device table (or none) and starts the asset loader.
  void StartLoader(const std::string& table) {
    // The placeholder gives the packer a file to pack even when no table is asked for.
    dir.Write("content/Assets/Other/placeholder.txt", "x");
    if (!table.empty()) dir.Write("content/Assets/DynLoad/SafeArea/SafeAreaConfig.asset.json", table);
    const auto r = testing::PackFolder(dir.path() / "content", dir.path() / "data");
    // A failed assertion leaves just this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(r.ok) << r.error;
    loader = engine::GameObject::Create("Loader")->AddComponent<Asset::Runtime::MobileLoader>();
    loader->Initialize();
  }

  // A panel whose binding lists a safe area and a background with a model.
  engine::Handle<LuaBehaviour> MakePanel() {
    engine::RegisterUiComponents();
    auto panel = engine::GameObject::Create("Panel");
    panel->AddComponent<engine::RectTransform>();
    auto behaviour = panel->AddComponent<LuaBehaviour>();
    for (const char* name : {"SafeArea", "SafeBG"}) {
      auto child = engine::GameObject::Create(name);
      child->transform().SetParent(&panel->transform(), false);
      // The same name serves as the child's object name, by which Rect finds it, and as its name
      // in the panel's binding list.
      behaviour->aObjs.push_back({name, engine::Handle<engine::Object>(child->AddComponent<engine::RectTransform>())});
    }
    // The model has no RectTransform, which is what makes the background fit scale it.
    auto model = engine::GameObject::Create("Model");
    model->transform().SetParent(panel->transform().Find("SafeBG"), false);
    return behaviour;
  }

  static engine::Handle<engine::RectTransform> Rect(const engine::Handle<LuaBehaviour>& b, const char* path) {
    return b->transform().Find(path)->gameObject()->GetComponent<engine::RectTransform>();
  }

  engine::EngineLoop loop;
  testing::TempDir dir;
  engine::LogCapture log;
  engine::Handle<Asset::Runtime::MobileLoader> loader;
};

TEST_F(UISafeScreenTest, InitKeepsTheDeviceTableAndResetGivesItBack) {
  ASSERT_NO_FATAL_FAILURE(StartLoader(
      R"({"Configs":[{"deviceModel":"Notch Phone","offestX":100,"offestY":10},{"deviceModel":"Notch Phone"}]})"));
  UISafeScreen::Init();
  ASSERT_TRUE(UISafeScreen::safeAreaConfig);
  ASSERT_EQ(UISafeScreen::safeAreaConfig->Configs.size(), 2u);
  EXPECT_EQ(UISafeScreen::safeAreaConfig->Configs[0].offestX, 100);
  EXPECT_EQ(UISafeScreen::safeAreaConfig->Configs[1].offestX, 80) << "the default";
  // One entry in the map shows that Init still holds the table, a reference that Reset must
  // release.
  EXPECT_EQ(loader->RefMap().size(), 1u);

  // Two rows for the model, letter case aside: only the first counts.
  auto values = engine::SystemInfo::Get();
  values.deviceModel = "notch PHONE";
  engine::SystemInfo::Set(values);
  engine::Screen::SetResolution(2436, 1125);
  UISafeScreen::SetSafeAreaRect();
  // The offsets are taken off both sides: 2436 - 2 * 100 = 2236 and 1125 - 2 * 10 = 1105. Had the
  // second row been used, x would be the default 80.
  EXPECT_EQ(UISafeScreen::safeAreaRect, engine::Rect(100, 10, 2236, 1105));

  // SetSafeAreaRect does not touch this flag, so it is raised by hand to give Reset something to
  // clear.
  UISafeScreen::haveSet = true;
  UISafeScreen::Reset();
  EXPECT_FALSE(UISafeScreen::safeAreaConfig);
  EXPECT_FALSE(UISafeScreen::haveSet);
  EXPECT_EQ(UISafeScreen::runtimeSafeScreen.width, 1280);
  EXPECT_EQ(UISafeScreen::runtimeSafeScreen.height, 720);
  EXPECT_TRUE(loader->RefMap().empty());
}

TEST_F(UISafeScreenTest, AnAssetThatIsNoDeviceTableIsGivenBackAndLeavesNone) {
  // The first table is not a JSON object, and the second has a Configs entry that is not an array.
  for (const char* table : {R"([1, 2])", R"({"Configs":"none"})"}) {
    SCOPED_TRACE(table);
    // On the first round the folder does not exist yet, and remove_all then simply does nothing.
    std::filesystem::remove_all(dir.path() / "content");
    ASSERT_NO_FATAL_FAILURE(StartLoader(table));
    UISafeScreen::Init();
    EXPECT_FALSE(UISafeScreen::safeAreaConfig);
    // Checked before the clean-up, so it is Init itself that gave the asset back.
    EXPECT_TRUE(loader->RefMap().empty());
    // Drops the loader and the bundle state so that the next round starts a new loader on its own
    // pack.
    Clean();
  }
  ASSERT_NO_FATAL_FAILURE(StartLoader(""));
  UISafeScreen::Init();
  EXPECT_FALSE(UISafeScreen::safeAreaConfig);
}

TEST_F(UISafeScreenTest, TheSafeAreaFillsTheBandOfANotchedScreenOnce) {
  auto panel = MakePanel();
  // The design screen itself never sets anything up.
  panel->OnSafeScreen();
  // The screen matches the initial 1280 x 720 of the runtime screen, so nothing is computed and
  // the anchors keep their full range.
  EXPECT_FALSE(UISafeScreen::haveSet);
  EXPECT_EQ(Rect(panel, "SafeArea")->anchorMin(), Vector2(0, 0));
  EXPECT_EQ(Rect(panel, "SafeArea")->anchorMax(), Vector2(1, 1));

  engine::Screen::SetResolution(2436, 1125);
  engine::Screen::SetSafeArea(engine::Rect(132, 63, 2172, 1062));
  panel->OnSafeScreen();
  EXPECT_TRUE(UISafeScreen::haveSet);
  auto area = Rect(panel, "SafeArea");
  // The left inset is 132 / 2436, about 0.054, and is cut to 0.05; the right edge is 2304 / 2436,
  // about 0.946, and is raised to 0.95. The vertical inset of 63 is ignored.
  EXPECT_NEAR(area->anchorMin().x, 0.05f, 1e-6f);
  EXPECT_NEAR(area->anchorMax().x, 0.95f, 1e-6f);
  EXPECT_EQ(area->anchorMin().y, 0.0f);
  EXPECT_EQ(area->anchorMax().y, 1.0f);
  EXPECT_EQ(area->sizeDelta(), Vector2(0, 0));

  // Set up: a changed screen changes nothing until Reset.
  engine::Screen::SetSafeArea(engine::Rect(0, 0, 2436, 1125));
  panel->OnSafeScreen();
  EXPECT_NEAR(area->anchorMin().x, 0.05f, 1e-6f);
  // Reset lowers the flag and returns the stored size to 1280 x 720. That differs from 2436 x
  // 1125, so the next call computes the band again, now from the full-width area.
  UISafeScreen::Reset();
  panel->OnSafeScreen();
  EXPECT_EQ(area->anchorMin().x, 0.0f);
}

TEST_F(UISafeScreenTest, TheBackgroundCoversTheScreenAtTheDesignAspect) {
  auto panel = MakePanel();
  auto bg = Rect(panel, "SafeBG");
  engine::Transform* model = panel->transform().Find("SafeBG/Model");

  // The background follows these two fields, not the engine's screen size. A screen wider than
  // 16:9 stretches it across and fixes its height: 1559 * 720 / 1280 = 876.94, rounded up to 877.
  UISafeScreen::resolutionX = 1559;
  UISafeScreen::resolutionY = 720;
  panel->OnSafeScreen();
  EXPECT_EQ(bg->anchorMin(), Vector2(0, 0.5f));
  EXPECT_EQ(bg->anchorMax(), Vector2(1, 0.5f));
  EXPECT_EQ(bg->sizeDelta(), Vector2(0, 877));
  EXPECT_NEAR(model->localScale().y, 877.0f / 720.0f, 1e-5f);

  // The fit multiplies the scale the model already has, so it is set back to one or the factors
  // would pile up.
  model->set_localScale(engine::Vector3(1, 1, 1));
  UISafeScreen::resolutionX = 1280;
  UISafeScreen::resolutionY = 960;
  panel->OnSafeScreen();
  EXPECT_EQ(bg->anchorMin(), Vector2(0.5f, 0));
  // On a taller screen the width is the fixed side: 960 * 1280 / 720 = 1706.67, rounded up to
  // 1707. The model grows by 1707 / 1280 in x and y, while z stays.
  EXPECT_EQ(bg->sizeDelta(), Vector2(1707, 0));
  EXPECT_NEAR(model->localScale().x, 1707.0f / 1280.0f, 1e-5f);
  EXPECT_EQ(model->localScale().z, 1.0f);

  model->set_localScale(engine::Vector3(1, 1, 1));
  UISafeScreen::resolutionX = 1280;
  UISafeScreen::resolutionY = 720;
  panel->OnSafeScreen();
  EXPECT_EQ(bg->anchorMax(), Vector2(1, 1));
  EXPECT_EQ(bg->sizeDelta(), Vector2(0, 0));
  // At the design aspect the size delta is zero, so the fit stops before it reaches the model.
  EXPECT_EQ(model->localScale(), engine::Vector3(1, 1, 1));
}

}  // namespace
}  // namespace Korvane
