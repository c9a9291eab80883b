/*
 * Sizes orthographic cameras for interface content in two independent ways. The adjustor works
 * from the screen's height-to-width ratio, once at start and again on request, while the scaler
 * follows a canvas rectangle on enable and in every update. Both use the camera on their own
 * object and do nothing without one.
 */
#include "ui/screen/ui_camera_adjustor.h"

#include "engine/object/field_table.h"
#include "engine/runtime/application.h"

namespace Korvane {

namespace {
constexpr float kDesignRatio = 0.5625f;  // 720 / 1280
}

UICameraAdjustor::UICameraAdjustor() = default;
UICameraAdjustor::~UICameraAdjustor() = default;

void UICameraAdjustor::Awake() { instance_ = engine::Handle<UICameraAdjustor>(this); }

void UICameraAdjustor::ReadScreen() {
  device_width = static_cast<float>(engine::Screen::width());
  device_height = static_cast<float>(engine::Screen::height());
}

engine::Camera* UICameraAdjustor::OwnCamera() const {
  auto go = gameObject();
  return go ? go->GetComponent<engine::Camera>().Get() : nullptr;
}

void UICameraAdjustor::Start() {
  ReadScreen();
  engine::Camera* camera = OwnCamera();
  // The width is a divisor below, so a screen that reports zero leaves the camera unchanged.
  if (camera == nullptr || !(device_width > 0.0f)) return;
  const float ratio = device_height / device_width;
  // A 1024 x 768 screen has ratio 0.75, and 0.75 / 0.5625 gives a size of about 1.33. At 16:9 or
  // wider the size set in the scene stays.
  if (ratio > kDesignRatio) camera->set_orthographicSize(ratio / kDesignRatio);
}

// Unlike Start, showing also applies the ratio on wide screens: 2000 x 1000 gives 0.5 / 0.5625,
// about 0.89.
void UICameraAdjustor::ResetCamerOrthographicSize(bool show) {
  ReadScreen();
  engine::Camera* camera = OwnCamera();
  if (camera == nullptr) return;
  if (!show) {
    camera->set_orthographicSize(2.0f);
  } else if (device_width > 0.0f) {
    camera->set_orthographicSize(device_height / device_width / kDesignRatio);
  }
}

UICameraScaler::UICameraScaler() = default;
UICameraScaler::~UICameraScaler() = default;

// The camera is looked up once here, ahead of the first OnEnable, which already needs it.
void UICameraScaler::Awake() {
  if (auto go = gameObject()) m_camera = go->GetComponent<engine::Camera>();
}

void UICameraScaler::Handle() {
  if (!m_camera || !m_canvasTransform) return;
  // With the default factor of 0.002, a height of 1000 gives a size of 2.
  m_camera->set_orthographicSize(m_canvasTransform->sizeDelta().y * m_scale);
}

ENGINE_REGISTER_COMPONENT(UICameraAdjustor);
ENGINE_REGISTER_COMPONENT(UICameraScaler);

namespace {

// The canvas whose height sizes the camera, and the factor, are scene
// content; the camera is the one on the scaler's own object.
[[maybe_unused]] const bool kCameraScalerFieldsRegistered =
    (engine::FieldTable<UICameraScaler>()
         .Field("m_canvasTransform", &UICameraScaler::m_canvasTransform)
         .Field("m_scale", &UICameraScaler::m_scale)
         .Register(),
     true);

}  // namespace

}  // namespace Korvane
