#include "engine/graphics/triangulator.h"

#include <cmath>

namespace engine {

namespace {

double Cross(Vector2 o, Vector2 a, Vector2 b) {
  return static_cast<double>(a.x - o.x) * (b.y - o.y) -
         static_cast<double>(a.y - o.y) * (b.x - o.x);
}

bool Inside(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  // On an edge counts as inside, so that no ear swallows a touching vertex.
  const double d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
  return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

}  // namespace

std::vector<int> Triangulator::Triangulate(const std::vector<Vector2>& points) {
  std::vector<int> triangles;
  const int n = static_cast<int>(points.size());
  if (n < 3) return triangles;
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const Vector2 a = points[static_cast<size_t>(i)], b = points[static_cast<size_t>((i + 1) % n)];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (area == 0 || !std::isfinite(area)) return triangles;
  // Work counter-clockwise; the triples keep the input's indices.
  std::vector<int> ring;
  ring.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ring.push_back(area > 0 ? i : n - 1 - i);
  triangles.reserve(static_cast<size_t>(n - 2) * 3);
  int guard = 2 * n * n;
  while (ring.size() > 3 && guard-- > 0) {
    bool clipped = false;
    const size_t m = ring.size();
    for (size_t i = 0; i < m; ++i) {
      const int ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
      const Vector2 a = points[static_cast<size_t>(ia)], b = points[static_cast<size_t>(ib)],
                    c = points[static_cast<size_t>(ic)];
      if (Cross(a, b, c) <= 0) continue;  // reflex or flat: not an ear
      bool empty = true;
      for (size_t j = 0; j < m && empty; ++j) {
        const int k = ring[j];
        if (k == ia || k == ib || k == ic) continue;
        if (Inside(points[static_cast<size_t>(k)], a, b, c)) empty = false;
      }
      if (!empty) continue;
      triangles.insert(triangles.end(), {ia, ib, ic});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    // No ear left: the polygon is not simple; what was clipped stays.
    if (!clipped) return triangles;
  }
  if (ring.size() == 3) triangles.insert(triangles.end(), {ring[0], ring[1], ring[2]});
  return triangles;
}

}  // namespace engine
