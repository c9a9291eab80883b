#pragma once
// ExpandTipsLoopList: a recycling list that opens a details panel (the tips
// object) right below the line of a tapped cell. The click callback decides:
// the tips are open exactly when the callback left the tips object active.
// Later lines move down to make room, and with m_IsLock the scroll view
// stops scrolling while the tips are open. Main thread.

#include <map>

#include "ui/lists/base_loop_list.h"

namespace Korvane {

class ExpandTipsLoopList : public BaseLoopList {
  ENGINE_TYPE(ExpandTipsLoopList, "Korvane.ExpandTipsLoopList")

  ExpandTipsLoopList();
  ~ExpandTipsLoopList() override;

  engine::Handle<engine::GameObject> m_ExpandTips;
  engine::Handle<engine::GameObject> m_Arrow;
  float m_TipsSpacing = 0.0f;
  bool m_IsLock = false;

  using BaseLoopList::Init;
  using BaseLoopList::ShowList;
  // Needs the tips object.
  void Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaTable self) override;
  // Shows the list with the tips closed.
  void ShowList(int num) override;
  engine::Handle<engine::GameObject> GetPoolsObj() override;
  void OnClickCell(const engine::Handle<engine::GameObject>& cell) override;

  bool isExpand() const { return m_IsExpand; }
  float tipsHeight() const { return m_ExpandTipsHeight; }
  float tipsWidth() const { return m_ExpandTipsWidth; }

 private:
  float m_ExpandTipsHeight = 0.0f;
  float m_ExpandTipsWidth = 0.0f;
  bool m_IsExpand = false;
  engine::Handle<engine::RectTransform> arrowRT;
  engine::Handle<engine::RectTransform> tipsRT;
  std::map<int, bool> isAddedListener;
};

}  // namespace Korvane
