/*
 * Maps a primitive kind to its name, template copy, mesh or triangle count, and registers a
 * component with its field. The switches have no default branch, so a number cast from outside the
 * enumeration falls through to the return after them. The two functions that fetch engine objects
 * take the resulting empty text to mean there is nothing to load, and end in the same error log
 * and null handle as a failed load.
 */
#include "core/runtime_util.h"

#include "engine/graphics/mesh_util.h"
#include "engine/object/field_table.h"
#include "engine/object/template.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"

namespace Korvane::Core::Runtime {

std::string_view PrimitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere:
      return "Sphere";
    case PrimitiveType::Capsule:
      return "Capsule";
    case PrimitiveType::Cylinder:
      return "Cylinder";
    case PrimitiveType::Cube:
      return "Cube";
    case PrimitiveType::Plane:
      return "Plane";
    case PrimitiveType::Quad:
      return "Quad";
  }
  return {};
}

engine::Handle<engine::GameObject> GameObjectUtil::CreatePrimitive(PrimitiveType type) {
  std::string name(PrimitiveTypeName(type));
  engine::Handle<engine::Template> prefab;
  if (!name.empty()) prefab = engine::Resources::Load<engine::Template>(name);
  // A failed load and a failed instantiation both leave instance null, so the single check below
  // reports either one.
  engine::Handle<engine::GameObject> instance = prefab ? prefab->Instantiate() : nullptr;
  if (!instance) engine::Debug::LogError("加载默认资源 : " + name + " 失败!");
  return instance;
}

std::string_view MeshUtil::PrimitiveMeshName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere:
      return "New-Sphere.fbx";
    case PrimitiveType::Capsule:
      return "New-Capsule.fbx";
    case PrimitiveType::Cylinder:
      return "New-Cylinder.fbx";
    case PrimitiveType::Cube:
      return "Cube.fbx";
    case PrimitiveType::Plane:
      return "New-Plane.fbx";
    case PrimitiveType::Quad:
      return "Quad.fbx";
  }
  return {};
}

engine::Handle<engine::Object> MeshUtil::GetPrimitiveMesh(PrimitiveType type) {
  std::string_view meshName = PrimitiveMeshName(type);
  engine::Handle<engine::Object> mesh;
  if (!meshName.empty()) mesh = engine::GetBuiltinMesh(meshName);
  if (!mesh) {
    std::string_view kind = PrimitiveTypeName(type);
    // A kind without a name is reported by its number, so value 6 logs "6" instead of a blank.
    std::string label = kind.empty() ? std::to_string(static_cast<int>(type)) : std::string(kind);
    engine::Debug::LogError("加载内置网格 : " + label + " 失败");
  }
  return mesh;
}

// These counts are constants, not read from the meshes, so they must be changed together with the
// built-in meshes; a mesh's index count divided by 3 has to match.
int MeshUtil::GetPrimitiveMeshTriCount(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere:
      return 768;
    case PrimitiveType::Capsule:
      return 832;
    case PrimitiveType::Cylinder:
      return 80;
    case PrimitiveType::Cube:
      return 12;
    case PrimitiveType::Plane:
      return 200;
    case PrimitiveType::Quad:
      return 2;
  }
  return 0;
}

void ObjectUtil::Destroy(const engine::Handle<engine::Object>& obj) {
  if (obj) engine::Object::Destroy(obj);
}

ENGINE_REGISTER_COMPONENT(PrefabsDependent);

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kPrefabsDependentFieldsRegistered = [] {
  engine::FieldTable<PrefabsDependent>().Field("prefab", &PrefabsDependent::prefab).Register();
  return true;
}();
}  // namespace

}  // namespace Korvane::Core::Runtime
