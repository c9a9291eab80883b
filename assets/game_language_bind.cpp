// GameLanguage for scripts: the language the game shows.
//
//   local language = Korvane.GameLanguage.Instance.CurrentLanguage
//   Korvane.GameLanguage.Instance.CurrentLanguage = "English"   -- stored and saved
//
// The instance is made on first use and reads the content's language list
// through the asset loader.

#include <string>

#include "assets/bind.h"
#include "assets/game_language.h"
#include "binding/binding.h"

namespace Korvane {

void BindGameLanguage(Lua::Registry& r) {
  r.Class<GameLanguage>("Korvane.GameLanguage")
      .StaticProperty("Instance", [] { return Lua::Unowned(GameLanguage::Instance()); })
      .Property(
          "CurrentLanguage", [](const GameLanguage& g) { return g.CurrentLanguage(); },
          [](GameLanguage& g, std::string language) { g.SetCurrentLanguage(std::move(language)); })
      .Property(
          "DefaultLanguage", [](const GameLanguage& g) { return g.DefaultLanguage(); },
          [](GameLanguage& g, std::string language) { g.SetDefaultLanguage(std::move(language)); });
}

}  // namespace Korvane
