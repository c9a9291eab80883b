// Korvane.LuaUtil: sort orders.
//
//   Korvane.LuaUtil.SetEffectSortOrder(effect, 100)
//   Korvane.LuaUtil.SetParticleSystemRenderOrder(effect, 7)
//   Korvane.LuaUtil.SetParticleMask(effect)

#include "binding/binding.h"
#include "script_api/bind.h"
#include "script_api/lua_util_sort.h"

namespace Korvane {

void BindLuaUtilSort(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilSort;
  // A script must name the effect; framework callers may pass none.
  c.Static("SetEffectSortOrder",
           [](engine::GameObject& parent, int sortOrder) {
             U::SetEffectSortOrder(engine::Handle<engine::GameObject>(&parent), sortOrder);
           })
      .Static("SetCanvasSortOrder", &U::SetCanvasSortOrder)
      .Static("SetParticleSystemRenderOrder", &U::SetParticleSystemRenderOrder)
      .Static("SetParticleMask", &U::SetParticleMask);
}

}  // namespace Korvane
