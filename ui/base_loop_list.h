#pragma once
// BaseLoopList: a list in a scroll view that shows only the items in view,
// each on a cell object cloned from one template and reused. It sits on the
// scroll view's object; the cells are children of the scroll view's content.
//
//   auto list = scrollView->AddComponent<Korvane::BaseLoopList>();
//   list->Init([](const engine::Handle<engine::GameObject>& cell, int index) {
//     // fill the cell for item `index`, counted from 1
//   });
//   list->ShowList(12);
//
// The template is m_CellGameObject, or the content's first child. Every cell
// placed for an item is named with the item's position counted from 0
// ("0", "1", ...); the callback receives that number plus 1. Cells that leave
// the visible window go back to a pool (hidden by zero scale) and are handed
// out again before a new one is cloned.
//
// This is the list's core: showing from the start and filling the window.
// Scrolling, jumps, arrows, drags and the script callbacks build on the same
// fields and virtual steps. Main thread.

#include <functional>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class BaseLoopList : public engine::Behaviour {
  ENGINE_TYPE(BaseLoopList, "Korvane.BaseLoopList")

  // The framework's cell callback: the cell and its item position counted from 1.
  using CallBackFunc = std::function<void(const engine::Handle<engine::GameObject>& cell, int index)>;

  // One item: where its cell goes in the content, and the cell showing it.
  struct CellInfo {
    engine::Vector2 pos;
    engine::Handle<engine::GameObject> obj;
  };

  BaseLoopList();
  ~BaseLoopList() override;

  // ---- settings ----
  // Lanes: columns of a vertical list, rows of a horizontal one.
  int m_Row = 1;
  bool m_IsVertical = true;
  // The gap between neighbouring cells, along and across the axis.
  float m_Spacing = 0.0f;
  engine::Handle<engine::GameObject> m_CellGameObject;
  // The template stays out of the content and is never handed out.
  bool cellWillChange = false;
  // Pooled cells are also deactivated, and activated when taken.
  bool m_IsActiveMode = false;

  // Keeps the callback and sets the list up (the set-up runs once per list).
  virtual void Init(CallBackFunc callback);
  // Shows `num` items from the start: the content back at its origin, the
  // cells of the visible window placed, named and filled. 0 shows no cell.
  virtual void ShowList(int num);
  // Lays the items out and returns every held cell to the pool.
  virtual void InitCellList();
  // Fills the visible window, taking cells from the pool where needed.
  virtual void UpdateList();
  virtual engine::Handle<engine::GameObject> GetPoolsObj();
  virtual void SetPoolsObj(const engine::Handle<engine::GameObject>& cell);
  // The content back at its origin; the cells are not refilled.
  void SetOriginalPos();

  // ---- state, for the list's users ----
  int maxCount() const { return m_MaxCount; }
  // The visible window, both ends inclusive, from 0; -1 and -1 when empty.
  int startIndex() const { return m_startIndex; }
  int endIndex() const { return m_endIndex; }
  const std::vector<CellInfo>& cellInfos() const { return m_CellInfos; }

 protected:
  // The one-time set-up: content, template, cell and content sizes.
  void SetUpList();
  // The visible window from the content's position.
  void UpdateWindow();
  // Gives item `index` a cell when it has none: taken from the pool, placed
  // and named.
  engine::Handle<engine::GameObject> PlaceCell(int index);
  // The cell callback for item `index`'s cell.
  void FillCell(int index);
  float ViewLength() const;
  float CellLength() const;

  CallBackFunc m_CallBackFunc;

  engine::Handle<engine::RectTransform> rectTrans;
  engine::Handle<engine::GameObject> m_Content;
  engine::Handle<engine::RectTransform> m_ContentRectTrans;
  engine::Handle<engine::ScrollRect> m_ScrollRect;
  float m_CellObjectWidth = 0.0f;
  float m_CellObjectHeight = 0.0f;
  float m_ContentWidth = 0.0f;
  float m_ContentHeight = 0.0f;
  // The one-time set-up is done.
  bool m_isInited = false;
  // A list was shown.
  bool m_IsInited = false;
  int m_MaxCount = -1;
  std::vector<CellInfo> m_CellInfos;
  int m_InViewCount = 0;
  int m_startIndex = -1;
  int m_endIndex = -1;
  float m_ContentPos = 0.0f;
  // Free cells, last in first out.
  std::vector<engine::Handle<engine::GameObject>> poolsObj;
};

}  // namespace Korvane
