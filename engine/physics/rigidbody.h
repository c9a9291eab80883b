#pragma once
// A rigid body as plain data: the body's pose is its object's world pose, and
// nothing moves it by itself (there is no simulation). Game code turns and
// places objects through it as it would through a simulated body.
//
//   auto body = hero->AddComponent<engine::Rigidbody>();
//   body->set_rotation(engine::Quaternion::Lerp(body->rotation(), facing, 0.3f));
//   body->MovePosition(body->position() + engine::Vector3::forward);
//
// Main thread only.

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

// Numbered as the original engine numbers them (bits of a mask).
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

class Rigidbody final : public Component {
  ENGINE_TYPE(Rigidbody, "engine.Rigidbody")

  Rigidbody();
  ~Rigidbody() override;

  // Stored for the scene's settings; no step reads them.
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  Vector3 velocity;
  Vector3 angularVelocity;

  // The object's world position and rotation; writing them places the object.
  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);

  // Without a simulation step to carry them out over, the moves take effect
  // at once.
  void MovePosition(Vector3 p) { set_position(p); }
  void MoveRotation(Quaternion q) { set_rotation(q); }
};

}  // namespace engine
