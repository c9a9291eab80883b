/*
 * Names the fields of the recycling lists and scroll-view helpers in engine field tables, and adds
 * explicit copy rules where a copy also needs state that a table does not name. A static
 * initialiser at the end calls RegisterListCopiers before main, and a once flag makes later calls
 * harmless repeats. The engine's UI rules are registered first, then the loop lists, the any-cell
 * list and the scroll helpers. Each entry pairs a string with a member pointer and the compiler
 * does not compare the two, so a renamed member needs a look at both.
 */
#include "ui/lists/list_copiers.h"

#include <mutex>

#include "engine/object/copy_fields.h"
#include "engine/object/field_table.h"
#include "engine/ui/copiers.h"
#include "ui/lists/any_cell_loop_list.h"
#include "ui/lists/base_loop_list.h"
#include "ui/lists/chat_list.h"
#include "ui/lists/expand_loop_list.h"
#include "ui/lists/expand_tips_loop_list.h"
#include "ui/lists/flip_page_loop_list.h"
#include "ui/bridge/lua_drag_component.h"
#include "ui/lists/scroll_components.h"
#include "ui/lists/ui_loop_list.h"

namespace Korvane {

using engine::CopyFields;
using engine::Member;

namespace {

void RegisterLoopListTables() {
  using B = BaseLoopList;
  // m_IsOpenParentDrag and DragPanel are named here but have no counterpart in the UILoopList
  // table further down, so a change to the shared settings has to be checked against both tables.
  engine::FieldTable<B>()
      .Field("m_Row", &B::m_Row)
      .Field("m_IsVertical", &B::m_IsVertical)
      .Field("m_Spacing", &B::m_Spacing)
      .Field("m_CellGameObject", &B::m_CellGameObject)
      .Field("cellWillChange", &B::cellWillChange)
      .Field("m_PointingFirstArrow", &B::m_PointingFirstArrow)
      .Field("m_PointingEndArrow", &B::m_PointingEndArrow)
      .Field("m_IsControlShowScrollBar", &B::m_IsControlShowScrollBar)
      .Field("m_IsCloseLowPerformanceMode", &B::m_IsCloseLowPerformanceMode)
      .Field("m_IsOpenParentDrag", &B::m_IsOpenParentDrag)
      .Field("m_IsActiveMode", &B::m_IsActiveMode)
      .Field("ForcedRefreshOffset", &B::ForcedRefreshOffset)
      .Field("DragPanel", &B::DragPanel)
      .Register();
  using E = ExpandLoopList;
  engine::FieldTable<E>()
      .Field("m_ExpandButton", &E::m_ExpandButton)
      .Field("m_BackgroundMargin", &E::m_BackgroundMargin)
      .Field("m_IsExpand", &E::m_IsExpand)
      .Field("m_IsShowExpand", &E::m_IsShowExpand)
      .Register();
  using T = ExpandTipsLoopList;
  engine::FieldTable<T>()
      .Field("m_ExpandTips", &T::m_ExpandTips)
      .Field("m_Arrow", &T::m_Arrow)
      .Field("m_TipsSpacing", &T::m_TipsSpacing)
      .Field("m_IsLock", &T::m_IsLock)
      .Register();
  using F = FlipPageLoopList;
  // This table holds just the paging fields. m_Row and m_CellGameObject of a FlipPageLoopList also
  // arrive in a copy, and they are named in the BaseLoopList table.
  engine::FieldTable<F>()
      .Field("m_OnePageCount", &F::m_OnePageCount)
      .Field("m_SlideSpeed", &F::m_SlideSpeed)
      .Field("m_IsMaxRange", &F::m_IsMaxRange)
      .Field("m_IsOpenNavIcon", &F::m_IsOpenNavIcon)
      .Field("m_IconSize", &F::m_IconSize)
      .Field("m_IconSpacing", &F::m_IconSpacing)
      .Field("m_SelectIcon", &F::m_SelectIcon)
      .Field("m_NormalIcon", &F::m_NormalIcon)
      .Field("m_ObjNavigation", &F::m_ObjNavigation)
      .Register();

  using U = UILoopList;
  // The builder is kept in a local because it is used twice: Register() records the table, and the
  // copy rule below calls CopyInto on the same field list. A field added to the chain therefore
  // reaches both uses.
  engine::FieldTable<U> front;
  // The names and numbers are written out by hand, so a new list kind needs an entry here as well
  // as in ListType.
  front.Enum("m_ListType", &U::m_ListType,
             {{"Normal", 0}, {"ExpandTips", 1}, {"ExpandList", 2}, {"Flip", 3}})
      .Field("m_Row", &U::m_Row)
      .Field("m_IsVertical", &U::m_IsVertical)
      .Field("m_Spacing", &U::m_Spacing)
      .Field("m_CellGameObject", &U::m_CellGameObject)
      .Field("m_PointingFirstArrow", &U::m_PointingFirstArrow)
      .Field("m_PointingEndArrow", &U::m_PointingEndArrow)
      .Field("m_IsControlShowScrollBar", &U::m_IsControlShowScrollBar)
      .Field("m_IsActiveMode", &U::m_IsActiveMode)
      .Field("m_ForcedRefreshOffset", &U::m_ForcedRefreshOffset)
      .Field("cellWillChange", &U::cellWillChange)
      .Field("m_IsCloseLowPerformanceMode", &U::m_IsCloseLowPerformanceMode)
      .Field("m_IsExpand", &U::m_IsExpand)
      .Field("m_IsShowExpand", &U::m_IsShowExpand)
      .Field("m_ExpandButton", &U::m_ExpandButton)
      .Field("m_BackgroundMargin", &U::m_BackgroundMargin)
      .Field("m_Expand_Tips", &U::m_Expand_Tips)
      .Field("m_Arrow", &U::m_Arrow)
      .Field("m_TipsSpacing", &U::m_TipsSpacing)
      .Field("m_IsLock", &U::m_IsLock)
      .Field("m_OnePageCount", &U::m_OnePageCount)
      .Field("m_IsMaxRange", &U::m_IsMaxRange)
      .Field("m_SlideSpeed", &U::m_SlideSpeed)
      .Field("m_IsOpenNavIcon", &U::m_IsOpenNavIcon)
      .Field("m_IconSize", &U::m_IconSize)
      .Field("m_IconSpacing", &U::m_IconSpacing)
      .Field("m_SelectIcon", &U::m_SelectIcon)
      .Field("m_NormalIcon", &U::m_NormalIcon)
      .Field("m_ObjNavigation", &U::m_ObjNavigation)
      .Register();
  // A list already made is the copy's list of the same kind on the copy.
  CopyFields<U>([front](const U& from, U& to, const engine::CopyMap& map) {
    // The lambda holds its own copy of the table. The rule runs when an object is copied, long
    // after this function has returned, so a capture by reference would dangle. The map is passed
    // on so that object settings can be turned into the copy's own objects.
    front.CopyInto(from, to, map);
  },
                engine::Property(&U::heldList, &U::set_LoopList));

  using C = ChatList;
  engine::FieldTable<C>()
      .Field("CellGameObject", &C::CellGameObject)
      .Field("TalkImage", &C::TalkImage)
      .Field("loadAnim", &C::loadAnim)
      .Field("SpaceBetween", &C::SpaceBetween)
      .Field("isLoad", &C::isLoad)
      .Field("isAlwaysDown", &C::isAlwaysDown)
      .Field("range", &C::range)
      .Field("rotateSpeed", &C::rotateSpeed)
      .Field("row", &C::row)
      .Register();
}

// TechScrollRect and DragComponent get both a table and an explicit rule, because the rule covers
// members the table leaves out. The other two helpers have just a table. A new setting on the
// first two has to be added in both places.
void RegisterScrollComponentTables() {
  using S = TechScrollRect;
  engine::FieldTable<S>()
      .Field("minScale", &S::minScale)
      .Field("maxScale", &S::maxScale)
      .Register();
  // The position limits are set by scripts (SetBounds, SetDragLimit) and
  // travel with a copy.
  CopyFields<S>(Member(&S::minScale), Member(&S::maxScale), Member(&S::minX), Member(&S::maxX),
                Member(&S::minY), Member(&S::maxY),
                Member(&S::dragLimit));
  // The page count is measured when it starts and travels with a copy.
  using D = DragComponent;
  engine::FieldTable<D>()
      .Field("isLimitSlideRange", &D::isLimitSlideRange)
      .Field("dragSpeed", &D::dragSpeed)
      .Field("dragRange", &D::dragRange)
      .Enum("direciton", &D::direciton, {{"Horizontal", 0}, {"Vertical", 1}})
      .Register();
  // allPageCount is the one member here that the table above does not name. Start measures it
  // again on the copy, so the copied number counts until then.
  CopyFields<D>(Member(&D::isLimitSlideRange), Member(&D::dragSpeed), Member(&D::dragRange),
                Member(&D::direciton), Member(&D::allPageCount));
  engine::FieldTable<CenterOnChild>().Field("scrollRect", &CenterOnChild::scrollRect).Register();
  engine::FieldTable<MyGridLayout>()
      .Field("columnCount", &MyGridLayout::columnCount)
      .Field("spacing", &MyGridLayout::spacing)
      .Register();
}

}  // namespace

void RegisterListCopiers() {
  static std::once_flag once;
  // The static initialiser and direct callers can both arrive here. call_once lets one of them
  // register and makes a concurrent caller wait until the tables are complete.
  std::call_once(once, [] {
    // The toolkit's rules first: the scroll view's run before its subclasses'.
    engine::RegisterUiCopiers();
    RegisterLoopListTables();

    using A = AnyCellLoopList;
    // A list that was set up keeps its templates beside the content, where a
    // copy's set-up would not find them.
    CopyFields<A>(Member(&A::cellGo), Member(&A::subCellGos),
                  [](const A&, A& to, const engine::CopyMap&) {
                    // Gives the copy one empty pool per sub-cell template, so two templates give
                    // two empty pools and the original's pooled cells stay with the original. The
                    // size is read from the copy's subCellGos, so that member has to be copied
                    // before this step runs.
                    to.subCellPools.assign(to.subCellGos.size(), {});
                  });

    RegisterScrollComponentTables();
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kListCopiersRegistered = (RegisterListCopiers(), true);
}  // namespace

}  // namespace Korvane
