/*
 * Runs a Player in a small engine world and checks its resting camera, its choice of reachable
 * cells, its click-driven walk and its trail of dots. The fixture builds flat ground, a main
 * camera, a dot template and a walker on cell (0, 0, 0). Each test lets frames pass before it
 * touches the walker, sets the road itself where it needs one, and then reads the walker's public
 * state.
 */
#include "adventure_data/hexmap/hex_player.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/input.h"
#include "testing/near.h"

namespace VirEraZiduvo {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Vector3;
using engine::Vector3Int;
using Korvane::testing::ExpectNear;

class HexPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::LayerMask::SetLayerName(9, "Terrain"));
    auto ground = GameObject::Create("Ground");
    ground->set_layer(9);
    ground->transform().set_position({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
    auto camera = GameObject::Create("Main Camera");
    camera->set_tag("MainCamera");
    camera->AddComponent<engine::Camera>();
    dotTemplate = GameObject::Create("Dot");
    layout = std::make_shared<a_Layout>(a_MapSizeSet::OddqDefualt());

    auto walkerObject = GameObject::Create("Walker");
    // The object stays inactive while layout, dot and stopDistance are set, so the walker first
    // becomes active with its settings in place.
    walkerObject->SetActive(false);
    walkerObject->transform().set_position(layout->CubeToCenter({0, 0, 0}));
    walkerObject->AddComponent<engine::NavMeshAgent>();
    walker = walkerObject->AddComponent<Player>();
    walker->layout = layout;
    walker->dot = dotTemplate;
    // The click test expects the walker to end within 0.1 of its goal; the default of 0.2 could
    // leave it farther away.
    walker->stopDistance = 0.02f;
    walkerObject->SetActive(true);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop.RunFrame(0.02f);
  }

  void ClickCell(Vector3Int cell) {
    Vector3 screen = engine::Camera::main()->WorldToScreenPoint(layout->CubeToCenter(cell));
    engine::Input::SimulateMousePosition({screen.x, screen.y});
    engine::Input::SimulateMouseButtonDown(0);
    // The frame must run between press and release, or no frame would see the button held down.
    loop.RunFrame(0.02f);
    engine::Input::SimulateMouseButtonUp(0);
  }

  // Declared first, the loop is constructed before the handles and destroyed after them.
  engine::EngineLoop loop;
  Handle<GameObject> dotTemplate;
  std::shared_ptr<a_Layout> layout;
  Handle<Player> walker;
};

TEST_F(HexPlayerTest, CameraComesToRestBehindAndAboveTheWalker) {
  Frames(60);
  EXPECT_TRUE(walker->camStop);
  EXPECT_TRUE(walker->playerStop);
  // At 55 degrees and distance 7.5 the offset is 7.5 * sin 55 = 6.1436 up and 7.5 * cos 55 =
  // 4.3018 back.
  ExpectNear(walker->Cam->transform().position(),
             walker->transform().position() + Vector3(0, 6.1436f, -4.3018f), 1e-3f);
  ExpectNear(walker->Cam->transform().eulerAngles(), {55, 0, 0}, 1e-2f);
  EXPECT_EQ(walker->Cam->fieldOfView(), 60.0f);

  // A negative distance puts the camera ahead of the walker.
  walker->distance = -1;
  Frames(120);
  ExpectNear(walker->Cam->transform().position(),
             walker->transform().position() + Vector3(0, -0.8192f, 0.5736f), 1e-3f);
}

TEST_F(HexPlayerTest, MovesOnlyToReachableRoadCells) {
  Frames(1);
  Vector3 own = layout->CubeToCenter({0, 0, 0});
  Vector3 goal = layout->CubeToCenter({2, -1, -1});
  EXPECT_FALSE(walker->CanMove(goal)) << "empty road";
  // Two steps lead from (0, 0, 0) through (1, -1, 0) to the goal, while (0, 2, -2) touches no
  // other road cell. The walker's own cell is listed so that its refusal cannot come from a
  // missing road cell.
  walker->road = {{1, -1, 0}, {2, -1, -1}, {0, 0, 0}, {0, 2, -2}};
  EXPECT_TRUE(walker->CanMove(goal));
  EXPECT_FALSE(walker->CanMove(own)) << "its own cell";
  EXPECT_FALSE(walker->CanMove(layout->CubeToCenter({0, 2, -2}))) << "not connected";
  EXPECT_FALSE(walker->CanMove(layout->CubeToCenter({0, 1, -1}))) << "not a road cell";
  auto layoutless = walker->layout;
  walker->layout.reset();
  EXPECT_FALSE(walker->CanMove(goal));
  walker->layout = layoutless;
}

TEST_F(HexPlayerTest, ClickWalksLaysDotsAndStopsNearTheDestination) {
  Frames(30);
  ClickCell({2, -1, -1});
  EXPECT_TRUE(walker->playerStop) << "no road: the click does nothing";
  walker->road = {{1, -1, 0}, {2, -1, -1}};
  ClickCell({2, -1, -1});
  EXPECT_FALSE(walker->playerStop);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(walker->pool.empty()) << "dots along the planned path";
  Vector3 goal = layout->CubeToCenter({2, -1, -1});
  ExpectNear(walker->destination, goal, 1e-4f);
  Frames(200);
  EXPECT_TRUE(walker->playerStop);
  EXPECT_TRUE(walker->pool.empty());
  EXPECT_LT(walker->GetDistance2D(goal).magnitude(), 0.1f);
  ClickCell({0, 0, 0});
  EXPECT_TRUE(walker->playerStop) << "the start cell is not a road cell";
}

TEST_F(HexPlayerTest, DotsFallEveryGapAlongEachSegment) {
  Frames(1);
  walker->destination = {2, 0, 0};
  walker->DrawPath({{0, 0.5f, 0}, {2, 0, 0}});
  // 2 / 0.7 = 2.86, so two whole gaps fit and three dots are expected 1 apart, all at height 0.5.
  ASSERT_EQ(walker->pool.size(), 3u);
  ExpectNear(walker->pool[0]->transform().position(), {0, 0.5f, 0});
  ExpectNear(walker->pool[1]->transform().position(), {1, 0.5f, 0});
  ExpectNear(walker->pool[2]->transform().position(), {2, 0.5f, 0});
  walker->ClearDot();
  // This segment is shorter than the gap of 0.7, so no dot is expected.
  walker->destination = {0.5f, 0, 0};
  walker->DrawPath({{0, 0, 0}, {0.5f, 0, 0}});
  EXPECT_TRUE(walker->pool.empty());
  walker->DrawPath({});
  EXPECT_TRUE(walker->pool.empty());
}

}  // namespace
}  // namespace VirEraZiduvo
