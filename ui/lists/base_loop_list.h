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
// Scripts bind their callbacks with the script forms of Init; scrolling
// recycles the cells at the window's edges on every value change of the
// scroll view that moves the content more than one unit. A callback that
// shows, recounts, lays out or jumps the same list while the list fills its
// cells gets an error naming the operation. Main thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/ref.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "ui/bridge/lua_drag_component.h"

namespace Korvane {

class UIScrollRect;

class BaseLoopList : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
  ENGINE_TYPE(BaseLoopList, "Korvane.BaseLoopList")

  // The framework's cell callback: the cell and its item position counted from 1.
  using CallBackFunc =
      std::function<void(const engine::Handle<engine::GameObject>& cell, int index)>;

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
  // Shown while more items lie before / after the view.
  engine::Handle<engine::GameObject> m_PointingFirstArrow;
  engine::Handle<engine::GameObject> m_PointingEndArrow;
  // Scroll bars show only while a drag runs.
  bool m_IsControlShowScrollBar = true;
  bool m_IsCloseLowPerformanceMode = false;
  // Drags the list receives go on to its own scroll view.
  bool m_IsOpenParentDrag = false;
  // Pooled cells are also deactivated, and activated when taken.
  bool m_IsActiveMode = false;
  engine::Vector2 ForcedRefreshOffset;
  // With m_IsControlShowScrollBar a drag is first offered to this component;
  // while it holds the drag the scroll view does not scroll on the list's axis.
  engine::Handle<LuaDragComponent> DragPanel;
  // The current drag was taken by DragPanel.
  bool mTransmit = false;

  // ---- callbacks ----
  // Keeps the code callback; the script callbacks are released.
  virtual void Init(CallBackFunc callback);
  virtual void Init(Lua::LuaFunction cellFn, Lua::LuaTable self);
  // Keeps buttonClickFn when it is live, then the three-argument form.
  virtual void Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn,
                    Lua::LuaFunction buttonClickFn, Lua::LuaTable self);
  // Releases the held callbacks, keeps the live ones given, and sets the
  // list up on its first call.
  virtual void Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaTable self);
  void SetMovementEndCallBackFunc(Lua::LuaFunction fn);
  // Releases every script callback except the group-header one.
  void DisposeAll();

  // ---- showing ----
  // Shows `num` items from the start: the content back at its origin, the
  // cells of the visible window placed, named and filled. 0 shows no cell.
  virtual void ShowList(int num);
  // Groups by a text of counts; nothing in the plain list.
  virtual void ShowList(const std::string& numStr);
  virtual void RefreshList(const std::string& numStr, int buttonIndex, int cellIndex);
  virtual void RefreshList(int buttonIndex);
  // Changes the count, keeping the scroll position unless the list fits.
  virtual void ResetCount(int num);
  // Lays the items out and returns every held cell to the pool.
  virtual void InitCellList();
  // Fills the visible window, taking cells from the pool where needed.
  virtual void UpdateList();
  // Refills one item's cell (from 1) when it holds one.
  void UpdateCell(int index);
  // Recycles the cells at the window's edges after a move of the content.
  virtual void ScrollRectListener(engine::Vector2 value);
  virtual engine::Handle<engine::GameObject> GetPoolsObj();
  virtual void SetPoolsObj(const engine::Handle<engine::GameObject>& cell);
  virtual void OnClickCell(const engine::Handle<engine::GameObject>& cell);
  virtual void OnClickExpand(int index);
  virtual void SetToPageIndex(int index);
  // Brings item `index`'s line (from 0) into view and refills the window.
  virtual void ScrollInViewRange(int index);
  // Puts item `index`'s line (from 0) at the far edge of the view.
  virtual void ForcedRefresh(int index);
  // The content back at its origin; the cells are not refilled.
  void SetOriginalPos();

  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

  // ---- state, for the list's users ----
  int maxCount() const { return m_MaxCount; }
  // The visible window, both ends inclusive, from 0; -1 and -1 when empty.
  int startIndex() const { return m_startIndex; }
  int endIndex() const { return m_endIndex; }
  const std::vector<CellInfo>& cellInfos() const { return m_CellInfos; }
  const std::vector<engine::Handle<engine::GameObject>>& pool() const { return poolsObj; }
  float contentWidth() const { return m_ContentWidth; }
  float contentHeight() const { return m_ContentHeight; }

 protected:
  // The object's rectangle, added when it has none; none for none.
  static engine::Handle<engine::RectTransform> RectOf(const engine::Handle<engine::GameObject>& go);
  void OnDestroy() override;
  // The one-time set-up: content, template, cell and content sizes.
  void SetUpList();
  // The visible window from the content's position.
  void UpdateWindow();
  // Gives item `index` a cell when it has none: taken from the pool, placed
  // and named.
  engine::Handle<engine::GameObject> PlaceCell(int index);
  // The callbacks for item `index`'s cell: the refresh form passes true last.
  void FillCell(int index, bool refresh);
  // The script cell callback (self first), then the code callback.
  void CallCell(const engine::Handle<engine::GameObject>& cell, int index,
                std::optional<bool> refresh);
  bool OutOfRange(engine::Vector2 pos) const;
  // Switches the scroll view's scrolling on the list's axis.
  void SetAxisScrolling(bool on);
  void ForwardStep();
  // Both recycling steps at the current position, whatever it moved by.
  void RecycleOnce();
  void BackwardStep();
  void UpdateArrows();
  void OnMovementEnd();
  void MoveContentOnAxis(float value);
  float ContentOnAxis() const;
  float ViewLength() const;
  float CellLength() const;
  // Throws when a fill or scroll step of this list is running.
  void RefuseReentry(const char* operation) const;
  // The item index that a cell's name holds ("0" for the first item), checked
  // against the `count` items it may address; `operation` ("Class.Method")
  // names the call in the error.
  static int CellIndexOf(const char* operation, std::string_view name, std::size_t count);
  // Marks a fill or scroll step as running for its lifetime.
  class Step {
   public:
    explicit Step(BaseLoopList& list) : list_(list), was_(list.m_Running) { list.m_Running = true; }
    ~Step() { list_.m_Running = was_; }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    BaseLoopList& list_;
    bool was_;
  };

  CallBackFunc m_CallBackFunc;
  Lua::LuaTable m_LuaSelf;
  Lua::LuaFunction m_LuaCallBackFunc;
  Lua::LuaFunction m_LuaOnClickCallBackFunc;
  Lua::LuaFunction m_LuaOnButtonClickCallBackFunc;
  Lua::LuaFunction m_LuaOnMovementEndCallBackFunc;

  engine::Handle<engine::RectTransform> rectTrans;
  engine::Handle<engine::GameObject> m_Content;
  engine::Handle<engine::RectTransform> m_ContentRectTrans;
  engine::Handle<engine::ScrollRect> m_ScrollRect;
  engine::Handle<UIScrollRect> m_UIScrollRect;
  engine::Handle<engine::GameObject> m_VerticalScrollBar;
  engine::Handle<engine::GameObject> m_HorizontalScrollBar;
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

  // A fill or scroll step of this list is running.
  bool m_Running = false;

 private:
  int m_MovementEndToken = 0;
};

}  // namespace Korvane
