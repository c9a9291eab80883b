#pragma once
// Water: the quality unit of a flat water surface (render quality). At level
// 2 and above, and where the water material asks for them, it renders a
// planar reflection through a hidden reflection camera per viewing camera
// and lets the refraction read the shared screen capture; it also feeds the
// light's direction and colour to the material. WaterDisableShadow, on each
// reflection camera, turns the engine's shadows off while that camera
// renders.
//
//   auto water = lake->AddComponent<Water>();   // on a mesh renderer with "korvane/Water"
//   water->ClipPlaneOffset = 0.1f;
//
// The reflection renders on the first frame the water is seen and then only
// once a viewing camera has moved; after the first move it renders every
// frame. Main thread only.

#include <map>
#include <string_view>

#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/quality_settings.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "render/effects/event_hook.h"
#include "render/quality/quality_manager.h"

namespace Korvane::Quality::Runtime {

class WaterDisableShadow final : public engine::Behaviour {
  ENGINE_TYPE(WaterDisableShadow, "Korvane.Quality.Runtime.WaterDisableShadow")

  WaterDisableShadow();
  ~WaterDisableShadow() override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::ShadowQuality mQuality = engine::ShadowQuality::All;
  bool mSaved = false;
  EventHook mPreRender;
  EventHook mPostRender;
};

class Water final : public QualityFeatureUnitBase {
  ENGINE_TYPE(Water, "Korvane.Quality.Runtime.Water")

  static constexpr std::string_view LightName = "Water Light";
  static constexpr std::string_view WaterShaderName = "korvane/Water";
  static constexpr int TextureSizeOffset = 1;
  // The index of the layer "Water"; -1 when the project has none.
  static int WaterLayer();
  // The mask of the layer "Reflection"; empty when the project has none.
  static int ReflectionLayer();

  Water();
  ~Water() override;

  // The light whose direction and colour the material gets; when empty, the
  // light of the object named "Water Light".
  engine::Handle<engine::Light> Light;
  // How far above the water plane the reflection's clip plane lies.
  float ClipPlaneOffset = 0.07f;

  EQualityFeature Feature() const override { return EQualityFeature::RenderQuality; }
  void set_QualityLevel(int level) override;
  void Clear() override;
  void OnAwake() override;

  bool ReflectionOn() const;
  bool RefractionOn() const;
  engine::Handle<engine::Material> WaterMaterial() const { return m_Material; }
  // The reflection camera of a viewing camera; null when none.
  engine::Handle<engine::Camera> ReflectionCamera(const engine::Camera& viewer) const;
  std::size_t ReflectionCameraCount() const { return mReflectionCameraDic.size(); }
  engine::Handle<engine::RenderTexture> ReflectionTarget(const engine::Camera& reflection) const;
  bool Dirty() const { return m_Dirty; }

  // Releases what is no longer on, or everything that is forced.
  void clearRT(bool forceClearReflection, bool forceClearRefraction);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  struct Viewer {
    engine::Handle<engine::Camera> viewer;
    engine::Handle<engine::Camera> reflection;
  };

  void PrepareMaterial();
  void OnWillRenderObject();
  void DrawReflection();
  engine::Handle<engine::Camera> GetReflectionCamera(engine::Camera& viewer);
  engine::Handle<engine::RenderTexture> GetReflectionRT(engine::Camera& reflection);
  void DropGoneViewers();

  engine::Handle<engine::MeshRenderer> mRenderer;
  engine::Handle<engine::Material> m_Material;
  bool m_RuntimeReflectionEnable = false;
  bool m_RuntimeRefractionEnable = false;
  bool m_StaticReflectionEnable = false;
  // By the viewing camera's instance id.
  std::map<int, Viewer> mReflectionCameraDic;
  std::map<int, engine::Matrix4x4> mReflectionCameraMatrixDic;
  // By the reflection camera's instance id.
  std::map<int, engine::Handle<engine::RenderTexture>> mReflectionRTDic;
  bool m_Dirty = false;
  bool mObliqueLogged = false;
  bool mSizeLogged = false;
  EventHook mWillRender;
  EventHook mInvisible;
};

}  // namespace Korvane::Quality::Runtime
