/*
 * Shows baked clips by swapping whole meshes and gives parts per-instance material values through
 * a shared manager. Init has to come first: it turns the resolved renderers into mNodes, keyed by
 * object name, and both the frame path and the material path walk that map. PlayAnimation only
 * selects the current clip; PlayAnimationFrame then puts the mesh for a frame into the filter of
 * each matching node. The setters go through SetValue, which normally swaps a node's container for
 * one with the new value, and Release gives the containers up.
 */
#include "render/animation/mesh_animation_renderer.h"

#include <string>

#include "core/logman.h"
#include "engine/runtime/log.h"

namespace Korvane::Animation::Runtime::MeshAnimation {

// A part without a mesh filter is logged but still becomes a node: PlayAnimationFrame skips it,
// while material values still reach it.
MeshAnimationRenderNode::MeshAnimationRenderNode(
    const engine::Handle<engine::MeshRenderer>& renderer)
    : Renderer(renderer) {
  if (auto go = renderer->gameObject()) {
    Filter = go->GetComponent<engine::MeshFilter>();
    if (!Filter) Logman::LogError(go->name() + " meshFilter is null!");
  }
  // Taken before SetValue puts a shared copy on the renderer. The id is the key under which the
  // manager calls find this part's values, so it must stay that of the origin material.
  OriginMaterial = renderer->sharedMaterial();
  OriginMaterialInstanceId = OriginMaterial.InstanceId();
}

MeshAnimationRenderer::MeshAnimationRenderer() = default;
MeshAnimationRenderer::~MeshAnimationRenderer() = default;

bool MeshAnimationRenderer::Init(const std::string& identity, int instanceId) {
  ResolveRendererPaths();
  if (!Renderers() || Renderers()->empty()) {
    Logman::LogError(name() + " meshRenderer is null!");
    return false;
  }
  mNodes.clear();
  for (const auto& entry : *Renderers()) {
    auto meshRenderer = entry.As<engine::MeshRenderer>();
    if (!meshRenderer) {
      engine::Debug::LogError(identity + " MeshAnimationRenderer 包含空的渲染器");
      continue;
    }
    const std::string& part = meshRenderer->gameObject()->name();
    // A second renderer on an object of the same name gets no node, so neither frames nor material
    // values reach it.
    if (!mNodes.contains(part)) mNodes.emplace(part, MeshAnimationRenderNode(meshRenderer));
  }
  // A false result from the base is not a failure here: it means the clips still have to be handed
  // over under this identity.
  if (AnimationRendererBase::Init(identity, instanceId)) return true;
  SetAnimationManifest(identity, ClipMap(AnimationMetadatas));
  return true;
}

std::shared_ptr<const AnimationMetadataBase> MeshAnimationRenderer::PlayAnimation(
    const std::string& animationName) {
  // When the lookup gives null, the previous clip stays current and later frames still come from
  // it.
  auto clip = GetAnimationMetadataByName(animationName);
  if (clip) mCurrentMetadata = std::dynamic_pointer_cast<const MeshAnimationMetadata>(clip);
  return clip;
}

void MeshAnimationRenderer::PlayAnimationFrame(int frame) {
  const MeshAnimationMetadata* clip = mCurrentMetadata.get();
  if (clip == nullptr) {
    Logman::LogError(name() + " current animation metadata is null!");
    return;
  }
  if (clip->TotalFrame < 1) return;
  // Too large a frame is logged and held at the end: with TotalFrame 2, frame 5 becomes 1. A
  // negative one becomes 0 without a log.
  if (frame >= clip->TotalFrame) {
    Logman::LogError(name() + " frame : " + std::to_string(frame) + " out of " +
                     clip->AnimationName + " length : " + std::to_string(clip->TotalFrame));
    frame = clip->TotalFrame - 1;
  }
  if (frame < 0) frame = 0;
  for (const auto& part : clip->BakedMeshs) {
    auto node = mNodes.find(part.NodeName);
    if (node == mNodes.end()) continue;
    engine::MeshFilter* filter = node->second.Filter.Get();
    // A part whose list is shorter than the clip shows its last mesh.
    if (filter == nullptr || part.BakedMeshs.empty()) continue;
    // With 3 meshes, frame 4 gives min(4, 2), so mesh 2. The empty check above keeps size() - 1
    // from wrapping around, and the clamp to 0 keeps the cast from turning a negative frame into a
    // huge index.
    const size_t at = std::min(static_cast<size_t>(frame), part.BakedMeshs.size() - 1);
    filter->set_sharedMesh(part.BakedMeshs[at]);
  }
}

void MeshAnimationRenderer::Release() {
  auto& manager = MeshAnimationManager::Instance();
  // The nodes stay in the map; only their claims on shared values go. Remove needs the same pair
  // of ids that SetValue passed.
  for (auto& [part, node] : mNodes) {
    manager.Remove(node.OriginMaterialInstanceId, InstanceId);
    node.CurrentContainer.reset();
  }
}

void MeshAnimationRenderer::OnDestroy() {
  Release();
  AnimationRendererBase::OnDestroy();
}

template <class T>
void MeshAnimationRenderer::SetValue(int propertyId, const T& value, bool share) {
  auto& manager = MeshAnimationManager::Instance();
  for (auto& [part, node] : mNodes) {
    engine::MeshRenderer* renderer = node.Renderer.Get();
    if (renderer == nullptr) continue;
    if (!node.OriginMaterial) {
      Logman::LogErrorFormat("{0} : {1} 材质球为空!!", {part, OwnerName()});
      continue;
    }
    ContainerPtr next;
    // A shared write to a part that has no container goes into the origin material itself, so it
    // shows on everything drawing with that material. Once a part has a container, the manager
    // changes the value there instead.
    if (share && !node.CurrentContainer) {
      PropertyUnit<T>(propertyId, value, MaterialPropertyTypeOf<T>()).WriteTo(*node.OriginMaterial);
      continue;
    }
    if (share)
      next = manager.ModifyMaterialPropertyContainer(node.OriginMaterialInstanceId, InstanceId,
                                                     propertyId, value, node.CurrentContainer);
    else
      next = manager.GetMaterialPropertyContainer(node.OriginMaterialInstanceId, InstanceId,
                                                  propertyId, value, node.OriginMaterial,
                                                  node.CurrentContainer);
    // Without a container from the manager, the part keeps its present container and material.
    if (!next) continue;
    node.CurrentContainer = std::move(next);
    renderer->set_sharedMaterial(node.CurrentContainer->GetMaterial());
  }
}

void MeshAnimationRenderer::SetColor(int id, engine::Color color, bool share) {
  SetValue(id, color, share);
}
void MeshAnimationRenderer::SetFloat(int id, float value, bool share) {
  SetValue(id, value, share);
}
void MeshAnimationRenderer::SetMatrix(int id, const engine::Matrix4x4& matrix, bool share) {
  SetValue(id, matrix, share);
}
void MeshAnimationRenderer::SetTexture(int id, const engine::Handle<engine::Object>& texture,
                                       bool share) {
  // Refused before any node is touched, so the texture set earlier stays in place.
  if (!texture) {
    Logman::LogErrorFormat("{0} 动画纹理为空!!", {OwnerName()});
    return;
  }
  SetValue(id, texture, share);
}
void MeshAnimationRenderer::SetVector(int id, engine::Vector4 vector, bool share) {
  SetValue(id, vector, share);
}

}  // namespace Korvane::Animation::Runtime::MeshAnimation
