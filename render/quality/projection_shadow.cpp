/*
 * Draws shadow casters into a texture with a hidden orthographic camera that looks along the main
 * light, and casts that texture back onto the scene with a projector. EnableStep builds or reuses
 * the texture, camera, material and projector for the current quality level, and switches the unit
 * off if a shader or the light is missing. LateUpdate then refits the camera to the visible map
 * area once the unit has moved far enough, and the projector copies the camera's pose and size.
 * Disabling frees the texture and material but parks camera and projector for the next enable;
 * destruction removes those as well.
 */
#include "render/quality/projection_shadow.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "assets/shader_helper.h"
#include "engine/graphics/graphics.h"
#include "worldmap/camera_manager.h"
#include "worldmap/quad_tree_manager.h"

namespace Korvane::Quality::Runtime {
namespace {

// False as soon as one component is NaN or infinite.
bool Finite(engine::Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Takes the first supported format in the listed order, so the single-channel R8 wins wherever it
// exists; Default is the last resort.
engine::RenderTextureFormat ShadowFormat() {
  using F = engine::RenderTextureFormat;
  for (F format : {F::R8, F::RGB565, F::ARGB4444})
    if (engine::Graphics::SupportsRenderTextureFormat(format)) return format;
  return F::Default;
}

// Objects with these flags are not cleaned up along with the scene, so Clear and OnDestroy have to
// destroy them explicitly.
void Hide(engine::Object& o) { o.set_hideFlags(engine::kHideAndDontSave); }

}  // namespace

int ProjectionShadow::COLOR_PROPERTY() {
  static const int id = engine::PropertyToID("_Color");
  return id;
}

ProjectionShadow::ProjectionShadow() = default;
ProjectionShadow::~ProjectionShadow() = default;

int ProjectionShadow::TargetSize(int level) {
  if (level == 1) return 1024;
  // The configuration gives this unit levels up to 2; anything above keeps
  // the best target rather than a useless one.
  return level >= 2 ? 2048 : 0;
}

// Switches the unit with the level and makes sure EnableStep runs once. Turning a disabled unit on
// runs it through OnEnable, which clears mDirty. A change from 1 to 2 finds the unit already
// enabled and gets no such callback, so mDirty is still set and the step is called here, replacing
// the 1024 target with a 2048 one.
void ProjectionShadow::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  // Has to be set before set_enabled, because the OnEnable that may run inside that call clears
  // it.
  mDirty = true;
  set_enabled(level > 0);
  if (enabled() && mDirty)
    EnableStep();
  else
    mDirty = false;
}

void ProjectionShadow::OnEnable() { EnableStep(); }

// Looks the light up by its path through the engine first, then by walking this object's own tree.
// Gives an empty handle when neither way leads to a light.
engine::Handle<engine::Light> ProjectionShadow::NamedLight() {
  if (auto go = engine::GameObject::Find(MainLightPath))
    if (auto light = go->GetComponent<engine::Light>()) return light;
  // A tree that is being activated has objects that are not active yet: a
  // path from this object's root ("World(Clone)/Sun") is followed through it.
  const std::string_view path = MainLightPath;
  // For "World(Clone)/Sun" the first name is "World(Clone)" and the rest, "Sun", is searched below
  // the root. A path without a slash means the root itself.
  const std::size_t slash = path.find('/');
  engine::Transform* root = &transform();
  while (root->parent() != nullptr) root = root->parent();
  // A template's root is given its "(Clone)" name only once its tree is
  // awake, so while it wakes the path's first name may carry it already.
  const std::string& rootName = root->gameObject()->name();
  const std::string_view first = path.substr(0, slash);
  // A root still called "World" matches the path's "World(Clone)" through the second comparison.
  if (first != rootName && first != rootName + "(Clone)") return {};
  engine::Transform* found = slash == std::string_view::npos ? root : root->Find(path.substr(slash + 1));
  if (found == nullptr) return {};
  return found->gameObject()->GetComponent<engine::Light>();
}

// Brings all parts into a working state and can be called again at any time: whatever still exists
// is kept and only rewired. The order matters, as the camera needs the texture, the material needs
// the texture, and the projector needs the camera's clip planes and the material.
bool ProjectionShadow::EnableStep() {
  using Asset::Runtime::ShaderHelper;
  if (!m_ReplaceShader) m_ReplaceShader = ShaderHelper::Find(ReplaceShaderName);
  if (!m_ProjectorShader) m_ProjectorShader = ShaderHelper::Find(ProjectorShaderName);
  if (!MainLight && !MainLightPath.empty()) MainLight = NamedLight();
  // Without these three nothing can be drawn, so the unit turns itself off before creating
  // anything. Handles found so far are kept, and the next enable looks only for the missing ones.
  if (!m_ReplaceShader || !m_ProjectorShader || !MainLight) {
    set_enabled(false);
    return false;
  }

  const int size = TargetSize(QualityLevel());
  if (mProjectionRT && mProjectionRT->width() != size) {
    // The camera lets go of the old target before it is destroyed, so it never holds a dead
    // texture.
    if (engine::Camera* camera = mProjectionCamera.Get()) camera->set_targetTexture({});
    engine::Object::DestroyImmediate(mProjectionRT);
    mProjectionRT = {};
  }
  if (!mProjectionRT) {
    engine::RenderTextureDescriptor desc(size, size, ShadowFormat(), 0);
    desc.msaaSamples = 1;
    desc.useMipMap = false;
    auto rt = engine::Object::Create<engine::RenderTexture>(desc);
    rt->wrapMode = engine::TextureWrapMode::Repeat;
    rt->set_name("Projector Shadowmap");
    Hide(*rt);
    mProjectionRT = rt;
  }

  if (!mProjectionCamera) {
    auto go = engine::GameObject::Create("ShadowCamera");
    Hide(*go);
    auto camera = go->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    // Clears to all zero, so texels that no caster covers stay empty.
    camera->backgroundColor = engine::Color(0, 0, 0, 0);
    camera->set_enabled(true);
    camera->set_orthographic(true);
    // With a replacement shader, objects are drawn by the subshader whose value for this tag
    // matches their own; objects without a match are not drawn.
    camera->SetReplacementShader(m_ReplaceShader, ReplaceShaderTag);
    camera->cullingMask = ProjectionLayer;
    // The clip planes are copied once, at creation; without a main camera the new camera keeps its
    // defaults.
    if (auto main = CameraManager::Instance().Main()) {
      camera->set_nearClipPlane(main->nearClipPlane());
      camera->set_farClipPlane(main->farClipPlane());
    }
    mProjectionCamera = camera;
  }
  // Done on each run, not just at creation: a parked camera comes back without a target, and a
  // level change brings a new texture.
  mProjectionCamera->set_targetTexture(mProjectionRT);
  mProjectionCamera->gameObject()->SetActive(true);
  // The direction is read here only; SyncProjectionCamera moves the camera but does not turn it.
  mProjectionCamera->transform().set_rotation(MainLight->transform().rotation());

  if (!mProjectionMat) {
    auto material = engine::Object::Create<engine::Material>(std::string(ProjectorShaderName));
    material->set_shaderName(m_ProjectorShader->name());
    Hide(*material);
    mProjectionMat = material;
  }
  // The material can outlive the texture across a level change, so the texture is bound again each
  // time.
  engine::SetMaterialTexture(*mProjectionMat, engine::kMainTexture, mProjectionRT);
  engine::SetMaterialColor(*mProjectionMat, COLOR_PROPERTY(), ShadowColor);

  if (!mProjector) {
    auto go = engine::GameObject::Create("ShadowProjector");
    Hide(*go);
    // Stays inactive until its material is assigned below.
    go->SetActive(false);
    auto projector = go->AddComponent<engine::Projector>();
    projector->ignoreLayers = IgnoreLayers;
    projector->orthographic = true;
    projector->nearClipPlane = mProjectionCamera->nearClipPlane();
    projector->farClipPlane = mProjectionCamera->farClipPlane();
    mProjector = projector;
  }
  mProjector->material = mProjectionMat;
  mProjector->gameObject()->SetActive(true);

  mDirty = false;
  return true;
}

void ProjectionShadow::LateUpdate() {
  const engine::Vector3 position = transform().position();
  // Zero means that no sync has happened since the last Clear.
  const bool never = mOldPosition == engine::Vector3::zero;
  // Any change in height refits at once, whereas sideways movement has to reach mSyncDistance
  // first.
  if (never || position.y != mOldPosition.y ||
      engine::Vector3::Distance(mOldPosition, position) >= mSyncDistance) {
    SyncProjectionCamera();
  }
}

// Fits camera and projector to the visible map area. Each early return leaves mOldPosition and
// mSyncDistance as they were, so LateUpdate tries again in the next frame.
void ProjectionShadow::SyncProjectionCamera() {
  engine::Camera* camera = mProjectionCamera.Get();
  engine::Light* light = MainLight.Get();
  if (!camera || !light) return;
  auto& index = QuadTreeManager::Instance();
  const engine::Vector3 center = index.CameraVisualAreaCenter();
  // No map plane yet, or a view that does not meet it: try again next frame.
  if (center == engine::Vector3::zero || !Finite(center)) return;
  // The Y values of the quad are world z, as the corners below show.
  const Quad area = index.CameraVisualArea();
  const float width = area.MaxX - area.MinX;
  const float depth = area.MaxY - area.MinY;
  // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
  if (!(width > 0.0f) || !(depth > 0.0f) || !std::isfinite(width) || !std::isfinite(depth)) return;

  const engine::Vector3 position = transform().position();
  engine::Transform& placed = camera->transform();
  // Steps back from the centre against the light by the unit's distance to it: 100 units away puts
  // the camera 100 units up the light's ray, with the centre on its axis.
  placed.set_position(center -
                      light->transform().forward() * engine::Vector3::Distance(position, center));
  mOldPosition = position;
  // A quarter of the shorter side: an area of 200 by 120 is refitted after 30 units of movement.
  mSyncDistance = 0.25f * std::min(width, depth);

  const float y = center.y;
  const std::array<engine::Vector3, 4> corners{
      engine::Vector3(area.MinX, y, area.MinY), engine::Vector3(area.MinX, y, area.MaxY),
      engine::Vector3(area.MaxX, y, area.MaxY), engine::Vector3(area.MaxX, y, area.MinY)};
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // Measured in the camera's local space, so the camera must already have its new position.
    const engine::Vector3 local = placed.InverseTransformPoint(corners[i]);
    // The first corner seeds the bounds; otherwise the initial zeros would count as a corner.
    if (i == 0) {
      minX = maxX = local.x;
      minY = maxY = local.y;
      continue;
    }
    minX = std::min(minX, local.x);
    maxX = std::max(maxX, local.x);
    minY = std::min(minY, local.y);
    maxY = std::max(maxY, local.y);
  }
  // Equals the full extent when the camera's axis lies between the bounds: -40 and 40 give 80.
  const float w = std::abs(minX) + std::abs(maxX);
  const float h = std::abs(minY) + std::abs(maxY);
  if (w > 0.0f && h > 0.0f) {
    camera->set_aspect(w / h);
    // The orthographic size is half the height: 80 by 60 gives size 30 and an aspect of about
    // 1.33.
    camera->set_orthographicSize(h / 2.0f);
    if (engine::Projector* projector = mProjector.Get()) {
      // The projector needs the same rectangle as the camera, or the shadows would be stretched or
      // shifted against their casters.
      projector->aspectRatio = camera->aspect();
      projector->orthographicSize = camera->orthographicSize();
    }
  }
  ++mSyncCount;
  SyncProjector();
}

// Copies the camera's pose, so it has to run after the camera has been placed.
void ProjectionShadow::SyncProjector() {
  engine::Projector* projector = mProjector.Get();
  engine::Camera* camera = mProjectionCamera.Get();
  if (!projector || !camera) return;
  projector->transform().set_position(camera->transform().position());
  projector->transform().set_rotation(camera->transform().rotation());
}

void ProjectionShadow::OnDisable() { Clear(); }

// Frees the texture and material and parks the camera and projector by deactivating their objects.
// Handles may be empty, so a repeated call does no harm.
void ProjectionShadow::Clear() {
  if (mProjectionMat) engine::Object::DestroyImmediate(mProjectionMat);
  mProjectionMat = {};
  if (engine::Projector* projector = mProjector.Get()) projector->gameObject()->SetActive(false);
  if (engine::Camera* camera = mProjectionCamera.Get()) {
    camera->gameObject()->SetActive(false);
    camera->set_targetTexture({});
  }
  if (mProjectionRT) engine::Object::DestroyImmediate(mProjectionRT);
  mProjectionRT = {};
  // Back to the never-synced mark, so the first LateUpdate after the next enable refits at once.
  mOldPosition = engine::Vector3::zero;
  mSyncDistance = 0.0f;
}

void ProjectionShadow::OnDestroy() {
  QualityFeatureUnitBase::OnDestroy();
  // Parked objects are reused by the next enable; a destroyed unit has none.
  if (engine::Projector* projector = mProjector.Get())
    engine::Object::DestroyImmediate(projector->gameObject());
  // The whole object goes, not just the component, since EnableStep created it for this camera
  // alone.
  if (engine::Camera* camera = mProjectionCamera.Get())
    engine::Object::DestroyImmediate(camera->gameObject());
  mProjector = {};
  mProjectionCamera = {};
}

}  // namespace Korvane::Quality::Runtime
