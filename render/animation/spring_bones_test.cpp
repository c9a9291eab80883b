// Spring bones over a real frame loop: chains of real transforms, colliders
// and the application's target frame rate.

#include "render/animation/spring_bones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/time.h"
#include "testing/near.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Quaternion;
using engine::Vector3;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class SpringBonesTest : public ::testing::Test {
 protected:
  // A chain of `count` bones hanging along +y from the origin, each `length`
  // apart, under a model with a manager; the last bone is the tip.
  struct Chain {
    Handle<SpringManager> manager;
    std::vector<Handle<SpringBone>> bones;
  };
  Chain MakeChain(int count, float length) {
    Chain chain;
    auto model = GameObject::Create("model");
    chain.manager = model->AddComponent<SpringManager>();
    engine::Transform* parent = &model->transform();
    for (int i = 0; i < count; ++i) {
      auto go = GameObject::Create("bone" + std::to_string(i));
      go->transform().SetParent(parent, false);
      go->transform().set_localPosition({0, i == 0 ? 0 : length, 0});
      chain.bones.push_back(go->AddComponent<SpringBone>());
      if (i > 0) chain.bones[i - 1]->Child = chain.bones[i];
      parent = &go->transform();
    }
    chain.manager->ListBone.push_back(chain.bones.front());
    return chain;
  }
  static Handle<SpringCollider> MakeCollider(Vector3 at, Vector3 child_offset) {
    auto go = GameObject::Create("collider");
    go->transform().set_position(at);
    auto child = GameObject::Create("towards");
    child->transform().SetParent(&go->transform(), false);
    child->transform().set_localPosition(child_offset);
    return go->AddComponent<SpringCollider>();
  }
  void Run(int frames, float dt = 1.0f / 30) {
    for (int i = 0; i < frames; ++i) loop.RunFrame(dt);
  }

  engine::EngineLoop loop;
};

TEST_F(SpringBonesTest, ColliderSpheresLieInARowTowardItsChild) {
  auto collider = MakeCollider({1, 2, 3}, {0, 0, 4});
  collider->Count = 3;
  collider->Offset = 0.1f;
  collider->ColliderDis = 0.2f;
  struct Case {
    int index;
    float along;
  };
  for (Case c : {Case{0, 0.1f}, Case{1, 0.3f}, Case{2, 0.5f}, Case{3, 0.1f}, Case{-1, 0.1f}}) {
    SCOPED_TRACE(c.index);
    testing::ExpectNear(collider->GetColliderPos(c.index), {1, 2, 3 + c.along});
  }
  EXPECT_TRUE(collider->m_Init);

  auto lone = GameObject::Create("lone");
  lone->transform().set_position({5, 0, 0});
  auto bare = lone->AddComponent<SpringCollider>();
  bare->Offset = 2;
  testing::ExpectNear(bare->GetColliderPos(0), {5, 0, 0});  // no child: its own position
  // While the game runs the child is looked up once.
  GameObject::Create("late")->transform().SetParent(&lone->transform(), false);
  testing::ExpectNear(bare->GetColliderPos(0), {5, 0, 0});
}

TEST_F(SpringBonesTest, GravityPullsTheTipAroundAndTheSegmentKeepsItsLength) {
  Chain chain = MakeChain(2, 1);
  auto& bone = chain.bones[0];
  bone->SpringForce = {0, -0.01f, 0};
  bone->StiffnessForce = 0;
  Run(1);
  EXPECT_TRUE(bone->m_Init);
  EXPECT_NEAR(bone->m_SpringLength, 1, 1e-6f);
  testing::ExpectNear(bone->m_NormalizedBoneDirection, {0, 1, 0});
  Run(200);
  const Vector3 tip = bone->m_CurrTipPos;
  EXPECT_NEAR(tip.magnitude(), 1, 1e-4f);
  EXPECT_LT(tip.y, -0.9f) << "hangs down";
  // The bone aims at its tip: its child follows.
  testing::ExpectNear(chain.bones[1]->transform().position(), tip, 1e-3f);
  EXPECT_FALSE(chain.bones[1]->m_Init) << "the last bone is only a tip";
}

TEST_F(SpringBonesTest, CollidersPushTipsOutUnlessTheirLayerIsMaskedOut) {
  for (bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "masked out" : "colliding");
    Chain chain = MakeChain(2, 1);
    auto& bone = chain.bones[0];
    bone->SpringForce = {0.02f, 0, 0};
    bone->StiffnessForce = 0;
    // A sphere centred on the tip's arc from +y down to +x.
    const Vector3 centre(0.7071f, 0.7071f, 0);
    auto collider = MakeCollider(centre, {0, 0, 1});
    collider->Radius = 0.3f;
    collider->Layer = 35;  // bit 3
    bone->ColliderCullMask = masked ? ~(1 << 3) : (1 << 3);
    chain.manager->ListCollider = {collider, nullptr};
    float gap = 10;
    for (int frame = 0; frame < 120; ++frame) {
      Run(1);
      gap = std::min(gap, Vector3::Distance(bone->m_CurrTipPos, centre));
    }
    if (masked) {
      EXPECT_LT(gap, 0.1f) << "passes through";
    } else {
      // Pushed out to tip radius plus sphere radius (0.35), then held at the
      // segment's length, which lets it back in a little.
      EXPECT_GT(gap, 0.33f);
    }
    EXPECT_NEAR(bone->m_CurrTipPos.magnitude(), 1, 1e-3f);
    GameObject::DestroyImmediate(chain.manager->gameObject());
    GameObject::DestroyImmediate(collider->gameObject());
  }
}

TEST_F(SpringBonesTest, SoftnessBlendsFromTheAnimatedRotationToTheSimulatedOne) {
  for (float softness : {0.0f, 1.0f}) {
    SCOPED_TRACE(softness);
    Chain chain = MakeChain(2, 1);
    chain.manager->Softness = softness;
    auto& bone = chain.bones[0];
    bone->SpringForce = {0, -0.02f, 0};
    bone->StiffnessForce = 0;
    Run(60);
    const Quaternion rotation = bone->transform().rotation();
    if (softness == 0) {
      testing::ExpectNear(rotation * Vector3::up, Vector3::up);
    } else {
      testing::ExpectNear(rotation * Vector3::up, bone->m_CurrTipPos.normalized(), 1e-3f);
    }
    GameObject::DestroyImmediate(chain.manager->gameObject());
  }
}

TEST_F(SpringBonesTest, StiffnessIsTunedForThirtyFramesASecond) {
  // One step from a tip lying on +x: the stiffness pulls it toward the rest
  // direction +y by StiffnessForce × 30 / rate.
  struct Case {
    int target;
    float dt;
    float pull;
  };
  for (Case c : {Case{30, 0.01f, 1}, Case{60, 0.01f, 0.5f}, Case{-1, 1.0f / 60, 0.5f},
                 Case{0, 1.0f / 15, 2}}) {
    SCOPED_TRACE(c.target);
    engine::Application::set_targetFrameRate(c.target);
    Chain chain = MakeChain(2, 1);
    auto& bone = chain.bones[0];
    bone->StiffnessForce = 1;
    bone->DragForce = 0;
    bone->init();
    bone->m_CurrTipPos = bone->m_PrevTipPos = {1, 0, 0};
    loop.RunFrame(c.dt);
    const Vector3 tip = bone->m_CurrTipPos;
    EXPECT_NEAR(tip.y / tip.x, c.pull, 1e-3f);
    GameObject::DestroyImmediate(chain.manager->gameObject());
  }
}

TEST_F(SpringBonesTest, RestRotationReplacesTheAnimatedOneWhenNotFollowing) {
  Chain chain = MakeChain(2, 1);
  chain.manager->FollowAnimation = false;
  chain.manager->Softness = 0;
  auto& bone = chain.bones[0];
  Run(1);
  bone->transform().set_localRotation(Quaternion::Euler(0, 0, 90));  // the animation's pose
  Run(1);
  testing::ExpectNear(bone->transform().localRotation() * Vector3::up, Vector3::up);
}

TEST_F(SpringBonesTest, PausedFramesAndDegenerateBonesLeaveThePoseFinite) {
  Chain chain = MakeChain(4, 1);
  chain.bones[0]->SpringForce = {0.01f, -0.02f, 0};
  // A child sitting on its bone: a segment of length 0.
  chain.bones[2]->Child->transform().set_localPosition({0, 0, 0});
  Run(30);
  std::vector<Vector3> tips;
  std::vector<Quaternion> rotations;
  for (const auto& b : chain.bones) {
    ASSERT_TRUE(Finite(b->m_CurrTipPos)) << b->name();
    ASSERT_TRUE(Finite(b->transform().rotation())) << b->name();
    tips.push_back(b->m_CurrTipPos);
    rotations.push_back(b->transform().rotation());
  }

  engine::Time::set_timeScale(0);
  Run(5);
  for (size_t i = 0; i < chain.bones.size(); ++i) {
    EXPECT_EQ(chain.bones[i]->m_CurrTipPos, tips[i]) << "a paused frame moves nothing";
    EXPECT_EQ(chain.bones[i]->transform().rotation(), rotations[i]);
  }

  // Steps with a frame time that is not usable are skipped as well.
  auto& bone = chain.bones[0];
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float t2 : {0.0f, -1.0f, nan, inf}) {
    bone->UpdateSpring(t2, 1, {}, true);
    EXPECT_EQ(bone->m_CurrTipPos, tips[0]);
  }

  // A tip exactly on its bone and a collider centred on the tip.
  engine::Time::set_timeScale(1);
  auto collider = MakeCollider(bone->m_CurrTipPos, {0, 0, 1});
  chain.manager->ListCollider = {collider};
  bone->m_CurrTipPos = bone->m_PrevTipPos = bone->transform().position();
  Run(10);
  for (const auto& b : chain.bones) {
    EXPECT_TRUE(Finite(b->m_CurrTipPos)) << b->name();
    EXPECT_TRUE(Finite(b->transform().rotation())) << b->name();
  }

  // A chain that leads back into itself is stepped once per bone a frame.
  chain.bones[3]->Child = chain.bones[0];
  Run(3);
  EXPECT_TRUE(Finite(chain.bones[3]->m_CurrTipPos));
}

}  // namespace
}  // namespace Korvane
