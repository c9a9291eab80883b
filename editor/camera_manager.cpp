/*
 * Keeps one live hub and routes its frame work to whichever camera controller is active. I() and
 * Live() reach the hub through a shared handle. Init looks up the level's objects and sets cc
 * last; from then on Update reads the editing mode and the gesture state to choose the controller
 * calls. SetViewState swaps cc between the two controllers, so the world conversions, which ask
 * main() for their camera, follow the view. While cc is null, the frame work is skipped and those
 * conversions return a default vector.
 */
#include "editor/camera_manager.h"

#include <cmath>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/pers_camera_controller.h"
#include "editor/ui/ui_manager.h"
#include "engine/physics/physics.h"
#include "engine/runtime/time.h"
#include "engine/ui/event_system.h"

namespace com::korvane::tools {

using engine::Vector2;
using engine::Vector3;
using Korvane::Log;

namespace {
// A function-local static, so the handle is built on first use, whatever order other statics are
// set up in.
engine::Handle<CameraManager>& LiveHub() {
  static engine::Handle<CameraManager> hub;
  return hub;
}
}  // namespace

CameraManager::CameraManager() = default;
CameraManager::~CameraManager() = default;

CameraManager& CameraManager::I() {
  if (CameraManager* hub = Live()) return *hub;
  auto go = engine::GameObject::Create("CameraManager");
  LiveHub() = go->AddComponent<CameraManager>();
  return *LiveHub();
}

CameraManager* CameraManager::Live() {
  CameraManager* hub = LiveHub().Get();
  // A hub whose level was unloaded in this frame is gone for the editor even
  // before the engine destroys its object at the frame's end.
  if (hub && !hub->gameObject()->scene().isLoaded()) {
    LiveHub().Reset();
    return nullptr;
  }
  return hub;
}

void CameraManager::OnDestroy() {
  // The hub of an unloaded level is destroyed only at the frame's end, when I() may already have
  // put a new hub in the slot. The comparison keeps the old one from clearing its successor.
  if (LiveHub().Get() == this) LiveHub().Reset();
}

void CameraManager::Init() {
  // Two loads resumed in one frame reach the same hub; its cameras are set
  // up once.
  if (cc) return;
  goWalkplane = engine::GameObject::Find("Adventure_Walkplane");
  if (!goWalkplane) Log::e("Couldn't find Adventure_Walkplane in this scene!!!");
  goMainCamera = engine::GameObject::Find("Main Camera");
  auto uiCamera = engine::GameObject::Find("UICamera");
  if (uiCamera) ui = uiCamera->GetComponent<engine::Camera>();
  // Without either camera or the scene's configuration row the hub can
  // neither show nor bound a view: it keeps no controller, so its setters
  // and frame work stay idle.
  if (!goMainCamera || !goMainCamera->GetComponent<engine::Camera>()) {
    Log::e("Couldn't find Main Camera in this scene!!!");
    return;
  }
  if (!ui) {
    Log::e("Couldn't find UICamera in this scene!!!");
    return;
  }
  if (!DataManager::I().scene()) {
    Log::e("The current document's scene has no configuration row!!!");
    return;
  }
  pers = goMainCamera->AddComponent<PersCameraController>();
  auto orthObject = engine::GameObject::Create("OrthCameraController");
  goOrth = orthObject;
  orth = orthObject->AddComponent<OrthCameraController>();
  orth->SetUp();
  orthObject->SetActive(false);
  // Set last, so a non-null cc means both controllers exist. Each early return above leaves it
  // null, and a later Init call then tries again from the start.
  cc = pers.Get();
}

void CameraManager::SetViewState(ViewState s) {
  if (!cc || s == viewState) return;
  // viewState and cc have to change together: MousePos2WorldPos picks its method by the first and
  // its camera by the second.
  viewState = s;
  if (s == ViewState::eTop) {
    cc = orth.Get();
    if (goOrth) goOrth->SetActive(true);
    if (goMainCamera) goMainCamera->SetActive(false);
  } else if (s == ViewState::eGame) {
    cc = pers.Get();
    if (goOrth) goOrth->SetActive(false);
    if (goMainCamera) goMainCamera->SetActive(true);
  }
}

void CameraManager::SetModeState(ModeState s) {
  if (cc) modeState = s;
}
void CameraManager::SetWalkableToolState(WalkableToolState s) {
  if (cc) walkableToolState = s;
}
void CameraManager::SetWalkableToolRadius(float radius) {
  if (cc) brushRadius_ = radius;
}

void CameraManager::ChangeState(CameraState s) {
  // Stored before the event goes out, so listeners already see the new state. Asking for the same
  // non-default state again sends the event again.
  state = s;
  if (s != CameraState::eDefault) EventManager::I().Dispatch(Events::UI_CLOSE_ALL, nullptr);
}

engine::Camera* CameraManager::main() const { return cc ? cc->GetCamera() : nullptr; }

Vector3 CameraManager::ScreePos2UguiPos(Vector2 screenPos) const {
  Vector2 local;
  auto& manager = UIManager::I();
  // Without a window root no conversion is made and local keeps its default value.
  if (manager.uiRoot)
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*manager.uiRoot, screenPos,
                                                                     ui.Get(), &local);
  return {local.x, local.y, 0};
}

Vector3 CameraManager::WorldPos2UguiPos(Vector3 worldPos) const {
  engine::Camera* cam = main();
  if (!cam) return {};
  const Vector3 screen = cam->WorldToScreenPoint(worldPos);
  const Vector3 local = ScreePos2UguiPos({screen.x, screen.y});
  Log::c("world " + worldPos.ToString() + " screen " + screen.ToString() + " ui " +
         local.ToString());
  return local;
}

Vector3 CameraManager::MousePos2WorldPos(Vector3 mousePos) const {
  engine::Camera* cam = main();
  if (!cam) return {};
  // The top view returns the point on the near clip plane itself, so its height comes from the
  // camera. The game view follows the line on to height 0.
  if (viewState == ViewState::eTop)
    return cam->ScreenToWorldPoint({mousePos.x, mousePos.y, cam->nearClipPlane()});
  return ScreenToPlane(*cam, {mousePos.x, mousePos.y}, 0).value_or(Vector3{});
}

void CameraManager::MoveCameraViewToWorldPoint(Vector3 pos) {
  if (cc) cc->MoveCameraViewToWorldPoint(pos);
}

bool CameraManager::GetTerrainOffsetY(Vector3 pos, float& hitY) const {
  if (!goWalkplane) return false;
  engine::RaycastHit hit;
  // The ray starts at height 100 and points down, so a surface above that is not found. hitY is
  // written only on a hit; otherwise the caller's value stands.
  if (!engine::Physics::Raycast(engine::Ray({pos.x, 100, pos.z}, Vector3::down), hit)) return false;
  hitY = hit.point.y;
  return true;
}

void CameraManager::Update() {
  if (!cc) return;
  // The mode's handler runs before the gesture switch, so a state it sets is acted on in this same
  // frame.
  switch (modeState) {
    case ModeState::eNormal:
      cc->OnDragUpdate();
      break;
    case ModeState::eWalkable:
    case ModeState::eArea:
      cc->OnBrushUpdate();
      break;
    case ModeState::eInteractive:
    case ModeState::eTrigger:
      cc->OnEditorNodeUpdate();
      break;
  }
  const float dt = engine::Time::deltaTime();
  switch (state) {
    case CameraState::eZoom:
      cc->OnZoomUpdate(dt);
      break;
    case CameraState::eMove:
      cc->OnMoveUpdate(dt);
      break;
    case CameraState::eBrush:
      if (modeState == ModeState::eWalkable) cc->EditWalkableGrid(dt);
      if (modeState == ModeState::eArea) cc->EditAreaGrid(dt);
      break;
    case CameraState::eEditor:
      switch (modeState) {
        case ModeState::eWalkable:
          cc->ClickWalkableGrid();
          break;
        case ModeState::eArea:
          cc->ClickAreaGrid();
          break;
        case ModeState::eInteractive:
          cc->EditorUpdate();
          break;
        case ModeState::eTrigger:
          cc->OnEditorTriggerUpdate();
          break;
        case ModeState::eNormal:
          break;
      }
      // A click is one edit: returning to the default stops it from repeating next frame. Zoom,
      // move and brush keep their state until other code changes it.
      state = CameraState::eDefault;
      break;
    default:
      break;
  }
}

void CameraManager::LateUpdate() {
  if (cc) cc->OnLateUpdate();
}

std::optional<Vector3> ScreenToPlane(const engine::Camera& camera, Vector2 screen,
                                     float planeHeight) {
  const Vector3 origin = camera.transform().position();
  const Vector3 near = camera.ScreenToWorldPoint({screen.x, screen.y, camera.nearClipPlane()});
  const Vector3 dir = near - origin;
  // Guards the division below against a zero or almost zero height difference.
  if (std::fabs(dir.y) < 1e-12f) return std::nullopt;
  // t counts lengths of dir. With the camera at height 10, the near point at 9.5 and the plane at
  // 0, dir.y is -0.5 and t is -10 / -0.5 = 20. A negative t, a point behind the camera, is
  // returned too.
  const float t = (planeHeight - origin.y) / dir.y;
  return origin + dir * t;
}

std::optional<Vector3> ViewportToPlane(const engine::Camera& camera, Vector2 viewport,
                                       float planeHeight) {
  return ScreenToPlane(camera,
                       {viewport.x * static_cast<float>(camera.pixelWidth()),
                        viewport.y * static_cast<float>(camera.pixelHeight())},
                       planeHeight);
}

bool IsPointerOverUIObject(float x, float y) {
  engine::EventSystem* system = engine::EventSystem::current();
  // Without an event system there is no interface to hit, so the point counts as free.
  if (!system) return false;
  engine::PointerEventData data(system);
  data.position = {x, y};
  return !system->RaycastAll(data).empty();
}

}  // namespace com::korvane::tools
