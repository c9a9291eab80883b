/*
 * Turns pointer input into camera offsets, frame by frame. Update picks the touch or mouse path,
 * which casts a ray to find the grabbed world point and then moves the camera so that this point
 * comes back under the pointer. The last pan step stays in _moveDiff and feeds the glide after
 * release, while _zoomTotal holds how far pinching has pushed the camera and is halved away
 * afterwards. Start has to find a camera first, since Update returns at once without one.
 */
#include "worldmap/camera_move.h"

#include "engine/object/transform.h"
#include "engine/runtime/application.h"
#include "engine/runtime/debug_lines.h"
#include "engine/runtime/input.h"
#include "engine/runtime/time.h"
#include "worldmap/camera_manager.h"

namespace Korvane {

using engine::Input;
using engine::TouchPhase;
using engine::Vector3;

// ---- CameraMove ----------------------------------------------------------------------------

CameraMove::CameraMove() = default;
CameraMove::~CameraMove() = default;

// The camera and its forward direction are taken once here, so a later rotation does not change
// the zoom axis.
void CameraMove::Start() {
  _moveCamera = CameraManager::Instance().Main();
  _raycastHit = engine::RaycastHit{};
  if (auto* cam = _moveCamera.Get()) _forward = cam->transform().forward();
}

Vector3 CameraMove::PointerPosition() const {
  if (engine::Application::isMobilePlatform() && Input::touchCount() > 0) {
    const auto p = Input::GetTouch(0).position;
    return {p.x, p.y, 0};
  }
  return Input::mousePosition();
}

// Casts against all layers without a distance limit. A miss leaves the previous _raycastHit in
// place.
bool CameraMove::CastGround(Vector3 screen) {
  auto* cam = _moveCamera.Get();
  if (cam == nullptr) return false;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(screen), hit, engine::Mathf::Infinity,
                                engine::Physics::AllLayers))
    return false;
  _raycastHit = hit;
  return true;
}

void CameraMove::Shift(Vector3 offset) {
  if (auto* cam = _moveCamera.Get()) {
    auto& t = cam->transform();
    t.set_position(t.position() + offset);
  }
}

// _lastWorldPosition is not advanced: after the shift the same pixel hits the grabbed point again,
// so a resting pointer measures a step of 0. On a miss the old _currentWorldPosition stands and
// the previous step repeats.
void CameraMove::PanStep() {
  if (CastGround(PointerPosition())) _currentWorldPosition = _raycastHit.point;
  _moveDiff = _currentWorldPosition - _lastWorldPosition;
  _moveDiff.y = 0.0f;
  Shift(-_moveDiff);
}

void CameraMove::MoveCamera() {
  if (Input::touchCount() < 1) return;
  switch (Input::GetTouch(0).phase) {
    case TouchPhase::Began:
      if (CastGround(PointerPosition())) _lastWorldPosition = _raycastHit.point;
      _draging = true;
      break;
    case TouchPhase::Moved:
      PanStep();
      break;
    case TouchPhase::Ended:
      _draging = false;
      break;
    default:
      break;
  }
}

void CameraMove::ZoomCamera() {
  if (Input::touchCount() < 2) return;
  const auto t0 = Input::GetTouch(0);
  const auto t1 = Input::GetTouch(1);
  if (t0.phase != TouchPhase::Moved && t1.phase != TouchPhase::Moved) return;
  const float d = engine::Vector2::Distance(t0.position, t1.position);
  const Vector3 step = _forward * ((d - _touchDistance) * ZoomSpeed * engine::Time::deltaTime());
  _touchDistance = d;
  // Only the part that fits within ZoomDistance is applied: with a total of 2, a step of 2 and a
  // limit of 3, the sum 4 is cut by 1 and the camera moves 1.
  const Vector3 sum = _zoomTotal + step;
  const Vector3 clamped = Vector3::ClampMagnitude(sum, ZoomDistance);
  const Vector3 correction = clamped - sum;
  Shift(step + correction);
  _zoomTotal = clamped;
}

void CameraMove::Update() {
  if (!_moveCamera) return;  // nothing to move without a main camera
  if (engine::Application::isMobilePlatform()) {
    const int n = Input::touchCount();
    if (n != _touchCount) {
      // When the last finger lifts, the step is kept because the glide below runs on it; a new
      // touch cancels it.
      if (n != 0) _moveDiff = Vector3::zero;
      _zooming = n > 1;
      _draging = n == 1;
      if (n == 1 && CastGround(PointerPosition())) _lastWorldPosition = _raycastHit.point;
      _touchCount = n;
    }
    if (n == 1) {
      MoveCamera();
    } else if (n > 1) {
      ZoomCamera();
    }
  } else {
    if (Input::GetMouseButtonDown(0)) {
      if (CastGround(PointerPosition())) {
        _lastWorldPosition = _raycastHit.point;
        _draging = true;
      }
    } else if (Input::GetMouseButtonUp(0)) {
      _draging = false;
    }
    if (_draging) PanStep();
  }

  if (!_draging && _moveDiff.magnitude() > 0.01f) {
    Shift(-_moveDiff);
    _moveDiff *= 0.7f;
  }
  if (!_zooming && ZoomAutoReset && _zoomTotal.magnitude() > 0.0f) {
    // Halving first makes the remaining total equal the distance to move back: 3 becomes 1.5 and
    // the camera returns by 1.5.
    _zoomTotal *= 0.5f;
    Shift(-_zoomTotal);
  }
}

// ---- CameraMoveArea ------------------------------------------------------------------------

CameraMoveArea::CameraMoveArea() = default;
CameraMoveArea::~CameraMoveArea() = default;

void CameraMoveArea::Update() {
  // The bindings refer to corners_ itself, so each corner keeps its stored y while x and z follow
  // the bounds.
  auto& [lt, rt, rb, lb] = corners_;
  lt = {left, lt.y, top};
  rt = {right, rt.y, top};
  rb = {right, rb.y, bottom};
  lb = {left, lb.y, bottom};
  engine::DebugLines::DrawLine(lt, rt);
  engine::DebugLines::DrawLine(rt, rb);
  engine::DebugLines::DrawLine(rb, lb);
  engine::DebugLines::DrawLine(lb, lt);
}

// ---- CityCameraConfiger --------------------------------------------------------------------

CityCameraConfiger::CityCameraConfiger() = default;
CityCameraConfiger::~CityCameraConfiger() = default;

void CityCameraConfiger::Awake() {
  if (engine::Application::isPlaying())
    engine::Object::Destroy(engine::Handle<engine::Object>(this));
}

ENGINE_REGISTER_COMPONENT(CameraMove);
ENGINE_REGISTER_COMPONENT(CameraMoveArea);
ENGINE_REGISTER_COMPONENT(CityCameraConfiger);

}  // namespace Korvane
