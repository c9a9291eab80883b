#pragma once
// LuaUtil for scripts: a scene object's transform (positions, rotations and
// scales, local and world), its parent links, searches in its hierarchy, its
// axes, conversions between its local space and world space, and the
// measured size of a model. Bound as statics of `Korvane.LuaUtil`:
//
//   Korvane.LuaUtil.SetLocalPosition(obj, 1, 2, 3)
//   local x, y, z = Korvane.LuaUtil.GetPosition(obj, 0, 0, 0)   -- out values
//   local L, W, H = Korvane.LuaUtil.GetModelSize(unit, 0, 0, 0)
//
// An object parameter taken by reference must be given and alive, or the call
// is a script error naming the operation; a handle parameter may be nil where
// the operation says what it then does. Angles are in degrees; Euler angles
// read back in [0, 360). Main thread only.

#include <string_view>

#include "binding/out.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane {

struct LuaUtilTransform {
  using GameObject = engine::GameObject;
  using Transform = engine::Transform;
  using GameObjectHandle = engine::Handle<engine::GameObject>;
  using TransformHandle = engine::Handle<engine::Transform>;
  using OutFloat = Lua::Out<float>;

  // ---- positions, rotations and scales ----
  static void SetPosition(GameObject& obj, float x, float y, float z);
  static void GetPosition(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z);
  static float GetPositionX(GameObject& obj);
  static float GetPositionY(GameObject& obj);
  static float GetPositionZ(GameObject& obj);
  static void SetLocalPosition(GameObject& obj, float x, float y, float z);
  static void SetLocalPositionX(GameObject& obj, float x);
  static void SetLocalPositionY(GameObject& obj, float y);
  static void AddLocalPositionX(GameObject& obj, float x);
  static void AddLocalPositionY(GameObject& obj, float y);
  static void GetLocalPosition(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z);
  static float GetLocalPositionX(GameObject& obj);
  static float GetLocalPositionY(GameObject& obj);
  static void SetEulerRotation(GameObject& obj, float x, float y, float z);
  static void GetEulerRotation(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z);
  static void SetLocalEulerRotation(GameObject& obj, float rotationX, float rotationY,
                                    float rotationZ);
  static void GetLocalEulerRotation(GameObject& obj, OutFloat& rotationX, OutFloat& rotationY,
                                    OutFloat& rotationZ);
  static void SetLocalRotation(GameObject& obj, float x, float y, float z, float w);
  static void GetLocalRotation(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z, OutFloat& w);
  static void SetWorldRotation(GameObject& obj, float x, float y, float z, float w);
  static void GetWorldRotation(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z, OutFloat& w);
  static void SetLocalScale(GameObject& obj, float x, float y, float z);
  static void GetLocalScale(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z);
  // The product of the local scales along the parent chain.
  static void GetLossyScale(GameObject& go, OutFloat& x, OutFloat& y, OutFloat& z);
  // New world rotation = rotation of (x, y, z) x old world rotation.
  static void Transform_RotateByWorldSpace(GameObject& target, float x, float y, float z);
  static void GetUpVector3(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z);
  static void GetForwardVector3(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z);
  static void GetRightVector3(GameObject& obj, OutFloat& x, OutFloat& y, OutFloat& z);

  // ---- space conversions ----
  // The local point through the full local-to-world matrix (divided by w).
  static engine::Vector3 GetRelativePos(Transform& transform, float x, float y, float z);
  static void LocalToWorldPosition(GameObject& go, float x, float y, float z, OutFloat& x1,
                                   OutFloat& y1, OutFloat& z1);
  static void WorldToLocalPosition(GameObject& go, float x, float y, float z, OutFloat& x1,
                                   OutFloat& y1, OutFloat& z1);
  // Euler angles of (world rotation x rotation of (x, y, z)).
  static void LocalToWorldRotation(GameObject& go, float x, float y, float z, OutFloat& x1,
                                   OutFloat& y1, OutFloat& z1);
  // Euler angles of (inverse world rotation x rotation of (x, y, z)).
  static void WorldToLocalRotation(GameObject& go, float x, float y, float z, OutFloat& x1,
                                   OutFloat& y1, OutFloat& z1);

  // ---- parents and the hierarchy ----
  // Null at the scene root.
  static GameObjectHandle GetParent(GameObject& obj);
  // Keeps the child's local values (a null parent: the scene root).
  static void SetParent(GameObject& child, const GameObjectHandle& parent);
  static void SetParentFix(GameObject& child, const GameObjectHandle& parent,
                           bool worldPositionStays);
  static void SetParentByTransform(Transform& childTransform,
                                   const TransformHandle& parentTransform, bool worldPositionStays);
  // The first object, obj itself included, in depth-first pre-order (inactive
  // ones too) whose name equals name exactly.
  static GameObjectHandle FindChildByName(GameObject& obj, std::string_view name);
  // The object at a relative path of names under obj ("a" or "a/b"); inactive
  // objects are found too.
  static GameObjectHandle FindSelfChildByName(GameObject& obj, std::string_view name);
  // The object and every ancestor switched on.
  static bool IsActive(GameObject& go);
  // obj and its active descendants onto the layer (0 to 31, else a script
  // error); nothing without an object.
  static void SetGameObjectLayer(const GameObjectHandle& obj, int layer);
  // Requests the destruction of every direct child; they go at the end of the
  // frame.
  static void RemoveChilden(GameObject& go);
  // Length (x), width (z) and height (y) of the model, scaled by its world
  // scale; see the .cpp for where the size comes from.
  static void GetModelSize(GameObject& obj, OutFloat& L, OutFloat& W, OutFloat& H);
};

}  // namespace Korvane
