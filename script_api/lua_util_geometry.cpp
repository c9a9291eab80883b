/*
 * Answers geometric questions for scripts in one call, such as where a screen point meets a level
 * plane, what a ray hits or which rectangles overlap, and also steers cameras and their layer
 * masks. No state is kept here: LookAt and Follow read the camera's present transform and move it
 * one step, so smooth motion needs a call per frame. The plane that GetPlaneByTwoPoint produces
 * has the form GetCrossPoint expects, a normal in x, y, z and an offset in w.
 */
#include "script_api/lua_util_geometry.h"

#include <clipper.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/time.h"
#include "worldmap/camera_manager.h"
#include "worldmap/camera_unit.h"

namespace Korvane {

namespace {

bool Finite(const engine::Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Throws instead of returning an empty handle, so callers may use the result unchecked.
engine::Handle<engine::Camera> MainCamera() {
  auto camera = CameraManager::Instance().Main();
  if (!camera) throw std::runtime_error("there is no main camera");
  return camera;
}

// Only the low five bits of the layer count: 32 gives bit 0 and -1 gives bit 31. Shifting an
// unsigned 1 keeps layer 31 well defined.
int LayerBit(int layer) { return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u)); }

ClipperLib::Path RectPath(const URect& r) {
  // Truncation towards zero, no scaling: overlap is judged on whole units.
  auto point = [](engine::Vector2 p) {
    // An edge at 2.9 becomes 2 and one at -0.7 becomes 0, so overlaps thinner than a unit can
    // vanish.
    return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(p.x),
                                static_cast<ClipperLib::cInt>(p.y));
  };
  // The corners run round the rectangle; in another order the outline would cross itself.
  return {point(r.BottomLeft()), point(r.BottomRight()), point(r.TopRight()), point(r.TopLeft())};
}

// Critically damped smoothing that starts at rest on every call.
float SmoothStepTowards(float current, float target, float smoothTime, float dt) {
  // The lower limit keeps the division below from dividing by zero.
  const float t = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / t;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float result = target + (current - target) * (1.0f + x) * e;
  // Never past the target.
  if ((target - current > 0.0f) == (result > target)) result = target;
  return result;
}

}  // namespace

// Extends the line from the camera's position through the screen point until its height is
// planeHeight. With p.y = 10, d.y = -0.5 and a plane at 0, t is 20. A negative t is accepted, so
// the crossing may also lie on the camera's side of the point.
engine::Vector3 LuaUtilGeometry::CalcPlanePosition(Camera& camera, Vector3 screenPos,
                                                   float planeHeight) {
  const Vector3 p = camera.ScreenToWorldPoint(screenPos);
  const Vector3 d = (p - camera.transform().position()).normalized();
  const float t = (planeHeight - p.y) / d.y;
  const Vector3 result = p + d * t;
  // Tested after the arithmetic, because a level line gives infinity or NaN in floating point
  // rather than stopping; neither may reach the script as a position.
  if (d.y == 0.0f || !std::isfinite(t) || !Finite(result)) {
    throw std::runtime_error("the line through the screen point (" + std::to_string(screenPos.x) +
                             ", " + std::to_string(screenPos.y) +
                             ") does not cross the plane y = " + std::to_string(planeHeight));
  }
  return result;
}

// Takes x and y in pixels. The near clip distance serves as depth, which places the point away
// from the camera so that the line through both has a direction.
engine::Vector3 LuaUtilGeometry::CalcScreenPositionToPlanePosition(Camera& camera, float x, float y,
                                                                   float planeHeight) {
  return CalcPlanePosition(camera, Vector3(x, y, camera.nearClipPlane()), planeHeight);
}

// Takes x and y as fractions of the camera's pixel size: 0.25 on a camera 1920 wide is pixel 480.
engine::Vector3 LuaUtilGeometry::CalcScreenToPlanePosition(Camera& camera, float x, float y,
                                                           float planeHeight) {
  return CalcPlanePosition(
      camera,
      Vector3(static_cast<float>(camera.pixelWidth()) * x,
              static_cast<float>(camera.pixelHeight()) * y, camera.nearClipPlane()),
      planeHeight);
}

bool LuaUtilGeometry::Raycast(Camera& camera, Vector3 pos, Lua::Out<Vector3>& hitPoint,
                              float maxDistance, int layerMask) {
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(camera.ScreenPointToRay(pos), hit, maxDistance, layerMask)) {
    hitPoint = hit.point;
    return true;
  }
  // Set on a miss too, so the script never reads a stale point; only the return value tells this
  // zero from a hit at the origin.
  hitPoint = Vector3(0, 0, 0);
  return false;
}

// The ray starts at y = 50 and runs 51 down, so it finds surfaces from 50 to -1. A miss returns 0,
// the same as ground at height 0.
float LuaUtilGeometry::GetHeight(float x, float z, int layerMask) {
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(engine::Ray(Vector3(x, 50, z), Vector3(0, -1, 0)), hit, 51,
                               layerMask)) {
    return hit.point.y;
  }
  return 0.0f;
}

bool LuaUtilGeometry::IsVisible(float x, float y, float z, float sizeX, float sizeY, float sizeZ) {
  // Called only for its exception when there is no main camera; the handle is dropped.
  MainCamera();
  const auto& planes = CameraManager::Instance().GetMainCameraFrustumPlanes(false);
  return engine::TestPlanesAABB(planes,
                                engine::Bounds(Vector3(x, y, z), Vector3(sizeX, sizeY, sizeZ)));
}

// Returns a count, not an area: how many entries of rects2 overlap nothing in rects. With a square
// from 0 to 10 in rects, one from 5 to 15 overlaps and one from 20 to 30 does not, giving 1. An
// empty rects counts all of rects2.
int LuaUtilGeometry::GetDeltaArea(const RectList& rects, const RectList& rects2) {
  ClipperLib::Paths subjects;
  subjects.reserve(rects.size());
  for (const auto& r : rects) {
    if (!r) throw std::invalid_argument("rects holds an empty entry");
    subjects.push_back(RectPath(*r));
  }
  int count = 0;
  for (const auto& r2 : rects2) {
    if (!r2) throw std::invalid_argument("rects2 holds an empty entry");
    // A new clipper for each entry, so that earlier entries take no part in the intersection; the
    // subject paths are converted once and reused.
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subjects, ClipperLib::ptSubject, true);
    clipper.AddPath(RectPath(*r2), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    if (solution.empty() || solution.front().size() < 4) ++count;
  }
  return count;
}

// The two points are opposite corners; a and b are the other two, and the cross product of the
// diagonals is the normal. Corners (0, 0, 3) and (2, 2, 3) give the normal (0, 0, -1) and w = 3,
// so normal · point + w is 0 on the plane.
void LuaUtilGeometry::GetPlaneByTwoPoint(Vector3 leftBottom, Vector3 rightTop,
                                         Lua::Out<engine::Vector4>& plane) {
  const Vector3 centre = leftBottom + (rightTop - leftBottom) * 0.5f;
  const Vector3 a(leftBottom.x, rightTop.y, rightTop.z);
  const Vector3 b(rightTop.x, leftBottom.y, leftBottom.z);
  const Vector3 normal = Vector3::Cross(a - b, rightTop - leftBottom).normalized();
  plane = engine::Vector4(normal.x, normal.y, normal.z, -Vector3::Dot(normal, centre));
}

// Puts center + u * t into the plane equation and solves for t. For the plane (0, 0, -1, 3),
// center at the origin and direction (0, 0, 2), a is -1, b is -3 and t is 3. As the direction is
// normalised, time is a distance, negative when the plane lies behind.
void LuaUtilGeometry::GetCrossPoint(engine::Vector4 plane, Vector3 center, Vector3 direction,
                                    Lua::Out<float>& time, Lua::Out<Vector3>& crossPoint) {
  const Vector3 n(plane.x, plane.y, plane.z);
  const Vector3 u = direction.normalized();
  const float a = Vector3::Dot(u, n);
  const float b = -Vector3::Dot(center, n) - plane.w;
  // A line parallel to the plane answers 0 and the centre itself, just like a centre already on
  // the plane.
  const float t = std::fabs(a) < 8.0f * std::numeric_limits<float>::denorm_min() ? 0.0f : b / a;
  time = t;
  crossPoint = center + u * t;
}

void LuaUtilGeometry::CalcNavMeshPath(engine::NavMeshAgent& agent, float x, float y, float z,
                                      Lua::Out<std::shared_ptr<engine::NavMeshPath>>& path,
                                      Lua::Out<int>& status) {
  auto result = std::make_shared<engine::NavMeshPath>();
  agent.CalculatePath(Vector3(x, y, z), *result);
  // Read before the move below, which leaves result empty. The script gets a path object whatever
  // the outcome, and status says how far it can be used.
  status = static_cast<int>(result->status());
  path = std::move(result);
}

// Eases the camera's yaw and height towards the target's while the horizontal distance is set
// outright. The damping values are smoothing times, so larger ones follow more slowly.
void LuaUtilGeometry::LookAt(GameObject& camera, GameObject& target, float height, float distance,
                             float moveDamping, float rotateDamping) {
  engine::Transform& cam = camera.transform();
  engine::Transform& tgt = target.transform();
  const float dt = engine::Time::deltaTime();
  const float cameraYaw = cam.eulerAngles().y;
  // Expresses the target yaw as the short way round: from 350 to 10 it becomes 370, so the camera
  // turns 20 degrees forward instead of 340 back.
  const float targetYaw = cameraYaw + engine::Mathf::DeltaAngle(cameraYaw, tgt.eulerAngles().y);
  const float yaw = SmoothStepTowards(cameraYaw, targetYaw, rotateDamping, dt);
  const float h = SmoothStepTowards(cam.position().y, tgt.position().y + height, moveDamping, dt);
  Vector3 position =
      tgt.position() - (engine::Quaternion::Euler(0, yaw, 0) * Vector3(0, 0, 1)) * distance;
  // Replaces the target's height with the eased one, which leaves distance purely horizontal.
  position.y = h;
  cam.set_position(position);
  // Comes after the move, since the view direction depends on the new position.
  cam.LookAt(tgt.position(), Vector3::up);
}

void LuaUtilGeometry::Follow(GameObject& camera, GameObject& target, float x, float y, float z) {
  engine::Transform& cam = camera.transform();
  // The share of the way covered in this call: 0.1 at 0.02 seconds per frame, while a frame of 0.2
  // seconds or longer goes straight to the goal.
  const float k = engine::Mathf::Clamp01(5.0f * engine::Time::deltaTime());
  const Vector3 goal = target.transform().position() + Vector3(x, y, z);
  cam.set_position(Vector3::Lerp(cam.position(), goal, k));
  const Vector3 look = target.transform().position() - cam.position();
  // With the camera exactly on the target there is no direction to look in, so the rotation is
  // left alone.
  if (look.sqrMagnitude() > 0.0f) {
    cam.set_rotation(engine::Quaternion::Slerp(
        cam.rotation(), engine::Quaternion::LookRotation(look, Vector3::up), k));
  }
}

void LuaUtilGeometry::AddCameraUnit(const engine::Handle<GameObject>& go) {
  if (!go) return;
  // Repeated calls leave a single CameraUnit on the object.
  if (!go->GetComponent<CameraUnit>()) go->AddComponent<CameraUnit>();
}

// Replaces the whole mask, so the given layer is the only one left; AddMask keeps the others.
void LuaUtilGeometry::SetCullingMask(Camera& camera, int layer) {
  camera.cullingMask = LayerBit(layer);
}

void LuaUtilGeometry::AddMask(Camera& camera, int layer) { camera.cullingMask |= LayerBit(layer); }

void LuaUtilGeometry::RemoveMask(Camera& camera, int layer) {
  const auto main = MainCamera();
  // Besides the given layer, this drops each layer the main camera does not draw: with masks 1011
  // here and 0111 on the main camera, removing layer 0 leaves 0010. Without a main camera it
  // throws.
  camera.cullingMask = (main->cullingMask & camera.cullingMask) & ~LayerBit(layer);
}

void LuaUtilGeometry::SetCameraRect(const engine::Handle<Camera>& camera, float x, float y, float w,
                                    float h) {
  if (!camera) return;
  camera->set_rect(engine::Rect(x, y, w, h));
}

void LuaUtilGeometry::GetCameraVisualArea() {
  const auto camera = MainCamera();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  const float z = camera->nearClipPlane();
  // Headless there is no editor view to draw into: the rays are cast so the
  // query's cost and errors stay as they are, and nothing is kept.
  for (const Vector3& corner :
       {Vector3(0, 0, z), Vector3(w, 0, z), Vector3(0, h, z), Vector3(w, h, z)}) {
    engine::RaycastHit hit;
    engine::Physics::Raycast(camera->ScreenPointToRay(corner), hit);
  }
}

// Debug lines show only in the engine's editor views, which the headless
// client does not have.
void LuaUtilGeometry::DrawLine(float, float, float, float, float) {}
void LuaUtilGeometry::DrawLine(float, float, float, float, float, float) {}

}  // namespace Korvane
