// The world map's controllers and markers as the client's scripts reach
// them: every framework class bound as the client binds it, and the seams
// that the client's start-up sets.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/graphics/graphics.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/physics/nav_carving.h"
#include "engine/physics/navigation.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/canvas.h"
#include "script_api/script_api.h"
#include "script_host/game_app.h"
#include "testing/lua_state.h"
#include "testing/near.h"
#include "testing/temp_dir.h"
#include "worldmap/vantor_controller.h"
#include "worldmap/world_map_drag.h"

namespace Korvane {
namespace {

// Drives the world map's components from Lua and checks the outcome in C++, using the client's
// full set of binders on the fixture's own Lua state and not on a running GameApp. SetUp registers
// the render components, sets the seams and then binds the classes, so a test can begin with its
// script at once. The engine loop moves time on for tests that need frames, and the log capture
// holds the messages that some calls leave in place of an error.
class WorldmapComponentsTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    engine::RegisterRenderComponents();
    ConnectScriptApi();
    state.Bind(AllBinders());
  }
  void TearDown() override {
    // These two seams are static, so they are cleared before the base class tears down and do not
    // carry over into the next test.
    WorldMapDrag::ReferenceResolution = nullptr;
    VantorController::MeasureModel = nullptr;
    LuaTest::TearDown();
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

// Values are written through one reference and read through a newly fetched one, which shows that
// they live in the component and not in the Lua wrapper.
TEST_F(WorldmapComponentsTest, MarkerFieldsReadAndWriteAndReferencesCompareEqual) {
  state.Set("flagRenderer",
            engine::GameObject::Create("Flag")->AddComponent<engine::MeshRenderer>());
  // The curve checks have simple numbers. The line from (0, 0) to (2, 4) gives 2 at 1 and holds
  // its end values outside the range: 4 at 5 and 0 at -1. The eased curve passes 5 halfway but
  // starts slowly, so at 0.25 it lies below the straight line's 2.5.
  Run(R"lua(
    local go = engine.GameObject.New("Marked")
    local npc = go:AddComponent(typeof(Korvane.NpcInfo))
    assert(npc.NpcId == 0)
    npc.NpcId = 42
    assert(go:GetComponent(typeof(Korvane.NpcInfo)).NpcId == 42)
    assert(go:GetComponent(typeof(Korvane.NpcInfo)) == npc)

    local build = go:AddComponent(typeof(Korvane.BuildInfo))
    build.buildingIndex, build.objType, build.state = 1, 2, 3
    assert(build.buildingIndex + build.objType + build.state == 6)

    local stage = go:AddComponent(typeof(Korvane.AdventureStage))
    assert(stage.stageObj == nil)
    stage.stageType, stage.campaignId, stage.sceneId, stage.groupId, stage.stageId = 1, 2, 3, 4, 5
    stage.stageObj = go
    assert(stage.stageObj == go and stage.groupId == 4 and stage.stageId == 5)

    local flag = go:AddComponent(typeof(Korvane.UnionFlagObject))
    assert(flag.FlagRenderer == nil)
    flag.FlagRenderer = flagRenderer
    assert(flag.FlagRenderer == flagRenderer)

    local war = go:AddComponent(typeof(Korvane.WarCurve))
    assert(war.curveGO.length == 0 and war.curveGO:Evaluate(3) == 0)
    war.curveGO:AddKey(0, 0)
    war.curveGO:AddKey(1, 10)
    assert(go:GetComponent(typeof(Korvane.WarCurve)).curveGO.length == 2)
    war.curveBack = engine.AnimationCurve.Linear(0, 0, 2, 4)
    assert(math.abs(war.curveBack:Evaluate(1) - 2) < 1e-5)
    assert(war.curveBack:Evaluate(5) == 4 and war.curveBack:Evaluate(-1) == 0)
    local ease = engine.AnimationCurve.EaseInOut(0, 0, 1, 10)
    assert(math.abs(ease:Evaluate(0.5) - 5) < 1e-4 and ease:Evaluate(0.25) < 2.5)
  )lua");
}

// Two kinds of bad input are kept apart. A missing model or agent is only logged and the script
// goes on, while a wrong index, argument count or argument type raises a Lua error that names the
// method.
TEST_F(WorldmapComponentsTest, BadInputFromScriptsIsAnErrorOrTheLogLineNeverACrash) {
  Run(R"lua(
    show = engine.GameObject.New("Stage"):AddComponent(typeof(Korvane.Catwalk))
    show:AttachModel(nil)
    assert(show.ModelLayerName == "ShowModel")
    unit = engine.GameObject.New("Unit"):AddComponent(typeof(Korvane.VantorController))
    unit:ChangeTarget(1, 2, 3)
  )lua");
  EXPECT_EQ(log.Count(engine::LogType::Error, "Model is null!"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Fuck, could not find navAgent!!!"), 1);
  EXPECT_NE(ErrorOf("show:SetCameraPositonIndex(-1)").find("SetCameraPositonIndex"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Korvane.InputSystem.Instance:RegisterSelf()").find("RegisterSelf Err!!!"),
            std::string::npos);
  EXPECT_NE(ErrorOf("show:AttachModel(1, 2, 3, 4)").find("AttachModel"), std::string::npos);
  EXPECT_NE(ErrorOf("unit:ChangeTarget('x')").find("ChangeTarget"), std::string::npos);
}

TEST_F(WorldmapComponentsTest, ScriptsSetTheDragCallbackAndAskForPaths) {
  engine::NavMesh::SetPathProvider(
      [](engine::Vector3 from, engine::Vector3 to, int, engine::NavMeshPath& path) {
        path.SetCorners({from, {1, 0, 1}, to}, engine::NavMeshPathStatus::PathComplete);
        return true;
      });
  Run(R"lua(
    path = engine.AI.NavMeshPath.New()
    found = Korvane.NavMeshHelp.CalculatePath1({x = 0, y = 0, z = 0}, {x = 2, y = 0, z = 2}, -1, path)
    assert(found and #path.corners == 3)

    local panel = engine.GameObject.New("Panel")
    drag = panel:AddComponent(typeof(Korvane.WorldMapDrag))
    presses = 0
    drag.pointerDown = function() presses = presses + 1 end
  )lua");
  auto drag = state.Get<engine::Handle<WorldMapDrag>>("drag");
  ASSERT_TRUE(drag);
  // The drag works with rectangles under a canvas, so the chain canvas, area, image is built
  // before the first press.
  auto canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto area = engine::GameObject::Create("Area");
  area->transform().SetParent(&canvas->transform(), false);
  drag->canvas = area->AddComponent<engine::RectTransform>();
  auto image = engine::GameObject::Create("Image");
  image->transform().SetParent(&area->transform(), false);
  drag->imgRect = image->AddComponent<engine::RectTransform>();
  drag->PointerDownAt({10, 10}, nullptr);
  EXPECT_EQ(Eval<int>("presses"), 1);
  // Setting nil removes the callback. The second press must then pass without an error and leave
  // the count at 1.
  Run("drag.pointerDown = nil");
  drag->PointerDownAt({10, 10}, nullptr);
  EXPECT_EQ(Eval<int>("presses"), 1);
}

TEST_F(WorldmapComponentsTest, TheMapDragMeasuresItsPanelByTheUIRootsReferenceResolution) {
  auto root = GameApp::UIRoot();
  ASSERT_TRUE(root);
  auto scaler = root->GetComponent<engine::CanvasScaler>();
  // The root may come with or without a scaler, and the reference resolution can be set only on
  // one that exists.
  if (!scaler) scaler = root->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1920, 1080};
  auto drag = engine::GameObject::Create("Map")->AddComponent<WorldMapDrag>();
  // The resolution is set before this frame, and the panel size is read after it.
  loop.RunFrame(0.1f);
  testing::ExpectNear(drag->panelSize, {1920, 1080});
}

// The model's size travels through the MeasureModel seam, which returns length, height and width
// as x, y and z. Three different sizes are used so that a swapped axis would show: 2, 3, 4 would
// turn into 2, 4, 3.
TEST_F(WorldmapComponentsTest, TheUnitsObstacleTakesTheSizeOfItsMeasuredModel) {
  testing::TempDir package;
  engine::Application::SetPackageFolder(package.path().string());
  std::filesystem::create_directories(package.path() / "Resources");
  // The obstacle is made from this prefab, so it has to be in the package's Resources folder
  // before the unit is initialised.
  std::filesystem::copy_file(
      std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources/Cube.prefab.json",
      package.path() / "Resources/Cube.prefab.json");
  auto go = engine::GameObject::Create("Unit");
  go->AddComponent<engine::NavMeshAgent>()->speed = 4;
  auto body = engine::GameObject::Create("Body");
  body->transform().SetParent(&go->transform(), false);
  body->AddComponent<engine::MeshRenderer>()->set_bounds(engine::Bounds({0, 1, 0}, {2, 3, 4}));
  auto unit = go->AddComponent<VantorController>();
  state.Set("unit", unit);
  Run(R"lua(
    states = {}
    local owner = {}
    unit:Init(owner, function(self, s) assert(self == owner) states[#states + 1] = s end)
    unit:ChangeTarget(0, 0, 2)
  )lua");
  auto cube = unit->obstacleObject();
  ASSERT_TRUE(cube);
  testing::ExpectNear(
      engine::NavMeshCarving::CarvedBounds(*cube->GetComponent<engine::NavMeshObstacle>()).size(),
      {2, 3, 4});
  // The target is 2 away and the agent's speed is 4, so the trip takes about half a second; ten
  // frames of 0.1 give it a full one. The exact list then also shows that no further state is
  // reported after the second.
  for (int i = 0; i < 10; ++i) loop.RunFrame(0.1f);
  EXPECT_EQ(Eval<std::vector<int>>("states"), (std::vector<int>{3, 2}));
}

}  // namespace
}  // namespace Korvane
