// AnyCellLoopList for scripts:
//
//   list:Init(function(self, cell, index) ... end, panel)
//   list:ShowList(200)
//   list:AddToList(20)
//   list:Refresh(4)                 -- from 0, a shown item whose cell grew
//   local icon = list:GetSubCell(cell, 2)

#include <optional>
#include <utility>

#include "binding/binding.h"
#include "ui/lists/any_cell_loop_list.h"
#include "ui/bind.h"

namespace Korvane {

void BindAnyCellLoopList(Lua::Registry& r) {
  using L = AnyCellLoopList;
  r.Class<L, engine::Behaviour>()
      .Method("Init",
              [](L& self, std::optional<Lua::LuaFunction> cellFn,
                 std::optional<Lua::LuaTable> luaSelf) {
                self.Init(cellFn ? std::move(*cellFn) : Lua::LuaFunction(),
                          luaSelf ? std::move(*luaSelf) : Lua::LuaTable());
              })
      .Method("ShowList", &L::ShowList)
      .Method("AddToList", &L::AddToList)
      .Method("Refresh", &L::Refresh)
      .Method("UpdateList", &L::UpdateList)
      .Method("GetSubCell", &L::GetSubCell)
      .Method("DisposeAll", &L::DisposeAll);
}

}  // namespace Korvane
