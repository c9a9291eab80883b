// Unit movement for scripts:
//
//   local unit = go:GetComponent(typeof(Korvane.VantorController))
//   unit:Init(self, self.OnUnitState)       -- OnUnitState(self, 3 | 2)
//   unit:ChangeTarget(x, y, z)
//   local ok = Korvane.NavMeshHelp.CalculatePath1(from, to, -1, engine.AI.NavMeshPath.New())

#include <optional>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/vantor_controller.h"

namespace Korvane {

// The setup call is wrapped because a script may pass nil for either argument, while the listed
// states give scripts names for the numbers their callback receives; None has no script name.
void BindVantorController(Lua::Registry& r) {
  using V = VantorController;
  r.Class<V, engine::Behaviour>()
      .Enum<V::AnimState>("AnimState", {{"Walk", V::AnimState::Walk},
                                        {"Stand", V::AnimState::Stand},
                                        {"Run", V::AnimState::Run}})
      .Method("Init",
              [](V& v, std::optional<Lua::LuaTable> self, std::optional<Lua::LuaFunction> fn) {
                // A nil or omitted argument becomes an empty table or function, so Init gets two
                // plain values and needs no optional handling; what was passed is moved, not
                // copied.
                v.Init(self ? std::move(*self) : Lua::LuaTable(),
                       fn ? std::move(*fn) : Lua::LuaFunction());
              })
      .Method("ChangeTarget", &V::ChangeTarget);
  r.Class<NavMeshHelp, engine::Behaviour>().Static("CalculatePath1", &NavMeshHelp::CalculatePath1);
}

}  // namespace Korvane
