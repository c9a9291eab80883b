// The small quality units, the shared screen capture and the light system,
// switched through the quality manager over a real quality asset.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/graphics/graphics.h"
#include "engine/graphics/light.h"
#include "engine/graphics/renderer.h"
#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/quality/light_system.h"
#include "render/quality/quality_test_support.h"
#include "testing/temp_dir.h"
#include "worldmap/camera_manager.h"

namespace Korvane::Quality::Runtime {
namespace {

using engine::GameObject;
using engine::Handle;
using LightSystem::Runtime::LDependentElement;
using LightSystem::Runtime::LDynamicElement;
using LightSystem::Runtime::LDynamicGroup;
using LightSystem::Runtime::LightmapMetadata;
using LightSystem::Runtime::LSettings;

// Levels counts the levels: the first three features run from 0 to 2, Distortion from 0 to 1. The
// tests count on units starting at the top one.
const std::string kRows = testing::QualityAsset(R"(
  {"Name":"Shadow","Levels":3,"Feature":2,"Preset":[0,1,2]},
  {"Name":"Render","Levels":3,"Feature":4,"Preset":[0,1,2]},
  {"Name":"Effect","Levels":3,"Feature":8,"Preset":[0,1,2]},
  {"Name":"Distortion","Levels":2,"Feature":1,"Preset":[0,1,1]})");

class QualityUnitsTest : public testing::QualityTest {
 protected:
  void SetUp() override {
    Start({{testing::kQualityAssetPath, kRows}});
    engine::LayerMask::SetLayerName(9, "Shadow");
    engine::LayerMask::SetLayerName(10, "Ignore");
    // CameraManager remembers the Ignore layer, so an index looked up before layer 10 was named
    // has to be dropped.
    CameraManager::Instance().ForgetIgnoreLayer();
    // Comes last because Start emptied the manager; units added from here on take their level from
    // these rows.
    quality.ReadConfig();
  }
  void Level(EQualityFeature feature, int level) { quality.SwitchFeatureLevel(feature, level); }
  QualityManager& quality = QualityManager::Instance();
};

Handle<GameObject> Child(const Handle<GameObject>& parent, const std::string& name) {
  auto go = GameObject::Create(name);
  go->transform().SetParent(&parent->transform());
  return go;
}

TEST_F(QualityUnitsTest, EffectDetailShowsByLevelAndDestroyedObjectsStayDestroyed) {
  auto root = GameObject::Create("Effect");
  auto high = Child(root, "High");
  high->AddComponent<EffectDetailHigh>();
  auto doomed = Child(root, "HighDelete");
  doomed->AddComponent<EffectDetailHigh>()->Delete = true;
  auto middle = Child(root, "Middle");
  middle->AddComponent<EffectDetailMiddle>();
  middle->SetActive(false);  // inactive markers are found as well
  // Added after the markers, because OnAwake gathers them once.
  root->AddComponent<QualityFeatureEffectDetail>();
  // Registered at the current level 2: everything shows.
  EXPECT_TRUE(high->activeSelf());
  EXPECT_TRUE(middle->activeSelf());

  Level(EQualityFeature::EffectDetail, 0);
  EXPECT_FALSE(high->activeSelf());
  EXPECT_FALSE(middle->activeSelf());
  // Destroy does not take effect at once; a frame has to pass before the handle reads as gone.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(doomed);
  Level(EQualityFeature::EffectDetail, 1);
  EXPECT_FALSE(high->activeSelf());
  EXPECT_TRUE(middle->activeSelf());
  Level(EQualityFeature::EffectDetail, 2);
  EXPECT_TRUE(high->activeSelf());
  EXPECT_FALSE(doomed);
}

TEST_F(QualityUnitsTest, TheShadowCameraCullsTheShadowLayerAboveLevelZero) {
  auto go = GameObject::Create("Camera");
  auto camera = go->AddComponent<engine::Camera>();
  // Must be set before the unit is added, because OnAwake saves it. 0x0F00 covers layers 8 to 11,
  // so Shadow on 9 is among them.
  camera->cullingMask = 0x0F00;
  go->AddComponent<ShadowQualityCamera>();  // registered at level 2
  EXPECT_EQ(camera->cullingMask, 0x0D00);
  camera->cullingMask = 0x1;  // a script changes it meanwhile
  Level(EQualityFeature::Shadow, 0);
  EXPECT_EQ(camera->cullingMask, 0x0F00);
  Level(EQualityFeature::Shadow, 1);
  EXPECT_EQ(camera->cullingMask, 0x0D00);
}

TEST_F(QualityUnitsTest, DistortionUnitsShareOneCaptureUntilBothAreOff) {
  auto camGo = GameObject::Create("Main Camera");
  camGo->set_tag("MainCamera");
  auto camera = camGo->AddComponent<engine::Camera>();
  auto make = [](const std::string& name) {
    auto go = GameObject::Create(name);
    go->AddComponent<engine::MeshRenderer>()->set_bounds(engine::Bounds({0, 0, 10}, {1, 1, 1}));
    auto unit = go->AddComponent<Distortion>();
    unit->Layer = 4;
    return unit;
  };
  auto a = make("A");
  auto b = make("B");
  // Level 1: on; enabled again they move to their layer.
  a->set_enabled(false);
  // Layer was assigned after the unit had been enabled for the first time, so it takes a new
  // enable to move the object to 4.
  a->set_enabled(true);
  EXPECT_EQ(a->gameObject()->layer(), 4);
  camera->Render();
  auto& capture = CaptureScreen::Instance();
  auto record = capture.Find(camera.Get());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ReferenceCount(), 2);
  EXPECT_EQ(record->Buffer->name, "CaptureScreen");
  EXPECT_EQ(camera->GetCommandBuffers(engine::CameraEvent::BeforeForwardAlpha).size(), 1u);
  // The two are the request for the temporary texture and the blit; the second unit's registration
  // adds no commands.
  EXPECT_EQ(record->Buffer->commands().size(), 2u);

  a->set_enabled(false);
  // Parked on "Ignore".
  EXPECT_EQ(a->gameObject()->layer(), 10);
  EXPECT_EQ(record->ReferenceCount(), 1);
  EXPECT_TRUE(capture.Find(camera.Get()));
  // The first unit has released its reference already, so this takes the count from 1 to 0 and the
  // capture goes.
  Level(EQualityFeature::Distortion, 0);  // b goes off too
  EXPECT_FALSE(capture.Find(camera.Get()));
  // The local record keeps the buffer object alive after the capture has dropped it, so its state
  // can still be read.
  EXPECT_TRUE(record->Buffer->disposed());
  EXPECT_TRUE(camera->GetCommandBuffers(engine::CameraEvent::BeforeForwardAlpha).empty());

  // Transparent-including units never capture and drop what they held.
  Level(EQualityFeature::Distortion, 1);
  // Both units emptied their camera lists when disabled, so this render registers them again with
  // a new record.
  camera->Render();
  ASSERT_TRUE(capture.Find(camera.Get()));
  b->IncludeTransparence = true;
  // Both flags are needed: each unit gives up only its own reference, in the next render's
  // callback, and one left over would keep the capture.
  a->IncludeTransparence = true;
  camera->Render();
  EXPECT_FALSE(capture.Find(camera.Get()));
}

TEST_F(QualityUnitsTest, WithoutAnIgnoreLayerADisabledDistortionKeepsItsLayer) {
  // A world whose project names no "Ignore" layer.
  engine::LayerMask::SetLayerName(10, "");
  // Clears the remembered index again, so the next lookup sees that the name is gone.
  CameraManager::Instance().ForgetIgnoreLayer();
  ASSERT_EQ(CameraManager::Instance().IgnoreLayer(), -1);
  auto go = GameObject::Create("Heat");
  go->AddComponent<engine::MeshRenderer>();
  auto unit = go->AddComponent<Distortion>();
  unit->Layer = 4;
  unit->set_enabled(false);
  unit->set_enabled(true);
  ASSERT_EQ(go->layer(), 4);
  // Disabling the unit above has logged the error once already; uncleared, the count below would
  // be 3.
  log.Clear();
  for (int level : {0, -1}) {
    // Back to 1 first, so that each pass really disables the unit again and logs one error, two in
    // all.
    Level(EQualityFeature::Distortion, 1);
    Level(EQualityFeature::Distortion, level);
    EXPECT_FALSE(unit->enabled()) << level;
    // The low five bits of -1 are 31, the layer an unchecked index would name.
    EXPECT_EQ(go->layer(), 4) << "level " << level << ": not moved to layer 31";
  }
  EXPECT_EQ(log.Count(engine::LogType::Error, "no layer named \"Ignore\""), 2);
}

TEST(DemoLayersTest, TheDemoPackageNamesEveryLayerThatIsLookedUpByName) {
  Korvane::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Resources");
  std::filesystem::copy_file(
      std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources/Layers.json",
      dir.path() / "Resources/Layers.json");
  // Set before the engine loop is made, so that the loop starts with this package's layers.
  engine::Application::SetPackageFolder(dir.path().string());
  {
    engine::LogCapture log;
    engine::EngineLoop loop;
    std::set<int> seen;
    for (const char* name : {"UI", "UIHide", "ShowModel", "ShowModelScene", "PostProcessing",
                             "ShowModelPostProcessing", "Ignore", "Shadow", "Water", "Reflection",
                             "Terrain", "Default"}) {
      const int layer = engine::LayerMask::NameToLayer(name);
      EXPECT_GE(layer, 0) << name;
      // The second member is false when the value is already present, so two names on one index
      // fail here.
      EXPECT_TRUE(seen.insert(layer).second) << name << " shares layer " << layer;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
  }
  engine::Application::SetPackageFolder("");
}

TEST_F(QualityUnitsTest, LightSettingsInstallOnChangeOrWhenForced) {
  auto go = GameObject::Create("Scene");
  auto settings = go->AddComponent<LSettings>();
  auto color = engine::Object::Create<engine::Texture2D>("map", 4, 4, std::string());
  auto dir = engine::Object::Create<engine::Texture2D>("map", 4, 4, std::string());
  settings->mLightingData = {LightmapMetadata(color, dir)};
  // The counter is global and keeps running, so only the difference from here is compared.
  const int installs = engine::LightmapSettings::installCount();
  settings->Init(false);
  settings->Init(false);
  EXPECT_EQ(engine::LightmapSettings::installCount(), installs + 1);
  settings->Init(true);
  EXPECT_EQ(engine::LightmapSettings::installCount(), installs + 2);
  ASSERT_EQ(engine::LightmapSettings::lightmaps().size(), 1u);
  EXPECT_TRUE(engine::LightmapSettings::lightmaps()[0].lightmapDir == dir);
  EXPECT_EQ(engine::GraphicsGlobals::GetGlobalFloat("_Directional_Lightmap"), 1.0f);

  // The switcher follows render quality; level 0 turns directional maps off.
  go->AddComponent<LightmapSwitcher>();
  Level(EQualityFeature::RenderQuality, 0);
  EXPECT_EQ(engine::GraphicsGlobals::GetGlobalFloat("_Directional_Lightmap"), 0.0f);
  EXPECT_EQ(settings->CurrentQualityLevel(), 0);
  // A copy is changed and set as a whole. At shader level 30 directional maps are off even at
  // level 2; the defaults are put back right after.
  auto info = engine::SystemInfo::Get();
  info.graphicsShaderLevel = 30;
  engine::SystemInfo::Set(info);
  EXPECT_FALSE(LSettings::IsDirLightmapEnableByLevel(2));
  engine::SystemInfo::Set(engine::SystemInfoValues{});

  // Destroying the settings object also takes its lightmaps out of the engine's list.
  engine::Object::DestroyImmediate(go);
  EXPECT_TRUE(engine::LightmapSettings::lightmaps().empty());
}

TEST_F(QualityUnitsTest, DynamicGroupsRestoreElementsAndFindDependentsByPath) {
  auto ground = GameObject::Create("Ground");
  auto tree = Child(ground, "Tree");
  auto treeRenderer = tree->AddComponent<engine::MeshRenderer>();
  EXPECT_EQ(LDependentElement::GetGameObjectHierarchies(&tree->transform()), "/Ground/Tree");
  EXPECT_EQ(LDependentElement::GetGameObjectHierarchies(nullptr), "");

  auto own = GameObject::Create("Own");
  auto ownRenderer = own->AddComponent<engine::MeshRenderer>();
  // Set before the element is built from the renderer, which records 3 as the value to restore.
  ownRenderer->lightmapIndex = 3;
  LDynamicElement element(ownRenderer);
  LDependentElement dependent(treeRenderer);
  dependent.LightData = {2, {0.5f, 0.5f, 0.25f, 0.0f}};
  dependent.StaticLightData = {1, {1, 1, 0, 0}};
  LDependentElement gone;
  // A path that resolves to nothing: enabling the group has to get past it.
  gone.ElementPath = "/Ground/Missing";

  auto groupGo = GameObject::Create("Group");
  // Inactive while it is filled, so that the first enable already sees the lists.
  groupGo->SetActive(false);
  auto group = groupGo->AddComponent<LDynamicGroup>();
  group->Elements = {element};
  group->Dependents = {dependent, gone};
  // Moves the value away from the recorded 3, so the check below shows a real restore.
  ownRenderer->lightmapIndex = 7;
  groupGo->SetActive(true);
  EXPECT_EQ(ownRenderer->lightmapIndex, 3);
  EXPECT_EQ(treeRenderer->lightmapIndex, 2);
  EXPECT_EQ(treeRenderer->lightmapScaleOffset.z, 0.25f);
  // Disabling puts the static data, index 1, on the dependent; enabling had applied LightData,
  // index 2.
  group->set_enabled(false);
  EXPECT_EQ(treeRenderer->lightmapIndex, 1);
  EXPECT_EQ(ownRenderer->lightmapIndex, 3);  // elements keep their values

  // The tree is replaced: the next enable looks it up again.
  engine::Object::DestroyImmediate(tree);
  // The same parent and name give the same path, /Ground/Tree, by which the group finds the new
  // renderer.
  auto newTree = Child(ground, "Tree");
  auto newRenderer = newTree->AddComponent<engine::MeshRenderer>();
  group->set_enabled(true);
  EXPECT_EQ(newRenderer->lightmapIndex, 2);
}

}  // namespace
}  // namespace Korvane::Quality::Runtime
