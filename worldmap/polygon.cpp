/*
 * Turns map rectangles into flat meshes at y = 0. Clipper merges the truncated rectangles into
 * closed paths; each mesh builder then walks every path, pairing a row of vertices along the
 * outline with a row pushed away from the merged area, and joins the rows with two triangles per
 * step. The outward side comes from the sign of the turn at a corner, so it relies on the opposite
 * orientations Clipper gives outer outlines and holes. CurveMeshCreate also overwrites the static
 * centre and bounds that the getters read, so it has to run before them.
 */
#include "worldmap/polygon.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "worldmap/plane_math.h"

namespace Korvane {

using engine::Vector2;
using engine::Vector3;

Vector3 Polygon::centerPos{0, 0, 0};
Vector2 Polygon::minPos{0, 0};
Vector2 Polygon::maxPos{0, 0};

namespace {

using PlaneMath::Cross;
using PlaneMath::Normalize;

bool SamePoint(Vector3 a, Vector3 b) {
  const Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

float Distance(Vector3 a, Vector3 b) {
  const Vector3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The difference of two integer points, taken wide, as floats.
Vector2 Between(const ClipperLib::IntPoint& from, const ClipperLib::IntPoint& to) {
  // Subtracting before the conversion keeps small edges exact far from the origin: 16777217 -
  // 16777216 is 1 here, but would be 0 if both were made floats first.
  return Vector2(static_cast<float>(to.X - from.X), static_cast<float>(to.Y - from.Y));
}

Vector3 World(const ClipperLib::IntPoint& p) {
  return Vector3(static_cast<float>(p.X), 0.0f, static_cast<float>(p.Y));
}

// bis is the unit bisector between the two edges, or zero on a straight line. turn is 1, -1 or 0,
// chosen so that cur - bis * turn lies outside the merged area.
struct Corner {
  ClipperLib::IntPoint prev, cur, next;
  Vector2 bis;
  float turn;
};

Corner CornerAt(const ClipperLib::Path& p, int n, int i) {
  Corner c;
  c.prev = p[static_cast<size_t>(i == 0 ? n - 1 : i - 1)];
  c.cur = p[static_cast<size_t>(i)];
  c.next = p[static_cast<size_t>((i + 1) % n)];
  const Vector2 a = Normalize(Between(c.cur, c.prev));
  const Vector2 b = Normalize(Between(c.cur, c.next));
  const Vector2 d = Normalize(Between(c.next, c.cur));
  c.bis = Normalize(Vector2(a.x + b.x, a.y + b.y));
  // On a counterclockwise square from (0, 0) to (10, 10), corner (0, 0) has a = (0, 1) and d =
  // (-1, 0), so z = 1. An inward corner, or the corner of a square hole, gives -1 because its
  // bisector already points out of the area.
  const float z = a.x * d.y - a.y * d.x;
  c.turn = z > 0.00001f ? 1.0f : z < -0.00001f ? -1.0f : 0.0f;
  return c;
}

// Whole map units: the fraction is dropped, towards zero.
ClipperLib::cInt Truncated(float v) {
  // Clipper refuses coordinates beyond 2^62; a value that cannot become an
  // integer point at all is refused here.
  if (!std::isfinite(v) || std::fabs(v) >= 4.0e18f) {
    throw PolygonError("Polygon: a rectangle corner is not a usable coordinate (" +
                       std::to_string(v) + ")");
  }
  // The check has to come first: casting a float to an integer type that cannot hold it is
  // undefined in C++.
  return static_cast<ClipperLib::cInt>(std::trunc(v));
}

ClipperLib::IntPoint Point(Vector2 v) {
  return ClipperLib::IntPoint(Truncated(v.x), Truncated(v.y));
}

// An array size computed wide; one beyond the int range fails before
// anything is allocated.
size_t CheckedSize(std::int64_t n, const char* what) {
  // Mesh indices are ints, hence this limit. Callers must multiply in 64 bits, or the overflow
  // would happen before the test.
  if (n < 0 || n > std::numeric_limits<int>::max()) {
    throw PolygonError(std::string(what) + ": the mesh would need " + std::to_string(n) +
                       " entries");
  }
  return static_cast<size_t>(n);
}

}  // namespace

// Both corner orders go round a rectangle the same way and differ only in where they start.
// Non-zero filling keeps overlaps: two rectangles wound alike count 2 there, which is still
// filled.
ClipperLib::Paths Polygon::Outlines(const std::vector<URect>& rects, bool forCurve) {
  ClipperLib::Paths paths;
  paths.reserve(rects.size());
  for (const URect& r : rects) {
    if (forCurve) {
      paths.push_back(
          {Point(r.topLeft), Point(r.bottomLeft), Point(r.bottomRight), Point(r.topRight)});
    } else {
      paths.push_back(
          {Point(r.bottomLeft), Point(r.bottomRight), Point(r.topRight), Point(r.topLeft)});
    }
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(paths, ClipperLib::ptSubject, true);
  ClipperLib::Paths solution;
  // With subject paths only, xor covers the same area as the union; the
  // strip takes its point order from the xor.
  clipper.Execute(forCurve ? ClipperLib::ctXor : ClipperLib::ctUnion, solution,
                  ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return solution;
}

engine::Handle<engine::Mesh> Polygon::MechCreate(const std::vector<URect>& rects) {
  const ClipperLib::Paths outlines = Outlines(rects, false);
  std::int64_t total = 0;
  for (const auto& path : outlines) total += static_cast<std::int64_t>(path.size());
  const size_t vertexCount = CheckedSize(total * 2, "Polygon.MechCreate");
  std::vector<Vector3> vertices(vertexCount);
  std::vector<Vector2> uvs(vertexCount);
  std::vector<int> triangles(CheckedSize(total * 6, "Polygon.MechCreate"));
  int vb = 0;
  for (const auto& path : outlines) {
    const int n = static_cast<int>(path.size());
    // The outer row starts at o, so outline point i and its outer partner are vb + i and o + i.
    const int o = vb + n;
    for (int i = 0; i < n; ++i) {
      const Corner c = CornerAt(path, n, i);
      vertices[static_cast<size_t>(vb + i)] = World(c.cur);
      uvs[static_cast<size_t>(vb + i)] = Vector2(1, 1);
      // The 10 units run along the bisector: the square corner (0, 0) gets an outer vertex near
      // (-7.07, -7.07). With turn 0 it stays on the outline point.
      const Vector2 q(static_cast<float>(c.cur.X) - c.bis.x * 10.0f * c.turn,
                      static_cast<float>(c.cur.Y) - c.bis.y * 10.0f * c.turn);
      vertices[static_cast<size_t>(o + i)] = Vector3(q.x, 0.0f, q.y);
      uvs[static_cast<size_t>(o + i)] = Vector2(0, 0);
      const int k = (i + 1) % n;
      // Earlier points took two vertices and six indices each, hence 3 * vb: after a 4-point path
      // vb is 8 and the indices go on at 24.
      const size_t t = static_cast<size_t>(3 * vb + 6 * i);
      const int entries[6] = {o + k, vb + i, vb + k, o + k, o + i, vb + i};
      for (size_t e = 0; e < 6; ++e) triangles[t + e] = entries[e];
    }
    vb += 2 * n;
  }
  auto mesh = engine::Object::Create<engine::Mesh>("Polygon");
  mesh->vertices = std::move(vertices);
  mesh->triangles = std::move(triangles);
  mesh->uv = std::move(uvs);
  return mesh;
}

// The output is cleared first, so it is the zero vector whenever the result is false. A straight
// corner, with turn 0, also gives false.
bool Polygon::IsCanCurve(const ClipperLib::Path& poly, int size, int i, float dis,
                         Vector3& output) {
  output = Vector3(0, 0, 0);
  if (size <= 0 || size > static_cast<int>(poly.size()) || i < 0 || i >= size) {
    throw PolygonError("Polygon.IsCanCurve: corner " + std::to_string(i) + " of a path of " +
                       std::to_string(poly.size()) + " points");
  }
  const Corner c = CornerAt(poly, size, i);
  if (!(c.turn < 0.0f)) return false;
  output = Vector3(static_cast<float>(c.cur.X) - c.bis.x * dis * c.turn, 0.0f,
                   static_cast<float>(c.cur.Y) - c.bis.y * dis * c.turn);
  return true;
}

bool Polygon::IsCanCurve(const ClipperLib::Path& poly, int size, int i, float dis) {
  Vector3 unused;
  return IsCanCurve(poly, size, i, dis, unused);
}

// At least two points are needed because t divides by numberOfPoints - 1. Both ends are included:
// with 3 points the middle one is start / 4 + mid / 2 + end / 4.
std::vector<Vector3> Polygon::CreateCurve(Vector3 start, Vector3 mid, Vector3 end,
                                          int numberOfPoints) {
  if (numberOfPoints < 2) {
    throw PolygonError("Polygon.CreateCurve: numberOfPoints must be at least 2, not " +
                       std::to_string(numberOfPoints));
  }
  std::vector<Vector3> points(static_cast<size_t>(numberOfPoints));
  for (int i = 0; i < numberOfPoints; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(numberOfPoints - 1);
    const float u = 1.0f - t;
    points[static_cast<size_t>(i)] = (start * (u * u) + mid * (t * 2.0f * u)) + end * (t * t);
  }
  return points;
}

// With c at the origin, pre at (0, 0, 10), next at (10, 0, 0), 3 points and offset 2, the result
// is (0, 0, 2), (0.5, 0, 0.5), (2, 0, 0).
std::vector<Vector3> Polygon::GetCurvePoints(Vector3 pre, Vector3 c, Vector3 next,
                                             int numberOfPoints, float offsetLength) {
  return CreateCurve(c + Normalize(pre - c) * offsetLength, c,
                     c + Normalize(next - c) * offsetLength, numberOfPoints);
}

Vector3 Polygon::GetCurvePoint(Vector3 pre, Vector3 c, Vector3 next, float border) {
  const Vector3 d1 = Normalize(pre - c);
  const Vector3 d2 = Normalize(next - c);
  const Vector3 d3 = Normalize(c - next);
  // For points in the map plane s is the opposite of the turn in CornerAt, hence the plus sign
  // below. Three points in line give 0 and leave c unmoved.
  const float s = Normalize(Cross(d1, d3)).y;
  return c + Normalize(d1 + d2) * border * s;
}

// Works in two passes per outline: the first rounds each corner into N inner points and, at inward
// corners, also sets the outer ones; the second fills the remaining outer points from neighbouring
// inner points and adds texture coordinates and triangles.
engine::Handle<engine::Mesh> Polygon::CurveMeshCreate(const std::vector<URect>& rects,
                                                      int numberOfPoints, float offsetLength,
                                                      float border) {
  if (numberOfPoints < 2) {
    throw PolygonError("Polygon.CurveMeshCreate: numberOfPoints must be at least 2, not " +
                       std::to_string(numberOfPoints));
  }
  const ClipperLib::Paths outlines = Outlines(rects, true);
  const int N = numberOfPoints;
  const float L = offsetLength;
  const float B = border;

  // Inverted starting bounds let the first point replace them; with no outline points they stay
  // inverted.
  constexpr float kMax = std::numeric_limits<float>::max();
  maxPos = Vector2(-kMax, -kMax);
  minPos = Vector2(kMax, kMax);
  float sumX = 0.0f, sumY = 0.0f;
  std::int64_t total = 0;
  for (const auto& path : outlines) {
    for (const auto& p : path) {
      const float x = static_cast<float>(p.X), y = static_cast<float>(p.Y);
      sumX += x;
      sumY += y;
      if (x < minPos.x) minPos.x = x;
      if (y < minPos.y) minPos.y = y;
      if (x > maxPos.x) maxPos.x = x;
      if (y > maxPos.y) maxPos.y = y;
      ++total;
    }
  }
  // An empty area leaves the centre not a number (0 / 0), as callers expect.
  const float count = static_cast<float>(total);
  // This averages the outline points, not the area, so a side with more corners pulls the centre
  // towards it.
  centerPos = Vector3(sumX / count, 0.0f, sumY / count);

  const std::int64_t wideN = N;
  // The extra two vertices per outline close its two rows. One four-point outline with N = 3 needs
  // 3 * 4 * 2 + 2 = 26 vertices and 72 indices.
  const size_t vertexCount =
      CheckedSize(wideN * total * 2 + 2 * static_cast<std::int64_t>(outlines.size()),
                  "Polygon.CurveMeshCreate");
  // The zero fill matters: a zero vector marks an outer slot that the first pass has not set.
  std::vector<Vector3> vertices(vertexCount, Vector3(0, 0, 0));
  std::vector<Vector2> uvs(vertexCount, Vector2(0, 0));
  std::vector<int> triangles(CheckedSize(wideN * total * 6, "Polygon.CurveMeshCreate"));
  // The distance over which u grows by 1: with L = 2 and N = 3 it is about 3.33, so 10 units add
  // 3.
  const float uvStep = (L / static_cast<float>(N)) * 5.0f;

  int vb = 0, tb = 0;
  for (const auto& path : outlines) {
    const int n = static_cast<int>(path.size());
    // From vb on lie m inner points, a copy of the first at vb + m, m outer points, and a copy of
    // the first of those at vb + 2 * m + 1.
    const int m = n * N;
    auto at = [&](int index) -> Vector3& { return vertices[static_cast<size_t>(index)]; };
    for (int i = 0; i < n; ++i) {
      const int prevIndex = i == 0 ? n - 1 : i - 1;
      const int nextIndex = (i + 1) % n;
      const Vector3 P = World(path[static_cast<size_t>(prevIndex)]);
      const Vector3 C = World(path[static_cast<size_t>(i)]);
      const Vector3 X = World(path[static_cast<size_t>(nextIndex)]);
      Vector3 Q;
      if (IsCanCurve(path, n, i, B, Q)) {
        // Two adjacent inward corners share an edge that must hold both outer curves, so each
        // reaches only 0.1 along it instead of 1.5 * L.
        const bool neighbour =
            IsCanCurve(path, n, prevIndex, B) || IsCanCurve(path, n, nextIndex, B);
        const Vector3 d1 = Normalize(P - C);
        const Vector3 d2 = Normalize(X - C);
        Vector3 S, E;
        if (neighbour) {
          S = Q + d1 * 0.1f;
          E = Q + d2 * 0.1f;
        } else {
          S = Q + (d1 * L) * 1.5f;
          E = Q + (d2 * L) * 1.5f;
        }
        const std::vector<Vector3> outer = CreateCurve(S, Q, E, N);
        for (int k = 0; k < N; ++k) at(vb + m + 1 + i * N + k) = outer[static_cast<size_t>(k)];
      }
      const std::vector<Vector3> inner = GetCurvePoints(P, C, X, N, L);
      for (int k = 0; k < N; ++k) at(vb + i * N + k) = inner[static_cast<size_t>(k)];
    }
    float u = 0.0f;
    // Needs all inner points of this outline in place, since it reads both neighbours. Inner point
    // vb + j - 1 pairs with outer point vb + m + j.
    for (int j = 1; j <= m; ++j) {
      const Vector3 pre = at(j == 1 ? vb + m - 1 : vb + j - 2);
      const Vector3 cur = at(vb + j - 1);
      // The closing copy at vb + m is written only after the loop, so the last step wraps to vb.
      const Vector3 nxt = at(j < m ? vb + j : vb);
      if (SamePoint(at(vb + m + j), Vector3(0, 0, 0)))
        at(vb + m + j) = GetCurvePoint(pre, cur, nxt, B);
      uvs[static_cast<size_t>(vb + j - 1)] = Vector2(u, 1);
      uvs[static_cast<size_t>(vb + m + j)] = Vector2(u, 0);
      u += Distance(cur, nxt) / uvStep;
      // The closing vertices carry the full u; reusing the first ones would run the texture
      // backwards across the last quad.
      if (j == m) {
        uvs[static_cast<size_t>(vb + m)] = Vector2(u, 1);
        uvs[static_cast<size_t>(vb + 2 * m + 1)] = Vector2(u, 0);
      }
      // tb counts triangles and is kept apart from vb, because the closing vertices add none.
      const size_t t = static_cast<size_t>(3 * tb + 6 * (j - 1));
      const int entries[6] = {vb + j - 1, vb + m + j + 1, vb + m + j,
                              vb + j - 1, vb + j,         vb + m + j + 1};
      for (size_t e = 0; e < 6; ++e) triangles[t + e] = entries[e];
    }
    // Copied last, as the first outer point may only have been set inside the loop.
    at(vb + m) = at(vb);
    at(vb + 2 * m + 1) = at(vb + m + 1);
    tb += 2 * n * N;
    vb += 2 * n * N + 2;
  }
  auto mesh = engine::Object::Create<engine::Mesh>("CurvePolygon");
  mesh->vertices = std::move(vertices);
  mesh->triangles = std::move(triangles);
  mesh->uv = std::move(uvs);
  return mesh;
}

void Polygon::GetCenterPos(float& x, float& y, float& z) {
  x = centerPos.x;
  y = centerPos.y;
  z = centerPos.z;
}

// The y here is the second map axis, which is world z; GetCenterPos gives world axes instead.
void Polygon::GetMinPosition(float& x, float& y) {
  x = minPos.x;
  y = minPos.y;
}

void Polygon::GetMaxPosition(float& x, float& y) {
  x = maxPos.x;
  y = maxPos.y;
}

}  // namespace Korvane
