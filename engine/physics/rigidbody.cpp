/*
 * Forwards the body's pose to the object's Transform in both directions, so no second copy exists
 * that could drift, and registers the component type.
 */
#include "engine/physics/rigidbody.h"

#include "engine/object/transform.h"

namespace engine {

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

Vector3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::set_position(Vector3 p) { transform().set_position(p); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::set_rotation(Quaternion q) { transform().set_rotation(q); }

ENGINE_REGISTER_COMPONENT(Rigidbody);

}  // namespace engine
