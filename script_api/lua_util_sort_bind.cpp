// Korvane.LuaUtil: sort orders.
//
//   Korvane.LuaUtil.SetEffectSortOrder(effect, 100)
//   Korvane.LuaUtil.SetParticleSystemRenderOrder(effect, 7)
//   Korvane.LuaUtil.SetParticleMask(effect)

#include "script_host/lua_util_bind_support.h"
#include "script_api/lua_util_sort.h"

namespace Korvane {

void BindLuaUtilSort(Lua::Registry& r) {
  LuaUtilBinding::BindEngineTypes(r);
  using U = LuaUtilSort;
  r.Class<LuaUtil>(LuaUtilBinding::kClassName)
      // A script must name the effect; framework callers may pass none.
      .Static("SetEffectSortOrder",
              [](engine::GameObject& parent, int sortOrder) {
                U::SetEffectSortOrder(engine::Handle<engine::GameObject>(&parent), sortOrder);
              })
      .Static("SetCanvasSortOrder", &U::SetCanvasSortOrder)
      .Static("SetParticleSystemRenderOrder", &U::SetParticleSystemRenderOrder)
      .Static("SetParticleMask", &U::SetParticleMask);
}

}  // namespace Korvane
