/*
 * Passes clip and speed requests on to the engine's Animator found on the same object. Init finds
 * that animator and sets up the clip manifest, and PlayAnimation accepts only names the manifest
 * knows. AnimatorCheck guards each use of the animator, so a missing one is logged and the request
 * dropped.
 */
#include "render/animation/native_animation_renderer.h"

#include "core/logman.h"
#include "engine/runtime/log.h"

namespace Korvane::Animation::Runtime::SkinnedAnimation::Native {

NativeAnimationRenderer::NativeAnimationRenderer() = default;
NativeAnimationRenderer::~NativeAnimationRenderer() = default;

bool NativeAnimationRenderer::AnimatorCheck() const {
  const engine::Animator* animator = mAnimator.Get();
  if (animator == nullptr) {
    Logman::LogErrorFormat("{0} Animator 组件为空!", {OwnerName()});
    return false;
  }
  if (!animator->hasController()) {
    Logman::LogErrorFormat("{0} AnimatorController 组件为空!", {OwnerName()});
    return false;
  }
  return true;
}

bool NativeAnimationRenderer::Init(const std::string& identity, int instanceId) {
  ResolveRendererPaths();
  if (Renderers()) {
    // This loop only reports empty entries and missing materials; neither makes Init fail.
    for (const auto& entry : *Renderers()) {
      auto skinned = entry.As<engine::SkinnedMeshRenderer>();
      if (!skinned) {
        engine::Debug::LogError(identity + " NativeAnimationRenderer 包含空的渲染器！");
        continue;
      }
      if (!skinned->sharedMaterial())
        Logman::LogErrorFormat("{0} : {1} 材质球为空!!",
                               {skinned->gameObject()->name(), OwnerName()});
    }
  }
  mAnimator = gameObject()->GetComponent<engine::Animator>();
  // Checked before the base Init, so without a usable animator no manifest is set.
  if (!AnimatorCheck()) return false;
  if (AnimationRendererBase::Init(identity, instanceId)) return true;
  SetAnimationManifest(identity, ClipMap(AnimationMetadatas));
  return true;
}

std::shared_ptr<const AnimationMetadataBase> NativeAnimationRenderer::PlayAnimation(
    const std::string& animationName) {
  if (!AnimatorCheck()) return nullptr;
  auto clip = GetAnimationMetadataByName(animationName);
  // An unknown name stops here, leaving both the current clip and the animator as they were.
  if (!clip) return nullptr;
  mCurrentMetadata = clip;
  mAnimator->Play(animationName);
  return clip;
}

void NativeAnimationRenderer::SetPlaySpeed(float speed) {
  // A speed given while the check fails is not remembered; it has to be set again later.
  if (AnimatorCheck()) mAnimator->speed = speed;
}

engine::MaterialPropertyBlock& NativeAnimationRenderer::MaterialBlock() {
  // The block is never replaced once made, so the returned reference holds for as long as this
  // renderer lives.
  if (!mMaterialBlock) mMaterialBlock = std::make_unique<engine::MaterialPropertyBlock>();
  return *mMaterialBlock;
}

}  // namespace Korvane::Animation::Runtime::SkinnedAnimation::Native
