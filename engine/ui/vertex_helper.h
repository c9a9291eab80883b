#pragma once
// The mesh a UI graphic builds each time it is rebuilt, as plain data.
//
//   engine::VertexHelper vh;
//   vh.AddVert({0, 0, 0}, engine::Color32(255, 255, 255, 255), {0, 0, 0, 0});
//   ... three more ...
//   vh.AddTriangle(0, 1, 2);
//   vh.AddTriangle(2, 3, 0);
//
// Graphics fill a VertexHelper in their populate step; the mesh effects on
// their object then change it in component order (IMeshModifier), and the
// result goes to the object's CanvasRenderer.

#include <array>
#include <vector>

#include "engine/math/math.h"

namespace engine {

struct UIVertex {
  Vector3 position;
  Vector3 normal{0.0f, 0.0f, -1.0f};
  Vector4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
  Color32 color{255, 255, 255, 255};
  Vector4 uv0;
  Vector4 uv1;
  Vector4 uv2;
  Vector4 uv3;

  static UIVertex simpleVert() { return {}; }
  friend bool operator==(const UIVertex&, const UIVertex&) = default;
};

class VertexHelper {
 public:
  VertexHelper() = default;

  void Clear();
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  // Throws std::out_of_range for an index outside the vertices.
  void PopulateUIVertex(UIVertex& vertex, int index) const;
  void SetUIVertex(const UIVertex& vertex, int index);

  void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
  void AddVert(Vector3 position, Color32 color, Vector4 uv0);
  void AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1, Vector3 normal,
               Vector4 tangent);
  // Indices are not checked here; FillMesh-style readers check them.
  void AddTriangle(int idx0, int idx1, int idx2);
  // Four corners, clockwise from the bottom left: two triangles.
  void AddUIVertexQuad(const std::array<UIVertex, 4>& verts);
  void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);
  // Every three vertices make a triangle of their own.
  void AddUIVertexTriangleStream(const std::vector<UIVertex>& verts);
  // One vertex per triangle corner, in triangle order.
  void GetUIVertexStream(std::vector<UIVertex>& stream) const;

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
