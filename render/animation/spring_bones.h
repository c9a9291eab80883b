#pragma once
// Spring bones: loose parts of a model (hair, cloth strips, tails) swing
// after the animation has posed the skeleton.
//
//   SpringManager   on the model; each frame after the frame updates it steps
//                   every chain that starts in ListBone
//   SpringBone      on each bone of a chain; simulates the tip of its segment
//                   (the position of its Child) as a point mass held at the
//                   segment's length, and aims the bone at it
//   SpringCollider  on other bones; a row of spheres toward its first child
//                   that the tips are pushed out of
//
// Content places and tunes them; nothing else calls them. Main thread only.
// A frame whose time is 0 (a paused game) or not finite moves nothing, and a
// direction that cannot be normalised (a tip on its bone, a segment of length
// 0) keeps the tip and the rotation it had, so the pose never takes a NaN.

#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"

namespace Korvane {

class SpringCollider : public engine::Behaviour {
  ENGINE_TYPE(SpringCollider, "SpringCollider")

  SpringCollider();
  ~SpringCollider() override;

  // Bit number tested against a bone's ColliderCullMask (taken mod 32).
  int Layer = 0;
  float Radius = 0.5f;
  // Distance of the first sphere from this object, toward Child.
  float Offset = 0;
  int Count = 1;
  // Spacing of the spheres.
  float ColliderDis = 1;
  // The first child object, which gives the row's direction.
  engine::Handle<engine::Transform> Child;
  bool m_Init = false;

  // Looks Child up: once while the game runs, on every call otherwise.
  void Init();
  // World centre of sphere index; the first centre for an index outside
  // [0, Count), the object's own position without Child.
  engine::Vector3 GetColliderPos(int index);

 protected:
  void Awake() override;
};

class SpringBone : public engine::Behaviour {
  ENGINE_TYPE(SpringBone, "SpringBone")

  // The frame rate the stiffness is tuned for.
  static constexpr float TargetFrameRate = 30;

  SpringBone();
  ~SpringBone() override;

  // Collider layers this bone collides with; -1: all.
  int ColliderCullMask = -1;
  // The next bone of the chain; its position is this segment's tip.
  engine::Handle<SpringBone> Child;
  float Radius = 0.05f;
  float RadiusScale = 1;
  // Constant force in the bone's own frame (gravity-like).
  engine::Vector3 SpringForce;
  bool IsUseSelfSettings = false;
  // Pull toward the rest direction.
  float StiffnessForce = 0.01f;
  // Velocity damping.
  float DragForce = 0.4f;

  float m_SpringLength = 0;
  // The simulated tip now and one step before, in world space. They start at
  // the world origin, so the first steps swing the tip in from there.
  engine::Vector3 m_CurrTipPos;
  engine::Vector3 m_PrevTipPos;
  // Rest direction toward the child in the bone's local frame.
  engine::Vector3 m_NormalizedBoneDirection;
  engine::Quaternion m_LocalRotation;
  bool m_Init = false;

  // Takes the rest data once, when the bone has a child.
  void init();
  // One simulation step of this segment; delaTimePow2 is the square of the
  // frame time. A step whose square is 0 or not finite does nothing.
  void UpdateSpring(float delaTimePow2, float softness,
                    const std::vector<engine::Handle<SpringCollider>>& colliders,
                    bool followAnimation);

 protected:
  void Awake() override;
};

class SpringManager : public engine::Behaviour {
  ENGINE_TYPE(SpringManager, "SpringManager")

  SpringManager();
  ~SpringManager() override;

  // Blend from the current bone rotation to the simulated one (1: fully
  // simulated).
  float Softness = 1;
  // The next four are kept for content; the bones' own values drive them.
  float StiffnessForce = 2;
  engine::AnimationCurve StiffnessCurve = engine::AnimationCurve::Constant(0, 1, 1);
  float DragForce = 2;
  engine::AnimationCurve DragCurve = engine::AnimationCurve::Constant(0, 1, 1);
  // Each step starts from the animated local rotation (true) or from the
  // rest rotation taken at start (false).
  bool FollowAnimation = true;
  // The first bone of each chain.
  std::vector<engine::Handle<SpringBone>> ListBone;
  std::vector<engine::Handle<SpringCollider>> ListCollider;

 protected:
  void Awake() override;
  void LateUpdate() override;
};

}  // namespace Korvane
