#pragma once
// MeshAnimationRenderer: plays clips baked into one mesh per frame and per
// animated part. Showing a frame points each part's mesh holder at the
// part's mesh for that frame. Per-instance material values are shared:
// instances with equal values draw with one material copy (see
// material_property_container.h).
//
// A model template gives it as
//   {"type":"Korvane.Animation.Runtime.MeshAnimation.MeshAnimationRenderer",
//    "fields":{"Renderers":["Body","Weapon"],
//              "AnimationMetadatas":[{"AnimationName":"Hero_Idle","TotalFrame":2,
//                                     "FrameStep":0.033333,
//                                     "BakedMeshs":[{"NodeName":"Body",
//                                                    "BakedMeshs":["Assets/.../Body_0.mesh",
//                                                                  "Assets/.../Body_1.mesh"]}]}]}}
// where each baked mesh is a built-in mesh or a mesh asset of an open bundle.
//
// Main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/graphics/renderer.h"
#include "render/animation/animation_renderer_base.h"
#include "render/animation/material_property_container.h"

namespace Korvane::Animation::Runtime {

// The meshes of one part, one per frame.
struct MeshAnimationMeshMetadata {
  std::string NodeName;
  std::vector<engine::Handle<engine::Mesh>> BakedMeshs;
};

struct MeshAnimationMetadata final : AnimationMetadataBase {
  std::vector<MeshAnimationMeshMetadata> BakedMeshs;
};

namespace MeshAnimation {

// One drawing part of the model.
class MeshAnimationRenderNode {
 public:
  explicit MeshAnimationRenderNode(const engine::Handle<engine::MeshRenderer>& renderer);

  engine::Handle<engine::MeshRenderer> Renderer;
  engine::Handle<engine::MeshFilter> Filter;
  engine::Handle<engine::Material> OriginMaterial;
  int OriginMaterialInstanceId = 0;
  // The shared copy this part draws with; none while it uses its origin material.
  ContainerPtr CurrentContainer;
};

class MeshAnimationRenderer final : public AnimationRendererBase {
  ENGINE_TYPE(MeshAnimationRenderer,
              "Korvane.Animation.Runtime.MeshAnimation.MeshAnimationRenderer")

  MeshAnimationRenderer();
  ~MeshAnimationRenderer() override;

  std::vector<std::shared_ptr<MeshAnimationMetadata>> AnimationMetadatas;

  bool Init(const std::string& identity, int instanceId) override;
  std::shared_ptr<const AnimationMetadataBase> PlayAnimation(
      const std::string& animationName) override;
  void PlayAnimationFrame(int frame) override;
  std::shared_ptr<const AnimationMetadataBase> GetCurrentAnimationMetadata() override {
    return mCurrentMetadata;
  }
  // Gives the instance's shared values back.
  void Release() override;

  using AnimationRendererBase::SetColor;
  using AnimationRendererBase::SetFloat;
  using AnimationRendererBase::SetMatrix;
  using AnimationRendererBase::SetTexture;
  using AnimationRendererBase::SetVector;
  void SetColor(int propertyId, engine::Color color, bool share) override;
  void SetFloat(int propertyId, float value, bool share) override;
  void SetMatrix(int propertyId, const engine::Matrix4x4& matrix, bool share) override;
  void SetTexture(int propertyId, const engine::Handle<engine::Object>& texture,
                  bool share) override;
  void SetVector(int propertyId, engine::Vector4 vector, bool share) override;

  // Part object name to node; of two parts with one name the first.
  const std::unordered_map<std::string, MeshAnimationRenderNode>& Nodes() const { return mNodes; }

 protected:
  // The instance's values go back even when the renderer goes before its
  // player (a model destroyed from the root down); a second Release does
  // nothing.
  void OnDestroy() override;

 private:
  template <class T>
  void SetValue(int propertyId, const T& value, bool share);

  std::shared_ptr<const MeshAnimationMetadata> mCurrentMetadata;
  std::unordered_map<std::string, MeshAnimationRenderNode> mNodes;
};

}  // namespace MeshAnimation

// Registers the three renderer kinds and their template fields. Idempotent.
void RegisterAnimationRenderers();

}  // namespace Korvane::Animation::Runtime
