#pragma once
// GPUSkinnedAnimationRenderer: plays clips whose bone poses are rows of one
// animation texture per model; the model's shader skins on the GPU from the
// row it is told. Showing a frame writes the row into each renderer's
// property block, so all instances of one part share one material and one
// render queue and can be drawn instanced. GPUSkinnedAnimationManager hands
// out the queues and decides whether instancing is used.
//
// A model template gives it as
//   {"type":"Korvane.Animation.Runtime.SkinnedAnimation.GPU.GPUSkinnedAnimationRenderer",
//    "fields":{"Renderers":["Body"],
//              "AnimationMetadatas":{"AnimationTexture":"Assets/.../Hero_anim.png",
//                                    "BoneCount":24,
//                                    "Metadatas":[{"AnimationName":"Hero_Idle",
//                                                  "TotalFrame":30,"StartIndex":0}]}}}
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/singleton.h"
#include "engine/graphics/assets.h"
#include "render/animation/animation_renderer_base.h"
#include "render/animation/material_property_container.h"

namespace Korvane::Animation::Runtime {

struct GPUSkinnedAnimationMetadata final : AnimationMetadataBase {
  // The texture row of the clip's first frame.
  int StartIndex = 0;
};

// The clip set of a model; texture and bone count are for its material.
struct GPUSkinnedAnimationMetadatas {
  engine::Handle<engine::Object> AnimationTexture;
  int BoneCount = 0;
  std::vector<std::shared_ptr<GPUSkinnedAnimationMetadata>> Metadatas;
};

namespace SkinnedAnimation::GPU {

class GPUSkinnedAnimationManager final
    : public Core::Runtime::Singleton<GPUSkinnedAnimationManager> {
 public:
  static constexpr int GPUSkinnedMaterialQueueStartAt = 2100;

  GPUSkinnedAnimationManager();

  // Instancing is on unless the device reports OpenGL ES 3.0; decided once.
  static bool Instancing();
  // The queue of a model part (identity + renderer object name): 2000
  // without instancing, else 2100 + the key's position in order of first
  // request.
  int GetMaterialQueue(const std::string& identity);
  // A copy of origin with instancing off; none (logged) without origin.
  engine::Handle<engine::Material> getMaterial(const engine::Handle<engine::Material>& origin);
  void enableInstancing(const engine::Handle<engine::Material>& material, bool enable);

  std::unordered_map<int, std::unique_ptr<MaterialContainer>> MaterialMap;
  const std::vector<std::string>& MaterialQueue() const { return m_MaterialQueue; }

  // Forgets the instancing decision and the queues (tests set another device).
  static void ResetForTests();

  struct ShaderPropertys {
    static int GPUSkinnedFrame();
    static int GPUSkinnedAnimationTex();
    static int GPUSkinnedPixelsPerFrame();
  };

 private:
  std::vector<std::string> m_MaterialQueue;
  std::unordered_map<std::string, int> m_QueueIndex;
  static inline bool m_Init = false;
  static inline bool m_Instancing = true;
};

class GPUSkinnedAnimationRenderer final : public AnimationRendererBase {
  ENGINE_TYPE(GPUSkinnedAnimationRenderer,
              "Korvane.Animation.Runtime.SkinnedAnimation.GPU.GPUSkinnedAnimationRenderer")

  GPUSkinnedAnimationRenderer();
  ~GPUSkinnedAnimationRenderer() override;

  std::optional<GPUSkinnedAnimationMetadatas> AnimationMetadatas;
  // The texture row last written.
  int CurrentAnimationframe = 0;
  int CullingIndex = -1;

  bool Init(const std::string& identity, int instanceId) override;
  std::shared_ptr<const AnimationMetadataBase> PlayAnimation(
      const std::string& animationName) override;
  void PlayAnimationFrame(int frame) override;
  std::shared_ptr<const AnimationMetadataBase> GetCurrentAnimationMetadata() override;

 private:
  std::shared_ptr<const GPUSkinnedAnimationMetadata> mCurrentMetadata;
};

}  // namespace SkinnedAnimation::GPU

}  // namespace Korvane::Animation::Runtime
