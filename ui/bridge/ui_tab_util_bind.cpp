// The tab bar for scripts:
//
//   local tabs = go:GetComponent(typeof(UITabUtil))
//   tabs:Init(panel.OnTab, panel)
//   tabs:SelectOne(1)

#include <optional>
#include <utility>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/bridge/ui_tab_util.h"

namespace Korvane {

void BindUITabUtil(Lua::Registry& r) {
  using T = UITabUtil;
  r.Class<T, engine::Behaviour>()
      .Method("Init",
              [](T& t, std::optional<Lua::LuaFunction> fn, std::optional<Lua::LuaTable> self) {
                // An argument that did not arrive becomes an empty reference, which UITabUtil
                // recognises with IsLive. Without a table the callback receives the tab number
                // alone; without a function, selecting a tab still moves the markers and calls
                // nothing.
                t.Init(fn ? std::move(*fn) : Lua::LuaFunction(),
                       self ? std::move(*self) : Lua::LuaTable());
              })
      .Method("SelectOne", &T::SelectOne)
      .Method("SetOneVisible", &T::SetOneVisible)
      .Method("DisplayAll", &T::DisplayAll)
      .Method("HiddenAll", &T::HiddenAll)
      .Method("DisposeAll", &T::DisposeAll);
}

}  // namespace Korvane
