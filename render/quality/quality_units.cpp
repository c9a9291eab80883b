/*
 * Applies quality levels to game objects: each unit here stores the level through its base class,
 * then acts on a component, a culling mask, child objects or its own enabled state.
 * Post-processing, shadow and effect units look up their targets in OnAwake, so a level set before
 * that is only stored. An enabled Distortion registers with CaptureScreen from a will-render
 * callback. CaptureScreen keeps one command buffer per camera, counts the units using it and
 * detaches it when the last one leaves.
 */
#include "render/quality/quality_units.h"

#include <algorithm>

#include "engine/object/copy_fields.h"
#include "engine/object/field_table.h"
#include "engine/object/template.h"
#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "render/quality/benchmark.h"
#include "render/quality/dezididi.h"
#include "render/quality/projection_shadow.h"
#include "render/quality/water.h"
#include "worldmap/camera_manager.h"

namespace Korvane::Quality::Runtime {

using LightSystem::Runtime::LSettings;

void RegisterQualityComponents() {
  // The lambda initializes a function-local static, so its body runs on the first call and later
  // calls do nothing.
  static const bool done = [] {
    using engine::ComponentFactory;
    ComponentFactory::Register<PostProcessingControl>();
    ComponentFactory::Register<ShadowQualityCamera>();
    ComponentFactory::Register<LightmapSwitcher>();
    ComponentFactory::Register<QualityFeatureEffectDetail>();
    ComponentFactory::Register<EffectDetailHigh>();
    ComponentFactory::Register<EffectDetailMiddle>();
    ComponentFactory::Register<Distortion>();
    ComponentFactory::Register<LSettings>();
    ComponentFactory::Register<LightSystem::Runtime::LDynamicGroup>();
    ComponentFactory::Register<Benchmark>();
    engine::FieldTable<EffectDetailBase>().Field("Delete", &EffectDetailBase::Delete).Register();
    engine::FieldTable<Distortion>()
        .Field("Layer", &Distortion::Layer)
        .Field("IncludeTransparence", &Distortion::IncludeTransparence)
        .Register();
    RegisterBenchmarkFields();
    ComponentFactory::Register<ProjectionShadow>();
    ComponentFactory::Register<Water>();
    ComponentFactory::Register<WaterDisableShadow>();
    ComponentFactory::Register<DEzididi::Runtime::DEzididiController>();
    ComponentFactory::Register<DEzididi::Runtime::DEzididiBrushPreview>();
    // The light by name or path (found when the unit is enabled); a light
    // set by a script is mapped onto the copy's tree.
    engine::FieldTable<ProjectionShadow>()
        .Field("ProjectionLayer", &ProjectionShadow::ProjectionLayer)
        .Field("IgnoreLayers", &ProjectionShadow::IgnoreLayers)
        .Field("MainLight", &ProjectionShadow::MainLightPath)
        .Field("ShadowColor", &ProjectionShadow::ShadowColor)
        .Register();
    engine::CopyFields<ProjectionShadow>(
        engine::Member(&ProjectionShadow::ProjectionLayer),
        engine::Member(&ProjectionShadow::IgnoreLayers),
        engine::Member(&ProjectionShadow::MainLight),
        engine::Member(&ProjectionShadow::MainLightPath),
        engine::Member(&ProjectionShadow::ShadowColor));
    return true;
  }();
  (void)done;
}

// ---- post-processing ----

void PostProcessingControl::OnAwake() {
  mLayer = gameObject()->GetComponent<engine::PostProcessLayer>();
}

void PostProcessingControl::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  if (engine::PostProcessLayer* layer = mLayer.Get()) layer->set_enabled(level > 0);
}

// ---- shadow layer ----

void ShadowQualityCamera::OnAwake() {
  m_Camera = gameObject()->GetComponent<engine::Camera>();
  // Saved once: each switch works from this mask, not the camera's current one, so level 0
  // restores it and a mask set by other code meanwhile is overwritten.
  if (m_Camera) m_OriginCullingMask = m_Camera->cullingMask;
  const int layer = engine::LayerMask::NameToLayer("Shadow");
  // An unknown layer name gives a zero mask, which culls nothing, and avoids a shift by a negative
  // count. Layer 9 gives 1 << 9, or 0x200.
  m_ShadowLayer = layer < 0 ? 0 : 1 << layer;
}

void ShadowQualityCamera::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  if (!engine::Application::isPlaying()) return;
  engine::Camera* camera = m_Camera.Get();
  if (!camera) return;
  // With 0x0F00 saved and 0x200 as the shadow bit, level 1 gives 0x0D00 and level 0 gives 0x0F00
  // back.
  camera->cullingMask = level < 1 ? m_OriginCullingMask : (m_OriginCullingMask & ~m_ShadowLayer);
}

// ---- lightmaps ----

LSettings* LightmapSwitcher::Setting() {
  // The lookup is repeated until it succeeds, so an LSettings added after this unit is still
  // found.
  if (!mSetting) mSetting = gameObject()->GetComponent<LSettings>();
  return mSetting.Get();
}

void LightmapSwitcher::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  // False installs the lightmaps only when something changed; Refresh passes true to install them
  // regardless.
  if (LSettings* setting = Setting()) setting->Init(false);
}

void LightmapSwitcher::Refresh() {
  if (LSettings* setting = Setting()) setting->Init(true);
}

// ---- effect detail ----

void QualityFeatureEffectDetail::OnAwake() {
  // True includes inactive children: a marker hidden now must be known so that a higher level can
  // show it. Markers added after this point are not picked up.
  m_High = gameObject()->GetComponentsInChildren<EffectDetailHigh>(true);
  m_Middle = gameObject()->GetComponentsInChildren<EffectDetailMiddle>(true);
}

template <class M>
void QualityFeatureEffectDetail::Apply(const std::vector<engine::Handle<M>>& markers, bool on) {
  for (const auto& handle : markers) {
    M* marker = handle.Get();
    if (!marker) continue;
    auto go = marker->gameObject();
    if (!go) continue;
    // Destruction is one-way: at a later, higher level the handle comes back null and the marker
    // is skipped above.
    if (marker->Delete && !on) {
      engine::Object::Destroy(go);
    } else if (go->activeSelf() != on) {
      go->SetActive(on);
    }
  }
}

void QualityFeatureEffectDetail::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  // Level 0 turns both groups off, 1 shows only the middle one, 2 and up show both.
  Apply(m_High, level > 1);
  Apply(m_Middle, level > 0);
}

// ---- distortion ----

Distortion::Distortion() { mCameraInited.reserve(5); }

Distortion::~Distortion() {
  // The callback holds a raw this, so it must come off the renderer before the unit is gone. An id
  // of 0 means OnAwake added none.
  if (engine::Renderer* renderer = mRenderer.Get(); renderer && mWillRenderId != 0)
    renderer->willRenderObject().Remove(mWillRenderId);
}

void Distortion::OnAwake() {
  mRenderer = gameObject()->GetComponent<engine::Renderer>();
  if (engine::Renderer* renderer = mRenderer.Get())
    mWillRenderId =
        renderer->willRenderObject().Add([this](engine::Camera&) { OnWillRenderObject(); });
}

void Distortion::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  // Enabling and disabling do the work: OnEnable sets the layer, OnDisable releases the capture
  // and parks the object.
  set_enabled(level > 0);
}

void Distortion::OnEnable() {
  if (auto go = gameObject()) go->set_layer(Layer);
}

void Distortion::OnDisable() { Clear(); }

void Distortion::OnWillRenderObject() {
  // The callback stays attached while the unit is disabled, so a disabled unit has to drop out
  // here or it would register again.
  if (!enabled()) return;
  // The capture belongs to the main camera, whichever camera triggered the callback.
  auto main = CameraManager::Instance().Main();
  if (IncludeTransparence) {
    if (!mCameraInited.empty()) {
      CaptureScreen::Instance().UnRegister(this);
      mCameraInited.clear();
    }
    return;
  }
  if (!main) return;
  // Renders repeat, so the list limits registration to once per camera. When the main camera
  // changes, the new one is added and the earlier one stays held until the unit unregisters.
  if (std::find(mCameraInited.begin(), mCameraInited.end(), main) != mCameraInited.end()) return;
  mCameraInited.push_back(main);
  CaptureScreen::Instance().Register(this, main);
}

void Distortion::Clear() {
  if (!mCameraInited.empty()) {
    CaptureScreen::Instance().UnRegister(this);
    mCameraInited.clear();
  }
  auto go = gameObject();
  if (!go) return;
  const int ignore = CameraManager::Instance().IgnoreLayer();
  // Without an "Ignore" layer there is nowhere to park the object: it keeps
  // its layer rather than landing on whatever layer the bits would name.
  if (ignore < 0 || ignore > 31) {
    engine::Debug::LogError("Distortion: the project has no layer named \"Ignore\"; " +
                            go->name() + " stays on layer " + std::to_string(go->layer()));
    return;
  }
  go->set_layer(ignore);
}

// ---- the shared capture ----

int CaptureScreen::CaptureScreenTexID() {
  static const int id = engine::PropertyToID("_CaptureScreen");
  return id;
}

CaptureScreen::Record CaptureScreen::Find(const engine::Camera* camera) const {
  if (!camera) return nullptr;
  auto at = mCommandBuffers.find(camera->GetInstanceID());
  return at == mCommandBuffers.end() ? nullptr : at->second;
}

void CaptureScreen::Register(QualityFeatureUnitBase* unit,
                             const engine::Handle<engine::Camera>& camera) {
  engine::Camera* cam = camera.Get();
  if (!unit || !cam) return;
  Record record = Find(cam);
  if (!record) {
    // Recorded once per camera and shared: units that come later only take a reference. The
    // temporary texture has to be requested before the blit can fill it.
    auto buffer = std::make_shared<engine::CommandBuffer>("CaptureScreen");
    engine::RenderTextureDescriptor desc(cam->pixelWidth(), cam->pixelHeight(),
                                         engine::RenderTextureFormat::Default, 0);
    buffer->GetTemporaryRT(CaptureScreenTexID(), desc, engine::FilterMode::Bilinear);
    buffer->Blit(engine::BuiltinRenderTextureType::CurrentActive, CaptureScreenTexID());
    cam->AddCommandBuffer(CaptureScreenType, buffer);
    record = std::make_shared<CommandBufferCountor>(buffer, camera);
    mCommandBuffers.emplace(cam->GetInstanceID(), record);
  }
  auto& list = mCommandBuffersRefs[unit->GetInstanceID()];
  if (list.capacity() < 5) list.reserve(5);
  // A unit counts once per record, however often it registers, because UnRegister releases once
  // per list entry. Two units on one camera give a count of 2.
  if (std::find(list.begin(), list.end(), record) == list.end()) {
    list.push_back(record);
    record->Reference();
  }
}

void CaptureScreen::UnRegister(QualityFeatureUnitBase* unit) {
  if (!unit) return;
  auto refs = mCommandBuffersRefs.find(unit->GetInstanceID());
  if (refs == mCommandBuffersRefs.end()) return;
  for (const Record& record : refs->second) {
    if (!record->Release()) continue;
    // Searched by record, not by key: the camera may be gone already, and its instance id with it.
    for (auto at = mCommandBuffers.begin(); at != mCommandBuffers.end(); ++at) {
      if (at->second != record) continue;
      // The camera lets go of the buffer first, so it never holds one that has been disposed.
      if (engine::Camera* cam = record->CBCamera.Get())
        cam->RemoveCommandBuffer(CaptureScreenType, record->Buffer);
      record->Buffer->Clear();
      record->Buffer->Dispose();
      mCommandBuffers.erase(at);
      break;
    }
  }
  // Erased last, since the loop above walks the list stored in this entry.
  mCommandBuffersRefs.erase(refs);
}

// Cameras are not touched and references are not released, so this fits when the cameras
// themselves go away. A unit that unregisters afterwards finds no entry and returns.
void CaptureScreen::Clear() {
  mCommandBuffers.clear();
  mCommandBuffersRefs.clear();
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kQualityComponentsRegistered = (RegisterQualityComponents(), true);
}  // namespace

}  // namespace Korvane::Quality::Runtime
