#pragma once
// PrefabString: the localised texts of interface templates. A table per
// language says which text element below which template shows which text;
// the asset loader applies it to every template it hands out, so each copy
// carries the texts of the current language.
//
// Table "International/prefabstring/<language>/prefabstring.json":
//   [{"key":"Prefabs/ui/login/Login.prefab$Panel/Title", "value":"Welcome"}, ...]
// The part before "$" is the template's asset path exactly as callers of the
// loader pass it; the part after it the slash-separated path of object names
// below the template's root (empty for the root itself).
//
//   PrefabString::Instance().Init();   // reloads the current language's table
//
// Main thread only.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/singleton.h"
#include "engine/object/game_object.h"
#include "engine/object/object.h"
#include "engine/object/template.h"

namespace Korvane {

class PrefabString : public Core::Runtime::Singleton<PrefabString> {
 public:
  PrefabString() = default;

  // Replaces the table with the current language's and installs the loader's
  // hook that applies it. A missing or malformed table leaves it empty
  // (malformed is logged), so templates keep their authored texts.
  void Init();

  // Applies the entries of `path` to a template asset (its JSON tree) or to a
  // live scene object tree; other objects are left alone.
  void LoadStaticText(const std::string& path, const engine::Handle<engine::Object>& obj);
  void LoadStaticText(const std::string& path, engine::Template& asset);
  void LoadStaticText(const std::string& path, engine::GameObject& root);

  // Template path to its entries, each the table's object with "key" holding
  // the child path.
  const std::map<std::string, std::vector<nlohmann::json>, std::less<>>& Map() const { return map; }

  static std::string TablePath(std::string_view language);

 private:
  std::map<std::string, std::vector<nlohmann::json>, std::less<>> map;
};

}  // namespace Korvane
