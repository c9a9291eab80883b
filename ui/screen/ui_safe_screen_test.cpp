/*
 * Checks the screen adaptation by faking the engine's resolution, safe area and device model and
 * then reading back anchors, scaler values, background sizes and child scales. Most layout tests
 * bind a panel through LuaBehaviour::OnSafeScreen; the device table tests pack a small content
 * folder and load it through a real asset loader. Because the adaptation lives in static members,
 * the fixture restores them before and after each test, and tests that loop over cases do so
 * between cases as well. The last test covers the two camera components instead.
 */
#include "ui/screen/ui_safe_screen.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "assets/asset_bundle_manager.h"
#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "assets/game_loader.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/toolkit.h"
#include "script_host/game_app.h"
#include "testing/engine_folders.h"
#include "testing/near.h"
#include "testing/temp_dir.h"
#include "ui/bridge/lua_behaviour.h"
#include "ui/screen/ui_camera_adjustor.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

using engine::LogType;
using engine::Vector2;

// The engine loop is declared first among the members and is therefore destroyed last, after the
// loader handle, the log capture and the temporary folder.
class UISafeScreenTest : public ::testing::Test {
 protected:
  UISafeScreenTest() {
    testing::UseEngineFolders(dir.path());
    PathHelper::Reset();
    Clean();
  }
  // The body runs before the members are destroyed, so the loop and the loader still exist while
  // the table is given back.
  ~UISafeScreenTest() override {
    UISafeScreen::Reset();
    Clean();
  }

  // The order matters: UISafeScreen::Reset returns its asset through the current GameLoader, so it
  // has to run before the loader instance is cleared below.
  static void Clean() {
    UISafeScreen::Reset();
    // Replaces the whole record, because Reset puts back only its width and height and the anchors
    // of the previous case would remain. The recorded resolution is restored by hand for the same
    // reason.
    UISafeScreen::runtimeSafeScreen = UISafeScreen::SafeScreen("Runtime", 1280, 720);
    UISafeScreen::resolutionX = 1280.0f;
    UISafeScreen::resolutionY = 720.0f;
    engine::Screen::SetResolution(1280, 720);
    engine::Screen::ResetSafeArea();
    engine::SystemInfo::Set(engine::SystemInfoValues{});
    Asset::AssetBundle::AssetBundleManager::Instance().Reset();
    Asset::Runtime::GameLoader::SetInstance({});
    GameApp::ResetConnections();
  }

  // A UI root as the launcher's canvas has it: a scaler set up for the design
  // screen matching the height, and a "Hair" child.
  engine::Handle<engine::CanvasScaler> MakeUIRoot() {
    auto root = engine::GameObject::Create("UIRoot");
    root->AddComponent<engine::Canvas>();
    auto scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = Vector2(1280, 720);
    // Differs from the 0 that the set-up writes for wide and 16:9 screens, so a test can tell
    // whether the set-up ran.
    scaler->matchWidthOrHeight = 1.0f;
    auto hair = engine::GameObject::Create("Hair");
    hair->transform().SetParent(&root->transform(), false);
    GameApp::SetUIRootProvider([root] { return root; });
    return scaler;
  }

  // Relies on Find returning inactive children too, since the set-up hides this one.
  static bool HairActive(const engine::Handle<engine::CanvasScaler>& scaler) {
    return scaler->transform().Find("Hair")->gameObject()->activeSelf();
  }

  // Packs one device table (or none) and starts the asset loader.
  void StartLoader(const std::string& table) {
    // Gives the packer something to pack even when no table is wanted.
    dir.Write("content/Assets/Other/placeholder.txt", "x");
    if (!table.empty())
      dir.Write("content/Assets/DynLoad/SafeArea/SafeAreaConfig.asset.json", table);
    // A fatal assertion leaves only this helper, not the test, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    const auto r = testing::PackFolder(dir.path() / "content", dir.path() / "data");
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
      behaviour->aObjs.push_back(
          {name, engine::Handle<engine::Object>(child->AddComponent<engine::RectTransform>())});
    }
    // Has no RectTransform, so the background's adaptation scales it as a plain object.
    auto model = engine::GameObject::Create("Model");
    model->transform().SetParent(panel->transform().Find("SafeBG"), false);
    return behaviour;
  }

  // Assumes that the path exists; a missing child would be dereferenced.
  static engine::Handle<engine::RectTransform> Rect(const engine::Handle<LuaBehaviour>& b,
                                                    const char* path) {
    return b->transform().Find(path)->gameObject()->GetComponent<engine::RectTransform>();
  }

  engine::EngineLoop loop;
  testing::TempDir dir;
  engine::LogCapture log;
  engine::Handle<Asset::Runtime::MobileLoader> loader;
};

// The second row leaves out its offsets to show the defaults, and repeats the model to show that
// the first match wins.
TEST_F(UISafeScreenTest, InitKeepsTheDeviceTableAndResetGivesItBack) {
  ASSERT_NO_FATAL_FAILURE(StartLoader(
      R"({"Configs":[{"deviceModel":"Notch Phone","offestX":100,"offestY":10},{"deviceModel":"Notch Phone"}]})"));
  UISafeScreen::Init();
  ASSERT_TRUE(UISafeScreen::m_SafeAreaConfig);
  ASSERT_EQ(UISafeScreen::m_SafeAreaConfig->Configs.size(), 2u);
  EXPECT_EQ(UISafeScreen::m_SafeAreaConfig->Configs[0].offestX, 100);
  EXPECT_EQ(UISafeScreen::m_SafeAreaConfig->Configs[1].offestX, 80) << "the default";
  // The one reference is the table asset that UISafeScreen holds until Reset.
  EXPECT_EQ(loader->RefMap().size(), 1u);

  // Two rows for the model, letter case aside: only the first counts.
  auto values = engine::SystemInfo::Get();
  // Differs from the table only in letter case, so a match proves that the comparison ignores it.
  values.deviceModel = "notch PHONE";
  engine::SystemInfo::Set(values);
  engine::Screen::SetResolution(2436, 1125);
  UISafeScreen::SetSafeAreaRect();
  // The offsets count on both sides: 2436 - 2 * 100 = 2236 and 1125 - 2 * 10 = 1105.
  EXPECT_EQ(UISafeScreen::safeAreaRect, engine::Rect(100, 10, 2236, 1105));

  // Raised by hand, as no panel has been bound here; otherwise the check after Reset would pass
  // without proving anything.
  UISafeScreen::haveSet = true;
  UISafeScreen::Reset();
  EXPECT_FALSE(UISafeScreen::m_SafeAreaConfig);
  EXPECT_FALSE(UISafeScreen::haveSet);
  EXPECT_EQ(UISafeScreen::runtimeSafeScreen.width, 1280);
  EXPECT_EQ(UISafeScreen::runtimeSafeScreen.height, 720);
  EXPECT_TRUE(loader->RefMap().empty());
}

// The first table fails because its top level is not an object, the second because "Configs" is
// not an array. In both cases the loader must hold no reference afterwards.
TEST_F(UISafeScreenTest, AnAssetThatIsNoDeviceTableIsGivenBackAndLeavesNone) {
  for (const char* table : {R"([1, 2])", R"({"Configs":"none"})"}) {
    SCOPED_TRACE(table);
    // Removes the previous table so that only the current one is packed.
    std::filesystem::remove_all(dir.path() / "content");
    ASSERT_NO_FATAL_FAILURE(StartLoader(table));
    UISafeScreen::Init();
    EXPECT_FALSE(UISafeScreen::m_SafeAreaConfig);
    EXPECT_TRUE(loader->RefMap().empty());
    // Drops the loader instance and the bundle manager's state before the next table starts a new
    // loader.
    Clean();
  }
  ASSERT_NO_FATAL_FAILURE(StartLoader(""));
  UISafeScreen::Init();
  EXPECT_FALSE(UISafeScreen::m_SafeAreaConfig);
}

TEST_F(UISafeScreenTest, TheSafeAreaFillsTheBandOfANotchedScreenOnce) {
  auto panel = MakePanel();
  // The design screen itself never sets anything up.
  panel->OnSafeScreen();
  EXPECT_FALSE(UISafeScreen::haveSet);
  EXPECT_EQ(Rect(panel, "SafeArea")->anchorMin(), Vector2(0, 0));
  EXPECT_EQ(Rect(panel, "SafeArea")->anchorMax(), Vector2(1, 1));

  engine::Screen::SetResolution(2436, 1125);
  // The left inset is 132 / 2436 = 0.054 and the right edge 2304 / 2436 = 0.946, so both sides
  // reach the 5 % limit. The vertical inset of 63 must not show in the anchors.
  engine::Screen::SetSafeArea(engine::Rect(132, 63, 2172, 1062));
  panel->OnSafeScreen();
  EXPECT_TRUE(UISafeScreen::haveSet);
  auto area = Rect(panel, "SafeArea");
  EXPECT_NEAR(area->anchorMin().x, 0.05f, 1e-6f);
  EXPECT_NEAR(area->anchorMax().x, 0.95f, 1e-6f);
  EXPECT_EQ(area->anchorMin().y, 0.0f);
  EXPECT_EQ(area->anchorMax().y, 1.0f);
  // With a zero size delta the rectangle is exactly as large as the band between its anchors.
  EXPECT_EQ(area->sizeDelta(), Vector2(0, 0));

  // Set up: a changed screen changes nothing until Reset.
  engine::Screen::SetSafeArea(engine::Rect(0, 0, 2436, 1125));
  panel->OnSafeScreen();
  EXPECT_NEAR(area->anchorMin().x, 0.05f, 1e-6f);
  // The screen still differs from the design size, so the next binding sets up again and picks up
  // the full safe area.
  UISafeScreen::Reset();
  panel->OnSafeScreen();
  EXPECT_EQ(area->anchorMin().x, 0.0f);
}

// One screen with the values expected after the first panel is bound to it. In bg_size, a zero
// marks an axis that is stretched by the anchors.
struct ScreenCase {
  int width, height;
  engine::Rect safe;
  float anchor_left, anchor_right;
  Vector2 reference;
  float match;
  Vector2 bg_anchor_min, bg_anchor_max, bg_size;
};

TEST_F(UISafeScreenTest, TheFirstPanelSetsUpTheUiRootAndTheBackgroundForTheScreen) {
  // The reference follows the screen's aspect: 2436 * 720 / 1125 = 1559 wide, or 768 * 1280 / 1024
  // = 960 high. The background then covers it at 16:9: 1559 * 720 / 1280 rounds up to 877, and 960
  // * 1280 / 720 rounds up to 1707.
  const ScreenCase cases[] = {
      {2436,
       1125,
       {132, 63, 2172, 1062},
       0.05f,
       0.95f,
       {1559, 720},
       0.0f,
       {0, 0.5f},
       {1, 0.5f},
       {0, 877}},
      {1024,
       768,
       {0, 0, 1024, 768},
       0.0f,
       1.0f,
       {1280, 960},
       1.0f,
       {0.5f, 0},
       {0.5f, 1},
       {1707, 0}},
      // Exactly 16:9 but larger: set up, and the background stretches.
      {1920, 1080, {0, 0, 1920, 1080}, 0.0f, 1.0f, {1280, 720}, 0.0f, {0, 0}, {1, 1}, {0, 0}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // A new root for each case, because the set-up changes the scaler and hides "Hair".
    auto scaler = MakeUIRoot();
    engine::Screen::SetResolution(c.width, c.height);
    engine::Screen::SetSafeArea(c.safe);
    auto panel = MakePanel();
    engine::Transform* model = panel->transform().Find("SafeBG/Model");
    // Three different values show that x and y take the factor while z keeps its own.
    model->set_localScale(engine::Vector3(1, 2, 3));

    panel->OnSafeScreen();
    EXPECT_TRUE(UISafeScreen::haveSet);
    EXPECT_FALSE(HairActive(scaler));
    EXPECT_EQ(scaler->screenMatchMode, engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
    EXPECT_EQ(scaler->matchWidthOrHeight, c.match);
    EXPECT_EQ(scaler->referenceResolution, c.reference);
    EXPECT_EQ(Vector2(UISafeScreen::resolutionX, UISafeScreen::resolutionY), c.reference);
    EXPECT_EQ(UISafeScreen::runtimeSafeScreen.width, c.width);
    auto area = Rect(panel, "SafeArea");
    EXPECT_NEAR(area->anchorMin().x, c.anchor_left, 1e-6f);
    EXPECT_NEAR(area->anchorMax().x, c.anchor_right, 1e-6f);
    auto bg = Rect(panel, "SafeBG");
    EXPECT_EQ(bg->anchorMin(), c.bg_anchor_min);
    EXPECT_EQ(bg->anchorMax(), c.bg_anchor_max);
    EXPECT_EQ(bg->sizeDelta(), c.bg_size);
    // Repeats the rule of the adaptation: the side with a fixed size gives the factor, and with
    // both at zero the model keeps its scale.
    const float t = c.bg_size.x != 0 ? c.bg_size.x / 1280.0f : c.bg_size.y / 720.0f;
    const engine::Vector3 scaled = t > 0 ? engine::Vector3(t, 2 * t, 3) : engine::Vector3(1, 2, 3);
    testing::ExpectNear(model->localScale(), scaled, 1e-5f);

    // A second adaptation of the same background leaves its children
    // scaled once.
    panel->OnSafeScreen();
    // Without dividing out the last factor, the wide case would reach 1.218 * 1.218 = 1.48 here.
    testing::ExpectNear(model->localScale(), scaled, 1e-5f);
    // A scale set between two adaptations is kept: the second one only
    // takes the first one's factor out and puts its own in.
    model->set_localScale(engine::Vector3(5, 5, 5));
    panel->OnSafeScreen();
    testing::ExpectNear(model->localScale(), engine::Vector3(5, 5, 5), 1e-5f);
    // Clears the set-up flag and the record; otherwise the next case would keep this case's
    // values.
    Clean();
  }
}

// A 16:9 set-up would write a match of 0, so the configured 1 surviving shows that none ran, not
// merely that it produced the same resolution.
TEST_F(UISafeScreenTest, TheDesignScreenNeverSetsUp) {
  auto scaler = MakeUIRoot();
  auto panel = MakePanel();
  panel->OnSafeScreen();
  EXPECT_FALSE(UISafeScreen::haveSet);
  EXPECT_TRUE(HairActive(scaler));
  EXPECT_EQ(scaler->referenceResolution, Vector2(1280, 720));
  EXPECT_EQ(scaler->matchWidthOrHeight, 1.0f) << "the scaler keeps its configured values";
  EXPECT_EQ(Rect(panel, "SafeArea")->anchorMin(), Vector2(0, 0));
  EXPECT_EQ(Rect(panel, "SafeArea")->anchorMax(), Vector2(1, 1));
  EXPECT_EQ(Rect(panel, "SafeBG")->anchorMax(), Vector2(1, 1));
}

// A resolution change alone must not reach the scaler; only Reset followed by another binding
// does.
TEST_F(UISafeScreenTest, AfterResetTheNextBindingRecomputesForTheScreen) {
  auto scaler = MakeUIRoot();
  engine::Screen::SetResolution(2436, 1125);
  auto panel = MakePanel();
  panel->OnSafeScreen();
  EXPECT_EQ(scaler->referenceResolution, Vector2(1559, 720));

  engine::Screen::SetResolution(1024, 768);
  panel->OnSafeScreen();
  EXPECT_EQ(scaler->referenceResolution, Vector2(1559, 720)) << "set up until Reset";

  UISafeScreen::Reset();
  panel->OnSafeScreen();
  EXPECT_EQ(scaler->referenceResolution, Vector2(1280, 960));
  EXPECT_EQ(Rect(panel, "SafeBG")->sizeDelta(), Vector2(1707, 0));
  // The model first took 877 / 720 and now has only 1707 / 1280. This works because Reset keeps
  // the factors of living objects, so the old one can still be divided out.
  testing::ExpectNear(panel->transform().Find("SafeBG/Model")->localScale(),
                      engine::Vector3(1707.0f / 1280.0f, 1707.0f / 1280.0f, 1), 1e-5f);
}

TEST_F(UISafeScreenTest, MissingPiecesAreSkipped) {
  // A UI root without "Hair" or scaler, a panel without safe area or background.
  auto root = engine::GameObject::Create("Bare");
  GameApp::SetUIRootProvider([root] { return root; });
  engine::Screen::SetResolution(2436, 1125);
  auto panel = engine::GameObject::Create("Panel")->AddComponent<LuaBehaviour>();
  // The set-up counts as done even though there was no scaler to change, and the recorded
  // resolution keeps its design value.
  panel->OnSafeScreen();
  EXPECT_TRUE(UISafeScreen::haveSet);
  EXPECT_EQ(UISafeScreen::resolutionX, 1280.0f);
  // All three handles may be null: the name passed to the log hook is then empty and nothing is
  // fitted.
  UISafeScreen::SetSafeScreen({}, {}, {});
}

// Covers the record type on its own: the limits of the anchors, cloning, the JSON form and the
// effect of each kind of store.
TEST_F(UISafeScreenTest, TheReferenceScreensAndTheirRecords) {
  const auto& list = UISafeScreen::fakeSafeScreenList();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "IPhone 6");
  EXPECT_FALSE(list[0].isHair);
  EXPECT_EQ(list[0].anchorMin, Vector2(0, 0));
  EXPECT_EQ(list[0].anchorMax, Vector2(1, 1));
  EXPECT_EQ(list[1].name, "IPhone XR");
  // 88 / 1792 = 0.049 lies just inside the 5 % limit and is kept as it is, unlike the 132 / 2436 =
  // 0.054 of the next record.
  EXPECT_NEAR(list[1].anchorMin.x, 88.0f / 1792.0f, 1e-6f);
  EXPECT_NEAR(list[1].anchorMax.x, 1704.0f / 1792.0f, 1e-6f);
  EXPECT_EQ(list[2].name, "IPhone XS");
  EXPECT_TRUE(list[2].isHair);
  EXPECT_NEAR(list[2].anchorMin.x, 0.05f, 1e-6f);
  EXPECT_NEAR(list[2].anchorMax.x, 0.95f, 1e-6f);
  EXPECT_EQ(list[3].name, "IPhone XS-MAX");
  EXPECT_EQ(list[3].safeRect, engine::Rect(132, 63, 2424, 1179));

  UISafeScreen::SafeScreen copy("Copy", 10, 10);
  // The target starts with another name, flag, size and anchors, so a field that was not taken
  // over would show.
  copy.CloneWith(list[2]);
  EXPECT_EQ(copy.name, "IPhone XS");
  EXPECT_TRUE(copy.isHair);
  EXPECT_EQ(copy.width, 2436);
  EXPECT_EQ(copy.height, 1125);
  EXPECT_EQ(copy.anchorMin, list[2].anchorMin);

  const auto json = nlohmann::json::parse(list[2].ToString());
  EXPECT_EQ(json["name"], "IPhone XS");
  EXPECT_EQ(json["isHair"], true);
  EXPECT_EQ(json["width"], 2436);
  EXPECT_EQ(json["height"], 1125);
  EXPECT_EQ(json["safeRect"]["x"], 132.0);
  EXPECT_EQ(json["safeRect"]["width"], 2172.0);
  EXPECT_NEAR(json["anchorMax"]["x"].get<double>(), 0.95, 1e-6);
  // Parsing accepts any spacing, so the four-space indent needs a check on the raw text.
  EXPECT_NE(list[2].ToString().find("\n    \"name\""), std::string::npos) << "indented";
  list[2].Log();  // the hook writes nothing
  EXPECT_TRUE(log.Entries().empty());

  // A record's anchors follow each store of a rect with the record's width.
  UISafeScreen::SafeScreen s("S", 1000, 500);
  // The left edge, -10 / 1000, is raised to 0, and the right, 1990 / 1000, is lowered to 1.
  s.SaveData(engine::Rect(-10, 0, 2000, 500));
  EXPECT_EQ(s.anchorMin, Vector2(0, 0));
  EXPECT_EQ(s.anchorMax, Vector2(1, 1));
  s.SaveData(2000, 500);
  EXPECT_EQ(s.anchorMax, Vector2(1, 1)) << "a size alone keeps the anchors";
  s.SetData(4000, 500, engine::Rect(100, 0, 3800, 500));
  // 100 / 4000 = 0.025 and 3900 / 4000 = 0.975 can only come from the new width; the old 2000
  // would give 0.05 on the left.
  EXPECT_NEAR(s.anchorMin.x, 0.025f, 1e-6f);
  EXPECT_NEAR(s.anchorMax.x, 0.975f, 1e-6f);
}

TEST_F(UISafeScreenTest, CameraComponentsFitOrthographicCameras) {
  engine::Screen::SetResolution(1024, 768);
  auto go = engine::GameObject::Create("UICamera");
  auto camera = go->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographicSize(5.0f);
  auto adjustor = go->AddComponent<UICameraAdjustor>();
  EXPECT_EQ(UICameraAdjustor::Instance(), adjustor);
  // The expected size is in place after one frame.
  loop.RunFrame(0.02f);
  EXPECT_EQ(adjustor->device_width, 1024.0f);
  // The size is the screen's height-to-width ratio over the design ratio of 0.5625: 0.75 / 0.5625
  // = 1.333.
  EXPECT_NEAR(camera->orthographicSize(), (768.0f / 1024.0f) / 0.5625f, 1e-5f);
  adjustor->ResetCamerOrthographicSize(false);
  // Passing false gives a fixed size of 2 whatever the screen; passing true below computes it
  // again, for the new resolution.
  EXPECT_EQ(camera->orthographicSize(), 2.0f);
  engine::Screen::SetResolution(2436, 1125);
  adjustor->ResetCamerOrthographicSize(true);
  EXPECT_NEAR(camera->orthographicSize(), (1125.0f / 2436.0f) / 0.5625f, 1e-5f);

  // Wide screens keep the camera's size.
  auto wide = engine::GameObject::Create("Wide");
  auto wide_camera = wide->AddComponent<engine::Camera>();
  wide_camera->set_orthographicSize(5.0f);
  wide->AddComponent<UICameraAdjustor>();
  loop.RunFrame(0.02f);
  EXPECT_EQ(wide_camera->orthographicSize(), 5.0f);

  auto scaled = engine::GameObject::Create("Scaled");
  auto scaled_camera = scaled->AddComponent<engine::Camera>();
  auto canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::RectTransform>();
  canvas->set_sizeDelta(Vector2(1280, 960));
  auto scaler = scaled->AddComponent<UICameraScaler>();
  EXPECT_EQ(scaler->m_camera, scaled_camera);
  scaler->m_canvasTransform = canvas;
  loop.RunFrame(0.02f);
  // The size follows the canvas height times 0.002: 960 gives 1.92 and 720 gives 1.44.
  EXPECT_NEAR(scaled_camera->orthographicSize(), 960.0f * 0.002f, 1e-6f);
  canvas->set_sizeDelta(Vector2(1280, 720));
  // The second frame shows that a canvas resized later is followed, not just its size at the
  // start.
  loop.RunFrame(0.02f);
  EXPECT_NEAR(scaled_camera->orthographicSize(), 1.44f, 1e-6f);
}

}  // namespace
}  // namespace Korvane
