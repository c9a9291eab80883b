/*
 * Hands one script registry to the three class registrations in turn.
 */
#include "update/bind.h"

namespace Korvane {

void BindUpdate(Lua::Registry& r) {
  BindHttpManager(r);
  BindLuaDownloadQueue(r);
  BindCommTools(r);
}

}  // namespace Korvane
