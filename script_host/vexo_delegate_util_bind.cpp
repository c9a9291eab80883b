// VexoDelegateUtil for scripts: the made callbacks are objects that framework
// members of their types take, and that scripts may also invoke.

#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "script_host/bind.h"
#include "script_host/vexo_delegate_util.h"

namespace Korvane {

// The static functions return StringDelegate and VoidDelegate objects, so both types are
// registered as classes next to VexoDelegateUtil itself.
void BindVexoDelegateUtil(Lua::Registry& r) {
  using StringDelegate = VexoDelegateUtil::StringDelegate;
  using VoidDelegate = VexoDelegateUtil::VoidDelegate;
  r.Class<VexoDelegateUtil>("Korvane.VexoDelegateUtil")
      .Constructor<>()
      .Static("OnLuaCallback", [](Lua::LuaFunction func) { return VexoDelegateUtil::OnLuaCallback(std::move(func)); })
      .Static("OnLuaCallback2",
              [](Lua::LuaFunction func, std::optional<Lua::LuaTable> self) {
                // A self left out becomes an empty LuaTable that is still passed ahead of the
                // text, so the function's parameters keep their positions.
                return VexoDelegateUtil::OnLuaCallback2(std::move(func), self ? std::move(*self) : Lua::LuaTable());
              })
      .Static("OnLuaVoidCallback", [](Lua::LuaFunction func, std::optional<Lua::LuaTable> self) {
        return VexoDelegateUtil::OnLuaVoidCallback(std::move(func), self ? std::move(*self) : Lua::LuaTable());
      });
  // Calling an empty std::function throws std::bad_function_call, so an unset delegate is tested
  // first and invoking it does nothing. Invoke and __call share this function and behave alike.
  auto invokeText = [](const StringDelegate& d, const std::string& text) {
    if (d) d(text);
  };
  r.Class<StringDelegate>("Korvane.VexoDelegateUtil.StringDelegate")
      .Method("Invoke", invokeText)
      .Meta("__call", invokeText);
  auto invokeVoid = [](const VoidDelegate& d) {
    if (d) d();
  };
  r.Class<VoidDelegate>("Korvane.VexoDelegateUtil.VoidDelegate").Method("Invoke", invokeVoid).Meta("__call", invokeVoid);
}

}  // namespace Korvane
