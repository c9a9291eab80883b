#pragma once
// Registration functions of the asset layer's script-facing classes. Each
// takes the registry of one script state.

#include "binding/registry.h"

namespace Korvane {

// Korvane.GameLanguage: Instance, CurrentLanguage (stored in the player
// preferences when set), DefaultLanguage.
void BindGameLanguage(Lua::Registry& r);
// Korvane.SpriteLanguageManager: Instance, getSpriteLanguagePrefabPath, map.
void BindSpriteLanguageManager(Lua::Registry& r);

// Everything above, in order.
void BindAssets(Lua::Registry& r);

}  // namespace Korvane
