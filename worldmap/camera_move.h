#pragma once
// Views moved by touch and mouse input.
//
// CameraMove pans the registry's main camera by dragging the ground under the
// pointer, glides on after release and pinch-zooms along the camera's forward
// direction, springing back when the fingers lift:
//
//   auto mover = cameraRig->AddComponent<Korvane::CameraMove>();
//   mover->ZoomDistance = 5;          // settings as set on the scene object
//
// Phones and tablets are driven by touches, every other platform by the left
// mouse button. CameraMoveArea keeps the corners of a camera bounds rectangle
// and draws it as debug lines; CityCameraConfiger is an editor marker that
// removes itself while the application plays. Main thread only.

#include <array>

#include "engine/graphics/camera.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"

namespace Korvane {

class CameraMove : public engine::Behaviour {
  ENGINE_TYPE(CameraMove, "Korvane.CameraMove")

 public:
  CameraMove();
  ~CameraMove() override;

  float ZoomDistance = 3.0f;
  bool ZoomAutoReset = true;
  float ZoomSpeed = 0.01f;

  // The one-finger and two-finger steps of a touch frame.
  void MoveCamera();
  void ZoomCamera();

  // Working state, for inspection.
  const engine::Handle<engine::Camera>& moveCamera() const { return _moveCamera; }
  engine::Vector3 moveDiff() const { return _moveDiff; }
  engine::Vector3 zoomTotal() const { return _zoomTotal; }
  bool draging() const { return _draging; }
  bool zooming() const { return _zooming; }
  float touchDistance() const { return _touchDistance; }
  engine::Vector3 lastWorldPosition() const { return _lastWorldPosition; }

 protected:
  void Start() override;
  void Update() override;

 private:
  // The ground under the pointer; false when the ray hits nothing.
  bool CastGround(engine::Vector3 screen);
  engine::Vector3 PointerPosition() const;
  void PanStep();
  // Adds to the camera's position; nothing without a camera.
  void Shift(engine::Vector3 offset);

  engine::Handle<engine::Camera> _moveCamera;
  engine::Vector3 _lastWorldPosition;
  engine::Vector3 _currentWorldPosition;
  engine::RaycastHit _raycastHit;
  engine::Vector3 _moveDiff;
  bool _draging = false;
  float _touchDistance = 0.0f;
  bool _zooming = false;
  int _touchCount = 0;
  engine::Vector3 _zoomTotal;
  engine::Vector3 _forward;
};

class CameraMoveArea : public engine::Behaviour {
  ENGINE_TYPE(CameraMoveArea, "Korvane.CameraMoveArea")

 public:
  CameraMoveArea();
  ~CameraMoveArea() override;

  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;

  // Left-top, right-top, right-bottom, left-bottom.
  const std::array<engine::Vector3, 4>& corners() const { return corners_; }

 protected:
  void Update() override;

 private:
  std::array<engine::Vector3, 4> corners_{};
};

class CityCameraConfiger : public engine::Behaviour {
  ENGINE_TYPE(CityCameraConfiger, "Korvane.CityCameraConfiger")

 public:
  CityCameraConfiger();
  ~CityCameraConfiger() override;

 protected:
  void Awake() override;
};

}  // namespace Korvane
