/*
 * Builds meshes for the map plane, where y is 0 and a map y becomes z: cell grids, batches of
 * squares and edge strips, march lines and a size frame; it also fits textures and sets materials.
 * Cells, squares and strips are built in steps of begin, change and end, over state shared by the
 * whole program. Squares and strips use the same buffers, so one batch must be ended before the
 * other begins. Bad sizes, cells or objects are reported as MapMeshError.
 */
#include "worldmap/map_mesh_helpler.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/graphics/graphics.h"
#include "worldmap/plane_math.h"

namespace Korvane {

using engine::Vector2;
using engine::Vector3;

// Set by CreateKingdomEdgeBegin and read for each strip, so it must not change in the middle of a
// batch if the strips are to match.
float MapMeshHelpler::edgeWidth = 0.1f;
// Column count of the cells build in progress; RemoveCell needs it to find a cell in the flat
// index array.
int MapMeshHelpler::cellsCols = 1;

namespace {

// Collects quads for one mesh. Each quad adds four vertices, four uvs and six indices, so the next
// quad's first vertex is count * 4.
struct Manor {
  std::vector<Vector3> vertices;
  std::vector<Vector2> uvs;
  std::vector<int> triangles;
  int count = 0;

  // Room for 64 quads before the first reallocation: 256 / 4 vertices and 384 / 6 indices.
  Manor() {
    vertices.reserve(256);
    uvs.reserve(256);
    triangles.reserve(384);
  }
  // Clearing keeps the vectors' capacity for the next batch.
  void Begin() {
    vertices.clear();
    uvs.clear();
    triangles.clear();
    count = 0;
  }
};

// One collector for the whole program, created on first use and shared by squares and edge strips.
Manor& TheManor() {
  static Manor manor;
  return manor;
}

struct Grid {
  std::vector<Vector3> vertices;
  std::vector<Vector2> uvs;
  std::vector<int> triangles;
};

// Empty until the first InitCellsMeshBegin, which lets the later steps tell a missing build from a
// grid without cells.
std::optional<Grid>& TheCells() {
  static std::optional<Grid> cells;
  return cells;
}

// A count of array entries, computed wide so that an overflow is caught
// before anything is allocated.
size_t CheckedSize(std::int64_t n, const char* what) {
  // The upper limit is that of int, because the triangle indices are ints.
  if (n < 0 || n > std::numeric_limits<int>::max()) {
    throw MapMeshError(std::string(what) + ": the grid needs " + std::to_string(n) +
                       " entries, outside 0 to " + std::to_string(std::numeric_limits<int>::max()));
  }
  return static_cast<size_t>(n);
}

// Lays out (rows + 1) * (cols + 1) corners row by row, one unit apart, and six indices per cell. A
// 10 x 10 grid has 121 vertices and 600 indices; zero rows or columns give vertices but no
// triangles.
Grid MakeGrid(int rows, int cols, const char* what) {
  if (rows < 0 || cols < 0) {
    throw MapMeshError(std::string(what) + ": rows and columns must not be negative (" +
                       std::to_string(rows) + ", " + std::to_string(cols) + ")");
  }
  const std::int64_t R = rows, C = cols;
  // Must be checked before the index count: once the corners are known to fit an int, R * C * 6
  // cannot overflow 64 bits.
  const size_t vertexCount = CheckedSize((R + 1) * (C + 1), what);
  const size_t entryCount = CheckedSize(R * C * 6, what);
  Grid g;
  g.vertices.reserve(vertexCount);
  g.uvs.reserve(vertexCount);
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      g.vertices.emplace_back(static_cast<float>(c), 0.0f, static_cast<float>(r));
      // Neighbouring corners alternate between 0 and 1, so each cell shows the full texture,
      // mirrored from cell to cell.
      g.uvs.emplace_back(static_cast<float>(r % 2), static_cast<float>(c % 2));
    }
  }
  g.triangles.resize(entryCount);
  size_t i = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int v = r * (cols + 1) + c;
      // The corner one row further. With 3 columns, cell (1, 2) has v = 1 * 4 + 2 = 6 and up = 10,
      // giving the triangles 6, 10, 7 and 7, 10, 11.
      const int up = v + cols + 1;
      const int cell[6] = {v, up, v + 1, v + 1, up, up + 1};
      for (int k = 0; k < 6; ++k) g.triangles[i++] = cell[k];
    }
  }
  return g;
}

// Clears the six entries of cell (row, col) of a grid of the given columns;
// a cell outside the grid clears nothing.
void ClearCell(std::vector<int>& triangles, int cols, int row, int col, const char* what) {
  // The row count is not stored but follows from the array: 600 indices with 10 columns are 600 /
  // 6 / 10 = 10 rows. The check on cols avoids a division by zero.
  const std::int64_t rows = cols > 0 ? static_cast<std::int64_t>(triangles.size()) / 6 / cols : 0;
  // Throws before any index is written.
  if (cols <= 0 || row < 0 || col < 0 || col >= cols || row >= rows) {
    throw MapMeshError(std::string(what) + ": cell (" + std::to_string(row) + ", " +
                       std::to_string(col) + ") is outside the grid of " + std::to_string(rows) +
                       " x " + std::to_string(cols));
  }
  // Cell (2, 4) of 10 columns starts at (2 * 10 + 4) * 6 = 144. Its six indices become 0, which
  // leaves triangles without area; erasing them instead would shift every later cell.
  const size_t first = static_cast<size_t>((static_cast<std::int64_t>(row) * cols + col) * 6);
  for (size_t k = 0; k < 6; ++k) triangles[first + k] = 0;
}

// Takes the arrays by value: a caller that moves gives them up, one that passes its own buffers
// keeps them unchanged.
void SetMesh(engine::Mesh& mesh, std::vector<Vector3> vertices, std::vector<Vector2> uvs,
             std::vector<int> triangles) {
  mesh.vertices = std::move(vertices);
  mesh.uv = std::move(uvs);
  mesh.triangles = std::move(triangles);
}

// Normals and colors go as well, since they belong to the old vertices and SetMesh does not
// replace them.
void ClearMesh(engine::Mesh& mesh) {
  mesh.vertices.clear();
  mesh.uv.clear();
  mesh.triangles.clear();
  mesh.normals.clear();
  mesh.colors.clear();
}

// Bottom left, bottom right, top left, top right: callers must add their four corners in the
// matching order.
void AddQuadUvs(std::vector<Vector2>& uvs) {
  uvs.emplace_back(0.0f, 0.0f);
  uvs.emplace_back(1.0f, 0.0f);
  uvs.emplace_back(0.0f, 1.0f);
  uvs.emplace_back(1.0f, 1.0f);
}

// Gives null for an empty batch. Otherwise the buffers are copied, not emptied, so they can still
// be read, and ending again makes another mesh of the same quads.
engine::Handle<engine::Mesh> EndManor(const char* name) {
  Manor& m = TheManor();
  if (m.count == 0) return nullptr;
  auto mesh = engine::Object::Create<engine::Mesh>(name);
  SetMesh(*mesh, m.vertices, m.uvs, m.triangles);
  return mesh;
}

using PlaneMath::Cross;
using PlaneMath::Normalize;

// A quad 0.2 wide from b to e on the map plane.
void LineQuad(engine::Mesh& mesh, Vector3 b, Vector3 e) {
  const Vector3 d = Normalize(e - b);
  // Points straight up for a start with y = 0, which is what the callers pass.
  const Vector3 up = Normalize(Vector3(b.x, 1.0f, b.z) - b);
  // Sideways across the line, 0.1 to each side.
  const Vector3 s = Normalize(Cross(d, up)) * 0.1f;
  mesh.vertices = {b + s, e + s, e - s, b - s};
  // u runs from 0 at b to 1 at e, and v across the strip, so scaling the texture along x repeats
  // it along the line.
  mesh.uv = {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)};
  mesh.triangles = {0, 1, 2, 0, 2, 3};
}

// The object must exist and carry a mesh filter; a missing filter throws with the caller's name
// and the object's.
engine::Handle<engine::Mesh> HeldMesh(const engine::Handle<engine::GameObject>& obj,
                                      const char* what) {
  auto filter = obj->GetComponent<engine::MeshFilter>();
  if (!filter) throw MapMeshError(std::string(what) + ": " + obj->name() + " has no mesh filter");
  return filter->mesh();
}

// what names the public function that was called, so the error points there and not to this
// helper.
void RequireObject(const engine::Handle<engine::GameObject>& obj, const char* what) {
  if (!obj) throw MapMeshError(std::string(what) + ": the object is missing");
}

// The name serves both the object and its mesh.
engine::Handle<engine::GameObject> MeshObject(const char* name, std::vector<Vector3> vertices,
                                              std::vector<Vector2> uvs, std::vector<int> triangles,
                                              const engine::Handle<engine::Material>& mat) {
  auto go = engine::GameObject::Create(name);
  auto mesh = engine::Object::Create<engine::Mesh>(name);
  SetMesh(*mesh, std::move(vertices), std::move(uvs), std::move(triangles));
  go->AddComponent<engine::MeshFilter>()->set_sharedMesh(mesh);
  auto renderer = go->AddComponent<engine::MeshRenderer>();
  renderer->set_sharedMaterial(mat);
  return go;
}

}  // namespace

// ---- cell grid ----

void MapMeshHelpler::InitMapMesh(engine::Mesh& mesh, int rows, int cols) {
  // Made before the mesh is cleared, so a refused size leaves the old mesh as it was.
  Grid g = MakeGrid(rows, cols, "MapMeshHelpler.InitMapMesh");
  ClearMesh(mesh);
  SetMesh(mesh, std::move(g.vertices), std::move(g.uvs), std::move(g.triangles));
}

// The mesh does not store its width, so cols must be the number it was built with; another number
// would blank the wrong cell.
void MapMeshHelpler::RemoveMapMeshCell(engine::Mesh& mesh, int cols, int row, int col) {
  // Works on a copy, so the mesh keeps its triangles if the cell is refused.
  std::vector<int> triangles = mesh.triangles;
  ClearCell(triangles, cols, row, col, "MapMeshHelpler.RemoveMapMeshCell");
  mesh.triangles = std::move(triangles);
}

void MapMeshHelpler::InitCellsMeshBegin(int rows, int cols) {
  // Throws before cellsCols or the current build is changed, so the two always describe the same
  // grid.
  Grid g = MakeGrid(rows, cols, "MapMeshHelpler.InitCellsMeshBegin");
  cellsCols = cols;
  TheCells() = std::move(g);
}

// x is the row and y the column. Meshes already ended are not affected, as they hold copies.
void MapMeshHelpler::RemoveCell(int x, int y) {
  auto& cells = TheCells();
  if (!cells) throw MapMeshError("MapMeshHelpler.RemoveCell: no cells build was begun");
  ClearCell(cells->triangles, cellsCols, x, y, "MapMeshHelpler.RemoveCell");
}

// Leaves the build in place: more cells can be removed afterwards and another mesh made from the
// same grid.
engine::Handle<engine::Mesh> MapMeshHelpler::InitCellsMeshEnd() {
  auto& cells = TheCells();
  if (!cells) throw MapMeshError("MapMeshHelpler.InitCellsMeshEnd: no cells build was begun");
  auto mesh = engine::Object::Create<engine::Mesh>("cells");
  SetMesh(*mesh, cells->vertices, cells->uvs, cells->triangles);
  return mesh;
}

// Points into the build itself, so later RemoveCell and InitCellsMeshBegin calls show through it;
// null before the first build.
const std::vector<int>* MapMeshHelpler::CellsTriangles() {
  auto& cells = TheCells();
  return cells ? &cells->triangles : nullptr;
}

// ---- squares and strips ----

void MapMeshHelpler::CreateManorMeshBegin() { TheManor().Begin(); }

// Adds a unit square whose lowest corner is (x, y).
void MapMeshHelpler::AddManor(float x, float y) {
  Manor& m = TheManor();
  const int n = m.count * 4;
  m.vertices.emplace_back(x, 0.0f, y);
  m.vertices.emplace_back(x + 1.0f, 0.0f, y);
  m.vertices.emplace_back(x, 0.0f, y + 1.0f);
  m.vertices.emplace_back(x + 1.0f, 0.0f, y + 1.0f);
  AddQuadUvs(m.uvs);
  // The second square has n = 4 and gets 4, 6, 5 and 5, 6, 7, turning the same way as the cells of
  // MakeGrid.
  for (int k : {n, n + 2, n + 1, n + 1, n + 2, n + 3}) m.triangles.push_back(k);
  ++m.count;
}

engine::Handle<engine::Mesh> MapMeshHelpler::CreateManorMeshEnd() { return EndManor("manor"); }

// Also discards any squares collected so far, since both batches use the same buffers.
void MapMeshHelpler::CreateKingdomEdgeBegin(float width) {
  TheManor().Begin();
  edgeWidth = width;
}

// Adds a strip along a vertical or horizontal line. The order of the points decides which way it
// faces: a vertical line given from high to low y and a horizontal one given from low to high x
// turn like the squares of AddManor.
void MapMeshHelpler::AddKingdomEdge(float x1, float y1, float x2, float y2) {
  Manor& m = TheManor();
  const float w = edgeWidth;
  const int n = m.count * 4;
  // Exact comparison, so both ends need the very same x to count as vertical. With width 0.1, (5,
  // 9) to (5, 2) fills x 4.9 to 5 and z 2 to 9.
  if (x1 == x2) {
    // Vertical: on the west side of the line, not beyond its ends.
    m.vertices.emplace_back(x2 - w, 0.0f, y2);
    m.vertices.emplace_back(x2, 0.0f, y2);
    m.vertices.emplace_back(x1 - w, 0.0f, y1);
    m.vertices.emplace_back(x1, 0.0f, y1);
  } else {
    // Horizontal: on the north side, its x1 end moved out by the width.
    m.vertices.emplace_back(x1 - w, 0.0f, y1);
    // With width 0.1, (0, 5) to (3, 5) fills x -0.1 to 3 and z 5 to 5.1. The extra 0.1 covers the
    // corner above a vertical strip that ends at (0, 5).
    m.vertices.emplace_back(x2, 0.0f, y2);
    m.vertices.emplace_back(x1 - w, 0.0f, y1 + w);
    m.vertices.emplace_back(x2, 0.0f, y2 + w);
  }
  AddQuadUvs(m.uvs);
  for (int k : {n, n + 2, n + 1, n + 2, n + 3, n + 1}) m.triangles.push_back(k);
  ++m.count;
}

engine::Handle<engine::Mesh> MapMeshHelpler::CreateKingdomEdgeEnd() { return EndManor("edge"); }

// These give the live buffers of whichever batch, squares or strips, was begun last; the next
// begin empties them.
const std::vector<Vector3>& MapMeshHelpler::ManorVertices() { return TheManor().vertices; }
const std::vector<int>& MapMeshHelpler::ManorTriangles() { return TheManor().triangles; }
int MapMeshHelpler::ManorCount() { return TheManor().count; }

// ---- march line ----

void MapMeshHelpler::InitMoveLine(const engine::Handle<engine::GameObject>& obj,
                                  const engine::Handle<engine::GameObject>& point, float beginX,
                                  float beginZ, float endX, float endZ) {
  constexpr const char* kWhat = "MapMeshHelpler.InitMoveLine";
  RequireObject(obj, kWhat);
  // The line replaces the content of the mesh the object already has; no new object is made.
  auto line = HeldMesh(obj, kWhat);
  ClearMesh(*line);
  const Vector3 b(beginX, 0.0f, beginZ), e(endX, 0.0f, endZ);
  LineQuad(*line, b, e);
  auto renderer = obj->GetComponent<engine::Renderer>();
  if (!renderer) throw MapMeshError(std::string(kWhat) + ": " + obj->name() + " has no renderer");
  // Without a material the line is still drawn into the mesh, only the tiling is skipped.
  if (auto mat = renderer->sharedMaterial()) {
    // From (0, 0) to (3, 4) the length is 5 and the tiling 25: one repeat per 0.2 of line. As the
    // strip is 0.2 wide, each repeat is square whatever the length.
    const float length = std::sqrt((e.x - b.x) * (e.x - b.x) + (e.z - b.z) * (e.z - b.z));
    engine::SetMaterialTextureScale(*renderer->material(), engine::kMainTexture,
                                    Vector2(length * 5.0f, 1.0f));
  }
  // The marker is optional; the line is complete at this point.
  if (!point) return;
  auto marker = HeldMesh(point, kWhat);
  ClearMesh(*marker);
  // Steps 0.2 on along both axes, so the marker lies diagonally whatever the line's angle: (0, 0)
  // to (3, 4) gives a marker from (3, 4) to (3.2, 4.2). An axis without movement takes -0.2.
  const Vector3 t(endX + (beginX < endX ? 0.2f : -0.2f), 0.0f,
                  endZ + (beginZ < endZ ? 0.2f : -0.2f));
  LineQuad(*marker, e, t);
}

// ---- flat quad and materials ----

engine::Handle<engine::GameObject> MapMeshHelpler::CreateNormalGameObject(
    float length, float width, const engine::Handle<engine::Material>& mat) {
  // Centred on the object's origin, with length along x and width along z: 4 by 2 reaches from
  // (-2, -1) to (2, 1).
  auto go = MeshObject(
      "NormalGameObject",
      {Vector3(length * -0.5f, 0, width * -0.5f), Vector3(length * 0.5f, 0, width * -0.5f),
       Vector3(length * -0.5f, 0, width * 0.5f), Vector3(length * 0.5f, 0, width * 0.5f)},
      {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)}, {0, 2, 1, 1, 2, 3}, mat);
  go->transform().set_localScale(Vector3(1, 1, 1));
  go->transform().set_localEulerAngles(Vector3(0, 0, 0));
  return go;
}

void MapMeshHelpler::SetGameObjectMaterial(const engine::Handle<engine::GameObject>& obj,
                                           const engine::Handle<engine::Material>& mat) {
  RequireObject(obj, "MapMeshHelpler.SetGameObjectMaterial");
  // A missing object throws, but an object without this kind of renderer is left alone without an
  // error.
  if (auto r = obj->GetComponent<engine::MeshRenderer>()) r->set_material(mat);
}

void MapMeshHelpler::SetGameObjectSkinMaterial(const engine::Handle<engine::GameObject>& obj,
                                               const engine::Handle<engine::Material>& mat) {
  RequireObject(obj, "MapMeshHelpler.SetGameObjectSkinMaterial");
  if (auto r = obj->GetComponent<engine::SkinnedMeshRenderer>()) r->set_material(mat);
}

engine::Handle<engine::Material> MapMeshHelpler::GetGameObjectMaterial(
    const engine::Handle<engine::GameObject>& obj) {
  RequireObject(obj, "MapMeshHelpler.GetGameObjectMaterial");
  auto r = obj->GetComponent<engine::MeshRenderer>();
  // Null can mean that there is no mesh renderer; only a missing object throws.
  return r ? r->material() : nullptr;
}

engine::Handle<engine::Material> MapMeshHelpler::GetGameObjectSkinMaterial(
    const engine::Handle<engine::GameObject>& obj) {
  RequireObject(obj, "MapMeshHelpler.GetGameObjectSkinMaterial");
  auto r = obj->GetComponent<engine::SkinnedMeshRenderer>();
  return r ? r->material() : nullptr;
}

// ---- texture fitting ----

namespace {

struct Fit {
  Vector2 offset;
  Vector2 tiling;
};

// Works out which part of its texture a sprite covers, as offset and tiling in fractions of the
// texture size.
Fit FitSprite(const engine::Sprite& sprite) {
  auto texture = sprite.texture();
  if (!texture) {
    throw MapMeshError("MapMeshHelpler.SetTextureOffsetAndTill: sprite " + sprite.name() +
                       " has no texture");
  }
  const float w = static_cast<float>(texture->width());
  const float h = static_cast<float>(texture->height());
  // The packed area may be trimmed, while rect is the full sprite. In a 512 x 256 texture, an area
  // at (68, 34) with padding (4, 2) and a rect of 128 x 64 gives the offset (0.125, 0.125) and the
  // tiling (0.25, 0.25).
  const engine::Rect t = sprite.textureRect();
  const engine::Rect r = sprite.rect;
  // The packed area starts where the cut-away left and bottom margins began.
  return Fit{Vector2((t.x - sprite.padding.x) / w, (t.y - sprite.padding.y) / h),
             Vector2(r.width / w, r.height / h)};
}

}  // namespace

void MapMeshHelpler::SetTextureOffsetAndTill(engine::Material& mat, std::string_view name,
                                             const engine::Sprite& sprite) {
  // Computed first, so a sprite without a texture throws before the material is changed.
  const Fit fit = FitSprite(sprite);
  engine::SetMaterialTextureOffset(mat, name, fit.offset);
  engine::SetMaterialTextureScale(mat, name, fit.tiling);
}

void MapMeshHelpler::SetTextureOffsetAndTill(engine::Material& mat, int id,
                                             const engine::Sprite& sprite) {
  const Fit fit = FitSprite(sprite);
  // An unknown id already fails at the offset, and the scale is then not tried. The version by
  // name does not check these results.
  if (!engine::SetMaterialTextureOffset(mat, id, fit.offset) ||
      !engine::SetMaterialTextureScale(mat, id, fit.tiling)) {
    throw MapMeshError("MapMeshHelpler.SetTextureOffsetAndTill: no property has the id " +
                       std::to_string(id));
  }
}

// ---- size frame ----

engine::Handle<engine::GameObject> MapMeshHelpler::CreateAreaSizeEffect(
    int size, const engine::Handle<engine::Material>& verticalMat,
    const engine::Handle<engine::Material>& horizontalMat) {
  // The area is centred on the origin: size 4 has its sides at -2 and 2.
  const float h = static_cast<float>(size) * 0.5f;
  // Sides as start and end on the map plane: north, east, south, west.
  const Vector2 sides[4][2] = {
      {{-h, h}, {h, h}}, {{h, h}, {h, -h}}, {{-h, -h}, {h, -h}}, {{-h, h}, {-h, -h}}};
  std::vector<Vector3> fence;
  std::vector<Vector2> uvs;
  std::vector<int> fenceTriangles;
  // One upright wall per side, 1 high: bottom and top at the start, then bottom and top at the
  // end. In the uvs, u follows the side and v the height.
  for (const auto& side : sides) {
    fence.emplace_back(side[0].x, 0.0f, side[0].y);
    fence.emplace_back(side[0].x, 1.0f, side[0].y);
    fence.emplace_back(side[1].x, 0.0f, side[1].y);
    fence.emplace_back(side[1].x, 1.0f, side[1].y);
    uvs.insert(uvs.end(), {Vector2(0, 0), Vector2(0, 1), Vector2(1, 0), Vector2(1, 1)});
  }
  for (int k = 0; k < 4; ++k) {
    // Wall k owns the vertices 4k to 4k + 3, so wall 1 gets 4, 5, 6 and 5, 7, 6.
    for (int i : {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 1, 4 * k + 3, 4 * k + 2})
      fenceTriangles.push_back(i);
  }
  // The same faces turned the other way: the fence shows from both sides.
  for (int k = 0; k < 4; ++k) {
    for (int i : {4 * k + 2, 4 * k + 3, 4 * k, 4 * k + 3, 4 * k + 1, 4 * k})
      fenceTriangles.push_back(i);
  }
  // Flat bands 1 wide, centred on the border: for size 4 the north band covers z 1.5 to 2.5. Each
  // lists its inner corner before its outer one and the four go round clockwise, so one index
  // pattern makes them all face the same way.
  const Vector2 bands[4][4] = {
      {{-h, h - 0.5f}, {-h, h + 0.5f}, {h, h - 0.5f}, {h, h + 0.5f}},
      {{h - 0.5f, h}, {h + 0.5f, h}, {h - 0.5f, -h}, {h + 0.5f, -h}},
      {{h, 0.5f - h}, {h, -0.5f - h}, {-h, 0.5f - h}, {-h, -0.5f - h}},
      {{0.5f - h, -h}, {-0.5f - h, -h}, {0.5f - h, h}, {-0.5f - h, h}},
  };
  std::vector<Vector3> frame;
  std::vector<int> frameTriangles;
  for (const auto& band : bands) {
    for (const Vector2& p : band) frame.emplace_back(p.x, 0.0f, p.y);
  }
  for (int k = 0; k < 4; ++k) {
    for (int i : {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 1, 4 * k + 3, 4 * k + 2})
      frameTriangles.push_back(i);
  }
  // Both meshes have four quads with corners in the same order, so they share the uvs; these are
  // passed without a move because the frame needs them again.
  auto fenceObject =
      MeshObject("AreaSizeFence", std::move(fence), uvs, std::move(fenceTriangles), verticalMat);
  auto frameObject =
      MeshObject("AreaSizeFrame", std::move(frame), uvs, std::move(frameTriangles), horizontalMat);
  // Only the fence is returned; as its child, the frame moves with it.
  frameObject->transform().SetParent(&fenceObject->transform());
  for (const auto& go : {fenceObject, frameObject}) {
    auto r = go->GetComponent<engine::MeshRenderer>();
    r->shadowCastingMode = engine::ShadowCastingMode::Off;
    r->receiveShadows = false;
  }
  return fenceObject;
}

}  // namespace Korvane
