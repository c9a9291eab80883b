/*
 * Stores a rectangle as four corners, a size and a centre worked out from two opposite corners,
 * and answers point and overlap questions from those fields. Nothing is sorted or recomputed:
 * swapped corners give negative sizes, and editing one field leaves the others as they were.
 * Contains reads corners while Cross reads centre and sizes, so after an edit the two can
 * disagree.
 */
#include "worldmap/u_rect.h"

#include <cmath>
#include <cstdio>

#include "engine/runtime/debug_lines.h"

namespace Korvane {

namespace {
std::string PointText(engine::Vector2 p) {
  // The largest float prints 39 digits before the point, so two negative ones take 42 characters
  // each; with brackets and separator that is 88, plus the terminator.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f)", static_cast<double>(p.x),
                static_cast<double>(p.y));
  return buffer;
}
}  // namespace

URect::URect(engine::Vector2 s, engine::Vector2 e)
    : topLeft(s.x, e.y),
      topRight(e.x, e.y),
      bottomRight(e.x, s.y),
      bottomLeft(s.x, s.y),
      width(e.x - s.x),
      height(e.y - s.y) {
  center = engine::Vector2(s.x + width * 0.5f, s.y + height * 0.5f);
}

bool URect::Contains(engine::Vector2 p) const {
  return bottomLeft.x < p.x && bottomLeft.y < p.y && p.x < topRight.x && p.y < topRight.y;
}

bool URect::Cross(const URect& rect) const {
  const float dx = std::fabs(center.x - rect.center.x);
  // The negated <= makes a NaN stop here, where a plain > would let it pass on to the y test.
  if (!(dx <= rect.width * 0.5f + width * 0.5f)) return false;
  const float dy = std::fabs(center.y - rect.center.y);
  return dy <= rect.height * 0.5f + height * 0.5f;
}

std::string URect::ToString() const {
  return "TopLeft:" + PointText(topLeft) + ", TopRight:" + PointText(topRight) +
         ", BottomLeft:" + PointText(bottomLeft) + ", BottomRight:" + PointText(bottomRight);
}

namespace {
engine::Vector3 OnPlane(engine::Vector2 p) { return engine::Vector3(p.x, p.y, 0.0f); }
}  // namespace

void URect::Draw() const {
  using engine::DebugLines;
  DebugLines::DrawLine(OnPlane(bottomLeft), OnPlane(bottomRight));
  DebugLines::DrawLine(OnPlane(bottomLeft), OnPlane(topLeft));
  DebugLines::DrawLine(OnPlane(bottomRight), OnPlane(topRight));
  DebugLines::DrawLine(OnPlane(topLeft), OnPlane(topRight));
}

void UPolygon::Draw() const {
  using engine::DebugLines;
  // The colour is not put back, so later lines that set none come out blue too.
  DebugLines::set_color(engine::Color(0, 0, 1, 1));
  DebugLines::DrawLine(OnPlane(a), OnPlane(b));
  DebugLines::DrawLine(OnPlane(b), OnPlane(c));
  DebugLines::DrawLine(OnPlane(c), OnPlane(a));
}

}  // namespace Korvane
