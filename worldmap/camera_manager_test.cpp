// The camera registry's main camera, its log lines and its per-frame planes.

#include <gtest/gtest.h>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "worldmap/camera_manager.h"
#include "worldmap/camera_unit.h"
#include "worldmap/map_mesh_helpler.h"
#include "worldmap/tarvel_node.h"
#include "worldmap/u_rect.h"

namespace Korvane {
namespace {

using engine::Camera;
using engine::GameObject;

class CameraManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The registry outlives the engine world of one test: forget its cameras.
    auto& m = CameraManager::Instance();
    if (auto main = m.Main()) m.UnRegistCamera(ECameraType::Main, main);
  }
  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(CameraManagerTest, MainFallsBackToTheEngineMainCameraAndLogsWhatWentMissing) {
  auto& manager = CameraManager::Instance();
  EXPECT_FALSE(manager.Main());
  EXPECT_TRUE(log.Contains("Camera.main is null!"));

  auto tagged = GameObject::Create("Main Camera");
  tagged->set_tag("MainCamera");
  auto engineMain = tagged->AddComponent<Camera>();
  EXPECT_EQ(manager.Main(), engineMain);

  auto unitObject = GameObject::Create("Registered");
  unitObject->SetActive(false);
  unitObject->AddComponent<Camera>();
  auto unit = unitObject->AddComponent<CameraUnit>();
  unit->CameraType = ECameraType::Main;
  unitObject->SetActive(true);
  EXPECT_EQ(manager.Main(), unit->Camera()) << "a registration replaces the fallback";

  log.Clear();
  engine::Object::DestroyImmediate(unitObject->GetComponent<Camera>());
  EXPECT_EQ(manager.Main(), engineMain);
  EXPECT_TRUE(log.Contains("Main camera already destroy!"));
}

TEST_F(CameraManagerTest, FrustumPlanesAreComputedOncePerFrameUnlessForced) {
  auto tagged = GameObject::Create("Main Camera");
  tagged->set_tag("MainCamera");
  auto cam = tagged->AddComponent<Camera>();
  auto& manager = CameraManager::Instance();
  const auto first = manager.GetMainCameraFrustumPlanes(true);
  tagged->transform().set_position({0, 0, 100});
  EXPECT_EQ(manager.GetMainCameraFrustumPlanes(false)[4].distance, first[4].distance) << "kept within the frame";
  EXPECT_NE(manager.GetMainCameraFrustumPlanes(true)[4].distance, first[4].distance);
  loop.RunFrame(0.02f);
  tagged->transform().set_position({0, 0, 0});
  EXPECT_FLOAT_EQ(manager.GetMainCameraFrustumPlanes(false)[4].distance, first[4].distance) << "a new frame";
}

TEST(URectTest, CornersAndTextForms) {
  const URect r({0, 0}, {10, 5});
  EXPECT_EQ(r.TopLeft(), engine::Vector2(0, 5));
  EXPECT_EQ(r.BottomRight(), engine::Vector2(10, 0));
  EXPECT_EQ(r.center, engine::Vector2(5, 2.5f));
  EXPECT_EQ(r.ToString(), "TopLeft:(0.0, 5.0), TopRight:(10.0, 5.0), BottomLeft:(0.0, 0.0), BottomRight:(10.0, 0.0)");

  Tarvel::Node node(3, {10, -2});
  node.trend = Tarvel::LineTrend::vertical;
  node.isVisited = true;
  EXPECT_EQ(node.ToString(),
            "id = 3, x = 10, y = -2, trend = vertical, toward = West, isBranch = False, isVisited = True");
}

TEST(MapMeshHelplerTest, SetTextureOffsetAndTillRequiresATexture) {
  engine::EngineLoop loop;
  auto mat = engine::Object::Create<engine::Material>("m");
  engine::Sprite sprite("icon");
  EXPECT_THROW(MapMeshHelpler::SetTextureOffsetAndTill(*mat, "_MainTex", sprite), std::runtime_error);
}

}  // namespace
}  // namespace Korvane
