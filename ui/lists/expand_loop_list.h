#pragma once
// ExpandLoopList: a recycling list of groups, each under a header that a
// tap expands or collapses. Scripts describe the groups by a text of cell
// counts ("3|0|5"); headers are named by the group's index from 0, cells
// by group and cell index ("2-5"), and scripts receive both plus 1. The
// cells of expanded groups are recycled as the content moves. Main thread.

#include <map>
#include <string>
#include <vector>

#include "ui/lists/base_loop_list.h"

namespace Korvane {

class ExpandLoopList : public BaseLoopList {
  ENGINE_TYPE(ExpandLoopList, "Korvane.ExpandLoopList")

  struct ExpandInfo {
    engine::Handle<engine::GameObject> button;
    bool isExpand = false;
    std::vector<CellInfo> cellInfos;
    float size = 0.0f;
    int cellCount = 0;
  };

  ExpandLoopList();
  ~ExpandLoopList() override;

  engine::Handle<engine::GameObject> m_ExpandButton;
  float m_BackgroundMargin = 25.0f;
  bool m_IsExpand = false;
  bool m_IsShowExpand = true;

  using BaseLoopList::Init;
  using BaseLoopList::RefreshList;
  using BaseLoopList::ShowList;
  void Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaFunction buttonClickFn,
            Lua::LuaTable self) override;
  void Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaTable self) override;
  // Counts separated by "|"; anything but integers of 0 or more is an error.
  void ShowList(const std::string& numStr) override;
  void RefreshList(const std::string& numStr, int buttonIndex, int cellIndex) override;
  void RefreshList(int buttonIndex) override;
  void ScrollRectListener(engine::Vector2 value) override;
  void OnClickCell(const engine::Handle<engine::GameObject>& cell) override;
  // Groups from 1.
  void OnClickExpand(int index) override;
  void ExpandButton(int index);
  void ContractButton(int index);
  // Below 2: back to the start; otherwise group `index` (from 1) at the top.
  void ScrollInViewRange(int index) override;

  const std::vector<ExpandInfo>& expandInfos() const { return m_ExpandInfos; }
  float contentLength() const;

 private:
  void SetUpHeaders();
  engine::Handle<engine::GameObject> TakeHeader();
  void ReturnHeader(const engine::Handle<engine::GameObject>& header);
  bool Shown(int count) const { return count != 0 || m_IsShowExpand; }
  int Lines(int n) const;
  engine::Vector2 HeaderPos(int group, int lines_before) const;
  engine::Vector2 CellPos(int group, int cell, int lines_before) const;
  void PlaceGroupCell(int group, int cell);
  void AttachClick(const engine::Handle<engine::GameObject>& go, bool header);
  void LayoutFrom(int group);
  void SizeBackground(int group);
  void CallHeader(int group);
  void CallGroupCell(int group, int cell);
  void OnHeaderClick(const engine::Handle<engine::GameObject>& header);
  void SetContentLength(float length);
  int CheckGroup(const char* operation, int index) const;

  float m_ExpandButtonX = 0.0f;
  float m_ExpandButtonY = 0.0f;
  float m_ExpandButtonWidth = 0.0f;
  float m_ExpandButtonHeight = 0.0f;
  engine::Vector2 m_BackgroundOriginSize;
  engine::Handle<engine::GameObject> m_HeaderTemplate;
  std::vector<ExpandInfo> m_ExpandInfos;
  std::map<int, bool> m_IsAddedListener;
  std::vector<engine::Handle<engine::GameObject>> buttonPoolsObj;
};

}  // namespace Korvane
