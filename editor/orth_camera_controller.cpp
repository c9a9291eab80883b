#include <algorithm>
#include <cmath>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/map_grid.h"
#include "editor/pers_camera_controller.h"
#include "engine/runtime/application.h"
#include "engine/runtime/input.h"

namespace com::korvane::tools {

using engine::Input;
using engine::Vector3;
using Korvane::Log;

namespace {
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr float kClickTravel = 10.0f;
CameraManager& Hub() { return CameraManager::I(); }
}  // namespace

OrthCameraController::OrthCameraController() = default;
OrthCameraController::~OrthCameraController() = default;

void OrthCameraController::SetUp() {
  m_sceneConfig = DataManager::I().scene();
  if (m_sceneConfig) {
    MaxOrthSize = std::max(m_sceneConfig->width, m_sceneConfig->height) * 0.5f;
    width = m_sceneConfig->width * 0.5f;
    height = m_sceneConfig->height * 0.5f;
  }
  w2hRatio =
      static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width());
  m_camera = gameObject()->AddComponent<engine::Camera>();
  m_camera->set_orthographic(true);
  m_camera->set_orthographicSize(5);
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

bool OrthCameraController::Wheel() {
  const float axis = Input::GetAxis("Mouse ScrollWheel");
  const float prev = scrollValue;
  if (axis != 0 && prev == 0)
    ZoomBegan();
  else if (axis != 0 && prev != 0)
    ZoomMoved(prev * zoomSpeed);
  else if (axis == 0 && prev != 0)
    ZoomEnded();
  else
    return false;
  scrollValue = axis;
  return true;
}

void OrthCameraController::OnDragUpdate() {
  if (Wheel()) return;
  const Vector3 m = Input::mousePosition();
  if (Input::GetMouseButtonDown(kRight))
    TouchBegan(m);
  else if (Input::GetMouseButton(kRight))
    TouchMoved(m);
  else if (Input::GetMouseButtonUp(kRight))
    TouchEnded(m);
}

void OrthCameraController::OnBrushUpdate() {
  if (Wheel()) return;
  const Vector3 m = Input::mousePosition();
  if (Input::GetMouseButtonDown(kLeft))
    OnBrushBegan(m);
  else if (Input::GetMouseButton(kLeft))
    OnBrushMoved(m);
  else if (Input::GetMouseButtonUp(kLeft))
    OnBrushEnded(m);
  else if (Input::GetMouseButtonDown(kRight))
    TouchBegan(m);
  else if (Input::GetMouseButton(kRight))
    TouchMoved(m);
  else if (Input::GetMouseButtonUp(kRight))
    TouchEnded(m);
}

void OrthCameraController::OnEditorNodeUpdate() {
  if (Wheel()) return;
  const Vector3 m = Input::mousePosition();
  if (Input::GetMouseButtonDown(kRight)) {
    TouchBegan(m);
  } else if (Input::GetMouseButton(kRight)) {
    TouchMoved(m);
  } else if (Input::GetMouseButtonUp(kRight)) {
    TouchEnded(m);
  } else if (Input::GetMouseButtonDown(kLeft)) {
    isTouchUI = IsPointerOverUIObject(m.x, m.y);
    if (!isTouchUI) isClickMouseLeft = true;
  } else if (Input::GetMouseButtonUp(kLeft) && !isTouchUI && isClickMouseLeft) {
    Hub().ChangeState(CameraState::eEditor);
  }
}

void OrthCameraController::TouchBegan(Vector3 m) {
  isTouchUI = IsPointerOverUIObject(m.x, m.y);
  if (isTouchUI) return;
  isMoveAction = false;
  beginMousePos = m;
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
  beginMousePos = m;
  Hub().ChangeState(CameraState::eMove);
  originPos = transform().position();
  targetPos = originPos - Vector3{d * u.x, 0, d * u.y};
}

void OrthCameraController::TouchEnded(Vector3 m) {
  if (isTouchUI) return;
  const Vector3 delta = m - beginMousePos;
  const float d = delta.magnitude();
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
  SetPosition(originPos);
  if ((originPos - targetPos).magnitude() < 0.1f) Hub().ChangeState(CameraState::eDefault);
}

void OrthCameraController::OnBrushBegan(Vector3 m) {
  TouchBegan(m);
  if (!isTouchUI) beginWorldPos = CameraPoint(m);
}

void OrthCameraController::OnBrushMoved(Vector3 m) {
  if (isTouchUI) return;
  const float d = (m - beginMousePos).magnitude();
  if (d > kClickTravel && !isMoveAction) {
    isMoveAction = true;
    beginMousePos = m;
  }
  if (!(d > 0 && isMoveAction)) return;
  beginMousePos = m;
  Hub().ChangeState(CameraState::eBrush);
  const Vector3 w = CameraPoint(m);
  curWorldPos = {w.x, 1, w.z};
  originPos = transform().position();
  targetPos = originPos - (curWorldPos - beginWorldPos);
}

void OrthCameraController::OnBrushEnded(Vector3 m) {
  if (isTouchUI) return;
  if (!isMoveAction) {
    if ((m - beginMousePos).magnitude() > kClickTravel) {
      isMoveAction = true;
      Hub().ChangeState(CameraState::eBrush);
    } else {
      Hub().ChangeState(CameraState::eEditor);
      isMoveAction = false;
      isTouchUI = false;
      return;
    }
  }
  const Vector3 w = CameraPoint(m);
  curWorldPos = {w.x, 1, w.z};
  originPos = transform().position();
  targetPos = originPos - (curWorldPos - beginWorldPos);
  moveSmooth = 10;
  isMoveAction = false;
  isTouchUI = false;
}

void OrthCameraController::EditWalkableGrid(float dt) {
  gestures::PaintWalkable(curWorldPos);
  originPos = gestures::Ease(originPos, targetPos, moveSmooth, dt);
  if ((originPos - targetPos).magnitude() < 0.1f) Hub().ChangeState(CameraState::eDefault);
}

void OrthCameraController::EditAreaGrid(float dt) {
  gestures::PaintArea(curWorldPos);
  originPos = gestures::Ease(originPos, targetPos, moveSmooth, dt);
  if ((originPos - targetPos).magnitude() < 0.1f) Hub().ChangeState(CameraState::eDefault);
}

void OrthCameraController::ClickWalkableGrid() { gestures::ClickWalkable(CursorGridPos()); }
void OrthCameraController::ClickAreaGrid() { gestures::ClickArea(CursorGridPos()); }
void OrthCameraController::EditorUpdate() { gestures::ClickNode(CursorGridPos()); }
void OrthCameraController::OnEditorTriggerUpdate() { gestures::ClickTrigger(CursorGridPos()); }

void OrthCameraController::ZoomBegan() {
  Hub().ChangeState(CameraState::eZoom);
  zoomEnded = false;
}

void OrthCameraController::ZoomEnded() { zoomEnded = true; }

void OrthCameraController::OnZoomUpdate(float dt) {
  if (!m_camera) return;
  const float s = m_camera->orthographicSize();
  const float t = std::min(zoomSmooth * dt, 1.0f);
  const float size =
      std::clamp(s + (scrollValue)*t, MinOrthSize, std::max(MinOrthSize, MaxOrthSize));
  m_camera->set_orthographicSize(size);
  if (zoomEnded) {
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
  edgeMinZ = s - height;
  edgeMaxZ = height - s;
}

void OrthCameraController::VerifyCameraPositionLimit(Vector3& pos) {
  if (pos.x < edgeMinX)
    pos.x = edgeMinX;
  else if (pos.x > edgeMaxX)
    pos.x = edgeMaxX;
  if (pos.z < edgeMinZ)
    pos.z = edgeMinZ;
  else if (pos.z > edgeMaxZ)
    pos.z = edgeMaxZ;
}

void OrthCameraController::SetPosition(Vector3 pos) {
  UpdateBoundLimit();
  VerifyCameraPositionLimit(pos);
  transform().set_position(pos);
}

engine::Handle<engine::GameObject> OrthCameraController::CreateTestCube(Vector3 pos) {
  auto cube = engine::GameObject::Create("Cube");
  if (mTest) cube->transform().SetParent(&mTest->transform(), false);
  cube->transform().set_localScale({0.1f, 0.1f, 0.1f});
  cube->transform().set_position(pos);
  return cube;
}

}  // namespace com::korvane::tools
