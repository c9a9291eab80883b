#pragma once
// Typed data assets: a data asset (".json") whose top-level object names a
// registered type in "type" is made into an object of that type instead of a
// JsonAsset, so that the framework's serialised assets (the animation
// manifests, ...) travel in bundles as plain JSON:
//
//   engine::DataAssetTypes::Register("Korvane.Animation.Runtime.AttachManifest",
//       [](std::string name, const nlohmann::json& data, std::string* error) { ... });
//   bundle->LoadAsset("Assets/Models/Hero/attach.asset.json", ObjectType::Of<AttachManifest>());
//
// Like every asset, the object lives as long as the loaded asset. A data
// asset whose "type" names nothing registered stays a JsonAsset.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/object/object.h"

namespace engine {

class DataAssetTypes {
 public:
  // The object of the data (named `name`), or null with the reason in *error.
  using Decoder = std::function<Handle<Object>(std::string name, const nlohmann::json& data,
                                               std::string* error)>;

  // Replaces any decoder of that type name.
  static void Register(std::string full_type_name, Decoder decoder);
  static bool Has(std::string_view full_type_name);
  // The decoder of the type the data names; null when it names none that is
  // registered.
  static const Decoder* Find(const nlohmann::json& data);
};

}  // namespace engine
