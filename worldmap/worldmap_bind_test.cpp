// The world map's registry, element index and path finding as scripts see
// them: a real script state over a real frame loop.

#include <gtest/gtest.h>

#include "engine/graphics/camera.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/lua_state.h"
#include "worldmap/bind.h"
#include "worldmap/camera_manager.h"
#include "worldmap/quad_tree_manager.h"

namespace Korvane {
namespace {

// Registers the camera type without members, which is enough for scripts to hold a camera, compare
// it and pass it back.
void BindCamera(Lua::Registry& r) { r.Class<engine::Camera, engine::Behaviour>(); }

// The camera registry and the element index are singletons that outlive a test, so both are
// emptied around each one; otherwise elements or cameras would leak into the next.
class WorldmapScriptTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    state.Bind({&testing::BindEngineBases, &BindCamera, &BindWorldmap});
    QuadTreeManager::Instance().Clear();
  }
  void TearDown() override {
    QuadTreeManager::Instance().Clear();
    auto& cameras = CameraManager::Instance();
    // These are the Main and UI roles and the free number 5 used below. Removal needs the
    // registered camera itself, so it is taken from the entry, and roles without an entry are
    // skipped.
    for (int role : {0, 1, 5}) {
      if (const auto* entry = cameras.Entry(role))
        cameras.UnRegistCamera(static_cast<ECameraType>(role), entry->Camera);
    }
    LuaTest::TearDown();
  }

  // The camera hangs 100 above the origin and looks straight down, so the ground it sees is
  // centred on (0, 0). The tag is what makes it the main camera.
  engine::Handle<engine::Camera> MainCamera() {
    auto go = engine::GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    auto cam = go->AddComponent<engine::Camera>();
    go->transform().set_position({0, 100, 0});
    go->transform().set_eulerAngles({90, 0, 0});
    return cam;
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(WorldmapScriptTest, TheRegistryAnswersRolesAndPlanes) {
  Run(R"lua(
    local T = Korvane.ECameraType
    assert(T.None == -1 and T.Main == 0 and T.UI == 1)
    cameras = Korvane.CameraManager.Instance
    assert(cameras.Main == nil and cameras.Main == nil)
    assert(cameras.UI == nil)
    assert(type(cameras.IgnoreLayer) == "number")
  )lua");
  // Main was read twice with no camera present: each read logs, so the failed lookup is not
  // remembered as an answer.
  EXPECT_EQ(log.Count(engine::LogType::Error, "Camera.main is null!"), 2);

  // The camera appears only now, and the same registry object must find it on the next read.
  auto cam = MainCamera();
  Run(R"lua(
    local cam = cameras.Main
    assert(cam ~= nil)
    cameras:RegistCamera(5, cam)
    cameras:RegistCamera(Korvane.ECameraType.UI, cam)
    assert(cameras.UI == cam)
    cameras:UnRegistCamera(Korvane.ECameraType.UI, cam)
    assert(cameras.UI == nil)
    local planes = cameras:GetMainCameraFrustumPlanes(true)
    assert(#planes == 6)
    near = planes[5]
  )lua");
  const auto planes = cam->frustumPlanes();
  // Script tables count from 1, so planes[5] there is planes[4] here; w carries the plane's
  // distance.
  EXPECT_FLOAT_EQ(Eval<float>("near.y"), planes[4].normal.y);
  EXPECT_FLOAT_EQ(Eval<float>("near.w"), planes[4].distance);
  ASSERT_NE(CameraManager::Instance().Entry(5), nullptr);
  EXPECT_EQ(CameraManager::Instance().Entry(5)->Camera, cam);
}

TEST_F(WorldmapScriptTest, TheIndexTakesElementsAndAnswersLists) {
  // Before any camera exists the visible area is the empty rectangle Quad.Min, with its centre at
  // zero.
  Run(R"lua(
    Q = Korvane.Core.QuadTree.Runtime
    index = Q.QuadTreeManager.Instance
    assert(index.CameraVisualArea.MinX == Q.Quad.Min.MinX and Q.Quad.Min.MaxY < -3e38)
    local c = index.CameraVisualAreaCenter
    assert(c.x == 0 and c.y == 0 and c.z == 0)
    index:Init(4, 0, 1, 0, 0, 0, 0, 2048, 2048, 20, 0, 20)
  )lua");
  MainCamera();
  // Adding or updating answers 1 when the element is in the camera's view and 0 otherwise, also
  // for an unknown id such as 99. A search takes a centre and a size: x 150 with width 400 covers
  // -50 to 350, which finds the elements at 0 and 300 but not the one at 900. Deleting by area
  // answers a table keyed by element id, not a list, hence deleted[3] with deleted[2] nil.
  Run(R"lua(
    assert(index:AddElement(1, 0, 0, 0, 4, 4) == 1)
    assert(index:AddElement(2, 900, 0, 900, 4, 4) == 0)
    assert(index:AddElement(3, 300, 0, 0, 4, 4) == 0)
    local seen = index:SearchElementByMainCamera()
    assert(#seen == 1 and seen[1] == 1)
    local found = index:SearchElement(150, 0, 400, 50)
    assert(#found == 2 and found[1] == 1 and found[2] == 3)
    local x, z = index:GetCameraVisualAreaLeftBottom(0, 0)
    local area = index.CameraVisualArea
    assert(x == area.MinX and z == area.MinY and area.MinX < -10 and area.MaxX > 10)
    assert(index:UpdateElement(3, 1, 0, 1, 2, 2) == 1)
    assert(index:UpdateElement(99, 1, 0, 1, 2, 2) == 0)
    local deleted = index:DeleteElement(150, 0, 400, 50)
    assert(deleted[1] == 1 and deleted[3] == 1 and deleted[2] == nil)
    assert(index:DeleteElement(2) == 0 and index:DeleteElement(2) == 0)
    local q = Q.Quad.New(1, 2, 3, 4)
    assert(q.MinX == 1 and q.MinY == 2 and q.MaxX == 3 and q.MaxY == 4)
    index:Clear()
    assert(#index:SearchElement(0, 0, 4000, 4000) == 0)
  )lua");
}

TEST_F(WorldmapScriptTest, PathsAreWalkedThroughParentNodes) {
  // The result is the first step after the start, and parentNode leads on towards the goal, so a
  // path to the start's own cell is nil. In the grid table 0.5 rounds to 0 and is free, while 1.5
  // rounds to 2 and is blocked. With (1, 0) blocked, the way from (0, 0) to (1, 1) goes through
  // (0, 1), as the diagonal may not cut the blocked corner. Collecting twice matters because Lua
  // frees an object with a finalizer only in a later cycle.
  Run(R"lua(
    grid = Korvane.AStar.New(3, 3)
    local step = grid:NodePath(0, 0, 2, 2)
    assert(step == grid:GetNode(1, 1) and step.x == 1 and step.z == 1)
    assert(step.parentNode == grid:GetNode(2, 2) and step.parentNode.parentNode == nil)
    assert(grid:NodePath(1, 1, 1, 1) == nil)
    assert(grid:GetNode(3, 0) == nil and grid:GetNode(-1, 0) == nil)

    -- Row x + 1, cell z + 1; halves round to even, a short row leaves the rest free.
    grid:SetGrid({{0.5, 1.5, 0}, {0, 2}, {}})
    assert(grid:GetCellWalkable(0, 0) and not grid:GetCellWalkable(0, 1) and grid:GetCellWalkable(0, 2))
    assert(not grid:GetCellWalkable(1, 1) and grid:GetCellWalkable(1, 2) and grid:GetCellWalkable(2, 2))
    grid:ResetGrid()
    grid:SetCell(1, 0, false)
    local walked = {}
    local n = grid:NodePath(0, 0, 1, 1)
    while n do walked[#walked + 1] = n.x .. "," .. n.z; n = n.parentNode end
    assert(table.concat(walked, " ") == "0,1 1,1", table.concat(walked, " "))

    -- A node keeps its grid alive.
    local kept = Korvane.AStar.New(2, 2):GetNode(1, 1)
    collectgarbage()
    collectgarbage()
    assert(kept.x == 1 and kept.isWalkable)
    local own = Korvane.Node.New()
    assert(own.x == 0 and own.isWalkable and own.parentNode == nil)
  )lua");
}

TEST_F(WorldmapScriptTest, BadGridCallsAreScriptErrorsThatTouchNothing) {
  Run("grid = Korvane.AStar.New(2, 2)");
  struct Case {
    const char* code;
    // Text the error must contain, so that a script author can tell which call failed.
    const char* names;
  };
  // The grid is 2 x 2, so index 2 is just outside. A missing row is an error, unlike a row that is
  // merely short. The last case links a node to one from another grid, which is refused.
  const Case cases[] = {
      {"Korvane.AStar.New(-1, 2)", "AStar"},
      {"grid:SetCell(2, 0, false)", "SetCell"},
      {"grid:SetCell(0, -1, false)", "SetCell"},
      {"grid:GetCellWalkable(0, 2)", "GetCellWalkable"},
      {"grid:NodePath(5, 5, 0, 0)", "NodePath"},
      {"grid:SetGrid({{1, 1}})", "SetGrid"},
      {"grid:SetGrid({{1, 1}, 'row'})", "SetGrid"},
      {"grid:SetGrid(nil)", "SetGrid"},
      {"grid:GetNode(0, 0).parentNode = Korvane.AStar.New(1, 1):GetNode(0, 0)", "parentNode"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.code);
    EXPECT_NE(error.find(c.names), std::string::npos) << c.code << " -> " << error;
  }
  // The first row of the faulty tables was applied; nothing else changed.
  EXPECT_FALSE(Eval<bool>("grid:GetCellWalkable(0, 0)"));
  // Row 1 of the table is x = 0, so both of its cells are blocked by the 1s, while x = 1 keeps its
  // initial free cells.
  EXPECT_FALSE(Eval<bool>("grid:GetCellWalkable(0, 1)"));
  EXPECT_TRUE(Eval<bool>("grid:GetCellWalkable(1, 0)"));
  EXPECT_TRUE(Eval<bool>("grid:GetCellWalkable(1, 1)"));
}

}  // namespace
}  // namespace Korvane
