#pragma once
// The small quality units (post-processing switch, shadow-layer culling,
// lightmap switch, effect detail, distortion) and CaptureScreen, the shared
// copy of a camera's picture into the global texture "_CaptureScreen".
//
//   cameraObject->AddComponent<ShadowQualityCamera>();   // follows the Shadow level
//   CaptureScreen::Instance().Register(unit, camera);     // one buffer per camera
//
// Main thread only.

#include <map>
#include <memory>
#include <vector>

#include "core/countor.h"
#include "core/singleton.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/post_processing.h"
#include "engine/graphics/renderer.h"
#include "render/quality/light_system.h"
#include "render/quality/quality_manager.h"

namespace Korvane::Quality::Runtime {

// Registers the component types of the quality units, the light system and
// the benchmark with the component factory, and their template field
// readers. Idempotent; the manager runs it when it is made.
void RegisterQualityComponents();

class PostProcessingControl final : public QualityFeatureUnitBase {
  ENGINE_TYPE(PostProcessingControl, "Korvane.Quality.Runtime.PostProcessingControl")
  PostProcessingControl() = default;
  EQualityFeature Feature() const override { return EQualityFeature::PostProcessing; }
  void OnAwake() override;
  void set_QualityLevel(int level) override;

 private:
  engine::Handle<engine::PostProcessLayer> mLayer;
};

class ShadowQualityCamera final : public QualityFeatureUnitBase {
  ENGINE_TYPE(ShadowQualityCamera, "Korvane.Quality.Runtime.ShadowQualityCamera")
  ShadowQualityCamera() = default;
  EQualityFeature Feature() const override { return EQualityFeature::Shadow; }
  void OnAwake() override;
  void set_QualityLevel(int level) override;

 private:
  engine::Handle<engine::Camera> m_Camera;
  int m_OriginCullingMask = -1;
  int m_ShadowLayer = 0;
};

class LightmapSwitcher final : public QualityFeatureUnitBase {
  ENGINE_TYPE(LightmapSwitcher, "Korvane.Quality.Runtime.LightmapSwitcher")
  LightmapSwitcher() = default;
  EQualityFeature Feature() const override { return EQualityFeature::RenderQuality; }
  void set_QualityLevel(int level) override;
  void Refresh() override;

 private:
  LightSystem::Runtime::LSettings* Setting();
  engine::Handle<LightSystem::Runtime::LSettings> mSetting;
};

class EffectDetailBase : public engine::Behaviour {
  ENGINE_TYPE(EffectDetailBase, "Korvane.Quality.Runtime.EffectDetailBase")
  // Destroy the object instead of hiding it.
  bool Delete = false;

 protected:
  EffectDetailBase() = default;
};
class EffectDetailHigh final : public EffectDetailBase {
  ENGINE_TYPE(EffectDetailHigh, "Korvane.Quality.Runtime.EffectDetailHigh")
  EffectDetailHigh() = default;
};
class EffectDetailMiddle final : public EffectDetailBase {
  ENGINE_TYPE(EffectDetailMiddle, "Korvane.Quality.Runtime.EffectDetailMiddle")
  EffectDetailMiddle() = default;
};

class QualityFeatureEffectDetail final : public QualityFeatureUnitBase {
  ENGINE_TYPE(QualityFeatureEffectDetail, "Korvane.Quality.Runtime.QualityFeatureEffectDetail")
  QualityFeatureEffectDetail() = default;
  EQualityFeature Feature() const override { return EQualityFeature::EffectDetail; }
  void OnAwake() override;
  void set_QualityLevel(int level) override;

 private:
  template <class M>
  static void Apply(const std::vector<engine::Handle<M>>& markers, bool on);
  std::vector<engine::Handle<EffectDetailHigh>> m_High;
  std::vector<engine::Handle<EffectDetailMiddle>> m_Middle;
};

class Distortion final : public QualityFeatureUnitBase {
  ENGINE_TYPE(Distortion, "Korvane.Quality.Runtime.Distortion")
  Distortion();
  ~Distortion() override;
  EQualityFeature Feature() const override { return EQualityFeature::Distortion; }
  void set_QualityLevel(int level) override;
  void Clear() override;
  void OnAwake() override;

  // The object's layer while distortion is on.
  int Layer = 0;
  bool IncludeTransparence = false;
  const std::vector<engine::Handle<engine::Camera>>& CamerasInited() const { return mCameraInited; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnWillRenderObject();
  std::vector<engine::Handle<engine::Camera>> mCameraInited;
  engine::Handle<engine::Renderer> mRenderer;
  int mWillRenderId = 0;
};

class CaptureScreen : public Core::Runtime::Singleton<CaptureScreen> {
 public:
  class CommandBufferCountor : public Core::Runtime::Countor {
   public:
    CommandBufferCountor(engine::CommandBufferPtr buffer, engine::Handle<engine::Camera> camera)
        : Buffer(std::move(buffer)), CBCamera(std::move(camera)) {}
    engine::CommandBufferPtr Buffer;
    engine::Handle<engine::Camera> CBCamera;
  };
  using Record = std::shared_ptr<CommandBufferCountor>;

  static int CaptureScreenTexID();
  engine::CameraEvent CaptureScreenType = engine::CameraEvent::BeforeForwardAlpha;

  void Register(QualityFeatureUnitBase* unit, const engine::Handle<engine::Camera>& camera);
  void UnRegister(QualityFeatureUnitBase* unit);

  // The capture of a camera; null when it has none.
  Record Find(const engine::Camera* camera) const;
  std::size_t Count() const { return mCommandBuffers.size(); }
  // Forgets every capture (for a new engine world).
  void Clear();

 private:
  // By the camera's instance id.
  std::map<int, Record> mCommandBuffers;
  // By the unit's instance id.
  std::map<int, std::vector<Record>> mCommandBuffersRefs;
};

}  // namespace Korvane::Quality::Runtime
