/*
 * Draws a planar reflection for each camera that is about to draw the mirror's renderer, and hands
 * the result to that renderer's materials. The renderer's will-render event starts everything:
 * OnWillRenderObject checks that a reflection is possible, prepares the texture and the hidden
 * camera, renders, then assigns the texture. One static flag is shared by all mirrors and stops
 * the event from nesting while a reflection camera renders. The texture is shared by all viewers
 * of one mirror, while reflection cameras are kept per viewer and dropped once that viewer is
 * gone.
 */
#include "render/effects/planar_mirror.h"

#include <vector>

#include "core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/quality_settings.h"
#include "render/effects/planar_reflection.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(ZerEZ_Mirror);

namespace {

constexpr std::string_view kRefProperty = "_Ref";

// Leaves the shared flags as they were found, whatever path the render takes.
class ReflectionScope {
 public:
  // Holds the flag by reference, so it changes the caller's variable itself. The light count is
  // read before it is zeroed, because the destructor puts that value back.
  ReflectionScope(bool& inside, bool disableLights) : mInside(inside) {
    mInside = true;
    if (disableLights) {
      mLights = engine::QualitySettings::pixelLightCount();
      mRestoreLights = true;
      engine::QualitySettings::set_pixelLightCount(0);
    }
  }
  // Culling is reset here only if it is still inverted, which is the case when the scope is left
  // before OnWillRenderObject reaches its own reset.
  ~ReflectionScope() {
    if (engine::GL::invertCulling()) engine::GL::set_invertCulling(false);
    if (mRestoreLights) engine::QualitySettings::set_pixelLightCount(mLights);
    mInside = false;
  }
  // A copy would restore the flags a second time, possibly while a render is still running.
  ReflectionScope(const ReflectionScope&) = delete;
  ReflectionScope& operator=(const ReflectionScope&) = delete;

 private:
  bool& mInside;
  int mLights = 0;
  bool mRestoreLights = false;
};

}  // namespace

ZerEZ_Mirror::ZerEZ_Mirror() = default;
ZerEZ_Mirror::~ZerEZ_Mirror() = default;

void ZerEZ_Mirror::Awake() {
  mRenderer = gameObject()->GetComponent<engine::Renderer>();
  // The callback captures this, so OnDestroy has to detach it. It stays attached while the
  // component is disabled; OnWillRenderObject filters those calls out.
  mWillRender.Attach(mRenderer, &engine::Renderer::willRenderObject,
                     std::function<void(engine::Camera&)>(
                         [this](engine::Camera& camera) { OnWillRenderObject(camera); }));
}

engine::Handle<engine::Camera> ZerEZ_Mirror::ReflectionCamera(const engine::Camera& viewer) const {
  // Uses find rather than operator[], so that asking about an unknown camera adds no entry.
  auto at = m_ReflectionCameras.find(viewer.GetInstanceID());
  return at == m_ReflectionCameras.end() ? engine::Handle<engine::Camera>() : at->second.reflection;
}

void ZerEZ_Mirror::OnWillRenderObject(engine::Camera& current) {
  if (!isActiveAndEnabled()) return;
  engine::Renderer* renderer = mRenderer.Get();
  if (!renderer || !renderer->sharedMaterial() || !renderer->enabled()) return;
  // The reflection camera's own render raises this event for the mirrors it sees, this one
  // included. Those calls end here.
  if (s_InsideRendering) return;
  if (m_TextureSize < 1) {
    // Warns once per bad size: 0 on two frames logs once, and a change from 0 to -1 logs again.
    if (mLoggedSize != m_TextureSize)
      Log::w("ZerEZ_Mirror \"" + name() + "\": texture size " + std::to_string(m_TextureSize) +
             " gives no reflection");
    mLoggedSize = m_TextureSize;
    return;
  }
  // 1 is never a rejected size, so storing it makes the next bad size log again.
  mLoggedSize = 1;

  const engine::Vector3 eye = current.transform().position();
  const engine::Vector3 pos = transform().position();
  const engine::Vector3 normal = m_IsFlatMirror ? transform().up() : (pos - eye).normalized();
  // A camera standing in the mirror's own centre has no direction to face.
  if (normal.sqrMagnitude() == 0.0f) return;

  // Opened only after the early exits above; from here on each return is undone by the destructor.
  ReflectionScope scope(s_InsideRendering, m_DisablePixelLights);
  DropGoneViewers();
  engine::Handle<engine::Camera> reflectionHandle = CreateMirrorObjects(current);
  engine::Camera* reflection = reflectionHandle.Get();
  if (!reflection) return;
  UpdateCameraModes(current, *reflection);

  const engine::Vector4 plane = PlanarReflection::Plane(normal, pos, m_ClipPlaneOffset);
  const engine::Matrix4x4 r = PlanarReflection::ReflectionMatrix(plane);
  // With normal (0, 1, 0), the mirror at the origin and offset 0.07, the plane is y = 0.07, so an
  // eye at y = 5 lands at y = -4.86.
  const engine::Vector3 reflectedEye = r.MultiplyPoint(eye);
  // Reading right to left, a world point is mirrored first and then taken into the viewer's view
  // space. This must be set before the clip plane is computed, which reads it back.
  reflection->set_worldToCameraMatrix(current.worldToCameraMatrix() * r);

  const engine::Vector4 clip = PlanarReflection::CameraSpacePlane(
      reflection->worldToCameraMatrix(), pos, normal, 1.0f, m_ClipPlaneOffset);
  engine::Matrix4x4 projection = current.projectionMatrix();
  if (PlanarReflection::MakeOblique(projection, clip)) {
    mObliqueLogged = false;
  } else if (!mObliqueLogged) {
    Log::w("ZerEZ_Mirror \"" + name() +
           "\": the clip plane gives no oblique projection; the camera's own is used");
    mObliqueLogged = true;
  }
  reflection->set_projectionMatrix(projection);

  // Clears bit 4 whatever the caller chose: -1 becomes ~0x10.
  reflection->cullingMask = m_ReflectLayers & ~kAlwaysLeftOutLayers;
  reflection->set_targetTexture(m_ReflectionTexture);

  // Mirroring reverses the winding of triangles, so without this the front faces would be culled
  // instead of the back faces.
  engine::GL::set_invertCulling(true);
  engine::Transform& placed = reflection->transform();
  placed.set_position(reflectedEye);
  const engine::Vector3 euler = current.transform().eulerAngles();
  // Pitch is dropped and yaw and roll are kept. The view itself comes from the matrix set above,
  // not from these angles.
  placed.set_eulerAngles({0.0f, euler.y, euler.z});
  reflection->Render();
  // The render may have destroyed the camera, so its handle is checked before the transform is
  // touched again.
  if (reflectionHandle) placed.set_position(eye);
  engine::GL::set_invertCulling(false);

  // The renderer is looked up again, since the pointer taken before the render may no longer be
  // valid.
  if (engine::Renderer* still = mRenderer.Get()) {
    for (const auto& material : still->sharedMaterials()) {
      engine::Material* m = material.Get();
      if (m && m->HasProperty(kRefProperty))
        engine::SetMaterialTexture(*m, kRefProperty, m_ReflectionTexture);
    }
  }
}

engine::Handle<engine::Camera> ZerEZ_Mirror::CreateMirrorObjects(engine::Camera& current) {
  // Remade when there is none, when it was destroyed elsewhere, or when the size changed since the
  // last one was made.
  if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
    if (m_ReflectionTexture) engine::Object::DestroyImmediate(m_ReflectionTexture);
    m_ReflectionTexture = engine::RenderTexture::New(m_TextureSize, m_TextureSize, 16);
    if (engine::RenderTexture* rt = m_ReflectionTexture.Get()) {
      rt->set_name("__MirrorReflection" + std::to_string(GetInstanceID()));
      rt->isPowerOfTwo = true;
      rt->set_hideFlags(engine::kDontSave);
    }
    m_OldReflectionTextureSize = m_TextureSize;
  }

  // Inserts an empty entry for a new viewer. The reference stays valid below, as std::map does not
  // move its elements.
  Entry& entry = m_ReflectionCameras[current.GetInstanceID()];
  entry.viewer = engine::Handle<engine::Camera>(&current);
  if (entry.reflection) return entry.reflection;
  auto go =
      engine::GameObject::Create("ZerEZ_Mirror Refl Camera id" + std::to_string(GetInstanceID()) +
                                 " for " + std::to_string(current.GetInstanceID()));
  auto camera = go->AddComponent<engine::Camera>();
  go->AddComponent<engine::Skybox>();
  // Kept disabled so that it renders only through the explicit Render call in OnWillRenderObject.
  camera->set_enabled(false);
  go->transform().set_position(transform().position());
  go->transform().set_rotation(transform().rotation());
  go->AddComponent<engine::FlareLayer>();
  go->set_hideFlags(engine::kHideAndDontSave);
  entry.reflection = camera;
  return camera;
}

// Runs before each reflection render, so changes to the viewer's settings carry over. The
// matrices, culling mask and target are not copied here; OnWillRenderObject sets those afterwards.
void ZerEZ_Mirror::UpdateCameraModes(const engine::Camera& src, engine::Camera& dest) const {
  dest.clearFlags = src.clearFlags;
  dest.backgroundColor = src.backgroundColor;
  if (src.clearFlags == engine::CameraClearFlags::Skybox) {
    auto sky = src.gameObject()->GetComponent<engine::Skybox>();
    auto mysky = dest.gameObject()->GetComponent<engine::Skybox>();
    if (engine::Skybox* mine = mysky.Get()) {
      // Without a sky material on the viewer, the reflection's own skybox is switched off, so a
      // material from an earlier frame does not linger.
      if (!sky || !sky->material) {
        mine->set_enabled(false);
      } else {
        mine->set_enabled(true);
        mine->material = sky->material;
      }
    }
  }
  dest.set_farClipPlane(src.farClipPlane());
  dest.set_nearClipPlane(src.nearClipPlane());
  dest.set_orthographic(src.orthographic());
  dest.set_fieldOfView(src.fieldOfView());
  dest.set_aspect(src.aspect());
  dest.set_orthographicSize(src.orthographicSize());
  dest.renderingPath = src.renderingPath;
}

void ZerEZ_Mirror::DropGoneViewers() {
  // A viewing camera that was destroyed takes its reflection camera along.
  for (auto at = m_ReflectionCameras.begin(); at != m_ReflectionCameras.end();) {
    if (at->second.viewer) {
      ++at;
      continue;
    }
    if (engine::Camera* reflection = at->second.reflection.Get())
      engine::Object::DestroyImmediate(reflection->gameObject());
    // erase returns the next entry, which is why the loop header does not advance.
    at = m_ReflectionCameras.erase(at);
  }
}

// Can run twice in a row: OnDisable and OnDestroy both call it, and the second call finds a null
// handle and an empty map. After a mere disable, the next accepted will-render event builds
// everything again.
void ZerEZ_Mirror::Release() {
  if (m_ReflectionTexture) engine::Object::DestroyImmediate(m_ReflectionTexture);
  m_ReflectionTexture = {};
  m_OldReflectionTextureSize = 0;
  for (auto& [id, entry] : m_ReflectionCameras)
    if (engine::Camera* reflection = entry.reflection.Get())
      engine::Object::DestroyImmediate(reflection->gameObject());
  m_ReflectionCameras.clear();
}

void ZerEZ_Mirror::OnDisable() { Release(); }

void ZerEZ_Mirror::OnDestroy() {
  Release();
  mWillRender.Detach();
}

}  // namespace Korvane
