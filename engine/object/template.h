#pragma once
// Templates: JSON trees of scene objects with their components' fields, and
// the scenes that bundles carry in the same form.
//
// An object node (every key optional):
//
//   {"name":"LoginPanel", "active":true, "layer":5, "tag":"UI",
//    "position":[0,0,0], "rotation":[0,90,0], "scale":[1,1,1],   // local; Euler degrees
//    "components":[{"type":"Korvane.UI.LuaBehaviour", "enabled":true,
//                   "fields":{"luaPath":"ui/login/LoginPanel"}}],
//    "children":[ ...object nodes... ]}
//
// A template asset is one object node (the root). A scene asset is
// {"roots":[ ...object nodes... ]}.
//
// Components are made through ComponentFactory by their full or short type
// name. Their fields are applied by the field readers registered for the
// component's type and its base types (see TemplateFieldReaders): each module
// registers how its components read their fields, e.g.
//
//   engine::TemplateFieldReaders::Register<LuaBehaviour>(
//       [](LuaBehaviour& c, const nlohmann::json& f, const engine::TemplateContext&) {
//         c.luaPath = f.value("luaPath", std::string());
//       });
//
// The tree is built inactive and activated once complete, so components wake
// with their fields already applied. A component type that cannot be made or
// a reader that throws is logged as an error and the rest of the tree is
// still built; fields with no reader registered are logged as a warning.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object/game_object.h"
#include "engine/object/object.h"

namespace engine {

// Limits on a tree, checked while it is built.
inline constexpr int kMaxTemplateDepth = 128;
inline constexpr int kMaxTemplateObjects = 100000;

// What a field reader knows besides the fields.
struct TemplateContext {
  // The asset name of the template or scene being built.
  std::string_view asset_name;
  // The object the component is on.
  GameObject* game_object = nullptr;
  // What runs once the whole tree is built, before it wakes (references
  // between its objects); null when fields are applied outside a build.
  std::vector<std::function<void()>>* after_build = nullptr;
};

// A component whose type has no reader of its own is read by the reader of
// its nearest base type that has one (a subclass of the scroll view reads
// "content" like the scroll view). When readers of the type itself and of
// its bases are registered through Register<T>, they all run, farthest base
// first, so a subclass's own reader only reads the fields it adds. Readers
// registered by name alone apply to that exact type only.
class TemplateFieldReaders {
 public:
  using Reader =
      std::function<void(Component&, const nlohmann::json& fields, const TemplateContext&)>;

  // Replaces any reader of that full type name.
  static void Register(std::string full_type_name, Reader reader);
  template <class T>
  static void Register(
      std::function<void(T&, const nlohmann::json&, const TemplateContext&)> reader) {
    Register(
        std::string(T::StaticTypeName()), BaseDepth<T>(),
        [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
        [reader = std::move(reader)](Component& c, const nlohmann::json& f,
                                     const TemplateContext& ctx) {
          if (auto* t = dynamic_cast<T*>(&c)) reader(*t, f, ctx);
        });
  }
  static void Unregister(std::string_view full_type_name);
  // The field names the reader of that type knows. When every reader that
  // applies to a component has declared its names, a key no reader knows is
  // logged as a warning.
  static void DeclareKeys(std::string_view full_type_name, std::set<std::string> keys);
  // Whether a reader of that exact full type name is registered.
  static bool Has(std::string_view full_type_name);
  // Whether the component's fields would be read: by its own type's reader
  // or a base's.
  static bool HasFor(const Component& component);

  // Applies fields with the readers of the component's type and its bases.
  // False when there is none or one threw (logged).
  static bool Apply(Component& component, const nlohmann::json& fields, const TemplateContext& ctx);

 private:
  using IsA = std::function<bool(const Component&)>;
  static void Register(std::string full_type_name, int depth, IsA is_a, Reader reader);
  // How many ENGINE_TYPE classes lie between T and Object: deeper is nearer
  // to the component's own type.
  template <class T>
  static constexpr int BaseDepth() {
    if constexpr (std::is_void_v<typename T::EngineBase>) {
      return 0;
    } else {
      return 1 + BaseDepth<typename T::EngineBase>();
    }
  }
};

// A template asset: the JSON tree of one object and its children. Its tree can
// be edited (localised texts are written into it) before it is instantiated.
class Template final : public Object {
  ENGINE_TYPE(Template, "engine.Template")

  Template(std::string name, std::string asset_name, nlohmann::json root);
  const std::string& assetName() const { return asset_name_; }
  const nlohmann::json& root() const { return root_; }
  nlohmann::json& mutableRoot() { return root_; }

  // A new scene object tree in the active scene (or the scene being built);
  // the root's name gets "(Clone)" appended. Null (logged) when the tree is
  // malformed at the root.
  Handle<GameObject> Instantiate() const;

 private:
  std::string asset_name_;
  nlohmann::json root_;
};

// A scene asset: the root objects of a scene.
class SceneAsset final : public Object {
  ENGINE_TYPE(SceneAsset, "engine.SceneAsset")

  SceneAsset(std::string name, std::string asset_name, nlohmann::json roots);
  const std::string& assetName() const { return asset_name_; }
  const nlohmann::json& roots() const { return roots_; }
  // The scene path the engine loads it under: the asset name without ".json",
  // ending in the engine's scene extension
  // ("Assets/Scenes/Map01.scene.json" → "Assets/Scenes/Map01.scene").
  std::string scenePath() const;

 private:
  std::string asset_name_;
  nlohmann::json roots_;
};

// The scene path of a scene asset's name (see SceneAsset::scenePath).
std::string ScenePathOfAssetName(std::string_view asset_name);

// Builds one object node (and its children) into the active scene or the scene
// being built. Null (logged) when the node is not an object.
Handle<GameObject> BuildTemplateObject(const nlohmann::json& node, std::string_view asset_name);
// Builds every root of a scene asset's "roots"; returns how many were built.
int BuildSceneObjects(const nlohmann::json& roots, std::string_view asset_name);

// Checks a template or scene tree's shape without building it: an object root
// (or a "roots" array), nesting within kMaxTemplateDepth, at most
// kMaxTemplateObjects objects. False and the reason in *error otherwise.
bool ValidateTemplateTree(const nlohmann::json& node, std::string* error);
bool ValidateSceneTree(const nlohmann::json& scene, std::string* error);

}  // namespace engine
