#pragma once
// Small engine-side utilities: primitive objects and their meshes, null-safe
// destruction, matrix decomposition, type handles for typed loads, and two
// markers read by editor tooling.

#include <string>
#include <string_view>

#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"
#include "engine/math/math.h"
#include "engine/object/object.h"
#include "engine/object/template.h"

namespace Korvane::Core::Runtime {

// Numbered as the engine numbers its primitives.
enum class PrimitiveType : int { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

// "Sphere" ... "Quad"; the empty text for a value outside the enumeration.
std::string_view PrimitiveTypeName(PrimitiveType type);

class GameObjectUtil {
 public:
  GameObjectUtil() = default;
  // A new copy of the built-in template named after the kind (the package's
  // "Resources/Cube.prefab.json" and so on). A missing template logs
  // "加载默认资源 : <name> 失败!" on the engine's error log and gives a null
  // handle.
  static engine::Handle<engine::GameObject> CreatePrimitive(PrimitiveType type);
};

class MeshUtil {
 public:
  MeshUtil() = default;
  // The built-in mesh name of a kind ("Cube.fbx", "New-Sphere.fbx", ...); the
  // empty text for other values.
  static std::string_view PrimitiveMeshName(PrimitiveType type);
  // The engine's built-in mesh of that kind (engine::GetBuiltinMesh); a
  // missing one logs
  // "加载内置网格 : <name or number> 失败" on the engine's error log and gives a
  // null handle.
  static engine::Handle<engine::Object> GetPrimitiveMesh(PrimitiveType type);
  // Sphere 768, Capsule 832, Cylinder 80, Cube 12, Plane 200, Quad 2, else 0.
  static int GetPrimitiveMeshTriCount(PrimitiveType type);
};

class ObjectUtil {
 public:
  ObjectUtil() = default;
  // Deferred destruction of a present object; a null or destroyed one is
  // ignored.
  static void Destroy(const engine::Handle<engine::Object>& obj);
};

namespace Expansion {
class Matrix4x4Expansion {
 public:
  // The translation column (m03, m13, m23).
  static engine::Vector3 GetPosition(const engine::Matrix4x4& matrix) { return matrix.GetPosition(); }
  // The rotation as the engine extracts it; for a TRS matrix with positive
  // scale, that rotation.
  static engine::Quaternion GetRotation(const engine::Matrix4x4& matrix) { return matrix.rotation(); }
};
}  // namespace Expansion
using Expansion::Matrix4x4Expansion;

// Type names for typed loads (engine::Resources::Load(name, type), the
// script asset loaders' sprite, mesh and audio clip loads).
class TypeUtil {
 public:
  static constexpr std::string_view TypeObject = engine::Object::StaticTypeName();
  static constexpr std::string_view TypeGameObject = engine::GameObject::StaticTypeName();
  static constexpr std::string_view TypeSprite = engine::Sprite::StaticTypeName();
  static constexpr std::string_view TypeMesh = engine::Mesh::StaticTypeName();
  // The engine has no audio clip asset yet: a load of this type finds
  // nothing until the audio subsystem registers it.
  static constexpr std::string_view TypeAudioClip = "engine.AudioClip";
};

// Editor marker: the template a scene object depends on, named in templates
// by its asset name ("Assets/Prefabs/Hero.prefab.json").
class PrefabsDependent : public engine::Behaviour {
  ENGINE_TYPE(PrefabsDependent, "Korvane.Core.Runtime.PrefabsDependent")
  engine::Handle<engine::Template> prefab;
};

// Editor marker: the limits of a float range field.
struct MinMaxRangeAttribute {
  MinMaxRangeAttribute(float minLimit, float maxLimit) : minLimit(minLimit), maxLimit(maxLimit) {}
  float minLimit;
  float maxLimit;
};

}  // namespace Korvane::Core::Runtime
