// InvokeComponent for scripts.

#include <optional>
#include <utility>

#include "script_host/invoke_component.h"
#include "binding/binding.h"
#include "script_host/bind.h"

namespace Korvane {

// Exposes the component's three script calls; luaInvoke goes through a lambda so that a nil table
// arrives as an empty LuaTable, and both references are moved on rather than copied.
void BindInvokeComponent(Lua::Registry& r) {
  r.Class<InvokeComponent, engine::Behaviour>()
      // luaInvoke(table or nil, function, seconds)
      .Method("luaInvoke",
              [](InvokeComponent& c, std::optional<Lua::LuaTable> table, Lua::LuaFunction func, float time) {
                c.luaInvoke(table ? std::move(*table) : Lua::LuaTable(), std::move(func), time);
              })
      .Method("luaCancelInvoke", &InvokeComponent::luaCancelInvoke)
      .Method("Release", &InvokeComponent::Release);
}

}  // namespace Korvane
