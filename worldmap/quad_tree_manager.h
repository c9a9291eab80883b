#pragma once
// QuadTreeManager: the index of world-map elements by id and footprint on the
// map plane, answering which ids lie in the main camera's visible area (the
// rectangle the camera's four viewport corners project to on the plane, grown
// by a border). The tree's X axis is world X and its Y axis is world Z.
//
//   auto& index = Korvane::QuadTreeManager::Instance();
//   index.Init(8, 0, 1, 0, 0, 0, 0, 2048, 2048, 4, 0, 4);
//   index.AddElement(42, 10, 0, 10, 2, 2);
//   const std::vector<int>& visible = index.SearchElementByMainCamera();
//
// Every search returns the same list object, refilled by the next search.
// Before the first Init there is no tree: element calls answer 0, searches
// answer the empty list and the visible area is Quad::Min.

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "core/singleton.h"
#include "engine/graphics/camera.h"
#include "engine/math/math.h"
#include "worldmap/quad_tree.h"

namespace Korvane {

class QuadTreeManager : public Core::Runtime::Singleton<QuadTreeManager> {
 public:
  QuadTreeManager();

  void Init(int splitCount, float normalX, float normalY, float normalZ, float centerX, float centerY, float centerZ,
            float sizeX, float sizeZ, float borderX, float borderY, float borderZ);

  // 1 when the element's box meets the cached visible area, else 0. y is
  // unused: the index is flat.
  int AddElement(int elementId, float x, float y, float z, float sizeX, float sizeZ);
  // 0 also for an id not in the index, which is not added.
  int UpdateElement(int elementId, float x, float y, float z, float sizeX, float sizeZ);
  int DeleteElement(int elementId);
  // Deletes every element found by SearchElement over the area; each id with
  // its DeleteElement answer, in search order.
  std::vector<std::pair<int, int>> DeleteElement(float x, float z, float sizeX, float sizeZ);

  const std::vector<int>& SearchElement(float x, float z, float sizeX, float sizeZ);
  const std::vector<int>& SearchElementByMainCamera();

  Quad CameraVisualArea();
  engine::Vector3 CameraVisualAreaCenter();
  void GetCameraVisualAreaLeftBottom(float& x, float& z);

  void Clear();

  // Camera height over the plane divided by camera height over y; 1 without
  // a camera.
  float CalcElementYRate(float y);

  const QuadTree<int>* Tree() const { return mQuadTree.get(); }

 private:
  static Quad ElementBox(float x, float z, float sizeX, float sizeZ);
  engine::Handle<engine::Camera> Camera();
  bool RayToPlane(float viewportX, float viewportY, engine::Vector3& hit);
  Quad ComputeCameraVisualArea();
  int Visible(const Quad& box);

  std::unique_ptr<QuadTree<int>> mQuadTree;
  engine::Handle<engine::Camera> mCamera;
  Quad mCameraVisualArea = Quad::Min;
  engine::Vector3 mPlaneNormal{};
  engine::Vector3 mPlaneCenter{};
  engine::Vector3 mVisibleBorder{};
  std::array<engine::Vector3, 4> mCalcAssistCache{};
  std::vector<int> mListCache;
};

}  // namespace Korvane
