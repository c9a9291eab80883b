// AnimatorEventDispatcher for scripts:
//
//   local d = go:GetComponent(typeof(Korvane.AnimatorEventDispatcher))
//   d:RegisterEventListener("hit", self.OnHit, self)
//   d:UnRegisterEventListener("hit")
//   d:SetAnimOpenCallBackFunc(self.OnOpened, self)
//   d:OnEvent("hit")   -- what the animation's event does

#include <optional>
#include <string>

#include "binding/binding.h"
#include "render/animation/animator_event_dispatcher.h"
#include "render/bind.h"

namespace Korvane {

// Exposes the dispatcher to scripts as a Behaviour subclass. Methods with plain arguments are
// bound directly, while those taking a function and a table go through lambdas that accept either
// one as missing. What a missing argument means differs: registration turns it into an empty
// reference, whereas the two setters pass the absence on so that the stored part is kept.
void BindAnimatorEventDispatcher(Lua::Registry& r) {
  using D = AnimatorEventDispatcher;
  r.Class<D, engine::Behaviour>()
      .Method("RegisterEventListener",
              [](D& d, const std::string& name, std::optional<Lua::LuaFunction> func,
                 std::optional<Lua::LuaTable> self) {
                // A listener registered without a table therefore gets an empty one and is called
                // with nil, and the name is taken even when the function is missing.
                d.RegisterEventListener(name, func ? std::move(*func) : Lua::LuaFunction(),
                                        self ? std::move(*self) : Lua::LuaTable());
              })
      .Method("UnRegisterEventListener", &D::UnRegisterEventListener)
      .Method("OnEvent", &D::OnEvent)
      .Method("SetEventCallBackFunc",
              [](D& d, std::optional<Lua::LuaFunction> func, std::optional<Lua::LuaTable> self) {
                // Moved through as optionals: passing nil for the function changes only the table,
                // and the other way round.
                d.SetEventCallBackFunc(std::move(func), std::move(self));
              })
      .Method("OnCallBack", &D::OnCallBack)
      .Method("SetAnimOpenCallBackFunc",
              [](D& d, std::optional<Lua::LuaFunction> func, std::optional<Lua::LuaTable> self) {
                d.SetAnimOpenCallBackFunc(std::move(func), std::move(self));
              })
      .Method("OnAnimOpenCallBack", &D::OnAnimOpenCallBack);
}

}  // namespace Korvane
