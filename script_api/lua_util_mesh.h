#pragma once
// LuaUtil for scripts: building simple meshes without an array per call.
// Scripts fill scratch buffers one element at a time and hand a whole buffer
// to a mesh in one call; the buffers keep their contents and are shared by
// every script. Also static batching of a model and a new cube:
//
//   Korvane.LuaUtil.SetVertices4XYZ(0, 0, 0, 0)   -- ... corners 1 to 3
//   Korvane.LuaUtil.SetVertices4Mesh(mesh)
//   Korvane.LuaUtil.SetUvs4(0, 0, 0)              -- ... and SetUvs4Mesh(mesh)
//   Korvane.LuaUtil.SetMeshTriangles6(mesh, 0, 1, 2, 2, 3, 0)
//
// An index outside a buffer, or a growable buffer used before its Begin call,
// is a script error and leaves the buffer as it was. Main thread only.

#include <array>
#include <optional>
#include <vector>

#include "binding/out.h"
#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane {

struct LuaUtilMesh {
  using GameObject = engine::GameObject;
  using Mesh = engine::Mesh;

  static engine::Handle<Mesh> GetMesh(GameObject& obj);
  static void SetVerticesBegin(int capacity);
  static void SetVerticesXYZ(int index, float x, float y, float z);
  static void SetVerticesEnd(GameObject& obj);
  static void SetMeshVerticesEnd(Mesh& mesh);
  static void SetUVsBegin(int capacity);
  static void SetUVsXY(int index, float x, float y);
  static void SetUvsEnd(GameObject& obj);
  static void SetMeshUvsEnd(Mesh& mesh);

  static void SetVertices4XYZ(int index, float x, float y, float z);
  static void SetVertices4Mesh(Mesh& mesh);
  static void SetUvs4(int index, float x, float y);
  static void SetUvs4Mesh(Mesh& mesh);
  static void SetTriangles6(GameObject& obj, int tri1, int tri2, int tri3, int tri4, int tri5,
                            int tri6);
  static void SetMeshTriangles6(Mesh& mesh, int tri1, int tri2, int tri3, int tri4, int tri5,
                                int tri6);

  static void Combine(GameObject& gameObject);
  static void NewCube(Lua::Out<engine::Handle<GameObject>>& cube);

  // The shared scratch state, for the process's lifetime.
  static inline std::optional<std::vector<engine::Vector3>> tempVertices;
  static inline std::optional<std::vector<engine::Vector2>> tempUvs;
  static inline std::array<engine::Vector3, 4> vertices4{};
  static inline std::array<engine::Vector2, 4> uvs4{};
  static inline std::array<int, 6> triangles{};
};

}  // namespace Korvane
