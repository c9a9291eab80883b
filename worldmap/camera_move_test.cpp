// The camera controllers over a real frame loop: a ground box, an
// orthographic camera looking straight down (36 pixels per world unit) and
// simulated mouse and touch input.

#include "worldmap/camera_move.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/object/transform.h"
#include "engine/runtime/application.h"
#include "engine/runtime/debug_lines.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/input.h"
#include "engine/runtime/log.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "worldmap/camera_manager.h"
#include "worldmap/world_map_drag.h"

namespace Korvane {
namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;
using testing::ExpectNear;

constexpr float kDt = 0.1f;
const Vector2 kCentre{640, 360};

class CameraMoveTest : public ::testing::Test {
 protected:
  // An orthographic size of 10 shows 20 units over the 720 pixel height, which gives the 36 pixels
  // per unit used below. The camera has to be registered before a mover runs Start, because the
  // mover looks it up only there.
  void SetUp() override {
    auto go = engine::GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    camera = go->AddComponent<engine::Camera>();
    camera->set_orthographic(true);
    camera->set_orthographicSize(10);
    go->transform().set_position({0, 10, 0});
    go->transform().set_eulerAngles({90, 0, 0});
    CameraManager::Instance().RegistCamera(ECameraType::Main, camera);
  }
  void TearDown() override {
    CameraManager::Instance().UnRegistCamera(ECameraType::Main, camera);
    // The touch tests set no platform themselves, so the WindowsPlayer chosen by a mouse test must
    // not carry over into them.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  }

  // The ground spans x and z within half_size of the origin, top face at y = 0.
  void Ground(float half_size) {
    auto ground = engine::GameObject::Create("Ground");
    auto box = ground->AddComponent<engine::BoxCollider>();
    // The collider takes full extents, hence the doubling. With a height of 1 and a centre at
    // -0.5, the rays hit at y = 0.
    box->size = {2 * half_size, 1, 2 * half_size};
    ground->transform().set_position({0, -0.5f, 0});
  }

  // The frame run here lets the mover pick up its camera and zoom direction, so a test that
  // changes the camera setup does so before this call.
  engine::Handle<CameraMove> AddMover() {
    auto mover = engine::GameObject::Create("Rig")->AddComponent<CameraMove>();
    loop.RunFrame(kDt);  // Start
    return mover;
  }

  Vector3 CamPos() const { return camera->transform().position(); }

  // Runs frames until the camera stops; the camera's x after each frame.
  std::vector<float> RunUntilStill(int max_frames) {
    std::vector<float> xs;
    for (int i = 0; i < max_frames; ++i) {
      const float before = CamPos().x;
      loop.RunFrame(kDt);
      if (CamPos().x == before) break;
      xs.push_back(CamPos().x);
    }
    return xs;
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
  engine::Handle<engine::Camera> camera;
};

// The first press, at (100, 100), lies about 15 units left of the centre and misses the ground.
// Sliding onto the ground with the button still held must not pan, because a mouse drag begins
// only in the frame of the press.
TEST_F(CameraMoveTest, AMousePressOffTheGroundStartsNoDragButAPressOnItPans) {
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
  Ground(2);  // 72 pixels either side of the screen's centre
  auto mover = AddMover();

  Input::SimulateMousePosition({100, 100});
  Input::SimulateMouseButtonDown(0);
  loop.RunFrame(kDt);
  EXPECT_FALSE(mover->draging());
  Input::SimulateMousePosition(kCentre);
  loop.RunFrame(kDt);
  ExpectNear(CamPos(), {0, 10, 0});
  Input::SimulateMouseButtonUp(0);
  loop.RunFrame(kDt);

  Input::SimulateMousePosition(kCentre);
  Input::SimulateMouseButtonDown(0);
  loop.RunFrame(kDt);
  EXPECT_TRUE(mover->draging());
  Input::SimulateMousePosition({kCentre.x + 36, kCentre.y});
  loop.RunFrame(kDt);
  // The grabbed point stays under the pointer: the camera moved one unit back.
  ExpectNear(CamPos(), {-1, 10, 0});
  // With the camera at x = -1 the unchanged pixel now hits x = 0, the grabbed point, so the new
  // step is 0.
  loop.RunFrame(kDt);
  ExpectNear(CamPos(), {-1, 10, 0});
}

// The second position is about 15.6 units right of the view's centre, well past the ground's edge
// at 2. The ray misses, the step (1, 0, 0) is applied again, and the camera goes from -1 to -2.
TEST_F(CameraMoveTest, APointerLeavingTheGroundKeepsTheLastGroundPoint) {
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
  Ground(2);
  auto mover = AddMover();
  Input::SimulateMousePosition(kCentre);
  Input::SimulateMouseButtonDown(0);
  loop.RunFrame(kDt);
  Input::SimulateMousePosition({kCentre.x + 36, kCentre.y});
  loop.RunFrame(kDt);
  ExpectNear(mover->moveDiff(), {1, 0, 0});
  // Far off the ground: the step is still the one measured at the last hit.
  Input::SimulateMousePosition({1200, 700});
  loop.RunFrame(kDt);
  ExpectNear(mover->moveDiff(), {1, 0, 0});
  ExpectNear(CamPos(), {-2, 10, 0});
}

// From a step of 2 the glide runs 2, 1.4, 0.98 and so on for 15 frames. The last applied step is
// about 0.0136, and the following 0.0095 is under the threshold, so it is not applied.
TEST_F(CameraMoveTest, AReleasedPanGlidesBySevenTenthsUntilTheStepIsAHundredthOrLess) {
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
  Ground(100);
  auto mover = AddMover();
  Input::SimulateMousePosition(kCentre);
  Input::SimulateMouseButtonDown(0);
  loop.RunFrame(kDt);
  Input::SimulateMousePosition({kCentre.x + 72, kCentre.y});
  loop.RunFrame(kDt);
  ExpectNear(mover->moveDiff(), {2, 0, 0});
  // The release has to follow the moving frame directly. One more frame with the button held would
  // measure a step of 0 and leave nothing to glide on.
  Input::SimulateMouseButtonUp(0);

  float x = CamPos().x;
  std::vector<float> steps;
  for (float now : RunUntilStill(100)) {
    // The camera travels towards negative x, so subtracting the new position from the old one
    // gives positive steps.
    steps.push_back(x - now);
    x = now;
  }
  ASSERT_GE(steps.size(), 3u);
  EXPECT_NEAR(steps[0], 2.0f, 1e-4f);
  EXPECT_NEAR(steps[1], 1.4f, 1e-4f);
  EXPECT_NEAR(steps[2], 0.98f, 1e-4f);
  EXPECT_GT(steps.back(), 0.01f);
  EXPECT_LE(steps.back() * 0.7f, 0.01f);
  EXPECT_LE(mover->moveDiff().magnitude(), 0.01f);
}

// Unlike a mouse press, a touch starts a drag even when its ray misses. The grabbed point then
// stays at its initial origin, so a move to the pixel one unit right of the centre pans by exactly
// one unit.
TEST_F(CameraMoveTest, EveryTouchDragsFromTheLastGrabbedPointEvenOffTheGround) {
  Ground(2);
  auto mover = AddMover();
  Input::SimulateTouch(0, {100, 100}, TouchPhase::Began);  // off the ground
  loop.RunFrame(kDt);
  EXPECT_TRUE(mover->draging());
  ExpectNear(mover->lastWorldPosition(), {0, 0, 0});
  Input::SimulateTouch(0, {kCentre.x + 36, kCentre.y}, TouchPhase::Moved);
  loop.RunFrame(kDt);
  ExpectNear(CamPos(), {-1, 10, 0});
  Input::SimulateTouch(0, {kCentre.x + 36, kCentre.y}, TouchPhase::Ended);
  loop.RunFrame(kDt);
  EXPECT_FALSE(mover->draging());
}

TEST_F(CameraMoveTest, APinchStopsAtTheZoomDistanceAndSpringsBackByHalves) {
  Ground(100);
  auto mover = AddMover();
  // Both fingers start on the same pixel and neither is in the Moved phase, so this frame switches
  // zooming on without changing the stored distance of 0.
  Input::SimulateTouch(0, {0, 360}, TouchPhase::Began);
  Input::SimulateTouch(1, {0, 360}, TouchPhase::Began);
  loop.RunFrame(kDt);
  EXPECT_TRUE(mover->zooming());
  // 1000 px apart: (1000 - 0) * 0.01 * 0.1 = 1 unit forward, i.e. down.
  Input::SimulateTouch(1, {1000, 360}, TouchPhase::Moved);
  loop.RunFrame(kDt);
  ExpectNear(CamPos(), {0, 9, 0});
  // The step to 3000 adds 2 units and reaches the limit of 3. The next two would add 2 each and
  // are cut back to nothing. These pixels lie beyond the screen, which does not matter because a
  // pinch uses only the distance between the fingers and casts no ray.
  for (float d : {3000.0f, 5000.0f, 7000.0f}) {
    Input::SimulateTouch(1, {d, 360}, TouchPhase::Moved);
    loop.RunFrame(kDt);
  }
  ExpectNear(CamPos(), {0, 7, 0});
  ExpectNear(mover->zoomTotal(), {0, -3, 0});

  Input::SimulateTouch(0, {0, 360}, TouchPhase::Ended);
  Input::SimulateTouch(1, {7000, 360}, TouchPhase::Ended);
  loop.RunFrame(kDt);
  // In the frame of the Ended phases both touches still count, so zooming stays on and the camera
  // holds. The spring back starts a frame later, when the count has dropped to 0.
  ExpectNear(CamPos(), {0, 7, 0});
  std::vector<float> ys;
  for (int i = 0; i < 3; ++i) {
    loop.RunFrame(kDt);
    ys.push_back(CamPos().y);
  }
  EXPECT_NEAR(ys[0], 8.5f, 1e-4f);
  EXPECT_NEAR(ys[1], 9.25f, 1e-4f);
  EXPECT_NEAR(ys[2], 9.625f, 1e-4f);
  // The finger distance of the last pinch is kept for the next one.
  EXPECT_FLOAT_EQ(mover->touchDistance(), 7000.0f);
}

// The registration and the tag are both removed before AddMover, so Start finds no camera and
// Update returns before it reads the touches.
TEST_F(CameraMoveTest, WithoutAMainCameraNothingMoves) {
  CameraManager::Instance().UnRegistCamera(ECameraType::Main, camera);
  camera->gameObject()->set_tag("Untagged");
  Ground(100);
  auto mover = AddMover();
  EXPECT_FALSE(mover->moveCamera());
  Input::SimulateTouch(0, kCentre, TouchPhase::Began);
  loop.RunFrame(kDt);
  Input::SimulateTouch(0, {kCentre.x + 36, kCentre.y}, TouchPhase::Moved);
  loop.RunFrame(kDt);
  ExpectNear(CamPos(), {0, 10, 0});
}

// Top and bottom map to z, and y stays at its initial 0. The recorded lines are cleared just
// before the frame, so the count of 4 covers only the edges drawn in it.
TEST(CameraMoveAreaTest, TheCornersFollowTheBoundsAndKeepTheirHeightAndAreDrawn) {
  engine::EngineLoop loop;
  auto area = engine::GameObject::Create("Area")->AddComponent<CameraMoveArea>();
  area->left = -5;
  area->right = 5;
  area->top = 8;
  area->bottom = -8;
  engine::DebugLines::set_editorView(true);
  engine::DebugLines::Clear();
  loop.RunFrame(0.1f);
  engine::DebugLines::set_editorView(false);
  ExpectNear(area->corners()[0], {-5, 0, 8});
  ExpectNear(area->corners()[2], {5, 0, -8});
  EXPECT_EQ(engine::DebugLines::Recorded().size(), 4u);
}

// A handle tests false once its object is gone, so the check shows that the component was
// destroyed within its first frame.
TEST(CityCameraConfigerTest, RemovesItselfWhileTheApplicationPlays) {
  engine::EngineLoop loop;
  auto go = engine::GameObject::Create("City");
  auto marker = go->AddComponent<CityCameraConfiger>();
  loop.RunFrame(0.1f);
  EXPECT_FALSE(marker);
}

// ---- WorldMapDrag ----------------------------------------------------------------------------

class WorldMapDragTest : public ::testing::Test {
 protected:
  // The panel stretches over the whole canvas with no size of its own, while the image is centred
  // with a fixed 4000 x 3000. Both rects are assigned before the first frame, and panelSize is
  // filled in by the time a test body runs.
  void SetUp() override {
    auto canvas = testing::MakeCanvas();
    panel = testing::MakeRect(canvas, "Panel", {0, 0}, {1, 1}, {0, 0});
    image = testing::MakeRect(panel, "Map", {0.5f, 0.5f}, {0.5f, 0.5f}, {4000, 3000});
    drag = panel->AddComponent<WorldMapDrag>();
    drag->canvas = panel->GetComponent<engine::RectTransform>();
    drag->imgRect = image->GetComponent<engine::RectTransform>();
    loop.RunFrame(0.1f);
  }
  Vector2 ImagePos() const {
    return image->GetComponent<engine::RectTransform>()->anchoredPosition();
  }

  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> panel;
  engine::Handle<engine::GameObject> image;
  engine::Handle<WorldMapDrag> drag;
};

TEST_F(WorldMapDragTest, TheImageFollowsThePointerFromWhereItWasGrabbed) {
  ExpectNear(drag->panelSize, {1280, 720});
  drag->PointerDownAt({640, 360}, nullptr);  // no pointerDown: only the offset
  ExpectNear(drag->offset, {0, 0});
  drag->DragTo({740, 300}, nullptr);
  ExpectNear(ImagePos(), {100, -60});
  // This point is (60, 40) from the centre while the image sits at (100, -60), so the offset is
  // the image position minus the pointer: (40, -100).
  drag->PointerDownAt({700, 400}, nullptr);
  ExpectNear(drag->offset, {100 - 60, -60 - 40});
}

// The limit on each axis is half the image less the full panel: 2000 - 1280 = 720 and 1500 - 720 =
// 780. The last case stays inside both limits and passes through unchanged.
TEST_F(WorldMapDragTest, TheImageIsHeldWithinThePanel) {
  struct Case {
    Vector2 to;
    Vector2 expected;
  };
  // 4000 x 3000 in 1280 x 720: x within +-720, y within +-780.
  for (const Case& c : {Case{{640 + 5000, 360}, {720, 0}}, Case{{640 - 5000, 360}, {-720, 0}},
                        Case{{640, 360 + 5000}, {0, 780}}, Case{{640, 360 - 5000}, {0, -780}},
                        Case{{640 + 700, 360 - 700}, {700, -700}}}) {
    drag->PointerDownAt({640, 360}, nullptr);
    // The image still sits where the previous case left it, and the press derives its offset from
    // that. Clearing the offset and the position makes the cases independent of their order.
    drag->offset = {0, 0};
    image->GetComponent<engine::RectTransform>()->set_anchoredPosition({0, 0});
    drag->DragTo(c.to, nullptr);
    ExpectNear(ImagePos(), c.expected);
  }
}

// Below a width of 2560 the two x limits cross. A drag of only 10 pixels therefore puts the image
// at 280.
TEST_F(WorldMapDragTest, AnImageSmallerThanTwiceThePanelTakesTheLowerLimit) {
  image->GetComponent<engine::RectTransform>()->set_sizeDelta({2000, 3000});
  drag->PointerDownAt({640, 360}, nullptr);
  drag->DragTo({640 + 10, 360}, nullptr);
  // Upper x limit 1000 - 1280 = -280, lower 1280 - 1000 = 280: the lower wins.
  EXPECT_FLOAT_EQ(ImagePos().x, 280.0f);
}

}  // namespace
}  // namespace Korvane
