/*
 * Draws a mirrored view of the main camera into a texture for a flat water material, and registers
 * for a screen capture when refraction is on. Setting the quality level comes first, since it
 * picks up the material and its flags; after that the renderer's will-render event drives the
 * drawing. Each viewer gets a hidden camera and a target, which are released when the effect goes
 * off, the water leaves the view or the viewer is destroyed. The camera and matrix maps are keyed
 * by the viewer's id but the target map by the reflection camera's, so their entries have to be
 * dropped together.
 */
#include "render/quality/water.h"

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"
#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "render/effects/planar_reflection.h"
#include "render/quality/quality_units.h"
#include "worldmap/camera_manager.h"

namespace Korvane::Quality::Runtime {
namespace {

struct WaterIds {
  int lightDir = engine::PropertyToID("_LightDir");
  int lightColor = engine::PropertyToID("_LightColor");
  int runtimeReflectionEnable = engine::PropertyToID("_RuntimeReflectionEnable");
  int runtimeReflectionTex = engine::PropertyToID("_RuntimeReflectionTex");
  int staticReflectionEnable = engine::PropertyToID("_StaticReflectionEnable");
  int runtimeRefractionEnable = engine::PropertyToID("_RuntimeRefractionEnable");
};

// The ids are built on the first call, not during static initialisation, and shared by all water
// units from then on.
const WaterIds& Ids() {
  static const WaterIds ids;
  return ids;
}

// Only exactly 1 counts as on: a material value of 0.5 or 2 reads as off.
bool FlagOn(const engine::Material& m, int id) {
  return engine::GetMaterialFloat(m, id, 0.0f) == 1.0f;
}

// Layer indices are looked up once; the check on the name keeps a cached
// index from outliving a project whose layers were named anew.
int m_WaterLayer = -1;
// Unlike the index above this is a bit mask, so 0 and not -1 marks it as not found: layer 11 is
// stored as 2048.
int m_ReflectionLayer = 0;

}  // namespace

// ---- shadows off for the reflection ----

WaterDisableShadow::WaterDisableShadow() = default;
WaterDisableShadow::~WaterDisableShadow() = default;

// The two hooks work as a pair around each render of this camera. The setting is saved anew every
// time, so a change made between two renders is kept, and mSaved tells the second hook whether
// there is anything to put back.
void WaterDisableShadow::Awake() {
  auto camera = gameObject()->GetComponent<engine::Camera>();
  mPreRender.Attach(camera, &engine::Camera::preRenderCallbacks,
                    std::function<void(engine::Camera&)>([this](engine::Camera&) {
                      if (!isActiveAndEnabled()) return;
                      mQuality = engine::QualitySettings::shadows();
                      mSaved = true;
                      engine::QualitySettings::set_shadows(engine::ShadowQuality::Disable);
                    }));
  mPostRender.Attach(camera, &engine::Camera::postRenderCallbacks,
                     std::function<void(engine::Camera&)>([this](engine::Camera&) {
                       // Without this check a component disabled before the render would write
                       // mQuality's initial All over the real setting. Being disabled between the
                       // two hooks does not matter, as the restore looks only at mSaved.
                       if (!mSaved) return;
                       mSaved = false;
                       engine::QualitySettings::set_shadows(mQuality);
                     }));
}

void WaterDisableShadow::OnDestroy() {
  mPreRender.Detach();
  mPostRender.Detach();
}

// ---- the water ----

int Water::WaterLayer() {
  // A stale index is dropped and looked up again within the same call. A project without the layer
  // stays at -1, so the lookup is repeated on each call and finds the layer once it is named.
  if (m_WaterLayer >= 0 && engine::LayerMask::LayerToName(m_WaterLayer) != "Water")
    m_WaterLayer = -1;
  if (m_WaterLayer == -1) m_WaterLayer = engine::LayerMask::NameToLayer("Water");
  return m_WaterLayer;
}

int Water::ReflectionLayer() {
  if (m_ReflectionLayer != 0 && engine::LayerMask::GetMask({"Reflection"}) != m_ReflectionLayer)
    m_ReflectionLayer = 0;
  if (m_ReflectionLayer == 0) m_ReflectionLayer = engine::LayerMask::GetMask({"Reflection"});
  return m_ReflectionLayer;
}

Water::Water() = default;
Water::~Water() = default;

// The renderer is looked up only here, so it must be on the object before the water wakes.
void Water::OnAwake() {
  mRenderer = gameObject()->GetComponent<engine::MeshRenderer>();
  mWillRender.Attach(
      engine::Handle<engine::Renderer>(mRenderer), &engine::Renderer::willRenderObject,
      std::function<void(engine::Camera&)>([this](engine::Camera&) { OnWillRenderObject(); }));
  mInvisible.Attach(engine::Handle<engine::Renderer>(mRenderer), &engine::Renderer::becameInvisible,
                    std::function<void()>([this] { Clear(); }));
}

void Water::Start() {
  auto go = gameObject();
  const int layer = WaterLayer();
  if (layer < 0) {
    // Putting the object on layer -1 is no layer at all: it keeps its own.
    Log::e("Water \"" + name() + "\": the project has no layer \"Water\"; it stays on layer " +
           std::to_string(go->layer()));
    return;
  }
  if (go->layer() != layer) go->set_layer(layer);
}

void Water::OnDestroy() {
  QualityFeatureUnitBase::OnDestroy();
  // Both hooks hold lambdas that capture this, so they must not outlive the unit.
  mWillRender.Detach();
  mInvisible.Detach();
}

// For whole levels "> 1" is the same threshold as the ">= 2" in RefractionOn: level 2 allows both
// effects, level 1 neither.
bool Water::ReflectionOn() const {
  return m_Material && QualityLevel() > 1 && m_RuntimeReflectionEnable;
}

bool Water::RefractionOn() const {
  return engine::SystemInfo::Get().graphicsDeviceType != "Metal" && m_Material &&
         QualityLevel() >= 2 && m_RuntimeRefractionEnable;
}

// The order matters: the base call comes first, PrepareMaterial then refreshes the flags, and
// clearRT(false, false) releases whatever ReflectionOn and RefractionOn now deny. Going from 2 to
// 1 releases both.
void Water::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  PrepareMaterial();
  clearRT(false, false);
}

// The material and its three flags are read once and kept while the material lives, so a flag
// edited later goes unnoticed. The light part runs on every level change, and only then.
void Water::PrepareMaterial() {
  if (!m_Material) {
    m_RuntimeReflectionEnable = m_RuntimeRefractionEnable = m_StaticReflectionEnable = false;
    engine::MeshRenderer* renderer = mRenderer.Get();
    if (!renderer || !renderer->sharedMaterial()) return;
    engine::Handle<engine::Material> material =
        engine::Application::isPlaying() ? renderer->material() : renderer->sharedMaterial();
    // Leaving before m_Material is set keeps a material with another shader untouched: no light
    // values, no texture, and both effects stay off.
    if (!material || material->shaderName() != WaterShaderName) return;
    m_Material = material;
    const WaterIds& ids = Ids();
    m_RuntimeReflectionEnable = FlagOn(*material, ids.runtimeReflectionEnable);
    m_RuntimeRefractionEnable = FlagOn(*material, ids.runtimeRefractionEnable);
    m_StaticReflectionEnable = FlagOn(*material, ids.staticReflectionEnable);
  }
  if (!Light) {
    if (auto go = engine::GameObject::Find(LightName)) Light = go->GetComponent<engine::Light>();
  }
  engine::Light* light = Light.Get();
  if (!light) return;
  const engine::Vector3 forward = light->transform().forward();
  // Negated so that the vector points towards the light: a light shining down, (0, -1, 0), is
  // stored as (0, 1, 0, 0).
  engine::SetMaterialVector(*m_Material, Ids().lightDir,
                            engine::Vector4(-forward.x, -forward.y, -forward.z, 0));
  const engine::Color c = light->color;
  engine::SetMaterialVector(*m_Material, Ids().lightColor, engine::Vector4(c.r, c.g, c.b, c.a));
}

// The camera that raised the event is ignored; both effects serve the main camera. Registration is
// repeated on every call.
void Water::OnWillRenderObject() {
  if (!isActiveAndEnabled() || !m_Material) return;
  if (ReflectionOn()) DrawReflection();
  if (RefractionOn()) CaptureScreen::Instance().Register(this, CameraManager::Instance().Main());
}

void Water::DrawReflection() {
  engine::Handle<engine::Camera> main = CameraManager::Instance().Main();
  if (!main) return;
  DropGoneViewers();
  engine::Handle<engine::Camera> reflectionHandle = GetReflectionCamera(*main);
  engine::Camera* reflection = reflectionHandle.Get();
  // Empty means the main camera has not moved since the last reflection, so the texture bound then
  // stays in use.
  if (!reflection) return;
  engine::Handle<engine::RenderTexture> target = GetReflectionRT(*reflection);
  if (!target) return;
  reflection->set_targetTexture(target);
  // A mirrored view reverses the winding of triangles, so front faces would be culled without
  // this. The switch is global and has to be set back right after the render.
  engine::GL::set_invertCulling(true);
  if (!reflection->orthographic()) reflection->Render();
  engine::GL::set_invertCulling(false);
  if (engine::Material* material = m_Material.Get())
    engine::SetMaterialTexture(*material, Ids().runtimeReflectionTex, target);
}

engine::Handle<engine::Camera> Water::GetReflectionCamera(engine::Camera& viewer) {
  const int key = viewer.GetInstanceID();
  const engine::Matrix4x4 current = viewer.cameraToWorldMatrix();
  auto stored = mReflectionCameraMatrixDic.find(key);
  if (stored != mReflectionCameraMatrixDic.end()) {
    // m_Dirty belongs to the whole water, not to one viewer, and nothing sets it back to false.
    // After the first move this early return is never taken again, even after clearRT.
    if (!m_Dirty && stored->second == current) return {};
    m_Dirty = true;
    stored->second = current;
  } else {
    mReflectionCameraMatrixDic.emplace(key, current);
  }

  Viewer& entry = mReflectionCameraDic[key];
  entry.viewer = engine::Handle<engine::Camera>(&viewer);
  if (!entry.reflection) {
    auto go = engine::GameObject::Create("_RefrectionCamera_" + viewer.name());
    go->set_hideFlags(engine::kHideAndDontSave);
    auto camera = go->AddComponent<engine::Camera>();
    // Kept disabled so that it renders only when DrawReflection calls Render. The settings below
    // are copied once, at creation; later projection changes arrive through the matrix set further
    // down.
    camera->set_enabled(false);
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor =
        m_StaticReflectionEnable ? engine::Color::white : engine::Color::black;
    camera->set_farClipPlane(viewer.farClipPlane());
    camera->set_nearClipPlane(viewer.nearClipPlane());
    camera->set_orthographic(viewer.orthographic());
    camera->set_fieldOfView(viewer.fieldOfView());
    camera->set_aspect(viewer.aspect());
    camera->set_orthographicSize(viewer.orthographicSize());
    const int water = WaterLayer();
    // Taking the water's own layer out keeps the water from appearing in its own reflection. The
    // test for -1 is needed because a shift by a negative count is undefined.
    camera->cullingMask = ReflectionLayer() & ~(water >= 0 ? 1 << water : 0);
    // Added after the camera, because its Awake looks the camera up on the same object.
    go->AddComponent<WaterDisableShadow>();
    entry.reflection = camera;
  }
  engine::Camera* reflection = entry.reflection.Get();

  const engine::Vector3 normal(0, 1, 0);
  const engine::Vector3 pos = transform().position();
  // With the water at height 0 and an offset of 0.07, the mirror plane lies at 0.07, so an eye at
  // height 10 is reflected to 2 * 0.07 - 10 = -9.86.
  const engine::Vector4 plane = PlanarReflection::Plane(normal, pos, ClipPlaneOffset);
  const engine::Matrix4x4 r = PlanarReflection::ReflectionMatrix(plane);
  const engine::Vector3 eye = viewer.transform().position();
  const engine::Vector3 newPosition = r.MultiplyPoint(eye);
  // Read right to left: the world is mirrored first, then seen through the viewer's matrix. It
  // must be set before the clip plane is worked out, which reads it back.
  reflection->set_worldToCameraMatrix(viewer.worldToCameraMatrix() * r);
  const engine::Vector4 clip = PlanarReflection::CameraSpacePlane(
      reflection->worldToCameraMatrix(), pos, normal, 1.0f, ClipPlaneOffset);
  engine::Matrix4x4 projection = viewer.projectionMatrix();
  // On failure the viewer's projection is used as it stands. The warning comes once per run of
  // failures, since a success rearms it.
  if (PlanarReflection::MakeOblique(projection, clip)) {
    mObliqueLogged = false;
  } else if (!mObliqueLogged) {
    Log::w("Water \"" + name() +
           "\": the clip plane gives no oblique projection; the camera's own is used");
    mObliqueLogged = true;
  }
  reflection->set_projectionMatrix(projection);
  reflection->transform().set_eulerAngles(viewer.transform().eulerAngles());
  reflection->transform().set_position(newPosition);
  return entry.reflection;
}

engine::Handle<engine::RenderTexture> Water::GetReflectionRT(engine::Camera& reflection) {
  auto at = mReflectionRTDic.find(reflection.GetInstanceID());
  if (at != mReflectionRTDic.end() && at->second) return at->second;
  const int width = reflection.pixelWidth() >> TextureSizeOffset;
  const int height = reflection.pixelHeight() >> TextureSizeOffset;
  // Halving turns a one-pixel side into 0, which cannot be a texture size. The flag limits the
  // warning to one until a usable size comes along.
  if (width < 1 || height < 1) {
    if (!mSizeLogged)
      Log::w("Water \"" + name() + "\": a " + std::to_string(reflection.pixelWidth()) + " x " +
             std::to_string(reflection.pixelHeight()) + " view gives no reflection target");
    mSizeLogged = true;
    return {};
  }
  mSizeLogged = false;
  engine::RenderTextureDescriptor desc(width, height, engine::RenderTextureFormat::ARGB32, 24);
  desc.msaaSamples = 1;
  desc.useMipMap = false;
  auto rt = engine::Object::Create<engine::RenderTexture>(desc);
  rt->set_name(reflection.name() + " Water_Reflection");
  rt->set_hideFlags(engine::kHideAndDontSave);
  rt->Create();
  mReflectionRTDic[reflection.GetInstanceID()] = rt;
  return rt;
}

void Water::DropGoneViewers() {
  // A viewing camera that was destroyed takes its reflection camera and
  // target along.
  for (auto at = mReflectionCameraDic.begin(); at != mReflectionCameraDic.end();) {
    if (at->second.viewer) {
      ++at;
      continue;
    }
    if (engine::Camera* reflection = at->second.reflection.Get()) {
      // The target is found through the reflection camera's id, so it must be released before that
      // camera's object is destroyed.
      auto rt = mReflectionRTDic.find(reflection->GetInstanceID());
      if (rt != mReflectionRTDic.end()) {
        engine::Object::DestroyImmediate(rt->second);
        mReflectionRTDic.erase(rt);
      }
      engine::Object::DestroyImmediate(reflection->gameObject());
    }
    // The key is read before the erase below, which invalidates the iterator; erase then hands
    // back the next entry.
    mReflectionCameraMatrixDic.erase(at->first);
    at = mReflectionCameraDic.erase(at);
  }
}

void Water::clearRT(bool forceClearReflection, bool forceClearRefraction) {
  if (forceClearReflection || !ReflectionOn()) {
    for (auto& [id, rt] : mReflectionRTDic) engine::Object::DestroyImmediate(rt);
    mReflectionRTDic.clear();
    for (auto& [id, entry] : mReflectionCameraDic)
      if (engine::Camera* reflection = entry.reflection.Get())
        engine::Object::DestroyImmediate(reflection->gameObject());
    mReflectionCameraDic.clear();
    // The stored matrices must go with the cameras. If one stayed, a viewer back at the same spot
    // would count as unmoved and get no new reflection.
    mReflectionCameraMatrixDic.clear();
  }
  if (forceClearRefraction || !RefractionOn()) CaptureScreen::Instance().UnRegister(this);
}

// Also runs when the renderer becomes invisible. The material is kept, so the next will-render
// call can build everything again.
void Water::Clear() { clearRT(true, true); }

// Uses find because operator[] would add an empty entry for an unknown viewer and raise
// ReflectionCameraCount.
engine::Handle<engine::Camera> Water::ReflectionCamera(const engine::Camera& viewer) const {
  auto at = mReflectionCameraDic.find(viewer.GetInstanceID());
  return at == mReflectionCameraDic.end() ? engine::Handle<engine::Camera>()
                                          : at->second.reflection;
}

engine::Handle<engine::RenderTexture> Water::ReflectionTarget(
    const engine::Camera& reflection) const {
  auto at = mReflectionRTDic.find(reflection.GetInstanceID());
  return at == mReflectionRTDic.end() ? engine::Handle<engine::RenderTexture>() : at->second;
}

namespace {
// Set on the water object: its light (a path below it; empty means the
// object named "Water Light") and the clip plane's offset.
[[maybe_unused]] const bool kWaterFields = [] {
  // Runs during static initialisation, and the bool exists only to trigger it. The names are the
  // keys that content uses, so renaming one breaks templates that set it.
  engine::FieldTable<Water>()
      .Field("Light", &Water::Light)
      .Field("ClipPlaneOffset", &Water::ClipPlaneOffset)
      .Register();
  return true;
}();
}  // namespace

}  // namespace Korvane::Quality::Runtime
