// ExpandLoopList for scripts:
//
//   list:Init(function(self, header, cell, group, cellNumber, isExpand) end,
//             clickFn, function(self, group, isExpand, header) end, panel)
//   list:ShowList("3|0|5")
//   list:ExpandButton(3)
//
// Init, ShowList, RefreshList, OnClickCell, OnClickExpand and
// ScrollInViewRange are inherited from Korvane.BaseLoopList.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/expand_loop_list.h"

namespace Korvane {

void BindExpandLoopList(Lua::Registry& r) {
  using L = ExpandLoopList;
  r.Class<L, BaseLoopList>()
      .Method("ExpandButton", &L::ExpandButton)
      .Method("ContractButton", &L::ContractButton)
      .Field("m_BackgroundMargin", &L::m_BackgroundMargin)
      .Field("m_ExpandButton", &L::m_ExpandButton)
      .Field("m_IsExpand", &L::m_IsExpand)
      .Field("m_IsShowExpand", &L::m_IsShowExpand);
}

}  // namespace Korvane
