/*
 * Moves numbers from scripts into scratch buffers and from there into meshes. The growable buffers
 * follow a fixed order: a Begin call sizes and zeroes the buffer, the indexed setters fill it, and
 * an End call hands all of it to a mesh. An End call does not empty the buffer, so one fill can
 * serve several meshes. The quad buffers have a fixed size and need no Begin. Functions that take
 * an object find its mesh through OwnMesh and pass it to the variant that takes a mesh.
 */
#include "script_api/lua_util_mesh.h"

#include <stdexcept>
#include <string>

#include "core/runtime_util.h"
#include "engine/graphics/mesh_util.h"
#include "engine/graphics/renderer.h"

namespace Korvane {

namespace {

// Uses mesh() and not sharedMesh(), so an edit reaches this object's own copy and not the other
// users of the model. A missing filter throws here, where GetMesh answers an empty handle.
engine::Handle<engine::Mesh> OwnMesh(engine::GameObject& obj) {
  auto filter = obj.GetComponent<engine::MeshFilter>();
  if (!filter) throw std::invalid_argument("object " + obj.name() + " has no mesh filter");
  return filter->mesh();
}

// The sign is tested before the cast, which would turn -1 into a huge unsigned value. The size
// becomes signed before 1 is taken off, so an empty buffer reports (0..-1) instead of wrapping
// around. Index 4 on a quad reports (0..3).
void CheckIndex(int index, std::size_t size, const char* buffer) {
  if (index < 0 || static_cast<std::size_t>(index) >= size) {
    throw std::out_of_range("index " + std::to_string(index) + " is outside " + buffer + " (0.." +
                            std::to_string(static_cast<long long>(size) - 1) + ")");
  }
}

// Must run before the buffer is replaced: a request for 2e9 elements then throws without
// allocating, and the earlier buffer survives. Zero is accepted and gives a buffer that refuses
// every index.
void CheckCapacity(const char* operation, int capacity) {
  if (capacity < 0)
    throw std::invalid_argument(std::string(operation) + ": capacity " + std::to_string(capacity) +
                                " is negative");
  if (capacity > engine::Mesh::kMaxVertexCount)
    throw std::invalid_argument(std::string(operation) + ": capacity " + std::to_string(capacity) +
                                " is more than the " + std::to_string(engine::Mesh::kMaxVertexCount) +
                                " vertices that a mesh may hold");
}

}  // namespace

engine::Handle<engine::Mesh> LuaUtilMesh::GetMesh(GameObject& obj) {
  auto filter = obj.GetComponent<engine::MeshFilter>();
  if (!filter) return {};
  return filter->mesh();
}

void LuaUtilMesh::SetVerticesBegin(int capacity) {
  CheckCapacity("LuaUtil.SetVerticesBegin", capacity);
  // Replaces any earlier buffer, filled or not. Elements that the script never sets stay at the
  // origin and still go to the mesh.
  tempVertices.emplace(static_cast<std::size_t>(capacity), engine::Vector3(0, 0, 0));
}

void LuaUtilMesh::SetVerticesXYZ(int index, float x, float y, float z) {
  if (!tempVertices) throw std::logic_error("SetVerticesBegin has not been called");
  CheckIndex(index, tempVertices->size(), "the vertex buffer");
  (*tempVertices)[static_cast<std::size_t>(index)] = engine::Vector3(x, y, z);
}

void LuaUtilMesh::SetMeshVerticesEnd(Mesh& mesh) {
  if (!tempVertices) throw std::logic_error("SetVerticesBegin has not been called");
  engine::SetMeshVertices(mesh, *tempVertices);
}

// The mesh is looked up first, so an object without a filter is reported even when Begin was not
// called either.
void LuaUtilMesh::SetVerticesEnd(GameObject& obj) { SetMeshVerticesEnd(*OwnMesh(obj)); }

void LuaUtilMesh::SetUVsBegin(int capacity) {
  CheckCapacity("LuaUtil.SetUVsBegin", capacity);
  tempUvs.emplace(static_cast<std::size_t>(capacity), engine::Vector2(0, 0));
}

void LuaUtilMesh::SetUVsXY(int index, float x, float y) {
  if (!tempUvs) throw std::logic_error("SetUVsBegin has not been called");
  CheckIndex(index, tempUvs->size(), "the UV buffer");
  (*tempUvs)[static_cast<std::size_t>(index)] = engine::Vector2(x, y);
}

void LuaUtilMesh::SetMeshUvsEnd(Mesh& mesh) {
  if (!tempUvs) throw std::logic_error("SetUVsBegin has not been called");
  engine::SetMeshUV(mesh, *tempUvs);
}

void LuaUtilMesh::SetUvsEnd(GameObject& obj) { SetMeshUvsEnd(*OwnMesh(obj)); }

void LuaUtilMesh::SetVertices4XYZ(int index, float x, float y, float z) {
  CheckIndex(index, vertices4.size(), "the quad's vertices");
  vertices4[static_cast<std::size_t>(index)] = engine::Vector3(x, y, z);
}

void LuaUtilMesh::SetVertices4Mesh(Mesh& mesh) {
  // All four corners go over. Those not set again since the last quad keep their former values.
  engine::SetMeshVertices(mesh, std::vector<engine::Vector3>(vertices4.begin(), vertices4.end()));
}

void LuaUtilMesh::SetUvs4(int index, float x, float y) {
  CheckIndex(index, uvs4.size(), "the quad's UVs");
  uvs4[static_cast<std::size_t>(index)] = engine::Vector2(x, y);
}

void LuaUtilMesh::SetUvs4Mesh(Mesh& mesh) {
  engine::SetMeshUV(mesh, std::vector<engine::Vector2>(uvs4.begin(), uvs4.end()));
}

void LuaUtilMesh::SetMeshTriangles6(Mesh& mesh, int tri1, int tri2, int tri3, int tri4, int tri5,
                                    int tri6) {
  triangles = {tri1, tri2, tri3, tri4, tri5, tri6};
  engine::SetMeshTriangles(mesh, std::vector<int>(triangles.begin(), triangles.end()));
}

void LuaUtilMesh::SetTriangles6(GameObject& obj, int tri1, int tri2, int tri3, int tri4, int tri5,
                                int tri6) {
  SetMeshTriangles6(*OwnMesh(obj), tri1, tri2, tri3, tri4, tri5, tri6);
}

void LuaUtilMesh::Combine(GameObject& gameObject) {
  // The test is on each renderer's own object name and is case-sensitive: "Tree_Shadow" stays out,
  // "Tree_shadow" is combined. A child of a shadow object is not left out unless its own name
  // matches.
  std::vector<engine::Handle<GameObject>> kept;
  for (const auto& renderer : gameObject.GetComponentsInChildren<engine::MeshRenderer>()) {
    auto go = renderer->gameObject();
    // Shadow meshes stay separate so they can be switched on their own.
    if (go->name().find("_Shadow") == std::string::npos) kept.push_back(go);
  }
  engine::StaticBatchingUtility::Combine(kept, engine::Handle<GameObject>(&gameObject));
}

void LuaUtilMesh::NewCube(Lua::Out<engine::Handle<GameObject>>& cube) {
  cube = Core::Runtime::GameObjectUtil::CreatePrimitive(Core::Runtime::PrimitiveType::Cube);
}

}  // namespace Korvane
