#pragma once
// The animation test scene's character: the movement axes walk it along its
// own forward axis and turn it, it runs while it moves and stands while it
// does not, and a ray down to the "Terrain" layer tilts it to the slope it
// walks on. The follow camera trails it.
//
// Main thread only.

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

class AnimationController;

class PlayerController final : public engine::Behaviour {
  ENGINE_TYPE(PlayerController, "PlayerController")

  PlayerController();
  ~PlayerController() override;

  float moveSpeed = 1.0f;
  float rotateSpeed = 0.5f;
  float turnSmoothing = 15.0f;
  engine::Handle<AnimationController> m_ac;
  engine::Handle<engine::Rigidbody> m_rigidbody;
  engine::LayerMask m_layerMask;

  // Steps the scene does not take: a move in the local x-z plane with a turn
  // of the body towards the move.
  void MovementManagement(float h, float v);
  void Rotating(float h, float v);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Play(const char* action);
};

class CameraFollow final : public engine::Behaviour {
  ENGINE_TYPE(CameraFollow, "CameraFollow")

  CameraFollow();
  ~CameraFollow() override;

  engine::Handle<engine::Transform> m_camera;
  // Kept for the scene's settings; the follow does not use it.
  float distance = 6.0f;
  engine::Vector3 offset{1.2f, 5.756f, -4.422f};

 protected:
  void Awake() override;
  void Update() override;
};
