/*
 * Checks that a body reads and writes its object's world pose, that repeated blending closes in on
 * a target rotation, and that a JSON template fills in physics and animation components. The tests
 * step time themselves by calling RunFrame on the fixture's loop, so whatever they check before
 * such a call must already hold without a frame.
 */
#include "engine/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation/animation.h"
#include "engine/graphics/graphics.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "testing/near.h"

namespace engine {
namespace {

class RigidbodyTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so each one starts with its own loop.
  EngineLoop loop;
};

TEST_F(RigidbodyTest, PoseIsTheObjectsWorldPose) {
  auto parent = GameObject::Create("parent");
  parent->transform().set_position({10, 0, 0});
  parent->transform().set_rotation(Quaternion::Euler(0, 90, 0));
  auto hero = GameObject::Create("hero");
  hero->transform().SetParent(&parent->transform(), false);
  hero->transform().set_localPosition({0, 0, 2});
  auto body = hero->AddComponent<Rigidbody>();

  // Local (0, 0, 2) under a parent turned by 90 degrees about y lies at +x.
  Korvane::testing::ExpectNear(body->position(), Vector3(12, 0, 0));
  EXPECT_LT(Quaternion::Angle(body->rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);

  body->set_position({1, 2, 3});
  Korvane::testing::ExpectNear(hero->transform().position(), Vector3(1, 2, 3));
  body->set_rotation(Quaternion::Euler(0, 180, 0));
  EXPECT_LT(Quaternion::Angle(hero->transform().rotation(), Quaternion::Euler(0, 180, 0)), 0.01f);
  // The parent keeps its 90 degrees, so a world rotation of 180 leaves 180 - 90 = 90 degrees for
  // the local part.
  EXPECT_LT(Quaternion::Angle(hero->transform().localRotation(), Quaternion::Euler(0, 90, 0)),
            0.01f);

  body->MovePosition({4, 5, 6});
  body->MoveRotation(Quaternion::identity);
  Korvane::testing::ExpectNear(body->position(), Vector3(4, 5, 6));
  EXPECT_LT(Quaternion::Angle(body->rotation(), Quaternion::identity), 0.01f);

  // Nothing moves the body between frames: there is no simulation.
  body->velocity = {0, 0, 5};
  // A simulated body with velocity (0, 0, 5) would travel 2.5 along z in this half second and end
  // at z = 8.5.
  loop.RunFrame(0.5f);
  Korvane::testing::ExpectNear(body->position(), Vector3(4, 5, 6));
}

TEST_F(RigidbodyTest, BlendedTurnsApproachTheirTarget) {
  auto body = GameObject::Create("hero")->AddComponent<Rigidbody>();
  // An unrotated body faces +z, so looking along +x is a quarter turn, which gives the 90 degrees
  // expected below.
  const Quaternion target = Quaternion::LookRotation({1, 0, 0});
  float last = Quaternion::Angle(body->rotation(), target);
  EXPECT_NEAR(last, 90.0f, 0.01f);
  for (int i = 0; i < 5; ++i) {
    // Each pass blends from the current rotation, not from the first one, so roughly 0.7 of the
    // remaining angle is left every time. The angle shrinks on each pass without reaching zero.
    body->set_rotation(Quaternion::Lerp(body->rotation(), target, 0.3f));
    const float now = Quaternion::Angle(body->rotation(), target);
    EXPECT_LT(now, last);
    last = now;
  }
  body->set_rotation(Quaternion::Lerp(body->rotation(), target, 1.5f));  // clamped to 1
  EXPECT_LT(Quaternion::Angle(body->rotation(), target), 0.01f);
}

TEST_F(RigidbodyTest, BodiesAndAnimationComponentsFromTemplates) {
  RegisterRenderComponents();
  using nlohmann::json;
  // In nlohmann initializer lists, a list made up only of pairs that start with a string becomes
  // an object and other lists become arrays. The extra braces around components, clips and states
  // therefore matter: they make arrays of objects.
  const json node = {
      {"name", "Hero"},
      {"components",
       {{{"type", "Rigidbody"},
         {"fields",
          {{"mass", 3}, {"useGravity", false}, {"isKinematic", true}, {"constraints", 112}}}},
        {{"type", "Animation"},
         {"fields",
          {{"clips",
            {{{"name", "stand"}, {"length", 2}, {"loop", true}},
             {{"name", "run"}, {"length", 0.5}}}},
           {"clip", "stand"}}}},
        {{"type", "Animator"},
         {"fields",
          {{"controller",
            {{"name", "Door"},
             {"states", {{{"name", "open"}, {"length", 1}}, {{"name", "stand"}, {"speed", 2}}}},
             {"defaultState", "stand"}}}}}}}}};
  auto go = BuildTemplateObject(node, "test");
  ASSERT_TRUE(go);

  auto body = go->GetComponent<Rigidbody>();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->mass, 3.0f);
  EXPECT_FALSE(body->useGravity);
  EXPECT_TRUE(body->isKinematic);
  // The template gives the mask as a number: 112 = 16 + 32 + 64, the three rotation bits.
  EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezeRotation);

  auto legacy = go->GetComponent<Animation>();
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->GetClipCount(), 2);
  ASSERT_TRUE(legacy->GetClip("run"));
  EXPECT_EQ(legacy->GetClip("run")->length, 0.5f);
  EXPECT_TRUE(legacy->GetClip("stand")->loop);
  // The default clip plays by itself once the object starts.
  loop.RunFrame(0.02f);
  EXPECT_TRUE(legacy->IsPlaying("stand"));
  // Starting one clip stops the other at once, with no frame in between, even though "stand"
  // loops.
  EXPECT_TRUE(legacy->Play("run"));
  EXPECT_FALSE(legacy->IsPlaying("stand"));

  auto animator = go->GetComponent<Animator>();
  ASSERT_TRUE(animator && animator->hasController());
  EXPECT_EQ(animator->runtimeAnimatorController()->name(), "Door");
  // The state comes from defaultState, not from the order of the list, where "open" is first.
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("stand"));
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).speed, 2.0f);
  animator->Play("open");
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("open"));
}

}  // namespace
}  // namespace engine
