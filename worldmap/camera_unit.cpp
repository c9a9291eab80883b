#include "worldmap/camera_unit.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(CameraUnit);

CameraUnit::CameraUnit() = default;
CameraUnit::~CameraUnit() = default;

engine::Handle<engine::Camera> CameraUnit::Camera() {
  if (!m_Camera) m_Camera = gameObject()->GetComponent<engine::Camera>();
  return m_Camera;
}

void CameraUnit::Awake() {
  if (CameraType != ECameraType::None) CameraManager::Instance().RegistCamera(CameraType, Camera());
}

void CameraUnit::OnDestroy() {
  if (CameraType == ECameraType::None) return;
  if (auto camera = Camera()) CameraManager::Instance().UnRegistCamera(CameraType, camera);
}

}  // namespace Korvane
