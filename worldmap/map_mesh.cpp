/*
 * Builds a flat grid in the component's own arrays and copies them into a mesh each frame. Start
 * creates the mesh, fills a 10 x 10 grid and blanks four cells; Update then uploads whatever the
 * arrays hold. Later calls to Refresh or RemoveCell therefore show from the next Update on,
 * without touching the mesh themselves.
 */
#include "worldmap/map_mesh.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/graphics/mesh_util.h"
#include "engine/graphics/renderer.h"
#include "worldmap/map_mesh_helpler.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(MapMesh);

MapMesh::MapMesh() = default;
MapMesh::~MapMesh() = default;

void MapMesh::Refresh(int rows, int cols) {
  if (rows < 0 || cols < 0)
    throw MapMeshError("MapMesh.Refresh: rows and columns must not be negative");
  const std::int64_t entries = static_cast<std::int64_t>(rows) * cols * 6;
  const std::int64_t corners =
      (static_cast<std::int64_t>(rows) + 1) * (static_cast<std::int64_t>(cols) + 1);
  if (entries > std::numeric_limits<int>::max() || corners > std::numeric_limits<int>::max()) {
    throw MapMeshError("MapMesh.Refresh: the grid is too large");
  }
  _rows = rows;
  _cols = cols;
  m_vertices.clear();
  m_uv.clear();
  m_vertices.reserve(static_cast<size_t>(corners));
  m_uv.reserve(static_cast<size_t>(corners));
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      m_vertices.emplace_back(static_cast<float>(c), 0.0f, static_cast<float>(r));
      // Alternating 0 and 1 makes each cell span the whole texture, mirrored against its
      // neighbours.
      m_uv.emplace_back(static_cast<float>(r % 2), static_cast<float>(c % 2));
    }
  }
  m_triangles.assign(static_cast<size_t>(entries), 0);
  size_t i = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // A row has cols + 1 corners. With 10 columns, cell (2, 4) starts at 2 * 11 + 4 = 26 and
      // gets the triangles 26, 27, 37 and 27, 38, 37.
      const int v = r * (cols + 1) + c;
      for (int k : {v, v + 1, v + cols + 1, v + 1, v + cols + 2, v + cols + 1})
        m_triangles[i++] = k;
    }
  }
}

void MapMesh::RemoveCell(int x, int y) {
  // The array size is checked too: before the first Refresh, _rows and _cols are already 20 while
  // m_triangles is empty.
  if (x < 0 || y < 0 || x >= _rows || y >= _cols ||
      static_cast<size_t>((static_cast<std::int64_t>(x) * _cols + y) * 6 + 6) >
          m_triangles.size()) {
    throw MapMeshError("MapMesh.RemoveCell: cell (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") is outside the grid");
  }
  const size_t first = static_cast<size_t>((static_cast<std::int64_t>(x) * _cols + y) * 6);
  // Three equal indices make a triangle without area, so the cell vanishes and the other cells
  // keep their places in the array.
  for (size_t k = 0; k < 6; ++k) m_triangles[first + k] = 0;
}

void MapMesh::Start() {
  mesh = engine::Object::Create<engine::Mesh>("MapMesh");
  Refresh(10, 10);
  for (auto [x, y] : {std::pair{2, 4}, {2, 5}, {2, 6}, {5, 5}}) RemoveCell(x, y);
}

void MapMesh::Update() {
  // Without a mesh, as before Start, there is nothing to upload.
  if (!mesh) return;
  engine::ClearMesh(*mesh);
  mesh->vertices = m_vertices;
  mesh->uv = m_uv;
  mesh->colors = m_color;
  mesh->normals = m_normals;
  mesh->triangles = m_triangles;
  engine::RecalculateNormals(*mesh);
  auto filter = gameObject()->GetComponent<engine::MeshFilter>();
  // An object without a mesh filter gets one on the first upload.
  if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
  filter->set_sharedMesh(mesh);
}

}  // namespace Korvane
