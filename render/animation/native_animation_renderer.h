#pragma once
// NativeAnimationRenderer: lets the animation player drive a model whose
// clips the engine's animator plays on skinned meshes. Starting a clip plays
// the animator state of that name; the animator advances on its own, so the
// player's clock, end callbacks and attach tracks stay idle.
//
// A model template gives it as
//   {"type":"Korvane.Animation.Runtime.SkinnedAnimation.Native.NativeAnimationRenderer",
//    "fields":{"Renderers":["Body"],
//              "AnimationMetadatas":[{"AnimationName":"Idle","TotalFrame":30}]}}
// beside an engine.Animator on the same object.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "render/animation/animation_renderer_base.h"

namespace Korvane::Animation::Runtime::SkinnedAnimation::Native {

class NativeAnimationRenderer final : public AnimationRendererBase {
  ENGINE_TYPE(NativeAnimationRenderer,
              "Korvane.Animation.Runtime.SkinnedAnimation.Native.NativeAnimationRenderer")

  NativeAnimationRenderer();
  ~NativeAnimationRenderer() override;

  // Their names are the animator's state names.
  std::vector<std::shared_ptr<AnimationMetadataBase>> AnimationMetadatas;

  bool Init(const std::string& identity, int instanceId) override;
  std::shared_ptr<const AnimationMetadataBase> PlayAnimation(
      const std::string& animationName) override;
  void PlayAnimationFrame(int) override {}
  void SetPlaySpeed(float speed) override;

  // The renderer's own property block, made on first read.
  engine::MaterialPropertyBlock& MaterialBlock();
  const engine::Handle<engine::Animator>& Animator() const { return mAnimator; }

 private:
  bool AnimatorCheck() const;

  engine::Handle<engine::Animator> mAnimator;
  std::shared_ptr<const AnimationMetadataBase> mCurrentMetadata;
  std::unique_ptr<engine::MaterialPropertyBlock> mMaterialBlock;
};

}  // namespace Korvane::Animation::Runtime::SkinnedAnimation::Native
