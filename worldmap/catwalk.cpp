/*
 * Keeps a stage far from the world and films the models attached to it into a temporary texture.
 * Awake settles the layer and the root that AttachModel relies on, puts the camera on its first
 * preset, then moves the stage away. One texture is held at a time: InitRenderTarget and OnDestroy
 * both give back the current one through ReleaseRenderTarget.
 */
#include "worldmap/catwalk.h"

#include <functional>
#include <stdexcept>
#include <string>

#include "core/logman.h"
#include "engine/graphics/assets.h"
#include "engine/object/transform.h"
#include "engine/physics/physics.h"

namespace Korvane {
namespace {

// One block serves every showcase: each use reads a renderer's values into
// it first, so nothing carries over from one renderer to the next.
engine::MaterialPropertyBlock& SharedBlock() {
  static engine::MaterialPropertyBlock block;
  return block;
}

// Starts with the children, so the object passed in keeps its own layer while its descendants at
// every depth change.
void SetLayerBelow(engine::Transform& t, int layer) {
  for (int i = 0; i < t.childCount(); ++i) {
    engine::Transform& child = t.GetChild(i);
    child.gameObject()->set_layer(layer);
    SetLayerBelow(child, layer);
  }
}

}  // namespace

int Catwalk::ShaderIds::AmbientColorId() {
  static const int id = engine::PropertyToID("_CatwalkAmbientColor");
  return id;
}
int Catwalk::ShaderIds::CatwalkId() {
  static const int id = engine::PropertyToID("_Catwalk");
  return id;
}

Catwalk::Catwalk() = default;
Catwalk::~Catwalk() = default;

void Catwalk::Awake() {
  if (ModelLayer == -1) ModelLayer = engine::LayerMask::NameToLayer(ModelLayerName);
  if (!ModelRoot) ModelRoot = engine::Handle<engine::Transform>(&transform());
  SetCameraPositonIndex(0);
  // With camera and presets below an unrotated stage, this move carries both: a preset at local
  // (0, 1, -2) leaves the camera at (100, 101, 98).
  transform().set_position({100, 100, 100});
}

void Catwalk::OnDestroy() { ReleaseRenderTarget(); }

void Catwalk::SetCameraPositonIndex(int index) {
  if (index < 0)
    throw std::out_of_range("SetCameraPositonIndex: the index " + std::to_string(index) +
                            " is negative");
  auto* cam = Camera.Get();
  if (cam == nullptr || CameraPosList.empty()) return;
  if (static_cast<std::size_t>(index) >= CameraPosList.size()) index = 0;
  auto* preset = CameraPosList[static_cast<std::size_t>(index)].Get();
  if (preset == nullptr) return;
  // Copies the position only; the camera keeps its rotation.
  cam->transform().set_position(preset->position());
}

void Catwalk::ReleaseRenderTarget() {
  if (!mRenderTexture) return;
  // Detached before the release, so the camera is not left drawing into a texture that the pool
  // may hand to another user.
  if (auto* cam = Camera.Get()) cam->set_targetTexture(nullptr);
  engine::RenderTexture::ReleaseTemporary(mRenderTexture);
  mRenderTexture = nullptr;
}

engine::Handle<engine::RenderTexture> Catwalk::InitRenderTarget(int width, int height, int depth,
                                                                int antiAliasing) {
  ReleaseRenderTarget();
  if (width < 1) width = 1024;
  if (height < 1) height = 1024;
  auto rt =
      engine::RenderTexture::GetTemporary(width, height, depth, engine::RenderTextureFormat::ARGB32,
                                          engine::RenderTextureReadWrite::Default, antiAliasing);
  rt->set_name("Catwalk");
  if (auto* cam = Camera.Get()) cam->set_targetTexture(rt);
  mRenderTexture = rt;
  return rt;
}

void Catwalk::AttachModel(const engine::Handle<engine::GameObject>& model) {
  AttachModel(model, nullptr);
}

void Catwalk::AttachModel(const engine::Handle<engine::GameObject>& model,
                          const engine::Handle<engine::Transform>& parent) {
  auto* go = model.Get();
  if (go == nullptr) {
    Logman::LogError("Model is null!");
    return;
  }
  engine::Transform* target = parent.Get();
  if (target == nullptr) target = ModelRoot.Get();
  if (target == nullptr) target = &transform();
  // Passing true keeps the model's world position, so it does not jump to the stage.
  go->transform().SetParent(target, true);
  SetLayerBelow(go->transform(), ModelLayer);

  if (!Independent) return;
  auto& block = SharedBlock();
  for (const auto& r : go->GetComponentsInChildren<engine::Renderer>(false)) {
    auto material = r->sharedMaterial();
    if (!material || material->shaderName().empty()) continue;
    // Starting from the renderer's present values also preserves overrides that others have set on
    // it. The colour is copied here, so a later change of AmbientColor does not reach models
    // already attached.
    r->GetPropertyBlock(block);
    block.SetFloat(ShaderIds::CatwalkId(), 1.0f);
    block.SetColor(ShaderIds::AmbientColorId(), AmbientColor);
    r->SetPropertyBlock(block);
  }
}

ENGINE_REGISTER_COMPONENT(Catwalk);

}  // namespace Korvane
