#include "ui/lists/list_copiers.h"

#include <mutex>

#include "engine/object/copy_fields.h"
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

void RegisterListCopiers() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::RegisterUiCopiers();

    using B = BaseLoopList;
    CopyFields<B>(Member(&B::m_Row), Member(&B::m_IsVertical), Member(&B::m_Spacing),
                  Member(&B::m_CellGameObject), Member(&B::cellWillChange),
                  Member(&B::m_PointingFirstArrow), Member(&B::m_PointingEndArrow),
                  Member(&B::m_IsControlShowScrollBar), Member(&B::m_IsCloseLowPerformanceMode),
                  Member(&B::m_IsOpenParentDrag), Member(&B::m_IsActiveMode),
                  Member(&B::ForcedRefreshOffset), Member(&B::DragPanel));
    using E = ExpandLoopList;
    CopyFields<E>(Member(&E::m_ExpandButton), Member(&E::m_BackgroundMargin),
                  Member(&E::m_IsExpand), Member(&E::m_IsShowExpand));
    using T = ExpandTipsLoopList;
    CopyFields<T>(Member(&T::m_ExpandTips), Member(&T::m_Arrow), Member(&T::m_TipsSpacing),
                  Member(&T::m_IsLock));
    using F = FlipPageLoopList;
    CopyFields<F>(Member(&F::m_OnePageCount), Member(&F::m_SlideSpeed), Member(&F::m_IsMaxRange),
                  Member(&F::m_IsOpenNavIcon), Member(&F::m_IconSize), Member(&F::m_IconSpacing),
                  Member(&F::m_SelectIcon), Member(&F::m_NormalIcon), Member(&F::m_ObjNavigation));

    using U = UILoopList;
    CopyFields<U>(
        Member(&U::m_ListType), Member(&U::m_Row), Member(&U::m_IsVertical), Member(&U::m_Spacing),
        Member(&U::m_CellGameObject), Member(&U::m_PointingFirstArrow),
        Member(&U::m_PointingEndArrow), Member(&U::m_IsControlShowScrollBar),
        Member(&U::m_IsActiveMode), Member(&U::m_ForcedRefreshOffset), Member(&U::cellWillChange),
        Member(&U::m_IsCloseLowPerformanceMode), Member(&U::m_IsExpand), Member(&U::m_IsShowExpand),
        Member(&U::m_ExpandButton), Member(&U::m_BackgroundMargin), Member(&U::m_Expand_Tips),
        Member(&U::m_Arrow), Member(&U::m_TipsSpacing), Member(&U::m_IsLock),
        Member(&U::m_OnePageCount), Member(&U::m_IsMaxRange), Member(&U::m_SlideSpeed),
        Member(&U::m_IsOpenNavIcon), Member(&U::m_IconSize), Member(&U::m_IconSpacing),
        Member(&U::m_SelectIcon), Member(&U::m_NormalIcon), Member(&U::m_ObjNavigation),
        // A list already made is the copy's list of the same kind on the copy.
        engine::Property(&U::heldList, &U::set_LoopList));

    using C = ChatList;
    CopyFields<C>(Member(&C::CellGameObject), Member(&C::TalkImage), Member(&C::loadAnim),
                  Member(&C::SpaceBetween), Member(&C::isLoad), Member(&C::isAlwaysDown),
                  Member(&C::range), Member(&C::rotateSpeed), Member(&C::row));

    using A = AnyCellLoopList;
    // A list that was set up keeps its templates beside the content, where a
    // copy's set-up would not find them.
    CopyFields<A>(Member(&A::cellGo), Member(&A::subCellGos),
                  [](const A&, A& to, const engine::CopyMap&) {
                    to.subCellPools.assign(to.subCellGos.size(), {});
                  });

    using S = TechScrollRect;
    CopyFields<S>(Member(&S::minScale), Member(&S::maxScale), Member(&S::minX), Member(&S::maxX),
                  Member(&S::minY), Member(&S::maxY), Member(&S::dragLimit));
    using D = DragComponent;
    CopyFields<D>(Member(&D::isLimitSlideRange), Member(&D::dragSpeed), Member(&D::dragRange),
                  Member(&D::direciton), Member(&D::allPageCount));
    CopyFields<CenterOnChild>(Member(&CenterOnChild::scrollRect));
    CopyFields<MyGridLayout>(Member(&MyGridLayout::columnCount), Member(&MyGridLayout::spacing));
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kListCopiersRegistered = (RegisterListCopiers(), true);
}  // namespace

}  // namespace Korvane
