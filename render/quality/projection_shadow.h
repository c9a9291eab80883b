#pragma once
// ProjectionShadow: the quality unit of the shadow feature that draws cheap
// shadows on the world map. A hidden orthographic shadow camera looks along
// the main light and renders the shadow casters with a replacement shader
// into a square target; a hidden orthographic projector at the same place
// projects that target, tinted, onto the scene. Both cover the part of the
// map the main camera sees, and are moved only once the main camera has moved
// a quarter of that area or changed height. On the main camera; enabled
// exactly while the shadow level is above 0.
//
//   auto shadow = mainCamera->gameObject()->AddComponent<ProjectionShadow>();
//   shadow->MainLight = sun;
//   shadow->ProjectionLayer = 1 << casters;

#include <string>
#include <string_view>

#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_texture.h"
#include "render/quality/quality_manager.h"

namespace Korvane::Quality::Runtime {

class ProjectionShadow final : public QualityFeatureUnitBase {
  ENGINE_TYPE(ProjectionShadow, "Korvane.Quality.Runtime.ProjectionShadow")

  static constexpr std::string_view ReplaceShaderName = "Hidden/Custom/ShadowSystem/ShadowReplace";
  static constexpr std::string_view ProjectorShaderName = "Hidden/Custom/Projector-Shadow";
  static constexpr std::string_view ReplaceShaderTag = "RenderType";
  static int COLOR_PROPERTY();

  ProjectionShadow();
  ~ProjectionShadow() override;

  // The layers the shadow camera renders: the shadow casters.
  int ProjectionLayer = 0;
  // The layers the projector does not project onto.
  int IgnoreLayers = 0;
  engine::Handle<engine::Light> MainLight;
  // Where content names the light instead (an object's name or path): while
  // MainLight is empty, each enable looks it up; not found, the unit turns
  // itself off like one without a light.
  std::string MainLightPath;
  engine::Color ShadowColor{0, 0, 0, 1};

  EQualityFeature Feature() const override { return EQualityFeature::Shadow; }
  void set_QualityLevel(int level) override;
  void Clear() override;

  // The target size a level asks for: 1024 for 1, 2048 from 2 on, else 0.
  static int TargetSize(int level);

  engine::Handle<engine::Camera> ShadowCamera() const { return mProjectionCamera; }
  engine::Handle<engine::Projector> ShadowProjector() const { return mProjector; }
  engine::Handle<engine::RenderTexture> ShadowTarget() const { return mProjectionRT; }
  engine::Handle<engine::Material> ProjectorMaterial() const { return mProjectionMat; }
  float SyncDistance() const { return mSyncDistance; }
  // How often the camera and projector were placed.
  int SyncCount() const { return mSyncCount; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  bool EnableStep();
  // The light at MainLightPath: an active object's, or one below this
  // object's root when the path starts with the root's name.
  engine::Handle<engine::Light> NamedLight();
  void SyncProjectionCamera();
  void SyncProjector();

  engine::Handle<engine::Camera> mProjectionCamera;
  engine::Handle<engine::Projector> mProjector;
  engine::Handle<engine::RenderTexture> mProjectionRT;
  engine::Handle<engine::Material> mProjectionMat;
  engine::Handle<engine::Shader> m_ReplaceShader;
  engine::Handle<engine::Shader> m_ProjectorShader;
  engine::Vector3 mOldPosition;
  float mSyncDistance = 0.0f;
  bool mDirty = false;
  int mSyncCount = 0;
};

}  // namespace Korvane::Quality::Runtime
