#pragma once
// MapMesh: a test component that builds a grid of its own and uploads it to
// its object's mesh filter every frame. Its triangles turn the opposite way
// from MapMeshHelpler's grid.

#include <vector>

#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"

namespace Korvane {

class MapMesh : public engine::Behaviour {
  ENGINE_TYPE(MapMesh, "Korvane.MapMesh")

  MapMesh();
  ~MapMesh() override;

  void Refresh(int rows, int cols);
  // x is the row, y the column; a cell outside the grid throws.
  void RemoveCell(int x, int y);

  std::vector<engine::Vector3> m_vertices;
  std::vector<engine::Vector2> m_uv;
  std::vector<engine::Color> m_color;
  std::vector<engine::Vector3> m_normals;
  std::vector<int> m_triangles;
  engine::Handle<engine::Mesh> mesh;
  int _rows = 20;
  int _cols = 20;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace Korvane
