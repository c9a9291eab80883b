#pragma once
// Polygon: territory outlines. A set of map rectangles is merged into closed
// outlines by the Clipper library (corners truncated to whole map units) and
// turned into a mesh on the map plane, outline point (X, Y) at world
// (X, 0, Y): MechCreate a band 10 units wide along every outline,
// CurveMeshCreate a strip whose inner edge follows the outline with rounded
// corners and whose outer edge lies a border away. CurveMeshCreate also keeps
// the centre and the bounds of the outline points for GetCenterPos and the
// rest.
//
//   std::vector<Korvane::URect> squares = {...};
//   engine::Handle<engine::Mesh> band = Korvane::Polygon::MechCreate(squares);
//   auto strip = Korvane::Polygon::CurveMeshCreate(squares, 3, 2.0f, 5.0f);
//
// Bad input throws PolygonError (a script error for scripts). Main thread
// only.

#include <stdexcept>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "worldmap/u_rect.h"

namespace Korvane {

class PolygonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Polygon {
 public:
  static engine::Handle<engine::Mesh> MechCreate(const std::vector<URect>& rects);
  static engine::Handle<engine::Mesh> CurveMeshCreate(const std::vector<URect>& rects,
                                                      int numberOfPoints, float offsetLength,
                                                      float border);

  // The quadratic Bezier curve from start to end with control point mid, in
  // numberOfPoints points (at least 2).
  static std::vector<engine::Vector3> CreateCurve(engine::Vector3 start, engine::Vector3 mid,
                                                  engine::Vector3 end, int numberOfPoints);
  // The corner at c rounded from offsetLength before it to offsetLength after.
  static std::vector<engine::Vector3> GetCurvePoints(engine::Vector3 pre, engine::Vector3 c,
                                                     engine::Vector3 next, int numberOfPoints,
                                                     float offsetLength);
  // c moved by border along its bisector, to the side its turn gives.
  static engine::Vector3 GetCurvePoint(engine::Vector3 pre, engine::Vector3 c, engine::Vector3 next,
                                       float border);
  // Whether the corner i of the closed path turns the way inward corners of
  // a merged area do; output is the corner moved by dis along its bisector.
  static bool IsCanCurve(const ClipperLib::Path& poly, int size, int i, float dis,
                         engine::Vector3& output);
  static bool IsCanCurve(const ClipperLib::Path& poly, int size, int i, float dis);

  static void GetCenterPos(float& x, float& y, float& z);
  static void GetMinPosition(float& x, float& y);
  static void GetMaxPosition(float& x, float& y);

  static engine::Vector3 centerPos;
  static engine::Vector2 minPos;
  static engine::Vector2 maxPos;

  // The merged outlines of the rectangles (union for the band, xor for the
  // strip), in the library's order and orientation.
  static ClipperLib::Paths Outlines(const std::vector<URect>& rects, bool forCurve);
};

}  // namespace Korvane
