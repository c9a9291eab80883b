/*
 * Binds the core's script-facing classes into one script state's registry, one after another.
 */
#include "core/bind.h"

namespace Korvane {

void BindCore(Lua::Registry& r) {
  BindLogman(r);
  BindFrameCollector(r);
  BindLocalDataUtil(r);
}

}  // namespace Korvane
