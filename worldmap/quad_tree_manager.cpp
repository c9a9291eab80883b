/*
 * Keeps element ids in a quad tree over the ground, with world x and z as the box's X and Y, and
 * reports whether an added, moved or deleted element lies in the camera's view. Init has to come
 * first; until then edits return 0 and searches find nothing. The view is a cached box around the
 * points where the viewport's corner rays meet the plane. SearchElementByMainCamera refreshes it,
 * while the edits reuse it, so they see a camera move only after that search. Searches share one
 * result list, which the next search overwrites.
 */
#include "worldmap/quad_tree_manager.h"

#include <algorithm>

#include "worldmap/camera_manager.h"

namespace Korvane {

QuadTreeManager::QuadTreeManager() { mListCache.reserve(50); }

void QuadTreeManager::Init(int splitCount, float normalX, float normalY, float normalZ, float centerX, float centerY,
                           float centerZ, float sizeX, float sizeZ, float borderX, float borderY, float borderZ) {
  mPlaneNormal = engine::Vector3(normalX, normalY, normalZ);
  mPlaneCenter = engine::Vector3(centerX, centerY, centerZ);
  // Halved because the border is added on both sides: a border of 10 widens the view by 5 each
  // way.
  mVisibleBorder = engine::Vector3(borderX * 0.5f, borderY * 0.5f, borderZ * 0.5f);
  mQuadTree = std::make_unique<QuadTree<int>>(splitCount, centerX - sizeX * 0.5f, centerZ - sizeZ * 0.5f, sizeX, sizeZ);
}

Quad QuadTreeManager::ElementBox(float x, float z, float sizeX, float sizeZ) {
  const float minX = x - sizeX * 0.5f;
  const float minY = z - sizeZ * 0.5f;
  // The maxima come from the minima so that a box always spans its size.
  return Quad(minX, minY, minX + sizeX, minY + sizeZ);
}

// The test is strict, so a box that only touches the edge of the view counts as 0.
int QuadTreeManager::Visible(const Quad& box) { return CameraVisualArea().Intersects(box) ? 1 : 0; }

int QuadTreeManager::AddElement(int elementId, float x, float /*y*/, float z, float sizeX, float sizeZ) {
  if (!mQuadTree) return 0;
  const Quad box = ElementBox(x, z, sizeX, sizeZ);
  // An id already held keeps its stored box here; use UpdateElement to move it.
  mQuadTree->Insert(elementId, box);
  return Visible(box);
}

int QuadTreeManager::UpdateElement(int elementId, float x, float /*y*/, float z, float sizeX, float sizeZ) {
  if (!mQuadTree) return 0;
  const Quad box = ElementBox(x, z, sizeX, sizeZ);
  const Quad moved = mQuadTree->Update(elementId, box.MinX, box.MinY, sizeX, sizeZ);
  // Quad::Min marks an unknown id, so a 0 can mean either unknown or out of view.
  if (moved == Quad::Min) return 0;
  return Visible(moved);
}

int QuadTreeManager::DeleteElement(int elementId) {
  if (!mQuadTree) return 0;
  const Quad removed = mQuadTree->Delete(elementId);
  if (removed == Quad::Min) return 0;
  return Visible(removed);
}

// Deletes every element whose box overlaps the area and pairs each id with 1 if its last box was
// in view, else 0.
std::vector<std::pair<int, int>> QuadTreeManager::DeleteElement(float x, float z, float sizeX, float sizeZ) {
  std::vector<std::pair<int, int>> deleted;
  SearchElement(x, z, sizeX, sizeZ);
  deleted.reserve(mListCache.size());
  for (int id : mListCache) deleted.emplace_back(id, 0);
  for (auto& entry : deleted) entry.second = DeleteElement(entry.first);
  return deleted;
}

const std::vector<int>& QuadTreeManager::SearchElement(float x, float z, float sizeX, float sizeZ) {
  mListCache.clear();
  if (mQuadTree) mQuadTree->SearchArea(x - sizeX * 0.5f, z - sizeZ * 0.5f, sizeX, sizeZ, mListCache);
  return mListCache;
}

const std::vector<int>& QuadTreeManager::SearchElementByMainCamera() {
  mListCache.clear();
  if (!mQuadTree) return mListCache;
  mCameraVisualArea = ComputeCameraVisualArea();
  mQuadTree->SearchArea(mCameraVisualArea, mListCache);
  return mListCache;
}

engine::Handle<engine::Camera> QuadTreeManager::Camera() {
  // The main camera is looked up again only while the handle tests false.
  if (!mCamera) mCamera = CameraManager::Instance().Main();
  return mCamera;
}

// Scales viewport fractions to pixels, takes that point p on the near plane and follows the ray
// from the camera through it. With normal (0, 1, 0), plane height 0, p.y = 10 and d.y = -0.5, t is
// -10 / -0.5 = 20 and the hit has y = 0. Without a camera hit stays untouched.
bool QuadTreeManager::RayToPlane(float viewportX, float viewportY, engine::Vector3& hit) {
  engine::Handle<engine::Camera> camera = Camera();
  if (!camera) return false;
  const engine::Vector3 screen(static_cast<float>(camera->pixelWidth()) * viewportX,
                               static_cast<float>(camera->pixelHeight()) * viewportY, camera->nearClipPlane());
  const engine::Vector3 p = camera->ScreenToWorldPoint(screen);
  const engine::Vector3 d = (p - camera->transform().position()).normalized();
  // Behind-the-camera and parallel rays are used as computed: the caller sees
  // the same numbers the projection gives.
  const float t = engine::Vector3::Dot(mPlaneNormal, mPlaneCenter - p) / engine::Vector3::Dot(mPlaneNormal, d);
  hit = p + d * t;
  return true;
}

Quad QuadTreeManager::ComputeCameraVisualArea() {
  if (!mQuadTree) return Quad::Min;
  static constexpr std::array<std::array<float, 2>, 4> kCorners{{{0, 1}, {0, 0}, {1, 1}, {1, 0}}};
  for (size_t i = 0; i < kCorners.size(); ++i) {
    // Without a camera there is nothing visible.
    if (!RayToPlane(kCorners[i][0], kCorners[i][1], mCalcAssistCache[i])) return Quad::Min;
  }
  float minX = mCalcAssistCache[0].x, maxX = minX;
  float minZ = mCalcAssistCache[0].z, maxZ = minZ;
  for (const auto& corner : mCalcAssistCache) {
    minX = std::min(minX, corner.x);
    maxX = std::max(maxX, corner.x);
    minZ = std::min(minZ, corner.z);
    maxZ = std::max(maxZ, corner.z);
  }
  // A tilted camera sees a trapezoid, so this enclosing box can also take in ground just outside
  // the picture.
  return Quad(minX - mVisibleBorder.x, minZ - mVisibleBorder.z, maxX + mVisibleBorder.x, maxZ + mVisibleBorder.z);
}

Quad QuadTreeManager::CameraVisualArea() {
  // Quad::Min doubles as "not computed yet", so without a camera each call tries again.
  if (mCameraVisualArea == Quad::Min) mCameraVisualArea = ComputeCameraVisualArea();
  return mCameraVisualArea;
}

engine::Vector3 QuadTreeManager::CameraVisualAreaCenter() {
  // Clear leaves a zero normal, which would make RayToPlane divide by zero.
  if (mPlaneNormal.x == 0.0f && mPlaneNormal.y == 0.0f && mPlaneNormal.z == 0.0f) return engine::Vector3(0, 0, 0);
  engine::Vector3 hit(0, 0, 0);
  if (!RayToPlane(0.5f, 0.5f, hit)) return engine::Vector3(0, 0, 0);
  return hit;
}

void QuadTreeManager::GetCameraVisualAreaLeftBottom(float& x, float& z) {
  const Quad area = CameraVisualArea();
  x = area.MinX;
  z = area.MinY;
}

// The tree stays, emptied, with its region, but the plane is zeroed, so Init must run again before
// the view is of use.
void QuadTreeManager::Clear() {
  if (mQuadTree) mQuadTree->Clear();
  mCamera = nullptr;
  mCameraVisualArea = Quad::Min;
  mPlaneNormal = engine::Vector3(0, 0, 0);
  mPlaneCenter = engine::Vector3(0, 0, 0);
  mVisibleBorder = engine::Vector3(0, 0, 0);
  mListCache.clear();
}

float QuadTreeManager::CalcElementYRate(float y) {
  engine::Handle<engine::Camera> camera = Camera();
  if (!camera) return 1.0f;
  const float cameraY = camera->transform().position().y;
  // Ratio of the camera's height above the plane to its height above y: camera at 20, plane at 0
  // and y = 10 give 2. y must differ from the camera's height.
  return (cameraY - mPlaneCenter.y) / (cameraY - y);
}

}  // namespace Korvane
