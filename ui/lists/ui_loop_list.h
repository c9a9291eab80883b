#pragma once
// UILoopList: the list component that panel templates carry on a list's
// scroll view. It holds the settings of every list kind, so one template
// switches kind by m_ListType alone; on first use it adds the list of that
// kind to its object, copies the settings into it once, and forwards the
// script's calls to it.
//
//   auto front = scrollView->AddComponent<Korvane::UILoopList>();
//   front->m_Row = 2;
//   front->Init(cellFn, panelTable);   // creates a BaseLoopList with m_Row 2
//   front->ShowList(30);
//
// Settings changed after the list exists do not reach it; scripts change the
// list's own fields through LoopList. A kind outside the four creates no list:
// ListInit logs an error and every forwarded call fails naming its
// operation. Templates set every setting by its field name (see
// template_settings.h; m_ListType by name or number). Main thread.

#include <string>

#include "binding/ref.h"
#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/ui/event_system.h"
#include "ui/lists/base_loop_list.h"
#include "ui/lists/template_settings.h"

namespace Korvane {

enum class ListType : int { Normal = 0, ExpandTips = 1, ExpandList = 2, Flip = 3 };

class UILoopList : public engine::Behaviour {
  ENGINE_TYPE(UILoopList, "Korvane.UILoopList")

  UILoopList();
  ~UILoopList() override;

  // ---- settings of every kind ----
  ListType m_ListType = ListType::Normal;
  int m_Row = 1;
  bool m_IsVertical = true;
  float m_Spacing = 0.0f;
  engine::Handle<engine::GameObject> m_CellGameObject;
  engine::Handle<engine::GameObject> m_PointingFirstArrow;
  engine::Handle<engine::GameObject> m_PointingEndArrow;
  bool m_IsControlShowScrollBar = true;
  bool m_IsActiveMode = false;
  engine::Vector2 m_ForcedRefreshOffset;
  bool cellWillChange = false;
  // Reaches the list only for the paged kind.
  bool m_IsCloseLowPerformanceMode = false;
  // ---- the collapsible group kind ----
  bool m_IsExpand = false;
  bool m_IsShowExpand = true;
  engine::Handle<engine::GameObject> m_ExpandButton;
  float m_BackgroundMargin = 25.0f;
  // ---- the tips kind ----
  engine::Handle<engine::GameObject> m_Expand_Tips;
  engine::Handle<engine::GameObject> m_Arrow;
  float m_TipsSpacing = 0.0f;
  bool m_IsLock = true;
  // ---- the paged kind ----
  int m_OnePageCount = 1;
  bool m_IsMaxRange = false;
  float m_SlideSpeed = 5.0f;
  bool m_IsOpenNavIcon = false;
  float m_IconSize = 20.0f;
  float m_IconSpacing = 5.0f;
  engine::Handle<engine::Sprite> m_SelectIcon;
  engine::Handle<engine::Sprite> m_NormalIcon;
  engine::Handle<engine::Transform> m_ObjNavigation;

  // The held list, or a new one of the chosen kind with the settings copied;
  // none (after an error log) for a kind outside the four.
  engine::Handle<BaseLoopList> ListInit();
  engine::Handle<BaseLoopList> LoopList() { return ListInit(); }
  void set_LoopList(engine::Handle<BaseLoopList> list) { m_LoopList = std::move(list); }
  // The list without creating one.
  const engine::Handle<BaseLoopList>& heldList() const { return m_LoopList; }
  bool isAwake() const { return m_IsAwake; }
  // The object settings a template names by path; found when the component
  // wakes or at first use.
  TemplateSettings::Paths& templatePaths() { return m_TemplatePaths; }

  // ---- forwarded, creating the list first ----
  // Each copies the template the list uses back into m_CellGameObject.
  void Init(Lua::LuaFunction cellFn, Lua::LuaTable self);
  void Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaTable self);
  void Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaFunction buttonClickFn,
            Lua::LuaTable self);
  void SetMovementEndCallBackFunc(Lua::LuaFunction fn);
  void ShowList(int num);
  void ShowList(const std::string& numStr);
  void UpdateCell(int index);
  void UpdateList();
  void ResetCount(int num);
  void ScrollInViewRange(int index);
  void ForcedRefresh(int index);
  void SetToPageIndex(int index);
  void OnClickCell(const engine::Handle<engine::GameObject>& cell);
  void OnClickExpand(int index);
  void RefreshList(int buttonIndex);
  void RefreshList(const std::string& numStr, int buttonIndex, int cellIndex);
  void DisposeAll();

  // ---- on the held list only; without one they fail ----
  // Only for the collapsible group kind.
  void ExpandButton(int index);
  void ContractButton(int index);
  // Switches the list's hand-off to its own scroll view on first.
  void OnBeginDrag(engine::PointerEventData& data);
  void OnDrag(engine::PointerEventData& data);
  void OnEndDrag(engine::PointerEventData& data);
  void SetOriginalPos();

 protected:
  void Awake() override;

 private:
  // The list for a forwarded call; throws naming the operation when none
  // can be made.
  BaseLoopList& Forward(const char* operation);
  BaseLoopList& Held(const char* operation) const;
  void CopyTemplateBack();

  engine::Handle<BaseLoopList> m_LoopList;
  bool m_IsAwake = false;
  TemplateSettings::Paths m_TemplatePaths;
};

}  // namespace Korvane
