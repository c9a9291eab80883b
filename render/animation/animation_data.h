#pragma once
// The animation data of a model: clip records, alias lists, the attach-point
// tracks and per-clip bounds assets, and the clip manifest that renderers of
// one identity share at run time.
//
// The two assets are data assets in bundles (a ".json" asset whose "type" is
// the asset's class name, see RegisterAnimationAssets):
//
//   {"type":"Korvane.Animation.Runtime.AnimationBoundsManifest",
//    "AnimationBoundsMetadatas":[{"AnimationName":"idle",
//                                 "ModelBounds":{"center":[0,1,0],"extents":[1,1,1]}}]}
//   {"type":"Korvane.Animation.Runtime.AttachManifest",
//    "AttachMetadatas":[{"AttachAlias":{"AliasName":"hand","Name":"Bip/Hand"},
//                        "AnimationMetadatas":[{"AnimationName":"idle",
//                                               "Positions":[[0,1,0],...],
//                                               "Rotations":[[0,0,0,1],...]}]}]}
//
// Main thread only; the run-time maps are built once and shared by every
// model that uses the asset.

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/countor.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/math/math.h"
#include "engine/object/object.h"

namespace Korvane::Animation::Runtime {

enum class EAnimationType : int {
  MeshAnimation = 0,
  SkinnedAnimation = 1,
  NativeSkinnedAnimation = 2
};

struct Alias {
  std::string AliasName;
  std::string Name;
};

// One clip's record, as the renderers hand it to the player.
struct AnimationMetadataBase {
  virtual ~AnimationMetadataBase() = default;

  std::string AnimationName;
  bool Loop = true;
  int TotalFrame = 30;
  int FrameRate = 30;
  float Length = 1.0f;
  // Seconds per frame; the float 0.033333, not exactly 1/30.
  float FrameStep = 0.033333f;
};

using AnimationMetadataMap =
    std::map<std::string, std::shared_ptr<AnimationMetadataBase>, std::less<>>;

// The clip map that every renderer of one identity shares.
class AnimationManifest : public Core::Runtime::Countor {
 public:
  AnimationManifest(std::string identity, std::optional<AnimationMetadataMap> metadatas)
      : Identity(std::move(identity)), AnimationMetadatas(std::move(metadatas)) {}

  std::string Identity;
  std::optional<AnimationMetadataMap> AnimationMetadatas;
};

// One attach track: a local position and rotation per frame of its clip.
struct AttachAnimationMetadata {
  std::string AnimationName;
  std::optional<std::vector<engine::Vector3>> Positions;
  std::optional<std::vector<engine::Quaternion>> Rotations;
};

struct AttachMetadata {
  Alias AttachAlias;
  std::optional<std::vector<AttachAnimationMetadata>> AnimationMetadatas;
  // Clip name to track; built by Init, absent without a track list.
  std::unique_ptr<std::map<std::string, const AttachAnimationMetadata*, std::less<>>>
      AnimationMetadatDict;

  void Init();
};

class AttachManifest : public engine::Object {
  ENGINE_TYPE(AttachManifest, "Korvane.Animation.Runtime.AttachManifest")

  AttachManifest();
  ~AttachManifest() override;

  // An empty slot of the stored list is absent here.
  std::optional<std::vector<std::optional<AttachMetadata>>> AttachMetadatas;
  // Attach alias name to attach point, built by the first Init.
  std::unique_ptr<std::map<std::string, AttachMetadata*, std::less<>>> AttachMetadataDict;

  // Builds the map once; later calls do nothing.
  void Init();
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
  std::unique_ptr<std::map<std::string, AnimationBoundsMetadata, std::less<>>>
      AnimationBoundsMetadataDict;

  // Builds the map once; later calls do nothing.
  void Init();
};

// Readers of the stored forms. Each throws std::runtime_error (or a JSON
// error) on a value of the wrong kind; absent keys keep their defaults.
Alias ReadAlias(const nlohmann::json& j);
std::vector<Alias> ReadAliasList(const nlohmann::json& j);
// A clip record's base fields into `out`.
void ReadAnimationMetadata(const nlohmann::json& j, AnimationMetadataBase& out);
engine::Bounds ReadBounds(const nlohmann::json& j);
void ReadAttachManifest(const nlohmann::json& j, AttachManifest& out);
void ReadAnimationBoundsManifest(const nlohmann::json& j, AnimationBoundsManifest& out);

// The clip map of a list of records: each under its name, of equal names the
// first; empty entries are skipped.
template <class Records>
AnimationMetadataMap ClipMap(const Records& records) {
  AnimationMetadataMap map;
  for (const auto& clip : records)
    if (clip) map.emplace(clip->AnimationName, clip);
  return map;
}

// An asset of an open bundle named by a template field; throws
// std::runtime_error when there is none of that type.
template <class T>
engine::Handle<T> NamedAsset(const std::string& name);

// Makes the two manifests loadable from bundles as data assets. Idempotent.
void RegisterAnimationAssets();

template <class T>
engine::Handle<T> NamedAsset(const std::string& name) {
  auto found = engine::AssetBundle::FindAsset(name, engine::ObjectType::Of<T>()).template As<T>();
  if (!found)
    throw std::runtime_error("there is no " + std::string(T::StaticTypeName()) + " \"" + name +
                             "\"");
  return found;
}

}  // namespace Korvane::Animation::Runtime
