#pragma once
// AnimationPlayer: the component on a model's root that plays the model's
// animation. Here: the bounds of the model per clip, as the script helper
// library's model-size query reads them, with the records they come from.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/math/math.h"

namespace Korvane::Animation::Runtime {

// One clip's record, as the renderers hand it to the player.
struct AnimationMetadataBase {
  virtual ~AnimationMetadataBase() = default;

  std::string AnimationName;
  bool Loop = true;
  int TotalFrame = 30;
  int FrameRate = 30;
  float Length = 1.0f;
  float FrameStep = 0.033333f;
};

// The model's bounds during one clip.
struct AnimationBoundsMetadata {
  std::string AnimationName;
  engine::Bounds ModelBounds;
};

// The bounds of a model per clip, shared by every model that uses the asset.
class AnimationBoundsManifest : public engine::Object {
  ENGINE_TYPE(AnimationBoundsManifest, "Korvane.Animation.Runtime.AnimationBoundsManifest")

  AnimationBoundsManifest();
  ~AnimationBoundsManifest() override;

  std::optional<std::vector<AnimationBoundsMetadata>> AnimationBoundsMetadatas;
  // Clip name to record, built by the first Init; of equal names the first wins.
  std::unique_ptr<std::map<std::string, AnimationBoundsMetadata, std::less<>>> AnimationBoundsMetadataDict;

  // Builds the map once; later calls do nothing.
  void Init();
};

class AnimationPlayer : public engine::Behaviour {
  ENGINE_TYPE(AnimationPlayer, "Korvane.Animation.Runtime.AnimationPlayer")

  AnimationPlayer();
  ~AnimationPlayer() override;

  // Answered whenever no bounds are found.
  static constexpr engine::Bounds ZeroBounds{};

  engine::Handle<Runtime::AnimationBoundsManifest> AnimationBoundsManifest;
  // The record of the current clip; none before the first start.
  std::shared_ptr<const AnimationMetadataBase> mCurrentAnimationMetadata;

  // The bounds of the current clip; ZeroBounds, with an error logged, without
  // a manifest, without a current clip, or when the manifest has no entry for
  // the clip.
  engine::Bounds GetBounds();
};

}  // namespace Korvane::Animation::Runtime
