#pragma once
// Localised sprites: SpriteLanguageManager knows, from the built-in text
// resource "imagestring" ([{"key":"btn_ok"}, ...]), which sprites have a
// version per language, and names that version's asset:
// "International/image/<language>/exchange/<name>_International.png".
// imageLanguageChange swaps its image's sprite for that version when the
// component is created. The current language "Chinese" is the authored one
// and never swaps. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/object/game_object.h"

namespace Korvane {

class SpriteLanguageManager {
 public:
  static constexpr std::string_view ResourceName = "imagestring";

  // Sprite name to sprite name (each listed name maps to itself).
  static inline std::map<std::string, std::string, std::less<>> map;

  // Made and initialised (the sprite list read) on first use.
  static SpriteLanguageManager& Instance();
  // Forgets the instance, so the next Instance() reads the list again.
  static void DestroyInstance();

  // The localised sprite's asset path, or empty text.
  std::string getSpriteLanguagePrefabPath(std::string_view path) const;

  SpriteLanguageManager() = default;

 private:
  void Init();
  static inline std::unique_ptr<SpriteLanguageManager> _instance;
};

class imageLanguageChange : public engine::Behaviour {
  ENGINE_TYPE(imageLanguageChange, "Korvane.imageLanguageChange")

  imageLanguageChange() = default;

 protected:
  void Awake() override;
};

}  // namespace Korvane
