/*
 * Collects the vertices and triangle indices of a UI mesh in two growing lists. The quad and
 * stream adders note the vertex count before appending and shift their indices by it, so several
 * shapes can share one helper; GetUIVertexStream flattens the result back to one vertex per
 * corner.
 */
#include "engine/ui/vertex_helper.h"

#include <stdexcept>
#include <string>

namespace engine {

void VertexHelper::Clear() {
  vertices_.clear();
  indices_.clear();
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int index) const {
  if (index < 0 || index >= currentVertCount())
    throw std::out_of_range("VertexHelper: no vertex " + std::to_string(index));
  vertex = vertices_[static_cast<size_t>(index)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int index) {
  if (index < 0 || index >= currentVertCount())
    throw std::out_of_range("VertexHelper: no vertex " + std::to_string(index));
  vertices_[static_cast<size_t>(index)] = vertex;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector4 uv0) {
  UIVertex v;
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
  vertices_.push_back(v);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1,
                           Vector3 normal, Vector4 tangent) {
  UIVertex v;
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
  v.uv1 = uv1;
  v.normal = normal;
  v.tangent = tangent;
  vertices_.push_back(v);
}

void VertexHelper::AddTriangle(int idx0, int idx1, int idx2) {
  indices_.push_back(idx0);
  indices_.push_back(idx1);
  indices_.push_back(idx2);
}

// The two triangles share the corners 0 and 2: on a helper that already holds 4 vertices they are
// 4, 5, 6 and 6, 7, 4.
void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& verts) {
  const int start = currentVertCount();
  for (const auto& v : verts) vertices_.push_back(v);
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

// Indices count from the start of verts, not of the helper; with 4 vertices held, an incoming 0 is
// stored as 4.
void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts,
                                     const std::vector<int>& indices) {
  const int start = currentVertCount();
  vertices_.insert(vertices_.end(), verts.begin(), verts.end());
  for (int i : indices) indices_.push_back(start + i);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& verts) {
  const int start = currentVertCount();
  vertices_.insert(vertices_.end(), verts.begin(), verts.end());
  // One or two vertices left over after the last full triple are stored but get no triangle.
  for (int i = 0; i + 2 < static_cast<int>(verts.size()); i += 3)
    AddTriangle(start + i, start + i + 1, start + i + 2);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
  stream.clear();
  stream.reserve(indices_.size());
  // AddTriangle accepts any index, so one that points at no vertex is left out here.
  for (int i : indices_)
    if (i >= 0 && i < currentVertCount()) stream.push_back(vertices_[static_cast<size_t>(i)]);
}

}  // namespace engine
