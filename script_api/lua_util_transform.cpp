/*
 * Gives scripts access to an object's transform in plain numbers: setters build a vector or
 * quaternion from floats, and getters spread one over Out parameters through Put. Further down
 * come conversions between local and world space, changes to the hierarchy, and a measure of a
 * model's size. The methods keep no state of their own, so each call works on the transform as it
 * stands. Hierarchy lookups report a miss as an empty handle, and an empty parent handle means no
 * parent.
 */
#include "script_api/lua_util_transform.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "render/animation/animation_player.h"

namespace Korvane {

namespace {

using engine::Quaternion;
using engine::Vector3;

void Put(const Vector3& v, Lua::Out<float>& x, Lua::Out<float>& y, Lua::Out<float>& z) {
  x = v.x;
  y = v.y;
  z = v.z;
}

void Put(const Quaternion& q, Lua::Out<float>& x, Lua::Out<float>& y, Lua::Out<float>& z,
         Lua::Out<float>& w) {
  x = q.x;
  y = q.y;
  z = q.z;
  w = q.w;
}

// Turns an empty handle into the null pointer that Transform::SetParent takes for no parent. The
// reference must not be taken from an empty handle, hence the test.
engine::Transform* ParentTransform(const LuaUtilTransform::GameObjectHandle& parent) {
  return parent ? &parent->transform() : nullptr;
}

// Tests the object itself, then searches each child's whole subtree before going on to the next
// sibling. If root has the children A and X, and A has a child X too, the X below A is returned.
// Children are visited by index, so switched-off ones are found as well. Names are compared whole
// and with case.
LuaUtilTransform::GameObjectHandle FindPreOrder(const engine::Transform& t, std::string_view name) {
  if (t.name() == name) return t.gameObject();
  for (int i = 0; i < t.childCount(); ++i) {
    if (auto found = FindPreOrder(t.GetChild(i), name)) return found;
  }
  return {};
}

}  // namespace

// ---- positions, rotations and scales ----

void LuaUtilTransform::SetPosition(GameObject& obj, float x, float y, float z) {
  obj.transform().set_position({x, y, z});
}
void LuaUtilTransform::GetPosition(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(obj.transform().position(), x, y, z);
}
float LuaUtilTransform::GetPositionX(GameObject& obj) { return obj.transform().position().x; }
float LuaUtilTransform::GetPositionY(GameObject& obj) { return obj.transform().position().y; }
float LuaUtilTransform::GetPositionZ(GameObject& obj) { return obj.transform().position().z; }

void LuaUtilTransform::SetLocalPosition(GameObject& obj, float x, float y, float z) {
  obj.transform().set_localPosition({x, y, z});
}
// The transform takes a whole vector, so the current one is read, one axis replaced, and the
// result written back; y and z keep their values.
void LuaUtilTransform::SetLocalPositionX(GameObject& obj, float x) {
  Vector3 p = obj.transform().localPosition();
  p.x = x;
  obj.transform().set_localPosition(p);
}
void LuaUtilTransform::SetLocalPositionY(GameObject& obj, float y) {
  Vector3 p = obj.transform().localPosition();
  p.y = y;
  obj.transform().set_localPosition(p);
}
// Relative to the current value, so calls add up: from x = 1, adding 2 twice gives 5. The step is
// measured in the parent's space.
void LuaUtilTransform::AddLocalPositionX(GameObject& obj, float x) {
  Vector3 p = obj.transform().localPosition();
  p.x += x;
  obj.transform().set_localPosition(p);
}
void LuaUtilTransform::AddLocalPositionY(GameObject& obj, float y) {
  Vector3 p = obj.transform().localPosition();
  p.y += y;
  obj.transform().set_localPosition(p);
}
void LuaUtilTransform::GetLocalPosition(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(obj.transform().localPosition(), x, y, z);
}
float LuaUtilTransform::GetLocalPositionX(GameObject& obj) {
  return obj.transform().localPosition().x;
}
float LuaUtilTransform::GetLocalPositionY(GameObject& obj) {
  return obj.transform().localPosition().y;
}

void LuaUtilTransform::SetEulerRotation(GameObject& obj, float x, float y, float z) {
  obj.transform().set_eulerAngles({x, y, z});
}
// Several sets of angles can describe one rotation, so the values read here need not be the ones
// passed to SetEulerRotation.
void LuaUtilTransform::GetEulerRotation(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(obj.transform().eulerAngles(), x, y, z);
}
void LuaUtilTransform::SetLocalEulerRotation(GameObject& obj, float rotationX, float rotationY,
                                             float rotationZ) {
  obj.transform().set_localEulerAngles({rotationX, rotationY, rotationZ});
}
void LuaUtilTransform::GetLocalEulerRotation(GameObject& obj, OutFloat& rotationX,
                                             OutFloat& rotationY, OutFloat& rotationZ) {
  Put(obj.transform().localEulerAngles(), rotationX, rotationY, rotationZ);
}
// The four components are passed on as given, with no normalizing here, so the caller should
// supply a unit quaternion, such as one read with GetLocalRotation.
void LuaUtilTransform::SetLocalRotation(GameObject& obj, float x, float y, float z, float w) {
  obj.transform().set_localRotation(Quaternion(x, y, z, w));
}
void LuaUtilTransform::GetLocalRotation(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z,
                                        OutFloat& w) {
  Put(obj.transform().localRotation(), x, y, z, w);
}
void LuaUtilTransform::SetWorldRotation(GameObject& obj, float x, float y, float z, float w) {
  obj.transform().set_rotation(Quaternion(x, y, z, w));
}
void LuaUtilTransform::GetWorldRotation(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z,
                                        OutFloat& w) {
  Put(obj.transform().rotation(), x, y, z, w);
}
void LuaUtilTransform::SetLocalScale(GameObject& obj, float x, float y, float z) {
  obj.transform().set_localScale({x, y, z});
}
void LuaUtilTransform::GetLocalScale(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(obj.transform().localScale(), x, y, z);
}
// The scale in world space, with the ancestors' scales included: a local scale of 2 below a parent
// of scale 3 reads as 6. There is no matching setter; SetLocalScale changes the object's own
// factor.
void LuaUtilTransform::GetLossyScale(GameObject& go, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(go.transform().lossyScale(), x, y, z);
}
void LuaUtilTransform::Transform_RotateByWorldSpace(GameObject& target, float x, float y, float z) {
  engine::Transform& t = target.transform();
  // The new turn stands on the left of the product, so it is made about the world axes. With the
  // factors swapped it would turn about the object's own axes.
  t.set_rotation(Quaternion::Euler(x, y, z) * t.rotation());
}
void LuaUtilTransform::GetUpVector3(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(obj.transform().up(), x, y, z);
}
void LuaUtilTransform::GetForwardVector3(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(obj.transform().forward(), x, y, z);
}
void LuaUtilTransform::GetRightVector3(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z) {
  Put(obj.transform().right(), x, y, z);
}

// ---- space conversions ----

engine::Vector3 LuaUtilTransform::GetRelativePos(Transform& transform, float x, float y, float z) {
  return transform.localToWorldMatrix().MultiplyPoint({x, y, z});
}
void LuaUtilTransform::LocalToWorldPosition(GameObject& go, float x, float y, float z, OutFloat& x1,
                                            OutFloat& y1, OutFloat& z1) {
  Put(go.transform().localToWorldMatrix().MultiplyPoint({x, y, z}), x1, y1, z1);
}
// The reverse of LocalToWorldPosition: for an unrotated object at (10, 0, 0) with scale 2, the
// world point (12, 0, 0) gives (1, 0, 0).
void LuaUtilTransform::WorldToLocalPosition(GameObject& go, float x, float y, float z, OutFloat& x1,
                                            OutFloat& y1, OutFloat& z1) {
  Put(go.transform().worldToLocalMatrix().MultiplyPoint({x, y, z}), x1, y1, z1);
}
// Position and scale play no part. For an object turned 90 degrees about y, a local turn of 30
// about y comes out as 120.
void LuaUtilTransform::LocalToWorldRotation(GameObject& go, float x, float y, float z, OutFloat& x1,
                                            OutFloat& y1, OutFloat& z1) {
  Put((go.transform().rotation() * Quaternion::Euler(x, y, z)).eulerAngles(), x1, y1, z1);
}
// The inverse has to stand on the left to cancel the object's rotation in LocalToWorldRotation:
// with the object at 90 about y, a world turn of 120 gives back 30.
void LuaUtilTransform::WorldToLocalRotation(GameObject& go, float x, float y, float z, OutFloat& x1,
                                            OutFloat& y1, OutFloat& z1) {
  Put((Quaternion::Inverse(go.transform().rotation()) * Quaternion::Euler(x, y, z)).eulerAngles(),
      x1, y1, z1);
}

// ---- parents and the hierarchy ----

LuaUtilTransform::GameObjectHandle LuaUtilTransform::GetParent(GameObject& obj) {
  const engine::Transform* parent = obj.transform().parent();
  return parent ? parent->gameObject() : GameObjectHandle();
}

// Passing false keeps the child's local position, rotation and scale, so it generally jumps in the
// world to the same place relative to its new parent. SetParentFix leaves that choice to the
// caller.
void LuaUtilTransform::SetParent(GameObject& child, const GameObjectHandle& parent) {
  child.transform().SetParent(ParentTransform(parent), false);
}

void LuaUtilTransform::SetParentFix(GameObject& child, const GameObjectHandle& parent,
                                    bool worldPositionStays) {
  child.transform().SetParent(ParentTransform(parent), worldPositionStays);
}

// An empty parent handle yields null from Get, which detaches the child as it does in SetParent.
void LuaUtilTransform::SetParentByTransform(Transform& childTransform,
                                            const TransformHandle& parentTransform,
                                            bool worldPositionStays) {
  childTransform.SetParent(parentTransform.Get(), worldPositionStays);
}

// The search begins with the object itself, so a call with the object's own name returns that
// object and not a descendant of the same name.
LuaUtilTransform::GameObjectHandle LuaUtilTransform::FindChildByName(GameObject& obj,
                                                                     std::string_view name) {
  return FindPreOrder(obj.transform(), name);
}

// Leaves the matching to Transform::Find instead of the recursive walk used by FindChildByName,
// and turns its null into an empty handle.
LuaUtilTransform::GameObjectHandle LuaUtilTransform::FindSelfChildByName(GameObject& obj,
                                                                         std::string_view name) {
  const engine::Transform* found = obj.transform().Find(name);
  return found ? found->gameObject() : GameObjectHandle();
}

// False as well when the object's own switch is on but an ancestor is off.
bool LuaUtilTransform::IsActive(GameObject& go) { return go.activeInHierarchy(); }

void LuaUtilTransform::SetGameObjectLayer(const GameObjectHandle& obj, int layer) {
  if (!obj) return;
  // Checked before the first write, so a bad layer leaves the whole hierarchy unchanged. Without
  // an object the method has already returned, and the layer is not looked at.
  if (layer < 0 || layer > 31)
    throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
  // Set directly because the search below goes over active objects and may leave out the object
  // itself when it is switched off.
  obj->set_layer(layer);
  for (const auto& t : obj->GetComponentsInChildren<engine::Transform>()) {
    if (auto go = t->gameObject()) go->set_layer(layer);
  }
}

void LuaUtilTransform::RemoveChilden(GameObject& go) {
  engine::Transform& t = go.transform();
  // Destroy takes effect later, so the children keep their indices during the loop and a count
  // taken once stays right. With immediate destruction the indices would shift and children would
  // be skipped.
  const int count = t.childCount();
  for (int i = 0; i < count; ++i) engine::Object::Destroy(t.GetChild(i).gameObject());
}

// The size comes from the current clip's bounds when the model has an
// animation player, else from its skinned mesh renderers, else from its mesh
// renderers (the object and its active descendants in each case), else it is
// 1 x 1 x 1 with a warning. Renderer bounds are already in world space and are
// scaled by the world scale once more, as the model-size callers expect.
void LuaUtilTransform::GetModelSize(GameObject& obj, OutFloat& L, OutFloat& W, OutFloat& H) {
  Vector3 size{0, 0, 0};
  const Vector3 s = obj.transform().lossyScale();
  const auto widen = [&size](const engine::Renderer& r) {
    const Vector3 full = r.bounds().size();
    // Takes the largest extent on each axis separately and ignores where the renderers are: boxes
    // of 2 x 1 x 1 and 1 x 3 x 1 give 2 x 3 x 1, however far apart they stand.
    size = Vector3::Max(size, full);
  };
  if (auto player = obj.GetComponentInChildren<Animation::Runtime::AnimationPlayer>()) {
    size = player->GetBounds().size();
  } else if (auto skinned = obj.GetComponentsInChildren<engine::SkinnedMeshRenderer>();
             !skinned.empty()) {
    for (const auto& r : skinned) widen(*r);
  } else if (auto meshes = obj.GetComponentsInChildren<engine::MeshRenderer>(); !meshes.empty()) {
    for (const auto& r : meshes) widen(*r);
  } else {
    Log::w("Sorry, couldn't get size, name = " + obj.name());
    // The world scale is still applied below, so an object of scale 2 without any source reports 2
    // x 2 x 2.
    size = {1, 1, 1};
  }
  // The axes change places here: W is taken from z and H from y. A size of (2, 3, 4) at scale 2
  // gives L = 4, W = 8 and H = 6.
  L = size.x * s.x;
  W = size.z * s.z;
  H = size.y * s.y;
}

}  // namespace Korvane
