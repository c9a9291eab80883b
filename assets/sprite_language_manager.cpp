/*
 * Maps a listed sprite name to the asset path of its version in the current language, and swaps
 * images to that version. The manager fills its static map from the built-in list when first used;
 * imageLanguageChange::Awake asks it for a path, loads the sprite through the loader and sets it.
 * Whatever fails on the way, the image keeps its authored sprite.
 */
#include "assets/sprite_language_manager.h"

#include <nlohmann/json.hpp>

#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/graphics/assets.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/resources.h"
#include "engine/ui/graphic.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(imageLanguageChange);

SpriteLanguageManager& SpriteLanguageManager::Instance() {
  if (!_instance) {
    _instance = std::make_unique<SpriteLanguageManager>();
    _instance->Init();
  }
  return *_instance;
}

void SpriteLanguageManager::DestroyInstance() { _instance.reset(); }

void SpriteLanguageManager::Init() {
  // The map is static and outlives the instance, so a new instance has to empty what the last one
  // or a script left in it.
  map.clear();
  const auto text = engine::Resources::LoadText(ResourceName);
  if (!text || text->empty()) return;
  const nlohmann::json list = engine::ParseJson(*text);
  if (!list.is_array()) {
    Logman::LogError("SpriteLanguageManager.Init->" + std::string(ResourceName) + " is not a JSON array of {\"key\"}");
    return;
  }
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    auto key = entry.find("key");
    if (key != entry.end() && key->is_string()) map[key->get<std::string>()] = key->get<std::string>();
  }
}

std::string SpriteLanguageManager::getSpriteLanguagePrefabPath(std::string_view path) const {
  auto it = map.find(path);
  if (it == map.end()) return {};
  const std::string& language = GameLanguage::Instance().CurrentLanguage();
  if (language == "Chinese") return {};
  return "International/image/" + language + "/exchange/" + it->second + "_International.png";
}

void imageLanguageChange::Awake() {
  auto go = gameObject();
  if (!go) return;
  auto image = go->GetComponent<engine::Image>();
  // The sprite's name is the key into the list, so an image without one has nothing to look up.
  if (!image || image->spriteName().empty()) return;
  const std::string path = SpriteLanguageManager::Instance().getSpriteLanguagePrefabPath(image->spriteName());
  if (path.empty()) return;
  auto loader = Asset::Runtime::GameLoader::Instance();
  engine::Handle<engine::Object> obj;
  // Without a loader obj stays null, and the method ends at the log line below.
  if (loader) obj = loader->LoadAssetSync(path, engine::ObjectType::Of<engine::Sprite>(), false, false);
  if (auto sprite = obj.As<engine::Sprite>()) {
    // Kept for the life of the process: images share the localised sprite.
    image->set_sprite(sprite);
    return;
  }
  // Reached with an asset that is not a sprite: it goes back to the loader, since no image will
  // show it.
  if (loader && obj) loader->UnLoadGameObject(obj);
  Logman::Log("error ====  " + path);
}

}  // namespace Korvane
