// Unit movement over a real frame loop, with the state callback in a real
// script state and the package's cube template in a temporary package.

#include "worldmap/vantor_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/physics/nav_carving.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/lua_state.h"
#include "testing/near.h"
#include "testing/temp_dir.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

using engine::Vector3;
using testing::ExpectNear;

// At the agent's speed of 3, one frame of 0.1 s covers 0.3 units, which sets the position
// tolerances used below.
constexpr float kDt = 0.1f;

// Builds one unit that is ready to walk. The agent and collider are added and configured before
// the controller, and Init runs last from the script, so each test starts with an initialised
// controller and an empty list of reported states.
class VantorControllerTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    engine::RegisterRenderComponents();
    state.Bind({&testing::BindEngineBases, &BindWorldmap});
    engine::Application::SetPackageFolder(package.path().string());
    std::filesystem::create_directories(package.path() / "Resources");
    // The template has to be in the package before Init runs below, because the obstacle is made
    // from it at that point.
    if (with_cube)
      std::filesystem::copy_file(
          std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources/Cube.prefab.json",
          package.path() / "Resources/Cube.prefab.json");

    unit = engine::GameObject::Create("Vantor");
    auto agent = unit->AddComponent<engine::NavMeshAgent>();
    agent->speed = 3;
    agent->stoppingDistance = 0.5f;
    auto box = unit->AddComponent<engine::BoxCollider>();
    // The box is a trigger so that passing through another collider raises trigger events instead
    // of blocking the walk. With its centre at 0.5 and a size of 1 it stands on the ground, from y
    // 0 to 1.
    box->isTrigger = true;
    box->center = {0, 0.5f, 0};
    controller = unit->AddComponent<VantorController>();
    state.Set("unit", controller);
    // The callback checks that it gets back the very table given to Init, then appends the number,
    // so the list keeps both the order and any repeated report.
    Run(R"lua(
      states = {}
      owner = {}
      function onState(self, s)
        assert(self == owner)
        states[#states + 1] = s
      end
      unit:Init(owner, onState)
    )lua");
  }
  void TearDown() override {
    // The hook is static and would outlive the test that set it, changing the obstacle size in
    // later ones.
    VantorController::MeasureModel = nullptr;
    LuaTest::TearDown();
  }

  // Paths go through the given corners after the unit's own position.
  void Corners(std::vector<Vector3> corners) {
    engine::NavMesh::SetPathProvider(
        [corners](Vector3 from, Vector3 to, int, engine::NavMeshPath& path) {
          // The target is appended only when the last corner differs from it. Corners (0, 0, 3)
          // with target (0, 0, 3) give two points, while an empty list still gives start and
          // target.
          std::vector<Vector3> all{from};
          all.insert(all.end(), corners.begin(), corners.end());
          if (!(all.back() == to)) all.push_back(to);
          path.SetCorners(all, engine::NavMeshPathStatus::PathComplete);
          return true;
        });
  }

  // Read from the script, so this shows what the callback really received: 3 is Run and 2 is
  // Stand.
  std::vector<int> States() { return Eval<std::vector<int>>("states"); }
  Vector3 Pos() const { return unit->transform().position(); }

  void RunFor(float seconds, float dt = kDt) {
    // Repeated float addition can end just below the wanted time and cause an extra frame; the
    // slack of 1e-4 prevents that. A duration that is no multiple of dt is rounded up to the next
    // whole frame.
    for (float t = 0; t < seconds - 1e-4f; t += dt) loop.RunFrame(dt);
  }

  // SetUp reads this, so a test body is too late to change it; a derived fixture does so in its
  // constructor.
  bool with_cube = true;
  engine::EngineLoop loop;
  engine::LogCapture log;
  testing::TempDir package;
  engine::Handle<engine::GameObject> unit;
  engine::Handle<VantorController> controller;
};

TEST_F(VantorControllerTest, InitPreparesTheAgentAndACarvingObstacleThatFollowsTheUnit) {
  auto agent = unit->GetComponent<engine::NavMeshAgent>();
  EXPECT_FALSE(agent->autoRepath);
  EXPECT_EQ(agent->obstacleAvoidanceType,
            engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance);
  EXPECT_FLOAT_EQ(controller->moveSpeed, 3.0f);

  // Init already ran in SetUp, so it is called again here with a known model size. The unit is
  // scaled by 2 first, yet the carved size must stay 2 x 3 x 4, which holds only if the parent's
  // scale is divided out. The centre lies at half the height, 3 / 2 = 1.5.
  VantorController::MeasureModel = [](engine::GameObject&) { return Vector3(2, 3, 4); };
  unit->transform().set_localScale({2, 2, 2});
  controller->Init({}, {});
  auto cube = controller->obstacleObject();
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->transform().parent(), &unit->transform());
  auto obstacle = cube->GetComponent<engine::NavMeshObstacle>();
  ASSERT_TRUE(obstacle);
  EXPECT_TRUE(obstacle->carving);
  EXPECT_FALSE(cube->GetComponent<engine::Collider>());
  const auto carved = engine::NavMeshCarving::CarvedBounds(*obstacle);
  ExpectNear(carved.size(), {2, 3, 4});
  ExpectNear(carved.center, {0, 1.5f, 0});
  // No further Init or frame is needed: the obstacle is a child of the unit, so its bounds move
  // with the transform.
  unit->transform().set_position({10, 0, 0});
  ExpectNear(engine::NavMeshCarving::CarvedBounds(*obstacle).center, {10, 1.5f, 0});
}

TEST_F(VantorControllerTest, AWalkWithItsOwnObstacleInPlaceReachesItsTarget) {
  // The built-in straight paths, which carving obstacles block.
  controller->ChangeTarget(0, 0, 3);
  EXPECT_EQ(States(), (std::vector<int>{3}));
  // Three units at speed 3 take 1 s, and the rest is slack. The unit may stop up to one step of
  // 0.3 early or late, hence the tolerance of 0.31.
  RunFor(1.5f);
  EXPECT_EQ(States(), (std::vector<int>{3, 2}));
  EXPECT_NEAR(Pos().z, 3.0f, 0.31f);

  // Another unit's obstacle in the way does block the straight path.
  auto wall = engine::GameObject::Create("Wall");
  // The unit now stands near z 3, so the wall at 6 lies between it and the new target at 9.
  wall->transform().set_position({0, 0, 6});
  wall->AddComponent<engine::NavMeshObstacle>()->carving = true;
  controller->ChangeTarget(0, 0, 9);
  EXPECT_EQ(log.Count(engine::LogType::Log, "目标不可达！！！"), 1);
}

TEST_F(VantorControllerTest, CornersWithinTheStoppingDistanceArriveAtOnce) {
  // The corners lie 0.3 and 0.4 from the unit, both under the stopping distance of 0.5, so no
  // stretch is left to walk: Stand is reported without a Run before it.
  Corners({{0.3f, 0, 0}, {0, 0, 0.4f}});
  controller->ChangeTarget(0, 0, 0.4f);
  EXPECT_EQ(States(), (std::vector<int>{2}));
  EXPECT_EQ(controller->state, VantorController::AnimState::Stand);
  EXPECT_EQ(log.Count(engine::LogType::Log, "当前座标"), 1);
}

TEST_F(VantorControllerTest, ACornerStraightAheadStartsNoTurn) {
  // The angle is atan(0.05 / 6), about 0.5 degrees. With no turn the move time is just distance
  // over speed, 6 / 3 = 2 s.
  Corners({{0.05f, 0, 6}});  // within 2 degrees
  controller->ChangeTarget(0.05f, 0, 6);
  EXPECT_FALSE(controller->rotating);
  EXPECT_NEAR(controller->moveTime, 6.0f / 3.0f, 1e-4f);
  EXPECT_EQ(States(), (std::vector<int>{3}));
  RunFor(1.0f);
  // After 1 s the unit is 3 units along its old heading, with x still 0, and the agent's own
  // position has to match the transform.
  ExpectNear(Pos(), {0, 0, 3});
  ExpectNear(unit->GetComponent<engine::NavMeshAgent>()->nextPosition(), Pos());
  RunFor(1.2f);
  EXPECT_EQ(States(), (std::vector<int>{3, 2}));
}

TEST_F(VantorControllerTest, ACornerToTheLeftTurnsWhileWalking) {
  Corners({{-6, 0, 0}});
  controller->ChangeTarget(-6, 0, 0);
  EXPECT_TRUE(controller->rotating);
  // Left is negative. The quarter turn takes 1/3 s, and that time is added to the 6 / 3 = 2 s of
  // walking.
  EXPECT_FLOAT_EQ(controller->rotateOffsetAngle, -90.0f);
  EXPECT_NEAR(controller->rotateDuration, 1.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(controller->moveTime, 2.0f + 1.0f / 3.0f, 1e-4f);
  // Ten frames of 1/60 s are half of the turn: 45 of 90 degrees to the left, which reads as 360 -
  // 45 = 315.
  RunFor(1.0f / 6.0f, 1.0f / 60.0f);
  EXPECT_NEAR(unit->transform().eulerAngles().y, 315.0f, 0.5f);
  EXPECT_GT(Pos().z, 0.1f);  // it walks on while turning
  // The extra millisecond makes this eleven frames, one more than the second half of the turn
  // needs, so the step after it is seen too.
  RunFor(1.0f / 6.0f + 1e-3f, 1.0f / 60.0f);
  // The quarter turn is done (a correction has begun to take its first step).
  EXPECT_NEAR(unit->transform().eulerAngles().y, 266.0f, 5.0f);
  // Having walked on while turning, a small correction to the left follows
  // for the last stretch.
  EXPECT_TRUE(controller->rotating);
  EXPECT_LT(controller->rotateOffsetAngle, -2.0f);
  // At full speed the turn is an arc of radius about 0.64 that ends that far ahead of the line to
  // the target, leaving roughly 7 degrees to correct: above the 2 degree threshold and far below
  // 30.
  EXPECT_GT(controller->rotateOffsetAngle, -30.0f);
}

TEST_F(VantorControllerTest, AnUnreachableTargetChangesNothing) {
  Corners({{0, 0, 6}});
  controller->ChangeTarget(0, 0, 6);
  // The unit is stopped mid-walk on purpose, so that there is a running move whose time, queue and
  // next corner a failed request could spoil.
  RunFor(0.5f);
  const auto before = Pos();
  const float move_time = controller->moveTime;
  const auto queued = controller->paths.size();
  engine::NavMesh::SetPathProvider(
      [](Vector3, Vector3, int, engine::NavMeshPath&) { return false; });
  controller->ChangeTarget(50, 0, 50);
  EXPECT_EQ(log.Count(engine::LogType::Log, "目标不可达！！！"), 1);
  EXPECT_EQ(controller->state, VantorController::AnimState::Run);
  EXPECT_FLOAT_EQ(controller->moveTime, move_time);
  EXPECT_EQ(controller->paths.size(), queued);
  ExpectNear(controller->nextTarget, {0, 0, 6});
  ExpectNear(Pos(), before);
  // A path of one corner is as unreachable.
  engine::NavMesh::SetPathProvider([](Vector3 from, Vector3, int, engine::NavMeshPath& path) {
    // The provider reports success and a complete path here, but a lone start point offers no
    // corner to walk to.
    path.SetCorners({from}, engine::NavMeshPathStatus::PathComplete);
    return true;
  });
  controller->ChangeTarget(1, 0, 1);
  EXPECT_EQ(log.Count(engine::LogType::Log, "目标不可达！！！"), 2);
  // Neither failure reached the script: the single 3 comes from the first, valid target.
  EXPECT_EQ(States(), (std::vector<int>{3}));
}

TEST_F(VantorControllerTest, LeavingATriggerNearTheTargetArrives) {
  Corners({{0, 0, 6}});
  auto post = engine::GameObject::Create("Post");
  post->AddComponent<engine::BoxCollider>();
  // The post spans z 3.5 to 4.5 and the unit reaches 0.5 either way, so contact ends at z 5. That
  // is 1 from the post's centre, within the two collider sizes of 1 + 1, so the exit counts as
  // arrival.
  post->transform().set_position({0, 0.5f, 4});
  controller->ChangeTarget(0, 0, 6);
  RunFor(2.5f);
  EXPECT_EQ(States(), (std::vector<int>{3, 2}));
  EXPECT_LT(Pos().z, 5.6f);  // stopped when it left the post, short of the target
  EXPECT_GT(Pos().z, 4.9f);
}

// The stop distance comes from the unit's collider size, not from its
// scaled world bounds: a unit four times as large leaves the post 2.5 away,
// beyond the collider's 1 plus the post's 1, and walks on to its target.
TEST_F(VantorControllerTest, LeavingATriggerMeasuresTheUnitsColliderNotItsScale) {
  unit->transform().set_localScale({4, 4, 4});
  Corners({{0, 0, 10}});
  auto post = engine::GameObject::Create("Post");
  post->AddComponent<engine::BoxCollider>();
  post->transform().set_position({0, 0.5f, 4});
  controller->ChangeTarget(0, 0, 10);
  // The scaled box reaches 2 units, so it leaves the post at z 4 + 0.5 + 2 = 6.5. Scaled bounds
  // would give a limit of 4 + 1 = 5 and stop it there; after 2.5 s it should be near 7.5.
  RunFor(2.5f);
  EXPECT_GT(Pos().z, 7.0f) << "past the point where it left the post";
  EXPECT_EQ(States(), (std::vector<int>{3})) << "still running";
  RunFor(2.0f);
  EXPECT_EQ(States(), (std::vector<int>{3, 2}));
  EXPECT_GT(Pos().z, 9.4f);
}

TEST_F(VantorControllerTest, OneMarkerFollowsEveryNewTarget) {
  Corners({});
  // Only the last call, with i = 99, may decide where the marker stands.
  for (int i = 0; i < 100; ++i) controller->ChangeTarget(static_cast<float>(i), 0, 5);
  auto marker = controller->targetMarker();
  ASSERT_TRUE(marker);
  ExpectNear(marker->transform().position(), {99, 0, 5});
  ExpectNear(marker->transform().localScale(), {0.1f, 0.1f, 0.1f});
  int cubes = 0;
  // The obstacle is made from the same cube, so it is left out; one remaining mesh shows that the
  // marker was moved, not created again.
  for (const auto& f : engine::FindObjectsOfType<engine::MeshFilter>())
    if (f->gameObject() != controller->obstacleObject()) ++cubes;
  EXPECT_EQ(cubes, 1);
}

class VantorWithoutCubeTest : public VantorControllerTest {
 protected:
  // The constructor runs before SetUp, which then skips copying the template.
  VantorWithoutCubeTest() { with_cube = false; }
};

TEST_F(VantorWithoutCubeTest, TheWalkGoesOnWithoutObstacleAndMarker) {
  EXPECT_FALSE(controller->obstacleObject());
  Corners({{0, 0, 3}});
  controller->ChangeTarget(0, 0, 3);
  EXPECT_FALSE(controller->targetMarker());
  EXPECT_EQ(controller->state, VantorController::AnimState::Run);
  // Loading fails at least twice, once for the obstacle in Init and once for the marker in
  // ChangeTarget, and neither failure stops the walk.
  EXPECT_GE(log.Count(engine::LogType::Error, "加载默认资源"), 2);
}

TEST_F(VantorControllerTest, WithoutAnAgentATargetOnlyLogs) {
  // This object has no agent, and its Init gets an empty table and function. The missing agent is
  // noticed at the first target, before the state changes.
  auto bare = engine::GameObject::Create("Bare")->AddComponent<VantorController>();
  bare->Init({}, {});
  bare->ChangeTarget(1, 0, 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Fuck, could not find navAgent!!!"), 1);
  EXPECT_EQ(bare->state, VantorController::AnimState::None);
}

TEST_F(VantorControllerTest, NavMeshHelpAnswersThePlatformsPath) {
  Corners({{1, 0, 1}});
  engine::NavMeshPath path;
  EXPECT_TRUE(NavMeshHelp::CalculatePath1({0, 0, 0}, {2, 0, 2}, -1, path));
  // The caller's path object is filled in place with start, corner and target: (0, 0, 0), (1, 0,
  // 1) and (2, 0, 2).
  EXPECT_EQ(path.corners().size(), 3u);
}

}  // namespace
}  // namespace Korvane
