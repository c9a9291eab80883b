#pragma once
// MapMeshHelpler: the world map's procedural geometry and material helpers.
// Every builder computes positions, texture coordinates and triangle lists on
// the map plane (map (x, y) is world (x, 0, y)) and hands them to a mesh; the
// meshes and objects it makes belong to the caller.
//
//   MapMeshHelpler::InitCellsMeshBegin(rows, cols);
//   MapMeshHelpler::RemoveCell(2, 3);
//   engine::Handle<engine::Mesh> grid = MapMeshHelpler::InitCellsMeshEnd();
//
//   MapMeshHelpler::CreateManorMeshBegin();
//   MapMeshHelpler::AddManor(4, 7);
//   auto squares = MapMeshHelpler::CreateManorMeshEnd();   // null when empty
//
// Bad input (negative counts, a cell outside the grid, missing objects)
// throws MapMeshError, which reaches a calling script as a script error.
// Main thread only: the partial builds are static state.

#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"

namespace Korvane {

class MapMeshError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MapMeshHelpler {
 public:
  // Cell grid.
  static void InitMapMesh(engine::Mesh& mesh, int rows, int cols);
  static void RemoveMapMeshCell(engine::Mesh& mesh, int cols, int row, int col);
  static void InitCellsMeshBegin(int rows, int cols);
  // x is the row, y the column.
  static void RemoveCell(int x, int y);
  static engine::Handle<engine::Mesh> InitCellsMeshEnd();

  // Territory squares.
  static void CreateManorMeshBegin();
  static void AddManor(float x, float y);
  static engine::Handle<engine::Mesh> CreateManorMeshEnd();

  // Kingdom border strips (they share the squares' partial mesh).
  static void CreateKingdomEdgeBegin(float width);
  static void AddKingdomEdge(float x1, float y1, float x2, float y2);
  static engine::Handle<engine::Mesh> CreateKingdomEdgeEnd();

  // A march line 0.2 wide and, when point is given, its end marker.
  static void InitMoveLine(const engine::Handle<engine::GameObject>& obj,
                           const engine::Handle<engine::GameObject>& point, float beginX,
                           float beginZ, float endX, float endZ);

  // A flat quad of length x width centred on the object, with the material.
  static engine::Handle<engine::GameObject> CreateNormalGameObject(
      float length, float width, const engine::Handle<engine::Material>& mat);

  static void SetGameObjectMaterial(const engine::Handle<engine::GameObject>& obj,
                                    const engine::Handle<engine::Material>& mat);
  static void SetGameObjectSkinMaterial(const engine::Handle<engine::GameObject>& obj,
                                        const engine::Handle<engine::Material>& mat);
  static engine::Handle<engine::Material> GetGameObjectMaterial(
      const engine::Handle<engine::GameObject>& obj);
  static engine::Handle<engine::Material> GetGameObjectSkinMaterial(
      const engine::Handle<engine::GameObject>& obj);

  // Offset and tiling of the texture property so that exactly the sprite's
  // area of its (atlas) texture shows.
  static void SetTextureOffsetAndTill(engine::Material& mat, std::string_view name,
                                      const engine::Sprite& sprite);
  static void SetTextureOffsetAndTill(engine::Material& mat, int id, const engine::Sprite& sprite);

  // The fence (returned) and, as its child, the ground frame around the
  // square of side size centred on the origin.
  static engine::Handle<engine::GameObject> CreateAreaSizeEffect(
      int size, const engine::Handle<engine::Material>& verticalMat,
      const engine::Handle<engine::Material>& horizontalMat);

  static float edgeWidth;
  static int cellsCols;

  // The partial builds, for inspection.
  static const std::vector<engine::Vector3>& ManorVertices();
  static const std::vector<int>& ManorTriangles();
  static int ManorCount();
  static const std::vector<int>* CellsTriangles();
};

}  // namespace Korvane
