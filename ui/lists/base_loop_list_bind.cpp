// BaseLoopList for scripts:
//
//   list:Init(function(self, cell, index, refresh) ... end, panel)
//   list:Init(cellFn, clickFn, panel)
//   list:SetMovementEndCallBackFunc(function(self, endIndex, cell, before) ... end)
//   list:ShowList(40)
//   list:ScrollInViewRange(12)   -- from 0
//   list:UpdateCell(3)           -- from 1
//
// A single function given to Init is called as (cell, index).

#include <memory>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "ui/lists/base_loop_list.h"
#include "ui/bind.h"
#include "ui/lists/loop_list_init_bind.h"

namespace Korvane {

// Binds the list's methods and settable fields under the names scripts use. Names with more than
// one C++ signature go through lambdas, because a bare member pointer would be ambiguous there;
// the lambda's parameter types pick the overload. The calls are virtual, so a derived list bound
// through this base runs its own versions.
void BindBaseLoopList(Lua::Registry& r) {
  using L = BaseLoopList;
  auto b = r.Class<L, engine::Behaviour>();
  b.Method("Init", [](L& self, Lua::LuaFunction fn) {
    // std::function needs a copyable target, so the script function sits behind a shared pointer
    // and each copy of the lambda shares that one holder. It lives as long as the list keeps the
    // callback.
    auto held = std::make_shared<Lua::LuaFunction>(std::move(fn));
    self.Init([held](const engine::Handle<engine::GameObject>& cell, int index) {
      // This form passes neither a self table nor the refresh flag, so such a script function
      // cannot tell a full refill from a scroll fill.
      held->Call(cell, index);
    });
  });
  // The remaining Init forms are added by the shared helper, and the chain continues on the
  // builder it returns.
  BindListInits(b)
      .Method("DisposeAll", &L::DisposeAll)
      .Method("ShowList", [](L& self, int num) { self.ShowList(num); })
      .Method("ShowList", [](L& self, const std::string& numStr) { self.ShowList(numStr); })
      .Method("RefreshList",
              [](L& self, const std::string& numStr, int buttonIndex, int cellIndex) {
                self.RefreshList(numStr, buttonIndex, cellIndex);
              })
      .Method("RefreshList", [](L& self, int buttonIndex) { self.RefreshList(buttonIndex); })
      .Method("ResetCount", &L::ResetCount)
      .Method("UpdateList", &L::UpdateList)
      .Method("UpdateCell", &L::UpdateCell)
      .Method("ScrollInViewRange", &L::ScrollInViewRange)
      .Method("ForcedRefresh", &L::ForcedRefresh)
      .Method("SetOriginalPos", &L::SetOriginalPos)
      .Method("SetToPageIndex", &L::SetToPageIndex)
      .Method("OnClickCell", &L::OnClickCell)
      .Method("OnClickExpand", &L::OnClickExpand)
      .Field("DragPanel", &L::DragPanel)
      .Field("cellWillChange", &L::cellWillChange)
      .Field("mTransmit", &L::mTransmit)
      .Field("m_CellGameObject", &L::m_CellGameObject)
      .Field("m_IsActiveMode", &L::m_IsActiveMode)
      .Field("m_IsCloseLowPerformanceMode", &L::m_IsCloseLowPerformanceMode)
      .Field("m_IsControlShowScrollBar", &L::m_IsControlShowScrollBar)
      .Field("m_IsOpenParentDrag", &L::m_IsOpenParentDrag)
      .Field("m_IsVertical", &L::m_IsVertical)
      .Field("m_PointingEndArrow", &L::m_PointingEndArrow)
      .Field("m_PointingFirstArrow", &L::m_PointingFirstArrow)
      .Field("m_Row", &L::m_Row)
      .Field("m_Spacing", &L::m_Spacing);
}

}  // namespace Korvane
