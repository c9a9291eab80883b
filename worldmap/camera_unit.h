#pragma once
// CameraUnit: the component on every camera that registers it with the camera
// registry under its role while it exists.

#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"
#include "worldmap/camera_manager.h"

namespace Korvane {

class CameraUnit : public engine::Behaviour {
  ENGINE_TYPE(CameraUnit, "Korvane.CameraUnit")

  CameraUnit();
  ~CameraUnit() override;

  ECameraType CameraType = ECameraType::None;

  // The camera component of this object; fetched again while missing.
  engine::Handle<engine::Camera> Camera();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Handle<engine::Camera> m_Camera;
};

}  // namespace Korvane
