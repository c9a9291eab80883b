// Korvane.LuaUtil for scripts: one class, bound once, whose static members
// come from its areas' binders (lua_util_*_bind.cpp).

#include "binding/binding.h"
#include "script_api/bind.h"
#include "script_api/lua_util.h"

namespace Korvane {

void BindLuaUtil(Lua::Registry& r) {
  auto c = r.Class<LuaUtil>("Korvane.LuaUtil");
  BindLuaUtilTransform(c);
  BindLuaUtilUI(c);
  BindLuaUtilSort(c);
  BindLuaUtilMesh(c);
  BindLuaUtilMaterial(c);
  BindLuaUtilGeometry(c);
  BindLuaUtilTimeline(c);
  BindLuaUtilCapture(c);
}

}  // namespace Korvane
