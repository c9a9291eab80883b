/*
 * Binds LuaHelper, then LuaUtil, into one script state's registry.
 */
#include "script_api/bind.h"

namespace Korvane {

void BindScriptApi(Lua::Registry& r) {
  BindLuaHelper(r);
  BindLuaUtil(r);
}

}  // namespace Korvane
