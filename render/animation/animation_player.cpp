#include "render/animation/animation_player.h"

#include "core/logman.h"

namespace Korvane::Animation::Runtime {

AnimationBoundsManifest::AnimationBoundsManifest() = default;
AnimationBoundsManifest::~AnimationBoundsManifest() = default;

void AnimationBoundsManifest::Init() {
  if (!AnimationBoundsMetadatas || AnimationBoundsMetadataDict) return;
  AnimationBoundsMetadataDict = std::make_unique<std::map<std::string, AnimationBoundsMetadata, std::less<>>>();
  for (const auto& record : *AnimationBoundsMetadatas) AnimationBoundsMetadataDict->emplace(record.AnimationName, record);
}

AnimationPlayer::AnimationPlayer() = default;
AnimationPlayer::~AnimationPlayer() = default;

engine::Bounds AnimationPlayer::GetBounds() {
  const std::string& owner = name();
  if (!AnimationBoundsManifest) {
    Logman::LogErrorFormat(" AnimationBoundsManifest 为空!", {owner});
    return ZeroBounds;
  }
  if (!mCurrentAnimationMetadata) {
    Logman::LogErrorFormat("mCurrentAnimationMetadata 为空!", {owner});
    return ZeroBounds;
  }
  // The asset's map is built by the first model that asks for it.
  AnimationBoundsManifest->Init();
  const auto& dict = AnimationBoundsManifest->AnimationBoundsMetadataDict;
  const std::string& clip = mCurrentAnimationMetadata->AnimationName;
  if (dict) {
    if (auto it = dict->find(clip); it != dict->end()) return it->second.ModelBounds;
  }
  Logman::LogErrorFormat("{0} 动画 : {1} 边界信息未找到!", {owner, clip});
  return ZeroBounds;
}

ENGINE_REGISTER_COMPONENT(AnimationPlayer);

}  // namespace Korvane::Animation::Runtime
