#include "script_api/bind.h"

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

void BindScriptApi(Lua::Registry& r) {
  BindLuaHelper(r);
  BindLuaUtil(r);
}

}  // namespace Korvane
