// SpriteLanguageManager for scripts: the localised version of a listed sprite.
//
//   local path = Korvane.SpriteLanguageManager.Instance:getSpriteLanguagePrefabPath("btn_ok")
//   -- "International/image/English/exchange/btn_ok_International.png", or ""
//   local listed = Korvane.SpriteLanguageManager.map["btn_ok"]

#include <map>
#include <string>
#include <string_view>

#include "assets/bind.h"
#include "assets/sprite_language_manager.h"
#include "binding/binding.h"

namespace Korvane {

// Instance is a function call behind a property, so a script's first read of it makes the manager
// and loads the list. The map property works on the static map directly and does not make the
// manager.
void BindSpriteLanguageManager(Lua::Registry& r) {
  r.Class<SpriteLanguageManager>("Korvane.SpriteLanguageManager")
      .StaticProperty("Instance", [] { return Lua::Unowned(SpriteLanguageManager::Instance()); })
      .Method("getSpriteLanguagePrefabPath",
              [](const SpriteLanguageManager& m, std::string_view path) {
                return m.getSpriteLanguagePrefabPath(path);
              })
      .StaticProperty(
          "map",
          [] {
            // Copied because the static map has another comparator and so another type; a script
            // changes the list by assigning a whole table.
            return std::map<std::string, std::string>(SpriteLanguageManager::map.begin(),
                                                      SpriteLanguageManager::map.end());
          },
          [](const std::map<std::string, std::string>& names) {
            // Replaces the whole list: names missing from the assigned table are no longer
            // localised.
            SpriteLanguageManager::map =
                std::map<std::string, std::string, std::less<>>(names.begin(), names.end());
          });
}

}  // namespace Korvane
