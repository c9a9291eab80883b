#pragma once
// Two components for orthographic cameras that draw interface content.
//
// UICameraAdjustor keeps the design width in view on screens narrower than
// 16:9: when it starts, its camera's orthographic size grows with the
// screen's height-to-width ratio over 9/16.
// UICameraScaler sizes its camera to a canvas: when enabled and every frame,
// the orthographic size is the canvas rectangle's size-offset height times
// m_scale.
//
// Scenes place both; nothing in the program adds them. Main thread only.

#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

class UICameraAdjustor : public engine::Behaviour {
  ENGINE_TYPE(UICameraAdjustor, "Korvane.UICameraAdjustor")

  static constexpr float standard_width = 1280.0f;
  static constexpr float standard_height = 720.0f;

  UICameraAdjustor();
  ~UICameraAdjustor() override;

  // The most recently created adjustor; null when none is alive.
  static engine::Handle<UICameraAdjustor> Instance() { return instance_; }

  float device_width = 0.0f;
  float device_height = 0.0f;

  // Reads the screen again; shown: the ratio's size whatever the ratio,
  // hidden: 2.
  void ResetCamerOrthographicSize(bool show);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ReadScreen();
  engine::Camera* OwnCamera() const;

  static inline engine::Handle<UICameraAdjustor> instance_;
};

class UICameraScaler : public engine::Behaviour {
  ENGINE_TYPE(UICameraScaler, "Korvane.UICameraScaler")

  UICameraScaler();
  ~UICameraScaler() override;

  engine::Handle<engine::RectTransform> m_canvasTransform;
  float m_scale = 0.002f;
  engine::Handle<engine::Camera> m_camera;

  // Sets the camera's orthographic size from the canvas; nothing without
  // either.
  void Handle();

 protected:
  void Awake() override;
  void OnEnable() override { Handle(); }
  void Update() override { Handle(); }
};

}  // namespace Korvane
