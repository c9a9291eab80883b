#pragma once
// LuaUtil for scripts: where a screen point meets a horizontal plane, what lies
// under a screen point or below a map position, box visibility, overlap of
// map rectangle sets, navigation paths, camera follow and orbit steps,
// culling masks and viewports. Bound as statics of `Korvane.LuaUtil`:
//
//   local p = Korvane.LuaUtil.CalcScreenToPlanePosition(cam, 0.5, 0.5, 0)   -- a Vector3
//   local hit, point = Korvane.LuaUtil.Raycast(cam, Vector3(640, 360, 0), nil, 100, -1)
//   local misses = Korvane.LuaUtil.GetDeltaArea(owned, candidates)
//
// A question without a finite answer (a screen ray parallel to the plane)
// is a script error naming the operation rather than a non-finite point.
// Main thread only.

#include <memory>
#include <vector>

#include "binding/out.h"
#include "engine/graphics/camera.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/physics/navigation.h"
#include "worldmap/u_rect.h"

namespace Korvane {

struct LuaUtilGeometry {
  using Camera = engine::Camera;
  using GameObject = engine::GameObject;
  using Vector3 = engine::Vector3;
  using RectList = std::vector<std::shared_ptr<URect>>;

  static Vector3 CalcScreenPositionToPlanePosition(Camera& camera, float x, float y,
                                                   float planeHeight);
  static Vector3 CalcScreenToPlanePosition(Camera& camera, float x, float y, float planeHeight);
  // The nearest hit on the camera's ray through the screen point.
  static bool Raycast(Camera& camera, Vector3 pos, Lua::Out<Vector3>& hitPoint, float maxDistance,
                      int layerMask);
  static float GetHeight(float x, float z, int layerMask);
  static bool IsVisible(float x, float y, float z, float sizeX, float sizeY, float sizeZ);
  static int GetDeltaArea(const RectList& rects, const RectList& rects2);
  static void GetPlaneByTwoPoint(Vector3 leftBottom, Vector3 rightTop,
                                 Lua::Out<engine::Vector4>& plane);
  static void GetCrossPoint(engine::Vector4 plane, Vector3 center, Vector3 direction,
                            Lua::Out<float>& time, Lua::Out<Vector3>& crossPoint);
  static void CalcNavMeshPath(engine::NavMeshAgent& agent, float x, float y, float z,
                              Lua::Out<std::shared_ptr<engine::NavMeshPath>>& path,
                              Lua::Out<int>& status);
  static void LookAt(GameObject& camera, GameObject& target, float height, float distance,
                     float moveDamping, float rotateDamping);
  static void Follow(GameObject& camera, GameObject& target, float x, float y, float z);
  static void AddCameraUnit(const engine::Handle<GameObject>& go);
  static void SetCullingMask(Camera& camera, int layer);
  static void AddMask(Camera& camera, int layer);
  static void RemoveMask(Camera& camera, int layer);
  static void SetCameraRect(const engine::Handle<Camera>& camera, float x, float y, float w,
                            float h);
  static void GetCameraVisualArea();
  static void DrawLine(float screenX, float screenY, float worldX, float worldY, float worldZ);
  static void DrawLine(float originX, float originY, float originZ, float worldX, float worldY,
                       float worldZ);

  // Where the line from the camera's position through the screen point meets
  // the plane y = planeHeight; throws when it has no finite crossing.
  static Vector3 CalcPlanePosition(Camera& camera, Vector3 screenPos, float planeHeight);
};

}  // namespace Korvane
