#pragma once
// AnyCellLoopList: a vertical recycling list whose cells take the heights the
// script gives them while it fills them. A cell can be assembled from
// sub-cells of several kinds, each cloned from its own template and pooled
// per template; the sub-cells a cell took go back to their pools with it.
//
//   list:Init(function(self, cell, index)
//     local icon = list:GetSubCell(cell, 1)     -- the content's second child
//     icon.transform:SetParent(cell.transform, false)
//     cell:GetComponent(typeof(engine.RectTransform)).sizeDelta = {x = 300, y = 90}
//   end, panel)
//   list:ShowList(500)
//
// At Init the content's first child becomes the cell template and its other
// children the sub-cell templates (kinds 1, 2, ...). Cells are named by the
// item's position from 0 and scripts receive that number plus 1. Only the
// shown items are ever measured; the content's length below them is
// estimated from the last shown item. Recycling acts after the content moved
// more than one unit. Main thread.

#include <map>
#include <vector>

#include "binding/ref.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class AnyCellLoopList : public engine::Behaviour {
  ENGINE_TYPE(AnyCellLoopList, "Korvane.AnyCellLoopList")

  AnyCellLoopList();
  ~AnyCellLoopList() override;

  // Does nothing while a cell callback is held.
  void Init(Lua::LuaFunction cellFn, Lua::LuaTable self);
  // `num` items from the top; the cells that fit plus one are filled.
  void ShowList(int num);
  // Appends `num` items, each filled and stacked under the one before.
  void AddToList(int num);
  // Takes over the current height of shown item `index` (from 0).
  void Refresh(int index);
  // Fills every shown cell again, from the first shown item's top down.
  void UpdateList();
  // A sub-cell of kind `type` (from 1) for `parent`; the script attaches it.
  engine::Handle<engine::GameObject> GetSubCell(const engine::Handle<engine::GameObject>& parent,
                                                int type);
  void DisposeAll();

  // ---- state, for the list's users ----
  int dataCount() const { return m_DataCount; }
  int startIndex() const { return m_StartIndex; }
  int endIndex() const { return m_EndIndex; }
  // Per item: x its top (0 or below), y its height as last measured.
  const std::vector<engine::Vector2>& cellsHeight() const { return m_CellsHeight; }
  // The cell showing item `index`, or none.
  engine::Handle<engine::GameObject> CellOf(int index) const;
  const engine::Handle<engine::GameObject>& cellTemplate() const { return cellGo; }
  const std::vector<engine::Handle<engine::GameObject>>& subCellTemplates() const {
    return subCellGos;
  }
  size_t poolSize() const { return poolsObj.size(); }
  size_t subCellPoolSize(int type) const;

 protected:
  void OnDestroy() override;

 private:
  // Copies the templates the list took out of its content.
  friend void RegisterListCopiers();

  void SetUp();
  void Require(const char* operation) const;
  float TopAfter(int index) const;
  float Bottom(int index) const;
  float ViewHeight() const;
  float ContentY() const;
  void SetContentHeight(float height);
  void Place(const engine::Handle<engine::GameObject>& cell, float top);
  engine::Handle<engine::GameObject> TakeCell();
  void ReturnCell(const engine::Handle<engine::GameObject>& cell);
  void ReturnSubCells(const engine::Handle<engine::GameObject>& cell);
  void CallCell(const engine::Handle<engine::GameObject>& cell, int index);
  // Shows item i (its cell filled, measured and placed; later shown items
  // follow a change of its height).
  void AddCell(int i);
  void MoveLaterShown(int from, float by);
  void Unshow(int index);
  bool OutOfRange(int index) const;
  void OnScroll();
  void UpwardStep();
  void DownwardStep();
  void EstimateContentHeight();

  // Marks a fill or recycling step as running for its lifetime.
  class Running {
   public:
    explicit Running(AnyCellLoopList& list) : list_(list), was_(list.m_Running) {
      list.m_Running = true;
    }
    ~Running() { list_.m_Running = was_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    AnyCellLoopList& list_;
    bool was_;
  };

  engine::Handle<engine::GameObject> cellGo;
  std::vector<engine::Handle<engine::GameObject>> subCellGos;
  Lua::LuaTable luaSelf;
  Lua::LuaFunction luaCallBack;
  engine::Handle<engine::RectTransform> view;
  engine::Handle<engine::RectTransform> content;
  engine::Handle<engine::ScrollRect> scrollRect;
  float m_ContentPosY = 0.0f;
  int m_DataCount = 0;
  int m_StartIndex = 0;
  int m_EndIndex = 0;
  std::map<int, engine::Handle<engine::GameObject>> cellDict;
  std::vector<engine::Vector2> m_CellsHeight;
  std::vector<engine::Handle<engine::GameObject>> poolsObj;
  std::vector<std::vector<engine::Handle<engine::GameObject>>> subCellPools;
  // The sub-cells each cell took, by the cell's instance id, per template.
  std::map<int, std::vector<std::vector<engine::Handle<engine::GameObject>>>> objDict;
  int m_ScrollToken = 0;
  bool m_Running = false;
};

}  // namespace Korvane
