#pragma once
// Mesh helpers the mesh asset does not carry itself: copies, checked setters,
// combining, static batching and primitive objects.
//
//   auto copy = engine::CopyMesh(*shared, "Tree Instance");
//   if (!engine::SetMeshUV(*copy, uvs)) ...          // refused: wrong count
//   engine::StaticBatchingUtility::Combine(root);     // merge the model below root
//   auto cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);

#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

// A new mesh with the same data.
Handle<Mesh> CopyMesh(const Mesh& mesh, std::string name);

// Checked setters. Vertices replace the positions; when the count changes,
// the other per-vertex arrays that no longer fit are cleared (as a mesh
// does) and triangles that reach past the new count are dropped.
void SetMeshVertices(Mesh& mesh, std::vector<Vector3> vertices);
// Refused (logged, false) unless there is one entry per vertex.
bool SetMeshUV(Mesh& mesh, std::vector<Vector2> uv);
bool SetMeshNormals(Mesh& mesh, std::vector<Vector3> normals);
bool SetMeshColors(Mesh& mesh, std::vector<Color> colors);
// Refused (logged, false) unless the count is a multiple of 3 and every index
// is in [0, vertex count).
bool SetMeshTriangles(Mesh& mesh, std::vector<int> triangles);
// Per-vertex normals from the triangles (area-weighted); vertices in no
// triangle get (0, 0, 0).
void RecalculateNormals(Mesh& mesh);
void ClearMesh(Mesh& mesh);

struct CombineInstance {
  Handle<Mesh> mesh;
  Matrix4x4 transform = Matrix4x4::identity;
};
// One mesh holding every instance's vertices transformed by its matrix, and
// their triangles re-indexed. Instances without a mesh are skipped.
Handle<Mesh> CombineMeshes(const std::vector<CombineInstance>& instances,
                           std::string name = "Combined Mesh");

class StaticBatchingUtility {
 public:
  // Merges the meshes of the mesh renderers on root and its active
  // descendants into one combined mesh in root's local space; each merged
  // renderer's filter then holds the combined mesh and the renderer is part
  // of the batch (Renderer::isPartOfStaticBatch) with root as its batch root.
  // Returns the number of renderers merged.
  static int Combine(const Handle<GameObject>& root);
  // The same for the given objects (each with a mesh filter and a mesh
  // renderer); objects without them are skipped.
  static int Combine(const std::vector<Handle<GameObject>>& objects,
                     const Handle<GameObject>& root);
};

enum class PrimitiveType : int {
  Sphere = 0,
  Capsule = 1,
  Cylinder = 2,
  Cube = 3,
  Plane = 4,
  Quad = 5
};

// A unit cube (1 × 1 × 1 with a box collider), a sphere of diameter 1 (a
// sphere collider), a capsule and a cylinder of diameter 1 and height 2
// (capsule colliders), a 1 × 1 quad facing -Z or a 10 × 10 plane facing +Y,
// each with a mesh filter and a mesh renderer. Null (logged) for a value
// outside the enumeration.
Handle<GameObject> CreatePrimitive(PrimitiveType type);
// The primitive's mesh alone, a new one on each call. Triangles: sphere 768,
// capsule 832, cylinder 80, cube 12, plane 200, quad 2, each wound clockwise
// as seen from outside.
Handle<Mesh> CreatePrimitiveMesh(PrimitiveType type);
// The engine's built-in meshes by their names: "New-Sphere.fbx",
// "New-Capsule.fbx", "New-Cylinder.fbx", "Cube.fbx", "New-Plane.fbx" and
// "Quad.fbx", one shared mesh each; null for any other name.
Handle<Mesh> GetBuiltinMesh(std::string_view name);

}  // namespace engine
