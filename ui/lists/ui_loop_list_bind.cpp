// UILoopList for scripts:
//
//   local list = panel.m_List:GetComponent(typeof(Korvane.UILoopList))
//   list.m_Row = 2
//   list:Init(function(self, cell, index, refresh) ... end, panel)
//   list:ShowList(40)
//   list.LoopList.m_Spacing = 4     -- the created list's own settings
//
// The list kinds are Korvane.ListType.Normal, ExpandTips, ExpandList, Flip.

#include <string>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/loop_list_init_bind.h"
#include "ui/lists/ui_loop_list.h"

namespace Korvane {

// Fields bind straight to this component's members, so a script that writes one after the list
// exists changes only the stored setting. LoopList is a property instead: reading it runs
// ListInit, so a mere read can create the list and fix the settings as they stand, and scripts
// should set m_ListType and the rest before touching it. Assigning it only swaps the held handle.
void BindUILoopList(Lua::Registry& r) {
  using L = UILoopList;
  // Script names are spelled out by hand, so a kind added to ListType needs an entry here, besides
  // its case and the range check in ListInit.
  r.Enum<ListType>("Korvane.ListType", {{"Normal", ListType::Normal},
                                        {"ExpandTips", ListType::ExpandTips},
                                        {"ExpandList", ListType::ExpandList},
                                        {"Flip", ListType::Flip}});
  // Registered with Behaviour as its base, matching the C++ class.
  auto b = r.Class<L, engine::Behaviour>();
  // The chain continues on what BindListInits returns. ShowList and RefreshList are wrapped in
  // lambdas because each name has two overloads and a plain &L::ShowList would be ambiguous;
  // methods with a single signature are bound by pointer.
  BindListInits(b)
      .Method("ShowList", [](L& self, int num) { self.ShowList(num); })
      .Method("ShowList", [](L& self, const std::string& numStr) { self.ShowList(numStr); })
      .Method("RefreshList", [](L& self, int buttonIndex) { self.RefreshList(buttonIndex); })
      .Method("RefreshList",
              [](L& self, const std::string& numStr, int buttonIndex, int cellIndex) {
                // The two RefreshList forms differ in argument count, one against three, while the
                // two ShowList forms differ only in the type of their single argument.
                self.RefreshList(numStr, buttonIndex, cellIndex);
              })
      .Method("UpdateCell", &L::UpdateCell)
      .Method("UpdateList", &L::UpdateList)
      .Method("ResetCount", &L::ResetCount)
      .Method("ScrollInViewRange", &L::ScrollInViewRange)
      .Method("ForcedRefresh", &L::ForcedRefresh)
      .Method("SetToPageIndex", &L::SetToPageIndex)
      .Method("OnClickCell", &L::OnClickCell)
      .Method("OnClickExpand", &L::OnClickExpand)
      .Method("DisposeAll", &L::DisposeAll)
      .Method("ExpandButton", &L::ExpandButton)
      .Method("ContractButton", &L::ContractButton)
      .Method("OnBeginDrag", &L::OnBeginDrag)
      .Method("OnDrag", &L::OnDrag)
      .Method("OnEndDrag", &L::OnEndDrag)
      .Method("SetOriginalPos", &L::SetOriginalPos)
      .Property("LoopList", &L::LoopList, &L::set_LoopList)
      .Field("m_ListType", &L::m_ListType)
      .Field("m_Row", &L::m_Row)
      .Field("m_IsVertical", &L::m_IsVertical)
      .Field("m_Spacing", &L::m_Spacing)
      .Field("m_CellGameObject", &L::m_CellGameObject)
      .Field("m_PointingFirstArrow", &L::m_PointingFirstArrow)
      .Field("m_PointingEndArrow", &L::m_PointingEndArrow)
      .Field("m_IsControlShowScrollBar", &L::m_IsControlShowScrollBar)
      .Field("m_IsActiveMode", &L::m_IsActiveMode)
      .Field("m_ForcedRefreshOffset", &L::m_ForcedRefreshOffset)
      .Field("cellWillChange", &L::cellWillChange)
      .Field("m_IsCloseLowPerformanceMode", &L::m_IsCloseLowPerformanceMode)
      .Field("m_IsExpand", &L::m_IsExpand)
      .Field("m_IsShowExpand", &L::m_IsShowExpand)
      .Field("m_ExpandButton", &L::m_ExpandButton)
      .Field("m_BackgroundMargin", &L::m_BackgroundMargin)
      .Field("m_Expand_Tips", &L::m_Expand_Tips)
      .Field("m_Arrow", &L::m_Arrow)
      .Field("m_TipsSpacing", &L::m_TipsSpacing)
      .Field("m_IsLock", &L::m_IsLock)
      .Field("m_OnePageCount", &L::m_OnePageCount)
      .Field("m_IsMaxRange", &L::m_IsMaxRange)
      .Field("m_SlideSpeed", &L::m_SlideSpeed)
      .Field("m_IsOpenNavIcon", &L::m_IsOpenNavIcon)
      .Field("m_IconSize", &L::m_IconSize)
      .Field("m_IconSpacing", &L::m_IconSpacing)
      .Field("m_SelectIcon", &L::m_SelectIcon)
      .Field("m_NormalIcon", &L::m_NormalIcon)
      .Field("m_ObjNavigation", &L::m_ObjNavigation);
}

}  // namespace Korvane
