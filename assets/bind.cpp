/*
 * Hands one script registry to each asset-layer binder in turn.
 */
#include "assets/bind.h"

namespace Korvane {

void BindAssets(Lua::Registry& r) {
  BindGameLanguage(r);
  BindSpriteLanguageManager(r);
}

}  // namespace Korvane
