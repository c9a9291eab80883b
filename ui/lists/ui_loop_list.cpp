/*
 * Stands in front of the four list classes: ListInit builds the one that m_ListType selects, and
 * the other public methods pass their calls on to it. Calls that set up, fill or refresh a list go
 * through Forward, which creates the list when there is none. The drag calls and SetOriginalPos go
 * through Held, which throws instead, and the two group calls cast the held list themselves.
 * Settings flow from this component to the list once, at creation; only the cell template flows
 * back, after each Init.
 */
#include "ui/lists/ui_loop_list.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "core/logman.h"
#include "engine/object/template.h"
#include "ui/lists/expand_loop_list.h"
#include "ui/lists/expand_tips_loop_list.h"
#include "ui/lists/flip_page_loop_list.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(UILoopList);

// The settings are read and copied through the field tables of
// list_copiers.cpp.

UILoopList::UILoopList() = default;
UILoopList::~UILoopList() = default;

// Resolve empties the waiting paths, so whichever of Awake and ListInit runs first does the work
// and the other finds nothing left. m_IsAwake serves the warning in ListInit and does not hold
// back creation.
void UILoopList::Awake() {
  m_TemplatePaths.Resolve(*gameObject(), TypeName());
  m_IsAwake = true;
}

// Returns a held list before anything else, which is why settings are copied only once. A list put
// in through set_LoopList is returned as it is, without any of this component's settings.
engine::Handle<BaseLoopList> UILoopList::ListInit() {
  if (m_LoopList) return m_LoopList;
  // Must come before the copying below: m_CellGameObject and the other object settings may still
  // be waiting as paths if the object has not woken yet.
  m_TemplatePaths.Resolve(*gameObject(), TypeName());
  const int kind = static_cast<int>(m_ListType);
  // An enum with an int base can hold any int. A value such as 7 would match no case of the switch
  // and leave the handle empty when the shared settings are written through it.
  if (kind < 0 || kind > 3) {
    Logman::LogError("UILoopList on " + name() + ": no list kind " + std::to_string(kind) +
                     " (Normal 0, ExpandTips 1, ExpandList 2, Flip 3)");
    // m_LoopList stays empty, so the next call tries again, logs again while the kind is still
    // wrong, and succeeds once m_ListType has been corrected.
    return {};
  }
  if (!m_IsAwake) Logman::LogWarningFormat("This GameObject({0}) is not activated", {name()});
  engine::Handle<BaseLoopList> list;
  // Each case fills in the settings that only its own class has, while the concrete type is still
  // known; afterwards the list is handled as a BaseLoopList.
  switch (m_ListType) {
    case ListType::Normal:
      list = gameObject()->AddComponent<BaseLoopList>();
      break;
    case ListType::ExpandTips: {
      auto tips = gameObject()->AddComponent<ExpandTipsLoopList>();
      tips->m_ExpandTips = m_Expand_Tips;
      tips->m_Arrow = m_Arrow;
      tips->m_TipsSpacing = m_TipsSpacing;
      tips->m_IsLock = m_IsLock;
      list = tips;
      break;
    }
    case ListType::ExpandList: {
      auto groups = gameObject()->AddComponent<ExpandLoopList>();
      groups->m_IsExpand = m_IsExpand;
      groups->m_IsShowExpand = m_IsShowExpand;
      groups->m_ExpandButton = m_ExpandButton;
      groups->m_BackgroundMargin = m_BackgroundMargin;
      list = groups;
      break;
    }
    case ListType::Flip: {
      auto pages = gameObject()->AddComponent<FlipPageLoopList>();
      pages->m_IsCloseLowPerformanceMode = m_IsCloseLowPerformanceMode;
      pages->m_OnePageCount = m_OnePageCount;
      pages->m_IsMaxRange = m_IsMaxRange;
      pages->m_SlideSpeed = m_SlideSpeed;
      pages->m_IsOpenNavIcon = m_IsOpenNavIcon;
      pages->m_IconSize = m_IconSize;
      pages->m_IconSpacing = m_IconSpacing;
      pages->m_SelectIcon = m_SelectIcon;
      pages->m_NormalIcon = m_NormalIcon;
      pages->m_ObjNavigation = m_ObjNavigation;
      list = pages;
      break;
    }
  }
  // Settings shared by every kind. A new shared setting needs its line here, or its value never
  // leaves this component.
  list->m_Row = m_Row;
  list->m_IsVertical = m_IsVertical;
  list->m_Spacing = m_Spacing;
  list->m_CellGameObject = m_CellGameObject;
  list->m_PointingFirstArrow = m_PointingFirstArrow;
  list->m_PointingEndArrow = m_PointingEndArrow;
  list->m_IsControlShowScrollBar = m_IsControlShowScrollBar;
  list->m_IsActiveMode = m_IsActiveMode;
  list->ForcedRefreshOffset = m_ForcedRefreshOffset;
  list->cellWillChange = cellWillChange;
  // Stored last, so LoopList does not hand out a list whose settings are half copied.
  m_LoopList = list;
  return m_LoopList;
}

// Turns the empty handle of a failed ListInit into an exception, so callers need no check of their
// own. The reference does not keep the list alive, which is why most callers wrap it in a handle
// at once.
BaseLoopList& UILoopList::Forward(const char* operation) {
  engine::Handle<BaseLoopList> list = ListInit();
  if (!list)
    throw std::logic_error(std::string("UILoopList.") + operation + ": there is no list of kind " +
                           std::to_string(static_cast<int>(m_ListType)));
  return *list;
}

// Never creates a list: a drag that arrives before Init or ShowList throws, rather than building a
// list from settings that may not be final.
BaseLoopList& UILoopList::Held(const char* operation) const {
  if (!m_LoopList)
    throw std::logic_error(std::string("UILoopList.") + operation +
                           ": the list was not created yet (call Init or ShowList first)");
  return *m_LoopList;
}

// Reads m_LoopList afresh instead of the handle Init was called on. If a callback replaced the
// list during Init, the template comes from the new one; if it cleared the list, the old setting
// stays.
void UILoopList::CopyTemplateBack() {
  if (m_LoopList) m_CellGameObject = m_LoopList->m_CellGameObject;
}

// The list is held by a handle for the length of each call: a script
// callback may replace LoopList or destroy the object meanwhile.

void UILoopList::Init(Lua::LuaFunction cellFn, Lua::LuaTable self) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("Init"));
  list->Init(std::move(cellFn), std::move(self));
  CopyTemplateBack();
}

void UILoopList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaTable self) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("Init"));
  list->Init(std::move(cellFn), std::move(clickFn), std::move(self));
  CopyTemplateBack();
}

void UILoopList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn,
                      Lua::LuaFunction buttonClickFn, Lua::LuaTable self) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("Init"));
  list->Init(std::move(cellFn), std::move(clickFn), std::move(buttonClickFn), std::move(self));
  CopyTemplateBack();
}

void UILoopList::SetMovementEndCallBackFunc(Lua::LuaFunction fn) {
  Forward("SetMovementEndCallBackFunc").SetMovementEndCallBackFunc(std::move(fn));
}

void UILoopList::ShowList(int num) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("ShowList"));
  list->ShowList(num);
}

// The string goes to the list unchanged; nothing is parsed or checked at this level.
void UILoopList::ShowList(const std::string& numStr) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("ShowList"));
  list->ShowList(numStr);
}

void UILoopList::UpdateCell(int index) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("UpdateCell"));
  list->UpdateCell(index);
}

void UILoopList::UpdateList() {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("UpdateList"));
  list->UpdateList();
}

void UILoopList::ResetCount(int num) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("ResetCount"));
  list->ResetCount(num);
}

void UILoopList::ScrollInViewRange(int index) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("ScrollInViewRange"));
  list->ScrollInViewRange(index);
}

void UILoopList::ForcedRefresh(int index) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("ForcedRefresh"));
  list->ForcedRefresh(index);
}

// Passed on for any kind; there is no check here that the list is the paged one.
void UILoopList::SetToPageIndex(int index) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("SetToPageIndex"));
  list->SetToPageIndex(index);
}

void UILoopList::OnClickCell(const engine::Handle<engine::GameObject>& cell) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("OnClickCell"));
  list->OnClickCell(cell);
}

void UILoopList::OnClickExpand(int index) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("OnClickExpand"));
  list->OnClickExpand(index);
}

void UILoopList::RefreshList(int buttonIndex) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("RefreshList"));
  list->RefreshList(buttonIndex);
}

void UILoopList::RefreshList(const std::string& numStr, int buttonIndex, int cellIndex) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Forward("RefreshList"));
  list->RefreshList(numStr, buttonIndex, cellIndex);
}

// Goes through Forward, so calling it before any list exists creates one first. The handle is kept
// afterwards, and later calls reach the same list.
void UILoopList::DisposeAll() { Forward("DisposeAll").DisposeAll(); }

// Works on the held list without creating one, so it throws the same error for a list of another
// kind and for no list at all. Init or ShowList has to come first.
void UILoopList::ExpandButton(int index) {
  auto groups = engine::Handle<BaseLoopList>(m_LoopList).As<ExpandLoopList>();
  if (!groups)
    throw std::logic_error("UILoopList.ExpandButton: the list is not a collapsible group list");
  groups->ExpandButton(index);
}

void UILoopList::ContractButton(int index) {
  auto groups = engine::Handle<BaseLoopList>(m_LoopList).As<ExpandLoopList>();
  if (!groups)
    throw std::logic_error("UILoopList.ContractButton: the list is not a collapsible group list");
  groups->ContractButton(index);
}

void UILoopList::OnBeginDrag(engine::PointerEventData& data) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Held("OnBeginDrag"));
  // Set before the call so that it already holds while the list handles the start of the drag.
  // OnDrag and OnEndDrag do not set it and rely on this method having run.
  list->m_IsOpenParentDrag = true;
  list->OnBeginDrag(data);
}

void UILoopList::OnDrag(engine::PointerEventData& data) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Held("OnDrag"));
  list->OnDrag(data);
}

void UILoopList::OnEndDrag(engine::PointerEventData& data) {
  const engine::Handle<BaseLoopList> list = HandleOf(&Held("OnEndDrag"));
  list->OnEndDrag(data);
}

void UILoopList::SetOriginalPos() { Held("SetOriginalPos").SetOriginalPos(); }

}  // namespace Korvane
