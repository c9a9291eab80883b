/*
 * Builds and edits meshes held as parallel arrays: positions, optional per-vertex data and a flat
 * list of triangle indices. The setters check new data against the current vertex count, so
 * positions have to be set before anything that refers to them. Combining appends meshes one after
 * another into a new one, and static batching uses that order to tell a renderer which vertex
 * range is its own. The round primitives collect rings of vertices, let a helper choose the
 * winding and then derive their normals from the triangles, while the flat-faced ones write their
 * normals directly. The built-in meshes are these same primitives, kept and shared by name.
 */
#include "engine/graphics/mesh_util.h"

#include <map>
#include <string_view>
#include <vector>

#include "engine/graphics/renderer.h"
#include "engine/physics/physics.h"
#include "engine/runtime/log.h"

namespace engine {

// The arrays are copied by value, so editing the copy leaves the source as it was. That makes this
// the way to get an editable version of a shared mesh.
Handle<Mesh> CopyMesh(const Mesh& mesh, std::string name) {
  auto copy = Object::Create<Mesh>(std::move(name));
  copy->vertices = mesh.vertices;
  copy->triangles = mesh.triangles;
  copy->uv = mesh.uv;
  copy->normals = mesh.normals;
  copy->colors = mesh.colors;
  return copy;
}

// The count is read before the vector is moved from. Arrays that still have the right length are
// kept even though the positions are new, so normals may need recalculating afterwards.
void SetMeshVertices(Mesh& mesh, std::vector<Vector3> vertices) {
  const std::size_t n = vertices.size();
  mesh.vertices = std::move(vertices);
  if (mesh.uv.size() != n) mesh.uv.clear();
  if (mesh.normals.size() != n) mesh.normals.clear();
  if (mesh.colors.size() != n) mesh.colors.clear();
  // One index out of range clears the whole list, not just its triangle. A quad with triangles {0,
  // 1, 2, 2, 3, 0} cut to 3 vertices loses both, because index 3 no longer exists.
  if (std::any_of(mesh.triangles.begin(), mesh.triangles.end(),
                  [n](int i) { return i < 0 || static_cast<std::size_t>(i) >= n; }))
    mesh.triangles.clear();
}

namespace {
// Shared by the three setters below. The length is compared with the current vertices, so an empty
// array is accepted only for a mesh without vertices. On refusal the old contents of the field
// stay in place.
template <class T>
bool SetPerVertex(Mesh& mesh, std::vector<T>& field, std::vector<T> values, const char* what) {
  if (values.size() != mesh.vertices.size()) {
    Debug::LogError(std::string("Mesh.") + what + " of mesh \"" + mesh.name() +
                    "\": " + std::to_string(values.size()) + " entries for " +
                    std::to_string(mesh.vertices.size()) +
                    " vertices; the array must have one entry per vertex");
    return false;
  }
  field = std::move(values);
  return true;
}
}  // namespace

bool SetMeshUV(Mesh& mesh, std::vector<Vector2> uv) {
  return SetPerVertex(mesh, mesh.uv, std::move(uv), "uv");
}
bool SetMeshNormals(Mesh& mesh, std::vector<Vector3> normals) {
  return SetPerVertex(mesh, mesh.normals, std::move(normals), "normals");
}
bool SetMeshColors(Mesh& mesh, std::vector<Color> colors) {
  return SetPerVertex(mesh, mesh.colors, std::move(colors), "colors");
}

// Both checks run before the move, so a refused list leaves the old triangles untouched. An empty
// list passes and removes all triangles.
bool SetMeshTriangles(Mesh& mesh, std::vector<int> triangles) {
  if (triangles.size() % 3 != 0) {
    Debug::LogError("Mesh.triangles of mesh \"" + mesh.name() +
                    "\": " + std::to_string(triangles.size()) + " indices is not a multiple of 3");
    return false;
  }
  const std::size_t n = mesh.vertices.size();
  for (int i : triangles)
    if (i < 0 || static_cast<std::size_t>(i) >= n) {
      Debug::LogError("Mesh.triangles of mesh \"" + mesh.name() + "\": index " + std::to_string(i) +
                      " is out of bounds for " + std::to_string(n) + " vertices");
      return false;
    }
  mesh.triangles = std::move(triangles);
  return true;
}

// Triangles that share a vertex index share its normal, while vertices at the same position with
// different indices stay separate. Duplicating vertices along an edge therefore keeps that edge
// hard.
void RecalculateNormals(Mesh& mesh) {
  std::vector<Vector3> normals(mesh.vertices.size(), Vector3::zero);
  // Testing t + 2 against the size avoids unsigned underflow on an empty list and ignores an
  // incomplete last triangle.
  for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const int a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
    const std::size_t n = mesh.vertices.size();
    // The arrays can be written without the checked setters, so a triangle with a bad index is
    // skipped here rather than read out of bounds.
    if (a < 0 || b < 0 || c < 0 || static_cast<std::size_t>(a) >= n ||
        static_cast<std::size_t>(b) >= n || static_cast<std::size_t>(c) >= n)
      continue;
    const Vector3 pa = mesh.vertices[static_cast<std::size_t>(a)];
    const Vector3 face = Vector3::Cross(mesh.vertices[static_cast<std::size_t>(b)] - pa,
                                        mesh.vertices[static_cast<std::size_t>(c)] - pa);
    // The cross product is left unnormalised because its length is twice the triangle's area,
    // which is what weights the sum. A face of area 2 adds a vector of length 4, one of area 0.5 a
    // vector of length 1.
    for (int i : {a, b, c}) normals[static_cast<std::size_t>(i)] += face;
  }
  for (auto& n : normals) n = n.normalized();
  mesh.normals = std::move(normals);
}

void ClearMesh(Mesh& mesh) {
  mesh.vertices.clear();
  mesh.triangles.clear();
  mesh.uv.clear();
  mesh.normals.clear();
  mesh.colors.clear();
}

Handle<Mesh> CombineMeshes(const std::vector<CombineInstance>& instances, std::string name) {
  auto out = Object::Create<Mesh>(std::move(name));
  // An optional array goes into the result only if every instance's mesh has it in full. One mesh
  // without colours drops the colours of all, since a partly filled array would no longer line up
  // with the vertices.
  bool all_uv = true, all_normals = true, all_colors = true;
  for (const auto& inst : instances)
    if (const Mesh* m = inst.mesh.Get()) {
      all_uv = all_uv && m->uv.size() == m->vertices.size();
      all_normals = all_normals && m->normals.size() == m->vertices.size();
      all_colors = all_colors && m->colors.size() == m->vertices.size();
    }
  for (const auto& inst : instances) {
    const Mesh* m = inst.mesh.Get();
    if (m == nullptr) continue;
    // Taken before this instance's vertices are appended, so that its indices can be shifted past
    // the earlier ones. After a first cube of 24 vertices, index 0 of the second mesh becomes 24.
    const int base = static_cast<int>(out->vertices.size());
    for (const Vector3& v : m->vertices) {
      const Vector4 w = inst.transform * Vector4(v.x, v.y, v.z, 1.0f);
      out->vertices.emplace_back(w.x, w.y, w.z);
    }
    for (int i : m->triangles) out->triangles.push_back(base + i);
    if (all_uv) out->uv.insert(out->uv.end(), m->uv.begin(), m->uv.end());
    if (all_normals)
      for (const Vector3& n : m->normals) {
        // With w = 0 the matrix's translation does not apply to the direction. The result is
        // normalised because a scale in the matrix changes its length.
        const Vector4 w = inst.transform * Vector4(n.x, n.y, n.z, 0.0f);
        out->normals.push_back(Vector3(w.x, w.y, w.z).normalized());
      }
    if (all_colors) out->colors.insert(out->colors.end(), m->colors.begin(), m->colors.end());
  }
  return out;
}

// Gathers the objects from their renderers and leaves the remaining checks to the overload below.
// A null root merges nothing here, whereas the overload accepts one and then combines in world
// space.
int StaticBatchingUtility::Combine(const Handle<GameObject>& root) {
  if (!root) return 0;
  std::vector<Handle<GameObject>> objects;
  for (const auto& r : root->GetComponentsInChildren<MeshRenderer>())
    objects.push_back(r->gameObject());
  return Combine(objects, root);
}

int StaticBatchingUtility::Combine(const std::vector<Handle<GameObject>>& objects,
                                   const Handle<GameObject>& root) {
  struct Entry {
    Handle<MeshRenderer> renderer;
    Handle<MeshFilter> filter;
  };
  std::vector<Entry> entries;
  std::vector<CombineInstance> instances;
  // Read from right to left, the product below takes a vertex from the object's space to the world
  // and from there into root's space.
  const Matrix4x4 to_root = root ? root->transform().worldToLocalMatrix() : Matrix4x4::identity;
  for (const auto& go : objects) {
    if (!go) continue;
    auto renderer = go->GetComponent<MeshRenderer>();
    auto filter = go->GetComponent<MeshFilter>();
    // A renderer that is already in a batch is passed over. Its filter holds a whole combined
    // mesh, and merging it again would duplicate the other members' geometry.
    if (!renderer || !filter || !filter->sharedMesh() || renderer->isPartOfStaticBatch()) continue;
    // The two lists grow together, so entry i and instance i describe the same object in the loop
    // that hands out the vertex ranges.
    entries.push_back({renderer, filter});
    instances.push_back({filter->sharedMesh(), to_root * go->transform().localToWorldMatrix()});
  }
  // Leaves before the combined mesh is created, so a call with nothing to merge makes no object.
  if (entries.empty()) return 0;
  const std::string scene = root ? root->scene().name() : std::string();
  auto combined =
      CombineMeshes(instances, "Combined Mesh (root: " + (root ? root->name() : scene) + ")");
  const Handle<Transform> batch_root =
      root ? Handle<Transform>(&root->transform()) : Handle<Transform>();
  int first = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The instance still refers to the source mesh even after the filter has been switched to the
    // combined one, so this is the object's own vertex count. Meshes of 24 and 4 vertices get the
    // ranges 0 to 23 and 24 to 27.
    const int count = static_cast<int>(instances[i].mesh->vertices.size());
    entries[i].filter->set_sharedMesh(combined);
    entries[i].renderer->SetStaticBatch(batch_root);
    entries[i].renderer->staticBatchFirstVertex = first;
    entries[i].renderer->staticBatchVertexCount = count;
    first += count;
  }
  return static_cast<int>(entries.size());
}

namespace {

// A ring of latitude of a round primitive: its height and radius.
struct Ring {
  float y;
  float radius;
};

// Appends a triangle wound clockwise as seen from outside, outside being away
// from inner (a point inside the shape, near the triangle's part of it).
void AddOutward(Mesh& mesh, int a, int b, int c, Vector3 inner) {
  // These references stay valid through the function because only the triangle list grows, not the
  // vertices.
  const Vector3& pa = mesh.vertices[static_cast<std::size_t>(a)];
  const Vector3& pb = mesh.vertices[static_cast<std::size_t>(b)];
  const Vector3& pc = mesh.vertices[static_cast<std::size_t>(c)];
  const Vector3 outward = (pa + pb + pc) / 3.0f - inner;
  // The cross product of a clockwise triangle points towards the viewer. If it points inward
  // instead, swapping the last two corners turns the face round, so callers may pass the corners
  // in either order.
  if (Vector3::Dot(Vector3::Cross(pb - pa, pc - pa), outward) >= 0.0f) {
    mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
  } else {
    mesh.triangles.insert(mesh.triangles.end(), {a, c, b});
  }
}

// A shape of revolution about Y: a pole at top, the rings from top to bottom,
// a pole at bottom. Each ring has segments + 1 vertices (the seam twice, for
// the texture coordinates); the caps are fans, the bands quads. Faces point
// away from the axis point of their half (innerTop above y = 0, innerBottom
// below), so that a capsule's caps face out too.
void BuildRound(Mesh& mesh, int segments, float top, float bottom, const std::vector<Ring>& rings,
                Vector3 innerTop, Vector3 innerBottom) {
  // Expects an empty mesh and at least one ring: the index formula below puts the top pole at 0,
  // and the bottom fan uses the last ring.
  const int count = static_cast<int>(rings.size());
  mesh.vertices.emplace_back(0.0f, top, 0.0f);
  mesh.uv.emplace_back(0.5f, 1.0f);
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
      const Ring& r = rings[static_cast<std::size_t>(i)];
      mesh.vertices.emplace_back(r.radius * Mathf::Cos(phi), r.y, r.radius * Mathf::Sin(phi));
      mesh.uv.emplace_back(static_cast<float>(j) / static_cast<float>(segments),
                           1.0f - static_cast<float>(i + 1) / static_cast<float>(count + 1));
    }
  }
  const int bottomPole = static_cast<int>(mesh.vertices.size());
  mesh.vertices.emplace_back(0.0f, bottom, 0.0f);
  mesh.uv.emplace_back(0.5f, 0.0f);
  // Index of vertex j on a ring, counted after the top pole. With 24 segments a ring takes 25
  // vertices, so ring 0 starts at 1 and ring 1 at 26.
  const auto at = [segments](int ring, int j) { return 1 + ring * (segments + 1) + j; };
  // The triangle's mean height picks the reference point. In a capsule's middle band, between y =
  // 0.5 and y = -0.5, a triangle with two upper corners averages about 0.17 and takes innerTop,
  // its partner about -0.17 and takes innerBottom.
  const auto inner = [&](int a, int b, int c) {
    const float y = (mesh.vertices[static_cast<std::size_t>(a)].y +
                     mesh.vertices[static_cast<std::size_t>(b)].y +
                     mesh.vertices[static_cast<std::size_t>(c)].y) /
                    3.0f;
    return y >= 0.0f ? innerTop : innerBottom;
  };
  const auto add = [&](int a, int b, int c) { AddOutward(mesh, a, b, c, inner(a, b, c)); };
  for (int j = 0; j < segments; ++j) add(0, at(0, j), at(0, j + 1));
  // Two neighbouring rings make one band, hence one band fewer than rings. The two fans close the
  // ends.
  for (int i = 0; i + 1 < count; ++i) {
    for (int j = 0; j < segments; ++j) {
      add(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      add(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
  }
  for (int j = 0; j < segments; ++j) add(bottomPole, at(count - 1, j + 1), at(count - 1, j));
  // Has to come last, since the normals are summed from the finished triangles.
  RecalculateNormals(mesh);
}

}  // namespace

Handle<Mesh> CreatePrimitiveMesh(PrimitiveType type) {
  auto mesh = Object::Create<Mesh>("");
  switch (type) {
    case PrimitiveType::Cube: {
      mesh->set_name("Cube");
      // Four vertices per face so that each face has its own normal.
      const Vector3 normals[6] = {{0, 0, -1}, {0, 0, 1},  {0, 1, 0},
                                  {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
      // Cross(up, n) would be zero for the top and bottom faces, so those take the X axis as u
      // instead.
      for (const Vector3& n : normals) {
        // Two axes spanning the face; Cross(u, v) == n.
        const Vector3 u =
            Mathf::Abs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3::Cross(Vector3::up, n);
        // On the four side faces v comes out as +Y, which keeps the texture upright. For n = (0,
        // 0, -1), u is (-1, 0, 0) and v is (0, 1, 0).
        const Vector3 v = Vector3::Cross(n, u);
        const int base = static_cast<int>(mesh->vertices.size());
        const Vector3 c = n * 0.5f;
        mesh->vertices.push_back(c - u * 0.5f - v * 0.5f);
        mesh->vertices.push_back(c - u * 0.5f + v * 0.5f);
        mesh->vertices.push_back(c + u * 0.5f + v * 0.5f);
        mesh->vertices.push_back(c + u * 0.5f - v * 0.5f);
        mesh->uv.insert(mesh->uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        for (int k = 0; k < 4; ++k) mesh->normals.push_back(n);
        // Clockwise seen from outside.
        mesh->triangles.insert(mesh->triangles.end(),
                               {base, base + 2, base + 1, base, base + 3, base + 2});
      }
      return mesh;
    }
    case PrimitiveType::Quad:
      mesh->set_name("Quad");
      mesh->vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
      mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
      // The first triangle's edges (0, 1, 0) and (1, 1, 0) have the cross product (0, 0, -1), the
      // same side as the normals above.
      mesh->triangles = {0, 1, 2, 2, 3, 0};
      return mesh;
    case PrimitiveType::Plane: {
      mesh->set_name("Plane");
      constexpr int kCells = 10;
      for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) {
          mesh->vertices.emplace_back(static_cast<float>(x) - 5.0f, 0.0f,
                                      static_cast<float>(z) - 5.0f);
          mesh->uv.emplace_back(static_cast<float>(x) / kCells, static_cast<float>(z) / kCells);
          mesh->normals.push_back(Vector3::up);
        }
      for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
          // A row has kCells + 1 = 11 vertices, so the cell at x = 2, z = 1 starts at 13 and its
          // corner in the next row is 24.
          const int i = z * (kCells + 1) + x;
          mesh->triangles.insert(mesh->triangles.end(),
                                 {i, i + kCells + 1, i + kCells + 2, i + kCells + 2, i + 1, i});
        }
      return mesh;
    }
    case PrimitiveType::Sphere: {
      mesh->set_name("Sphere");
      // 24 meridians, 17 bands of latitude: 768 triangles.
      std::vector<Ring> rings;
      // k = 0 and k = 17 would be rings of radius 0 at the poles, which BuildRound adds as single
      // vertices. The 16 rings left give 15 quad bands and two fans: 15 * 48 + 2 * 24 = 768
      // triangles.
      for (int k = 1; k < 17; ++k) {
        const float theta = Mathf::PI * static_cast<float>(k) / 17.0f;
        rings.push_back({0.5f * Mathf::Cos(theta), 0.5f * Mathf::Sin(theta)});
      }
      BuildRound(*mesh, 24, 0.5f, -0.5f, rings, {0, 0, 0}, {0, 0, 0});
      return mesh;
    }
    case PrimitiveType::Capsule: {
      mesh->set_name("Capsule");
      // 16 meridians; two hemispheres of 13 bands and one cylinder band: 832
      // triangles. Radius 0.5, height 2.
      std::vector<Ring> rings;
      // Ends on the equator of the upper hemisphere at y = 0.5, and the next loop starts at y =
      // -0.5 with the same radius. The band between these two rings is the straight wall.
      for (int k = 1; k <= 13; ++k) {
        const float theta = Mathf::PI * 0.5f * static_cast<float>(k) / 13.0f;
        rings.push_back({0.5f + 0.5f * Mathf::Cos(theta), 0.5f * Mathf::Sin(theta)});
      }
      for (int k = 0; k < 13; ++k) {
        const float theta = Mathf::PI * 0.5f * (1.0f + static_cast<float>(k) / 13.0f);
        rings.push_back({-0.5f + 0.5f * Mathf::Cos(theta), 0.5f * Mathf::Sin(theta)});
      }
      BuildRound(*mesh, 16, 1.0f, -1.0f, rings, {0, 0.5f, 0}, {0, -0.5f, 0});
      return mesh;
    }
    case PrimitiveType::Cylinder: {
      mesh->set_name("Cylinder");
      // 20 sides and two capping fans: 80 triangles. Radius 0.5, height 2.
      constexpr int kSides = 20;
      // The wall has its own rim vertices, 0 to 20 at the top and 21 to 41 at the bottom. The caps
      // add theirs again, so that wall and cap normals are not averaged across the rim.
      for (float y : {1.0f, -1.0f}) {
        for (int j = 0; j <= kSides; ++j) {
          const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / kSides;
          mesh->vertices.emplace_back(0.5f * Mathf::Cos(phi), y, 0.5f * Mathf::Sin(phi));
          mesh->uv.emplace_back(static_cast<float>(j) / kSides, y > 0 ? 1.0f : 0.0f);
        }
      }
      for (int j = 0; j < kSides; ++j) {
        const int top = j;
        const int bottom = kSides + 1 + j;
        AddOutward(*mesh, top, top + 1, bottom + 1, {0, 0, 0});
        AddOutward(*mesh, top, bottom + 1, bottom, {0, 0, 0});
      }
      for (float y : {1.0f, -1.0f}) {
        // Index of the cap's centre, 42 for the top and 64 for the bottom. The 21 rim vertices
        // follow directly after it.
        const int centre = static_cast<int>(mesh->vertices.size());
        mesh->vertices.emplace_back(0.0f, y, 0.0f);
        mesh->uv.emplace_back(0.5f, 0.5f);
        for (int j = 0; j <= kSides; ++j) {
          const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / kSides;
          mesh->vertices.emplace_back(0.5f * Mathf::Cos(phi), y, 0.5f * Mathf::Sin(phi));
          mesh->uv.emplace_back(0.5f + 0.5f * Mathf::Cos(phi), 0.5f + 0.5f * Mathf::Sin(phi));
        }
        for (int j = 0; j < kSides; ++j)
          AddOutward(*mesh, centre, centre + 1 + j, centre + 2 + j, {0, y > 0 ? -1.0f : 1.0f, 0});
      }
      RecalculateNormals(*mesh);
      return mesh;
    }
    // The mesh was created before the type was known to be valid, so it is destroyed here rather
    // than left behind.
    default:
      Object::DestroyImmediate(mesh);
      Debug::LogError("CreatePrimitive: " + std::to_string(static_cast<int>(type)) +
                      " is not a primitive type");
      return nullptr;
  }
}

// The mesh comes first, so an invalid type returns null without leaving an empty object in the
// scene. The object takes its name from the mesh.
Handle<GameObject> CreatePrimitive(PrimitiveType type) {
  auto mesh = CreatePrimitiveMesh(type);
  if (!mesh) return nullptr;
  auto go = GameObject::Create(mesh->name());
  go->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
  go->AddComponent<MeshRenderer>();
  if (type == PrimitiveType::Cube) go->AddComponent<BoxCollider>();
  if (type == PrimitiveType::Sphere) go->AddComponent<SphereCollider>();
  if (type == PrimitiveType::Capsule || type == PrimitiveType::Cylinder)
    go->AddComponent<CapsuleCollider>();
  // The flat shapes collide with their own mesh, the same one their filter shows.
  if (type == PrimitiveType::Plane || type == PrimitiveType::Quad)
    go->AddComponent<MeshCollider>()->sharedMesh = mesh;
  return go;
}

namespace {

struct BuiltinMesh {
  std::string_view name;
  PrimitiveType type;
};
constexpr BuiltinMesh kBuiltinMeshes[] = {
    {"New-Sphere.fbx", PrimitiveType::Sphere},     {"New-Capsule.fbx", PrimitiveType::Capsule},
    {"New-Cylinder.fbx", PrimitiveType::Cylinder}, {"Cube.fbx", PrimitiveType::Cube},
    {"New-Plane.fbx", PrimitiveType::Plane},       {"Quad.fbx", PrimitiveType::Quad},
};

}  // namespace

// Callers share the returned mesh, so changing it changes it for all of them; CopyMesh gives one
// to edit. Its own name is the primitive's, such as "Sphere", not the name looked up.
Handle<Mesh> GetBuiltinMesh(std::string_view name) {
  static std::map<std::string_view, Handle<Mesh>> made;
  for (const BuiltinMesh& b : kBuiltinMeshes) {
    if (b.name != name) continue;
    // The key is the table's name, which lives as long as the program, and not the caller's view,
    // whose text may go away. The reference makes the assignment below store the new mesh in the
    // map.
    Handle<Mesh>& mesh = made[b.name];
    // Made again once a new world has dropped the old one.
    if (!mesh) mesh = CreatePrimitiveMesh(b.type);
    return mesh;
  }
  return {};
}

}  // namespace engine
