// The element index against a camera looking down on the map plane: the
// visible area, visibility answers, the shared result list and the life cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "worldmap/camera_manager.h"
#include "worldmap/quad_tree_manager.h"

namespace Korvane {
namespace {

using engine::Camera;
using engine::GameObject;
using engine::Vector3;

// The index is a singleton, so what one test leaves in it would reach the next; the fixture clears
// it on both sides of each test.
class QuadTreeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { QuadTreeManager::Instance().Clear(); }
  // Runs while loop and log are still alive, since the fixture's members are destroyed only after
  // TearDown. The main camera is registered in another singleton, so it has to be taken out there
  // as well.
  void TearDown() override {
    QuadTreeManager::Instance().Clear();
    auto& cameras = CameraManager::Instance();
    if (auto main = cameras.Main()) cameras.UnRegistCamera(ECameraType::Main, main);
  }

  engine::Handle<Camera> MakeCamera(Vector3 position, Vector3 euler) {
    auto go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    auto cam = go->AddComponent<Camera>();
    go->transform().set_position(position);
    go->transform().set_eulerAngles(euler);
    return cam;
  }

  // A 2048 x 2048 map on y = 0 with a border of 10 in x and z.
  static void InitMap(int splitCount = 4) {
    // Normal (0, 1, 0) and centre (0, 0, 0) make the plane y = 0. The 20s are the whole border, of
    // which the tests expect half, 10, on each side.
    QuadTreeManager::Instance().Init(splitCount, 0, 1, 0, 0, 0, 0, 2048, 2048, 20, 0, 20);
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

// Where the camera's ray through a viewport point meets y = 0, worked out
// from the camera's own ray.
Vector3 OnPlane(const engine::Handle<Camera>& cam, float vx, float vy) {
  const engine::Ray ray = cam->ViewportPointToRay({vx, vy, 0});
  // Solves origin.y + t * direction.y = 0 for t: from height 100 with direction.y = -0.5 that
  // gives t = 200. The ray must not run parallel to the plane, or this divides by zero.
  return ray.GetPoint(-ray.origin.y / ray.direction.y);
}

TEST_F(QuadTreeManagerTest, BeforeInitNothingIsIndexedAndNothingIsSeen) {
  auto& index = QuadTreeManager::Instance();
  // Read before the other calls, so that the log check below speaks for the centre alone.
  EXPECT_EQ(index.CameraVisualAreaCenter(), Vector3(0, 0, 0));
  EXPECT_FALSE(log.Contains("Camera.main is null!")) << "the centre is answered without the camera";
  EXPECT_EQ(index.AddElement(1, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(index.UpdateElement(1, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(index.DeleteElement(1), 0);
  EXPECT_TRUE(index.SearchElement(0, 0, 100, 100).empty());
  EXPECT_TRUE(index.SearchElementByMainCamera().empty());
  EXPECT_EQ(index.CameraVisualArea(), Quad::Min);
}

TEST_F(QuadTreeManagerTest, TheVisibleAreaIsTheProjectedViewportGrownByHalfTheBorder) {
  auto cam = MakeCamera({5, 100, -20}, {60, 0, 0});
  InitMap();
  auto& index = QuadTreeManager::Instance();
  const Quad area = index.CameraVisualArea();
  float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
  for (auto [vx, vy] : {std::pair{0.f, 0.f}, {0.f, 1.f}, {1.f, 0.f}, {1.f, 1.f}}) {
    const Vector3 p = OnPlane(cam, vx, vy);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  // With a 60 degree view pitched 60 degrees down, the lower screen edge looks straight down at z
  // = -20 and the upper one meets the plane at -20 + 100 / tan(30), about 153. The depth is then
  // about 173 and the tolerance about 1.7.
  const float tolerance = 0.01f * (maxZ - minZ);
  EXPECT_NEAR(area.MinX, minX - 10, tolerance);
  EXPECT_NEAR(area.MaxX, maxX + 10, tolerance);
  EXPECT_NEAR(area.MinY, minZ - 10, tolerance);
  EXPECT_NEAR(area.MaxY, maxZ + 10, tolerance);
  float leftX = 0, bottomZ = 0;
  index.GetCameraVisualAreaLeftBottom(leftX, bottomZ);
  EXPECT_EQ(leftX, area.MinX);
  EXPECT_EQ(bottomZ, area.MinY);

  const Vector3 centre = index.CameraVisualAreaCenter();
  // The centre is where the middle ray lands, not the middle of the box: here z is -20 + 100 /
  // tan(60), about 37.7, while the box is centred near 66.6.
  const Vector3 expected = OnPlane(cam, 0.5f, 0.5f);
  EXPECT_NEAR(centre.x, expected.x, 0.01f);
  EXPECT_NEAR(centre.y, 0.0f, 0.01f);
  EXPECT_NEAR(centre.z, expected.z, 0.01f);
}

TEST_F(QuadTreeManagerTest, AStraightDownCameraSeesItsFieldOfViewOnThePlane) {
  // 100 above the plane with a vertical field of view of 60 degrees: the
  // screen's half height covers 100 * tan(30) on the plane, its half width
  // that times the aspect; the border of 20 adds 10 on each side.
  auto cam = MakeCamera({30, 100, -40}, {90, 0, 0});
  InitMap();
  auto& index = QuadTreeManager::Instance();
  // About 57.7, so the expected z range is -40 - 57.7 - 10 = -107.7 to -40 + 57.7 + 10 = 27.7.
  const float halfZ = 100.0f * std::tan(30.0f * 3.14159265f / 180.0f);
  const float halfX = halfZ * cam->aspect();
  const Quad area = index.CameraVisualArea();
  EXPECT_NEAR(area.MinX, 30 - halfX - 10, 1e-3f);
  EXPECT_NEAR(area.MaxX, 30 + halfX + 10, 1e-3f);
  EXPECT_NEAR(area.MinY, -40 - halfZ - 10, 1e-3f);
  EXPECT_NEAR(area.MaxY, -40 + halfZ + 10, 1e-3f);
  const Vector3 centre = index.CameraVisualAreaCenter();
  EXPECT_NEAR(centre.x, 30, 1e-3f);
  EXPECT_NEAR(centre.y, 0, 1e-3f);
  EXPECT_NEAR(centre.z, -40, 1e-3f);
}

TEST_F(QuadTreeManagerTest, VisibilityFollowsTheCachedAreaUntilTheNextCameraSearch) {
  auto cam = MakeCamera({0, 100, 0}, {90, 0, 0});
  InitMap();
  auto& index = QuadTreeManager::Instance();
  EXPECT_EQ(index.AddElement(1, 0, 0, 0, 4, 4), 1);
  EXPECT_EQ(index.AddElement(2, 0, 0, 1000, 4, 4), 0);
  EXPECT_EQ(index.AddElement(3, 5, 0, 5, 2, 2), 1);

  const std::vector<int>& seen = index.SearchElementByMainCamera();
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.end()), (std::vector<int>{1, 3}));

  // The camera moves: answers keep using the old area until the scripts ask
  // again.
  cam->transform().set_position({0, 100, 1000});
  // The camera is already over z = 1000, yet the answer is 1 because the box is still tested
  // against the area cached around the origin.
  EXPECT_EQ(index.UpdateElement(3, 5, 0, 6, 2, 2), 1);
  const std::vector<int>& again = index.SearchElementByMainCamera();
  EXPECT_EQ(&again, &seen) << "every search hands back the one shared list";
  // The search refreshed the area to about z = 932 to 1068. Element 2 at z = 1000 is now inside,
  // while 1 and 3 near the origin are out.
  EXPECT_EQ(again, (std::vector<int>{2}));
  EXPECT_EQ(index.UpdateElement(3, 5, 0, 1001, 2, 2), 1);
  EXPECT_EQ(index.UpdateElement(99, 0, 0, 1000, 2, 2), 0);
  EXPECT_EQ(index.DeleteElement(99), 0);
  // The two zeros differ in meaning: the first call removes element 1, which lies outside the new
  // area, and the second finds no such id.
  EXPECT_EQ(index.DeleteElement(1), 0);
  EXPECT_EQ(index.DeleteElement(1), 0);
}

TEST_F(QuadTreeManagerTest, DeletingByAreaAnswersEachIdOnceWithItsVisibility) {
  MakeCamera({0, 100, 0}, {90, 0, 0});
  InitMap();
  auto& index = QuadTreeManager::Instance();
  index.AddElement(1, 0, 0, 0, 4, 4);
  index.AddElement(2, 300, 0, 0, 4, 4);
  index.AddElement(2, 300, 0, 0, 4, 4);  // a repeated id stays one entry
  index.AddElement(3, 900, 0, 0, 4, 4);
  // The area is centred on the given point, so it spans x from -50 to 350 and z from -25 to 25.
  // That takes in elements 1 and 2 and leaves 3 at x = 900.
  const auto deleted = index.DeleteElement(150, 0, 400, 50);
  EXPECT_EQ(deleted, (std::vector<std::pair<int, int>>{{1, 1}, {2, 0}}));
  EXPECT_TRUE(index.SearchElement(150, 0, 400, 50).empty());
  EXPECT_EQ(index.SearchElement(900, 0, 10, 10), (std::vector<int>{3}));
}

TEST_F(QuadTreeManagerTest, ClearEmptiesTheIndexAndForgetsThePlane) {
  MakeCamera({0, 100, 0}, {90, 0, 0});
  InitMap(1);
  auto& index = QuadTreeManager::Instance();
  for (int i = 0; i < 10; ++i) index.AddElement(i, static_cast<float>(i * 100 - 500), 0, 300, 2, 2);
  // Without a split beforehand, the count of 1 after Clear would prove nothing.
  ASSERT_GT(index.Tree()->CountBranches(), 1);
  index.Clear();
  EXPECT_EQ(index.Tree()->CountBranches(), 1);
  EXPECT_TRUE(index.SearchElement(0, 0, 4000, 4000).empty());
  EXPECT_EQ(index.CameraVisualAreaCenter(), Vector3(0, 0, 0));
}

TEST_F(QuadTreeManagerTest, WithoutACameraNothingIsVisible) {
  InitMap();
  auto& index = QuadTreeManager::Instance();
  // A 0 does not mean the element was refused: it is indexed all the same, and the search after
  // the camera appears finds it.
  EXPECT_EQ(index.AddElement(1, 0, 0, 0, 4, 4), 0);
  EXPECT_TRUE(index.SearchElementByMainCamera().empty());
  EXPECT_EQ(index.CameraVisualArea(), Quad::Min);
  EXPECT_EQ(index.CalcElementYRate(5), 1.0f);
  // A camera that appears later is found at the next read.
  MakeCamera({0, 100, 0}, {90, 0, 0});
  EXPECT_EQ(index.SearchElementByMainCamera(), (std::vector<int>{1}));
  // Camera height 100 over the plane, divided by 100 - 50 over y = 50, gives 2.
  EXPECT_FLOAT_EQ(index.CalcElementYRate(50), 2.0f);
}

}  // namespace
}  // namespace Korvane
