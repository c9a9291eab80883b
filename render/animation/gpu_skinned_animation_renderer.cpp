/*
 * Plays a clip by telling the shader which row of an animation texture to read. The manager gives
 * each model part a render queue and decides once whether instancing is used; Init applies both to
 * the renderers' materials. PlayAnimation then selects the clip and PlayAnimationFrame turns its
 * frame number into a texture row, so a frame has no effect until a clip has been selected.
 */
#include "render/animation/gpu_skinned_animation_renderer.h"

#include <algorithm>
#include <stdexcept>

#include "core/logman.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/renderer.h"

namespace Korvane::Animation::Runtime::SkinnedAnimation::GPU {

// ---- the manager ----

GPUSkinnedAnimationManager::GPUSkinnedAnimationManager() {
  // These reserve capacity only; neither container is limited to that number.
  MaterialMap.reserve(50);
  m_MaterialQueue.reserve(512);
}

int GPUSkinnedAnimationManager::ShaderPropertys::GPUSkinnedFrame() {
  // A function-local static, so the name is looked up on the first call only.
  static const int id = engine::PropertyToID("_FrameIndex");
  return id;
}
int GPUSkinnedAnimationManager::ShaderPropertys::GPUSkinnedAnimationTex() {
  static const int id = engine::PropertyToID("_AnimationTex");
  return id;
}
int GPUSkinnedAnimationManager::ShaderPropertys::GPUSkinnedPixelsPerFrame() {
  static const int id = engine::PropertyToID("_NumPixelsPerFrame");
  return id;
}

bool GPUSkinnedAnimationManager::Instancing() {
  if (!m_Init) {
    // A version text containing "OpenGL ES 3.0" turns instancing off; one with "OpenGL ES 3.2"
    // leaves it on.
    m_Instancing =
        engine::Graphics::graphicsDeviceVersion().find("OpenGL ES 3.0") == std::string::npos;
    m_Init = true;
  }
  return m_Instancing;
}

// MaterialMap is left as it is.
void GPUSkinnedAnimationManager::ResetForTests() {
  m_Init = false;
  m_Instancing = true;
  auto& self = Instance();
  self.m_MaterialQueue.clear();
  self.m_QueueIndex.clear();
}

int GPUSkinnedAnimationManager::GetMaterialQueue(const std::string& identity) {
  // Without instancing every part shares one queue, and no key is recorded.
  if (!Instancing()) return 2000;
  // The size before insertion is the new key's index. The first key gets 2100, the second 2101,
  // and asking for the first again gives 2100.
  auto [it, added] = m_QueueIndex.try_emplace(identity, static_cast<int>(m_MaterialQueue.size()));
  if (added) m_MaterialQueue.push_back(identity);
  return GPUSkinnedMaterialQueueStartAt + it->second;
}

engine::Handle<engine::Material> GPUSkinnedAnimationManager::getMaterial(
    const engine::Handle<engine::Material>& origin) {
  if (!origin) {
    Logman::LogError("GPUSkinnedAnimationManager.getMaterial 源材质球为空!");
    return nullptr;
  }
  auto copy = engine::CopyMaterial(*origin, origin->name());
  // The copy is changed, so the origin keeps its own instancing setting.
  enableInstancing(copy, false);
  return copy;
}

void GPUSkinnedAnimationManager::enableInstancing(const engine::Handle<engine::Material>& material,
                                                  bool enable) {
  if (!material) {
    Logman::LogError("GPUSkinnedAnimationManager.enableInstancing 材质球为空!!");
    return;
  }
  engine::SetMaterialInstancing(*material, enable);
}

// ---- the renderer ----

GPUSkinnedAnimationRenderer::GPUSkinnedAnimationRenderer() = default;
GPUSkinnedAnimationRenderer::~GPUSkinnedAnimationRenderer() = default;

bool GPUSkinnedAnimationRenderer::Init(const std::string& identity, int instanceId) {
  // When the base returns true the clip map is not built again. Otherwise it is built from this
  // component's clips, or passed as empty when there are none.
  if (!AnimationRendererBase::Init(identity, instanceId)) {
    std::optional<AnimationMetadataMap> map;
    if (AnimationMetadatas) map = ClipMap(AnimationMetadatas->Metadatas);
    SetAnimationManifest(identity, std::move(map));
  }
  auto& manager = GPUSkinnedAnimationManager::Instance();
  if (Renderers()) {
    for (const auto& entry : *Renderers()) {
      engine::Renderer* renderer = entry.Get();
      if (renderer == nullptr) continue;
      // Identity "hero" and object "Body" give the key "heroBody". The key is requested before the
      // material is checked, so a renderer without a material also takes a queue position.
      const int queue = manager.GetMaterialQueue(identity + renderer->gameObject()->name());
      if (auto material = renderer->sharedMaterial()) {
        // This changes the shared material itself, and so everything that draws with it.
        material->set_renderQueue(queue);
        engine::SetMaterialInstancing(*material, GPUSkinnedAnimationManager::Instancing());
      }
    }
  }
  return true;
}

std::shared_ptr<const AnimationMetadataBase> GPUSkinnedAnimationRenderer::PlayAnimation(
    const std::string& animationName) {
  auto clip = GetAnimationMetadataByName(animationName);
  // An unknown name leaves the current clip and row untouched.
  if (!clip) return nullptr;
  // A clip of another metadata type casts to null; the method then returns null and later frames
  // are ignored.
  mCurrentMetadata = std::dynamic_pointer_cast<const GPUSkinnedAnimationMetadata>(clip);
  CurrentAnimationframe = 0;
  return mCurrentMetadata;
}

void GPUSkinnedAnimationRenderer::PlayAnimationFrame(int frame) {
  if (!mCurrentMetadata) return;
  // Rows of other clips lie beyond this one's; a frame outside the clip
  // shows its nearest end.
  frame = std::clamp(frame, 0, std::max(mCurrentMetadata->TotalFrame - 1, 0));
  // With StartIndex 30 and TotalFrame 20, frame 25 is clamped to 19 and gives row 49. A clip with
  // no frames shows its StartIndex row.
  const int row = mCurrentMetadata->StartIndex + frame;
  CurrentAnimationframe = row;
  AnimationRendererBase::SetFloat(GPUSkinnedAnimationManager::ShaderPropertys::GPUSkinnedFrame(),
                                  static_cast<float>(row), false);
}

std::shared_ptr<const AnimationMetadataBase>
GPUSkinnedAnimationRenderer::GetCurrentAnimationMetadata() {
  throw std::logic_error(
      "GPUSkinnedAnimationRenderer.GetCurrentAnimationMetadata is not implemented");
}

}  // namespace Korvane::Animation::Runtime::SkinnedAnimation::GPU
