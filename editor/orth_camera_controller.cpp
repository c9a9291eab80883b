/*
 * Drives a top-down orthographic camera over the map: drags and brush strokes pan it, scrolling
 * zooms it, and a jump centres it on a point. Touch and brush handlers only record a target and
 * switch the shared CameraManager state, while the per-frame updates ease towards that target and
 * return to the default state. Position changes after SetUp pass through SetPosition, which keeps
 * the camera inside limits derived from the map's half extents and the current zoom. SetUp has to
 * run first, since it creates the camera.
 */
#include <algorithm>
#include <cmath>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "core/runtime_util.h"
#include "editor/map_grid.h"
#include "editor/pers_camera_controller.h"
#include "engine/runtime/application.h"
#include "engine/runtime/input.h"

namespace com::korvane::tools {

using engine::Input;
using engine::Vector3;
using Korvane::Log;

namespace {
CameraManager& Hub() { return CameraManager::I(); }
}  // namespace

OrthCameraController::OrthCameraController() = default;
OrthCameraController::~OrthCameraController() = default;

void OrthCameraController::SetUp() {
  m_sceneConfig = DataManager::I().scene();
  if (m_sceneConfig) {
    // Orthographic size is half the visible height, so half the larger map side is the zoom-out
    // ceiling. The width and height fields likewise hold half extents: a 100 by 60 map gives 50,
    // 50 and 30.
    MaxOrthSize = std::max(m_sceneConfig->width, m_sceneConfig->height) * 0.5f;
    width = m_sceneConfig->width * 0.5f;
    height = m_sceneConfig->height * 0.5f;
  }
  // Holds screen height divided by width, so 1920 by 1080 gives 0.5625.
  w2hRatio =
      static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width());
  m_camera = gameObject()->AddComponent<engine::Camera>();
  m_camera->set_orthographic(true);
  m_camera->set_orthographicSize(5);
  // Pitched straight down, so screen x maps to world x and screen y to world z.
  transform().set_eulerAngles({90, 0, 0});
  transform().set_position({0, 100, 0});
  mTest = engine::GameObject::Create("Test");
  mTest->transform().set_position({0, 0, 0});
}

engine::Camera* OrthCameraController::GetCamera() { return m_camera.Get(); }

Vector3 OrthCameraController::CameraPoint(Vector3 m) const {
  if (!m_camera) return {};
  return m_camera->ScreenToWorldPoint({m.x, m.y, m_camera->nearClipPlane()});
}

Vector3 OrthCameraController::CursorGridPos() const {
  return CameraPoint(Input::mousePosition()) - AdventureConst::MapOffset;
}

void OrthCameraController::TouchBegan(Vector3 m) {
  isTouchUI = IsPointerOverUIObject(m.x, m.y);
  if (isTouchUI) return;
  isMoveAction = false;
  beginMousePos = m;
  // Resetting the target to the current position drops what was left of an earlier glide.
  originPos = targetPos = transform().position();
  isTouchUI = false;
}

void OrthCameraController::TouchMoved(Vector3 m) {
  if (isTouchUI) return;
  const Vector3 delta = m - beginMousePos;
  const float d = delta.magnitude();
  if (!(d > 0)) return;
  const Vector3 u = delta.normalized();
  isMoveAction = true;
  // Rebasing the start point makes each delta cover one event, not the whole drag.
  beginMousePos = m;
  Hub().ChangeState(CameraState::eMove);
  originPos = transform().position();
  // The camera moves against the drag, one world unit per pixel: a delta of (3, 4) shifts the
  // target by -3 in x and -4 in z.
  targetPos = originPos - Vector3{d * u.x, 0, d * u.y};
}

void OrthCameraController::TouchEnded(Vector3 m) {
  if (isTouchUI) return;
  const Vector3 delta = m - beginMousePos;
  const float d = delta.magnitude();
  // A press that never moved is a plain click and must leave the camera state alone.
  if (!isMoveAction && d == 0) {
    isMoveAction = false;
    isTouchUI = false;
    return;
  }
  const Vector3 u = d > 0 ? delta.normalized() : Vector3{};
  Hub().ChangeState(CameraState::eMove);
  originPos = transform().position();
  targetPos = originPos - Vector3{d * u.x, 0, d * u.y};
  isMoveAction = false;
  isTouchUI = false;
}

void OrthCameraController::OnMoveUpdate(float dt) {
  originPos = gestures::Ease(originPos, targetPos, moveSmooth, dt);
  // SetPosition clamps its own copy, so originPos can still reach a target beyond the edge and end
  // the move.
  SetPosition(originPos);
  if ((originPos - targetPos).magnitude() < 0.1f) Hub().ChangeState(CameraState::eDefault);
}

void OrthCameraController::OnBrushBegan(Vector3 m) {
  TouchBegan(m);
  if (!isTouchUI) beginWorldPos = CameraPoint(m);
}

void OrthCameraController::Stroke(Vector3 m) {
  const Vector3 w = CameraPoint(m);
  curWorldPos = {w.x, 1, w.z};
  originPos = transform().position();
  targetPos = originPos - (curWorldPos - beginWorldPos);
}

void OrthCameraController::OnBrushMoved(Vector3 m) {
  if (Travel(m, false, CameraState::eBrush, true)) Stroke(m);
}

void OrthCameraController::OnBrushEnded(Vector3 m) {
  if (!Travel(m, true, CameraState::eBrush, true)) return;
  Stroke(m);
  moveSmooth = 10;
  isMoveAction = false;
  isTouchUI = false;
}

void OrthCameraController::ZoomBegan() {
  Hub().ChangeState(CameraState::eZoom);
  zoomEnded = false;
}

void OrthCameraController::OnZoomUpdate(float dt) {
  if (!m_camera) return;
  const float s = m_camera->orthographicSize();
  const float t = std::min(zoomSmooth * dt, 1.0f);
  // The inner max keeps the upper bound from falling below the lower one on tiny maps, which
  // std::clamp requires.
  const float size =
      std::clamp(s + (scrollValue)*t, MinOrthSize, std::max(MinOrthSize, MaxOrthSize));
  m_camera->set_orthographicSize(size);
  if (zoomEnded) {
    // The limits depend on zoom, so the position is clamped again at the new size.
    SetPosition(transform().position());
    Hub().ChangeState(CameraState::eDefault);
  }
}

void OrthCameraController::MoveCameraViewToWorldPoint(Vector3 pos) {
  Hub().ChangeState(CameraState::eJump);
  if (m_camera) {
    const Vector3 c =
        CameraPoint({m_camera->pixelWidth() * 0.5f, m_camera->pixelHeight() * 0.5f, 0});
    const Vector3 k = transform().position();
    // Shifts the camera by the gap between pos and the view centre, keeping its height.
    const Vector3 n{pos.x + k.x - c.x, k.y, pos.z + k.z - c.z};
    Log::f("格子坐标:{0}, 当前视野中心坐标:{1}, 当前摄像机坐标:{2}, 新坐标:{3}", pos.ToString(),
           c.ToString(), k.ToString(), n.ToString());
    SetPosition(n);
  }
  Hub().ChangeState(CameraState::eDefault);
}

void OrthCameraController::UpdateBoundLimit() {
  const float s = m_camera ? m_camera->orthographicSize() : MinOrthSize;
  edgeMinX = (s - width) * w2hRatio;
  edgeMaxX = (width - s) * w2hRatio;
  // With height 30 and size 10, z runs from -20 to 20; at size 30 both limits are 0.
  edgeMinZ = s - height;
  edgeMaxZ = height - s;
}

void OrthCameraController::VerifyCameraPositionLimit(Vector3& pos) {
  gestures::ClampToRange(pos, edgeMinX, edgeMaxX, edgeMinZ, edgeMaxZ);
}

void OrthCameraController::SetPosition(Vector3 pos) {
  UpdateBoundLimit();
  VerifyCameraPositionLimit(pos);
  transform().set_position(pos);
}

engine::Handle<engine::GameObject> OrthCameraController::CreateTestCube(Vector3 pos) {
  auto cube = Korvane::Core::Runtime::GameObjectUtil::CreatePrimitive(
      Korvane::Core::Runtime::PrimitiveType::Cube);
  if (!cube) return cube;
  if (mTest) cube->transform().SetParent(&mTest->transform(), false);
  cube->transform().set_localScale({0.1f, 0.1f, 0.1f});
  cube->transform().set_position(pos);
  return cube;
}

}  // namespace com::korvane::tools
