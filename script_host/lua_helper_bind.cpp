// LuaHelper's UI layers for scripts (static members; fps per instance):
//
//   Korvane.LuaHelper.AddChild(2, panel)
//   Korvane.LuaHelper.AddChildByIndex(7, panel, 0)
//   local order = Korvane.LuaHelper.GetSortOrderByObj(panel)
//   local holder = Korvane.LuaHelper.CachePanel
//
// A layer that was not built, or an object without a canvas where one is
// needed, is a script error.

#include "engine/game_object.h"
#include "script_host/lua_bind.h"
#include "script_host/lua_helper.h"
#include "script_host/lua_main.h"

namespace Korvane {

void BindLuaHelper(Lua::Registry& r) {
  using GameObjectHandle = engine::Handle<engine::GameObject>;
  r.Class<LuaHelper>()
      .Static("AddAllLayer", [](GameObjectHandle root, int layerCount) { LuaHelper::AddAllLayer(root, layerCount); })
      .Static("AddChild", [](int layer, GameObjectHandle panel) { LuaHelper::AddChild(layer, panel); })
      .Static("AddChildByIndex",
              [](int layer, GameObjectHandle panel, int index) { LuaHelper::AddChildByIndex(layer, panel, index); })
      .Static("AddChild2", [](GameObjectHandle parent, GameObjectHandle panel) { LuaHelper::AddChild2(parent, panel); })
      .Static("SetLayerActive", [](int layer, bool active) { LuaHelper::SetLayerActive(layer, active); })
      .Static("GetSortOrderByObj", [](GameObjectHandle obj) { return LuaHelper::GetSortOrderByObj(obj); })
      .Static("SetCanvasSortOrder", [](GameObjectHandle obj, int order) { LuaHelper::SetCanvasSortOrder(obj, order); })
      .StaticProperty("CachePanel", [] { return LuaHelper::CachePanel(); })
      .StaticField("PackerType", &LuaHelper::PackerType)
      .Field("fps", &LuaHelper::fps);
}

}  // namespace Korvane
