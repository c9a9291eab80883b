#pragma once
// The transform of a scene object: its place in the hierarchy and its local
// position, rotation (quaternion) and scale, from which the world values
// follow. Euler angles are in degrees, applied Z, then X, then Y about the
// fixed axes, and read back in [0, 360).
//
//   Transform& t = go->transform();
//   t.SetParent(&parent->transform(), /*world_position_stays=*/false);
//   t.set_localPosition({1, 2, 3});
//   Vector3 p = t.TransformPoint({0, 0, 1});

#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

class Transform final : public Component {
  ENGINE_TYPE(Transform, "engine.Transform")

  Transform();
  ~Transform() override;

  // ---- hierarchy ----
  // Null for a root.
  Transform* parent() const;
  Handle<Transform> parentHandle() const;
  // Keeps the world placement when world_position_stays (the default);
  // otherwise keeps the local values. Refuses (logs an error) a parent that is
  // this transform or one of its descendants. Null makes it a root of its
  // current scene.
  void SetParent(Transform* parent, bool world_position_stays = true);
  void set_parent(Transform* parent) { SetParent(parent, true); }
  Transform& root() const;
  int childCount() const;
  // Throws std::out_of_range for an index outside [0, childCount).
  Transform& GetChild(int index) const;
  // The live children's objects in order, in one pass (walking a hierarchy
  // by GetChild(i) costs a pass per child).
  std::vector<std::shared_ptr<GameObject>> LiveChildren() const;
  int GetSiblingIndex() const;
  // Clamped to the valid range.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling();
  void SetAsLastSibling();
  // A descendant by a path of child names ("Panel/Button"); null when absent.
  // Inactive children are found too.
  Transform* Find(std::string_view path) const;
  // A path from this transform as templates write object references: names
  // of children, ".." for the parent, "" or "." for the same transform; null
  // when a name is missing or the path climbs above the root.
  Transform* FindRelative(std::string_view path);
  // True for this transform itself and for its descendants.
  bool IsChildOf(const Transform& parent) const;
  void DetachChildren();

  // ---- local values ----
  Vector3 localPosition() const { return local_position_; }
  void set_localPosition(Vector3 p) { local_position_ = p; }
  Quaternion localRotation() const { return local_rotation_; }
  void set_localRotation(Quaternion q) { local_rotation_ = q.normalized(); }
  Vector3 localEulerAngles() const { return local_rotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 euler) { local_rotation_ = Quaternion::Euler(euler); }
  Vector3 localScale() const { return local_scale_; }
  void set_localScale(Vector3 s) { local_scale_ = s; }

  // ---- world values ----
  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 euler) { set_rotation(Quaternion::Euler(euler)); }
  // The world scale, exact without rotated non-uniform scale in the parents.
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward; }
  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  // Rotation only (no scale).
  Vector3 TransformDirection(Vector3 d) const;
  Vector3 InverseTransformDirection(Vector3 d) const;
  // Rotation and scale.
  Vector3 TransformVector(Vector3 v) const;
  Vector3 InverseTransformVector(Vector3 v) const;

  void Translate(Vector3 delta, bool in_world_space = false);
  void Rotate(Vector3 euler_degrees, bool in_world_space = false);
  // Turns +Z towards the target point, with +Y towards world_up.
  void LookAt(Vector3 target, Vector3 world_up = Vector3::up);
  void LookAt(const Transform& target, Vector3 world_up = Vector3::up);
  void SetPositionAndRotation(Vector3 position, Quaternion rotation);

 private:
  Vector3 local_position_{0, 0, 0};
  Quaternion local_rotation_ = Quaternion::identity;
  Vector3 local_scale_{1, 1, 1};
};

}  // namespace engine
