/*
 * Runs the player and the follow camera through whole engine frames with simulated axes and checks
 * positions, tilt, played actions, recorded debug lines and log text. The fixture builds box slabs
 * as ground and a hero with a legacy animation and a rigid body. Frame times and speeds are chosen
 * so that the steps come out as simple numbers. PlayerController::Start runs with the first frame,
 * so values it fills, such as the animation controller, are empty before that.
 */
#include "editor/test_scene/player_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/test_scene/animation_controller.h"
#include "editor/test_scene/test_scene.h"
#include "engine/animation/animation_json.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/object/transform.h"
#include "engine/runtime/debug_lines.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/input.h"
#include "engine/runtime/log.h"
#include "testing/near.h"

namespace {

using engine::Vector3;
using Korvane::testing::ExpectNear;

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start builds the ray's mask from the layer name, so layer 9 needs its name before a hero's
    // first frame.
    engine::LayerMask::SetLayerName(9, "Terrain");
    engine::DebugLines::set_editorView(true);
    // The recorded lines are reached through static calls and shared between tests. Clearing them
    // here and in TearDown keeps the exact counts below right.
    engine::DebugLines::Clear();
  }
  void TearDown() override {
    engine::DebugLines::Clear();
    engine::DebugLines::set_editorView(false);
  }

  // A slab of terrain (or of another layer) tilted about x, centred below z = 1.
  engine::Handle<engine::GameObject> Slab(const char* name, Vector3 centre, float tilt = 0.0f,
                                          int layer = 9) {
    auto go = engine::GameObject::Create(name);
    go->set_layer(layer);
    go->transform().set_position(centre);
    go->transform().set_eulerAngles({tilt, 0, 0});
    // The box is 1 thick, so an untilted slab centred at y = -0.5 has its top at y = 0.
    go->AddComponent<engine::BoxCollider>()->size = {10, 1, 10};
    return go;
  }

  // The hero with a legacy animation of "stand" and "run"; moveSpeed 2.
  engine::Handle<PlayerController> Hero(Vector3 at = {}) {
    auto go = engine::GameObject::Create("Hero");
    go->transform().set_position(at);
    // The animation and the rigid body have to be there before the first frame: Start fetches the
    // body and adds the AnimationController, which picks its animation component when it is added.
    auto legacy = go->AddComponent<engine::Animation>();
    for (const char* n : {"stand", "run"})
      legacy->AddClip(engine::AnimationClipFromJson({{"name", n}, {"wrapMode", 2}}), n);
    go->AddComponent<engine::Rigidbody>();
    auto p = go->AddComponent<PlayerController>();
    p->moveSpeed = 2;
    return p;
  }

  // Empty until Start has given the hero its animation controller.
  static std::string Action(const engine::Handle<PlayerController>& p) {
    return p->m_ac ? p->m_ac->m_curActionName : "";
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(PlayerTest, StandingStillPlaysStandAndCastsNoRay) {
  Slab("Ground", {0, -0.5f, 0});
  auto hero = Hero();
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.5f);
  EXPECT_EQ(Action(hero), "stand");
  EXPECT_TRUE(hero->m_ac->m_animation->IsPlaying("stand"));
  EXPECT_TRUE(engine::DebugLines::Recorded().empty());
  EXPECT_FALSE(log.Contains("hit normal"));
  ExpectNear(hero->transform().position(), Vector3::zero);

  // Turning in place is no step either.
  engine::Input::SimulateAxis("Horizontal", 1);
  // 90 degrees per second over a frame of 0.5 gives the 45 degrees checked below.
  hero->rotateSpeed = 90;
  loop.RunFrame(0.5f);
  EXPECT_NEAR(hero->transform().localEulerAngles().y, 45.0f, 1e-3f);
  EXPECT_EQ(Action(hero), "stand");
  EXPECT_TRUE(engine::DebugLines::Recorded().empty());
}

TEST_F(PlayerTest, WalkingRunsAndMarksTheTerrainBelow) {
  Slab("Ground", {0, -0.5f, 1});
  auto hero = Hero();
  loop.RunFrame(0.02f);
  engine::Input::SimulateAxis("Vertical", 1);
  loop.RunFrame(0.5f);  // 1 unit along the hero's own z

  ExpectNear(hero->transform().position(), {0, 0, 1});
  EXPECT_EQ(Action(hero), "run");
  EXPECT_TRUE(hero->m_ac->m_animation->IsPlaying("run"));
  ASSERT_EQ(engine::DebugLines::Recorded().size(), 1u);
  const auto& line = engine::DebugLines::Recorded()[0];
  // The ray is cast after the move, so it starts 2 units above the new position (0, 0, 1) and ends
  // on the slab's top at y = 0.
  ExpectNear(line.start, {0, 2, 1});
  ExpectNear(line.end, {0, 0, 1});
  EXPECT_EQ(line.color, engine::Color::green);
  EXPECT_EQ(line.duration, 1000.0f);
  EXPECT_TRUE(
      log.Contains("hit normal: (0.0, 1.0, 0.0), point: (0.0, 0.0, 1.0), angle: 0, name: Ground"))
      << "flat ground: no pitch";

  // Back to standing.
  engine::Input::SimulateAxis("Vertical", 0);
  loop.RunFrame(0.5f);
  EXPECT_EQ(Action(hero), "stand");
  EXPECT_EQ(engine::DebugLines::Recorded().size(), 1u);
}

TEST_F(PlayerTest, SlopesPitchTheHeroUpOrDown) {
  // The ramp is tilted by 20 degrees. With its centre at 0 the hit lies near y = 0.53, above the
  // hero, so the pitch is -20, which reads back as 340. With its centre at -2 the hit is near
  // -1.47, below the hero, and the pitch stays 20.
  struct Case {
    const char* what;
    float slabY;
    float expectedPitch;  // local Euler x, in [0, 360)
  };
  // The slab's top lies about 0.53 above its centre where the ray meets it.
  const Case cases[] = {
      {"terrain above the hero: nose up", 0.0f, 340.0f},
      {"terrain below the hero: nose down", -2.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::DebugLines::Clear();
    auto ramp = Slab("Ramp", {0, c.slabY, 1}, 20.0f);
    // Spans y = 1 to 2, between the ray's start and the ramp, so a mask that let this layer in
    // would hit the wall first.
    auto wall = Slab("Wall", {0, 1.5f, 1}, 0.0f, 0);  // not terrain: the ray passes through it
    auto hero = Hero();
    loop.RunFrame(0.02f);
    engine::Input::SimulateAxis("Vertical", 1);
    // 0.98 units in this frame: the hero is near z = 1 when the ray is cast.
    loop.RunFrame(0.49f);
    // The axis keeps its value until it is set again. Left at 1, it would move the next case's
    // hero 0.04 units in its opening frame.
    engine::Input::SimulateAxis("Vertical", 0);
    EXPECT_NEAR(hero->transform().localEulerAngles().x, c.expectedPitch, 0.01f);
    EXPECT_NEAR(hero->transform().localEulerAngles().z, 0.0f, 0.01f);
    EXPECT_EQ(engine::DebugLines::Recorded().size(), 1u);
    // Both cases share one engine loop, so a ramp left over from the first would lie above the
    // second and catch its ray.
    for (const auto& go : {ramp, wall, hero->gameObject()}) engine::Object::DestroyImmediate(go);
  }
}

TEST_F(PlayerTest, NoTerrainBelowMeansNoTilt) {
  Slab("Floor", {0, -0.5f, 0}, 30.0f, 0);  // the default layer only
  auto hero = Hero();
  engine::Input::SimulateAxis("Vertical", -1);
  // This single frame runs Start and the walk: 2 × -1 × 0.5 moves the hero to z = -1. Update then
  // returns at the failed raycast, before it sets a pitch.
  loop.RunFrame(0.5f);
  ExpectNear(hero->transform().position(), {0, 0, -1});
  EXPECT_EQ(Action(hero), "run");
  EXPECT_TRUE(engine::DebugLines::Recorded().empty());
  EXPECT_NEAR(hero->transform().localEulerAngles().x, 0.0f, 1e-4f);
}

TEST_F(PlayerTest, AHeroWithoutControllerGetsOne) {
  auto go = engine::GameObject::Create("Plain");
  go->AddComponent<PlayerController>();
  loop.RunFrame(0.02f);
  auto ac = go->GetComponent<AnimationController>();
  ASSERT_TRUE(ac);
  // There is no animation component to choose, yet the controller still keeps the action name.
  EXPECT_EQ(ac->type, AnimationType::None);
  EXPECT_EQ(ac->m_curActionName, "stand");
}

TEST_F(PlayerTest, MovementManagementMovesInTheLocalPlaneAndTurnsTheBody) {
  auto hero = Hero();
  loop.RunFrame(0.02f);  // Start, and a frame time of 0.02
  hero->MovementManagement(0.5f, 0);
  ExpectNear(hero->transform().localPosition(), {0, 0, 1});  // moveSpeed × h on z
  EXPECT_EQ(Action(hero), "run");
  // Turned by a blend of 15 × 0.02 = 0.3 towards +x.
  const engine::Quaternion right = engine::Quaternion::LookRotation({1, 0, 0});
  const engine::Quaternion expected =
      engine::Quaternion::Lerp(engine::Quaternion::identity, right, 0.3f);
  // Read from the rigid body, because Rotating turns the body and does not set the transform
  // itself.
  EXPECT_LT(engine::Quaternion::Angle(hero->m_rigidbody->rotation(), expected), 0.01f);

  hero->MovementManagement(0, 1);
  ExpectNear(hero->transform().localPosition(), {2, 0, 1});  // moveSpeed × v on x
  hero->MovementManagement(0, 0);
  EXPECT_EQ(Action(hero), "stand");

  // Without a rigid body there is nothing to turn.
  auto plain = engine::GameObject::Create("plain")->AddComponent<PlayerController>();
  // No frame has run since this component was added, so Start has not looked for a body and
  // Rotating returns at its null check.
  plain->Rotating(1, 0);
  EXPECT_LT(engine::Quaternion::Angle(plain->transform().rotation(), engine::Quaternion::identity),
            0.01f);
}

TEST_F(PlayerTest, FollowCameraTrailsTheHero) {
  auto cam = engine::GameObject::Create("Main Camera");
  cam->set_tag("MainCamera");
  cam->AddComponent<engine::Camera>();
  auto hero = engine::GameObject::Create("Hero");
  hero->transform().set_position({10, 0, 10});
  // Added after the camera exists, because the follow looks for the main camera only once, on
  // waking.
  auto follow = hero->AddComponent<CameraFollow>();
  ASSERT_TRUE(follow->m_camera);

  loop.RunFrame(0.1f);  // a blend of 0.5
  const Vector3 target = Vector3(10, 0, 10) + follow->offset;
  // The camera starts at the origin and the target is (11.2, 5.756, 5.578), so half the way is
  // (5.6, 2.878, 2.789).
  ExpectNear(cam->transform().position(), target * 0.5f);
  // Each frame halves what is left of the distance, so 60 more frames bring the camera to the
  // target within float precision.
  for (int i = 0; i < 60; ++i) loop.RunFrame(0.1f);
  ExpectNear(cam->transform().position(), target);
  ExpectNear(cam->transform().forward(), (Vector3(10, 0, 10) - target).normalized());

  // Without a main camera the follow does nothing.
  auto lone = engine::GameObject::Create("Lone");
  // The hero's follow is still in the scene, so the last frame also covers a follow whose camera
  // was destroyed after it had been found.
  engine::Object::DestroyImmediate(cam);
  auto idle = lone->AddComponent<CameraFollow>();
  EXPECT_FALSE(idle->m_camera);
  loop.RunFrame(0.1f);
  EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

}  // namespace
