/*
 * Shows many items of one fixed cell size through a small set of reused cells in a scroll view, in
 * one or more lanes. Each item has a CellInfo with a precomputed position, and items from
 * m_startIndex to m_endIndex normally hold a cell; the rest of the cells wait in poolsObj. Showing
 * runs in a fixed order: InitCellList lays out the items, UpdateWindow picks the index range from
 * the content's position, and UpdateList places and fills the cells. Scrolling then shifts that
 * range through ForwardStep and BackwardStep, measured against m_ContentPos. Calls that rebuild
 * the items are refused while m_Running is set.
 */
#include "ui/lists/base_loop_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "engine/object/instantiate.h"
#include "engine/object/transform.h"
#include "engine/ui/graphic.h"
#include "ui/lists/ui_scroll_rect.h"
#include "ui/lists/ui_utils.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;

// ---- cell copies ----
// A cell is a copy of the template tree by the engine, so every component
// keeps its current fields (through the registered copiers) and references
// inside the cell point into the copy.
Handle<GameObject> CopyCell(const GameObject& from) { return engine::Instantiate(from); }

// Anchors that keep a cell or the content at the list's start edge.
void NormaliseAnchors(RectTransform& rt, bool vertical) {
  const Vector2 mn = rt.anchorMin();
  const Vector2 mx = rt.anchorMax();
  auto is = [](Vector2 v, float x, float y) { return v.x == x && v.y == y; };
  // Two anchor settings per direction are accepted as they are: the top left point, or a stretch
  // along the starting edge (the top for vertical lists, the left for horizontal ones). The rest
  // become the stretch, because item positions are offsets from that edge.
  if (vertical) {
    if (is(mn, 0, 1) && (is(mx, 0, 1) || is(mx, 1, 1))) return;
    rt.set_anchorMin({0, 1});
    rt.set_anchorMax({1, 1});
  } else {
    if ((is(mn, 0, 1) && is(mx, 0, 1)) || (is(mn, 0, 0) && is(mx, 0, 1))) return;
    rt.set_anchorMin({0, 0});
    rt.set_anchorMax({0, 1});
  }
}

// Rounding up counts a partly filled line as a whole one: 7 items in 3 lanes give 2.33, so 3
// lines.
int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }

}  // namespace

ENGINE_REGISTER_COMPONENT(BaseLoopList);

BaseLoopList::BaseLoopList() = default;

// May change the object: one without a RectTransform gets one. An empty handle gives an empty
// handle.
Handle<RectTransform> BaseLoopList::RectOf(const Handle<GameObject>& go) {
  if (!go) return {};
  auto rt = go->GetComponent<RectTransform>();
  return rt ? rt : go->AddComponent<RectTransform>();
}
BaseLoopList::~BaseLoopList() = default;

// The scroll view can outlive the list, so the movement-end listener is taken off by its token. A
// token of 0 means none is registered, which makes a second call harmless.
void BaseLoopList::OnDestroy() {
  DisposeAll();
  if (m_UIScrollRect && m_MovementEndToken != 0)
    m_UIScrollRect->onConentMovementEnd().RemoveListener(m_MovementEndToken);
  m_MovementEndToken = 0;
}

// ---- callbacks ----

void BaseLoopList::Init(CallBackFunc callback) {
  // Stored separately from the script callbacks, which the call below clears; the DisposeAll
  // inside it leaves m_CallBackFunc alone.
  m_CallBackFunc = std::move(callback);
  Init(Lua::LuaFunction(), Lua::LuaFunction(), Lua::LuaTable());
}

void BaseLoopList::Init(Lua::LuaFunction cellFn, Lua::LuaTable self) {
  Init(std::move(cellFn), Lua::LuaFunction(), std::move(self));
}

void BaseLoopList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn,
                        Lua::LuaFunction buttonClickFn, Lua::LuaTable self) {
  if (buttonClickFn) m_LuaOnButtonClickCallBackFunc = std::move(buttonClickFn);
  Init(std::move(cellFn), std::move(clickFn), std::move(self));
}

// The script references of an earlier Init are dropped first, including the movement-end callback,
// so SetMovementEndCallBackFunc has to come after Init. Set-up itself succeeds once; a later Init
// only exchanges callbacks.
void BaseLoopList::Init(Lua::LuaFunction cellFn, Lua::LuaFunction clickFn, Lua::LuaTable self) {
  DisposeAll();
  if (cellFn) m_LuaCallBackFunc = std::move(cellFn);
  if (clickFn) m_LuaOnClickCallBackFunc = std::move(clickFn);
  if (self) m_LuaSelf = std::move(self);
  if (!m_isInited) SetUpList();
}

void BaseLoopList::SetMovementEndCallBackFunc(Lua::LuaFunction fn) {
  if (fn) m_LuaOnMovementEndCallBackFunc = std::move(fn);
}

void BaseLoopList::DisposeAll() {
  m_LuaCallBackFunc.Dispose();
  m_LuaSelf.Dispose();
  m_LuaOnClickCallBackFunc.Dispose();
  m_LuaOnMovementEndCallBackFunc.Dispose();
}

// The filling loops keep indices into m_CellInfos across callbacks, and a nested ShowList or
// ResetCount would resize that vector and move the window under them.
void BaseLoopList::RefuseReentry(const char* operation) const {
  if (m_Running)
    throw std::logic_error(std::string("BaseLoopList.") + operation +
                           ": called from a callback of the same list while it fills its cells");
}

// Reads back the number PlaceCell wrote into a cell's name. The whole name must be a number: "12"
// gives 12, while "12a", "Cell" or a number too big for int is an invalid argument. "-1" parses
// and is then refused as out of range.
int BaseLoopList::CellIndexOf(const char* operation, std::string_view name, std::size_t count) {
  int index = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
  if (name.empty() || ec != std::errc() || end != name.data() + name.size())
    throw std::invalid_argument(std::string(operation) + ": the cell \"" + std::string(name) +
                                "\" is not named by an item index");
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    throw std::out_of_range(std::string(operation) + ": item index " + std::to_string(index) +
                            " is beyond the " + std::to_string(count) + " items");
  return index;
}

void BaseLoopList::SetUpList() {
  m_ScrollRect = GetComponent<engine::ScrollRect>();
  m_UIScrollRect = m_ScrollRect.As<UIScrollRect>();
  rectTrans = RectOf(gameObject());
  // Leaves m_isInited false, so the next Init or ShowList tries again once the scroll view has its
  // content.
  if (!m_ScrollRect || !m_ScrollRect->content) return;
  m_ContentRectTrans = m_ScrollRect->content;
  m_Content = m_ContentRectTrans->gameObject();
  engine::Transform& content = m_Content->transform();
  if (!m_CellGameObject && content.childCount() > 0)
    m_CellGameObject = content.GetChild(0).gameObject();

  if (m_CellGameObject) {
    // With cellWillChange the template stays out of the content at zero scale and only serves as a
    // source of copies. Otherwise it goes into the pool and becomes the first cell handed out, so
    // later copies are made from a cell that may already show an item.
    if (cellWillChange) {
      m_CellGameObject->transform().SetParent(content.parent(), false);
      m_CellGameObject->transform().set_localScale(engine::Vector3::zero);
    } else {
      SetPoolsObj(m_CellGameObject);
    }
    auto cell = RectOf(m_CellGameObject);
    cell->set_pivot({0, 1});
    NormaliseAnchors(*cell, m_IsVertical);
    cell->set_anchoredPosition({0, 0});
    // Read after the pivot and anchors are set, since changing anchors can change the rect. Each
    // item position and the window size derive from these two numbers.
    m_CellObjectWidth = cell->rect().width;
    m_CellObjectHeight = cell->rect().height;
  }

  m_ContentWidth = m_ContentRectTrans->rect().width;
  m_ContentHeight = m_ContentRectTrans->rect().height;
  m_ContentRectTrans->set_pivot({0, 1});
  NormaliseAnchors(*m_ContentRectTrans, m_IsVertical);

  // The listeners hold a handle instead of `this` and test it, so an event that arrives after the
  // list is destroyed does nothing. RemoveAllListeners also drops listeners added by others before
  // set-up.
  const Handle<BaseLoopList> self = HandleOf(this);
  m_ScrollRect->onValueChanged.RemoveAllListeners();
  m_ScrollRect->onValueChanged.AddListener([self](Vector2 value) {
    if (self) self->ScrollRectListener(value);
  });
  if (m_PointingFirstArrow || m_PointingEndArrow) {
    m_ScrollRect->onValueChanged.AddListener([self](Vector2) {
      if (self) self->UpdateArrows();
    });
    UpdateArrows();
  }
  if (m_IsControlShowScrollBar) {
    if (m_ScrollRect->verticalScrollbar)
      m_VerticalScrollBar = m_ScrollRect->verticalScrollbar->gameObject();
    if (m_ScrollRect->horizontalScrollbar)
      m_HorizontalScrollBar = m_ScrollRect->horizontalScrollbar->gameObject();
    // The bars stay hidden until OnBeginDrag shows them, and OnEndDrag hides them again.
    UIUtils::SetActive(m_VerticalScrollBar, false);
    UIUtils::SetActive(m_HorizontalScrollBar, false);
  }
  m_isInited = true;
  if (m_UIScrollRect)
    m_MovementEndToken = m_UIScrollRect->onConentMovementEnd().AddListener([self](Vector2) {
      if (self) self->OnMovementEnd();
    });
}

// ---- pool ----

Handle<GameObject> BaseLoopList::GetPoolsObj() {
  Handle<GameObject> cell;
  // Pooled cells that were destroyed meanwhile show up as empty handles and are skipped. A copy is
  // made only when the pool has no live cell left, and without a template the result is empty.
  while (!cell && !poolsObj.empty()) {
    cell = poolsObj.back();
    poolsObj.pop_back();
  }
  if (!cell && m_CellGameObject) cell = CopyCell(*m_CellGameObject);
  if (!cell) return {};
  if (m_Content) cell->transform().SetParent(&m_Content->transform(), true);
  // Undoes the zero scale of pooled cells and of a hidden template. It follows SetParent because
  // changing the parent can alter the local scale.
  cell->transform().set_localScale(engine::Vector3::one);
  if (m_IsActiveMode) cell->SetActive(true);
  return cell;
}

// The cell stays under the content, hidden by its zero scale. Callers must also reset the CellInfo
// that held it, or two items would end up sharing the cell.
void BaseLoopList::SetPoolsObj(const Handle<GameObject>& cell) {
  if (!cell) return;
  poolsObj.push_back(cell);
  cell->transform().set_localScale(engine::Vector3::zero);
  if (m_IsActiveMode) cell->SetActive(false);
}

// ---- showing ----

void BaseLoopList::SetOriginalPos() {
  if (m_ContentRectTrans) m_ContentRectTrans->set_anchoredPosition({0, 0});
  // Kept equal to the content's position so that the next scroll event does not take this jump for
  // a scroll.
  m_ContentPos = 0.0f;
}

void BaseLoopList::ShowList(int num) {
  RefuseReentry("ShowList");
  if (num < 0)
    throw std::invalid_argument("BaseLoopList.ShowList: negative count " + std::to_string(num));
  // A list shown before Init still sets itself up, rather than showing nothing.
  if (!m_isInited) SetUpList();
  // The position comes first because UpdateWindow reads it, and InitCellList before UpdateWindow
  // because the window is limited by the number of items.
  SetOriginalPos();
  m_MaxCount = num;
  InitCellList();
  UpdateWindow();
  UpdateList();
  // Not the same flag as m_isInited, which differs only in case: that one records a finished
  // SetUpList, this one that items have been shown.
  m_IsInited = true;
  UpdateArrows();
}

void BaseLoopList::ShowList(const std::string&) {}
void BaseLoopList::RefreshList(const std::string&, int, int) {}
void BaseLoopList::RefreshList(int) {}
void BaseLoopList::OnClickCell(const Handle<GameObject>&) {}
void BaseLoopList::OnClickExpand(int) {}
void BaseLoopList::SetToPageIndex(int) {}

void BaseLoopList::ResetCount(int num) {
  RefuseReentry("ResetCount");
  if (num < 0)
    throw std::invalid_argument("BaseLoopList.ResetCount: negative count " + std::to_string(num));
  if (!m_isInited) SetUpList();
  m_MaxCount = num;
  InitCellList();
  const float step = CellLength() + m_Spacing;
  // The number of items that fill the view. With a view of 300, a step of 100 and 2 lanes this is
  // 6, so 5 items return to the start and 6 keep the scroll position. Without a measurable step it
  // is num + 1, which returns to the start whatever the count.
  const int fits = step > 0.0f ? CeilToInt(ViewLength() / step) * std::max(1, m_Row) : num + 1;
  if (num < fits) SetOriginalPos();
  UpdateWindow();
  UpdateList();
  m_IsInited = true;
  UpdateArrows();
}

float BaseLoopList::ViewLength() const {
  if (!rectTrans) return 0.0f;
  const engine::Rect r = rectTrans->rect();
  return m_IsVertical ? r.height : r.width;
}

float BaseLoopList::CellLength() const {
  return m_IsVertical ? m_CellObjectHeight : m_CellObjectWidth;
}

float BaseLoopList::ContentOnAxis() const {
  if (!m_ContentRectTrans) return 0.0f;
  const Vector2 p = m_ContentRectTrans->anchoredPosition();
  return m_IsVertical ? p.y : p.x;
}

// Also updates m_ContentPos, so the scroll listener sees no movement. The caller therefore has to
// rebuild the window itself.
void BaseLoopList::MoveContentOnAxis(float value) {
  if (!m_ContentRectTrans) return;
  Vector2 p = m_ContentRectTrans->anchoredPosition();
  (m_IsVertical ? p.y : p.x) = value;
  m_ContentRectTrans->set_anchoredPosition(p);
  m_ContentPos = value;
}

void BaseLoopList::InitCellList() {
  RefuseReentry("InitCellList");
  const int count = std::max(0, m_MaxCount);
  const int lanes = std::max(1, m_Row);
  const int lines = CeilToInt(static_cast<float>(count) / static_cast<float>(lanes));
  if (m_ContentRectTrans) {
    const Vector2 size = m_ContentRectTrans->sizeDelta();
    if (m_IsVertical) {
      // The member keeps the plain length, while the content gets at least the view's length.
      // UpdateArrows relies on the plain value to tell that a short list has nothing to scroll.
      m_ContentHeight = (m_Spacing + m_CellObjectHeight) * static_cast<float>(lines);
      m_ContentWidth = size.x;
      m_ContentRectTrans->set_sizeDelta({m_ContentWidth, std::max(m_ContentHeight, ViewLength())});
    } else {
      m_ContentWidth = (m_Spacing + m_CellObjectWidth) * static_cast<float>(lines);
      m_ContentHeight = size.y;
      m_ContentRectTrans->set_sizeDelta({std::max(m_ContentWidth, ViewLength()), m_ContentHeight});
    }
  }

  // Cells go back before the resize; otherwise a shorter list would drop the handles of cells that
  // are still under the content.
  for (CellInfo& info : m_CellInfos) {
    if (info.obj) SetPoolsObj(info.obj);
    info.obj.Reset();
  }
  m_CellInfos.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float line = static_cast<float>(i / lanes);
    const float lane = static_cast<float>(i % lanes);
    m_CellInfos[static_cast<size_t>(i)].pos =
        m_IsVertical ? Vector2(lane * (m_CellObjectWidth + m_Spacing),
                               -line * (m_CellObjectHeight + m_Spacing))
                     : Vector2(line * (m_CellObjectWidth + m_Spacing),
                               -lane * (m_CellObjectHeight + m_Spacing));
  }
}

void BaseLoopList::UpdateWindow() {
  const int count = static_cast<int>(m_CellInfos.size());
  const float step = CellLength() + m_Spacing;
  // Without a measurable cell the whole list counts as in view.
  m_InViewCount = step > 0.0f ? CeilToInt(ViewLength() / step) : count;
  if (count == 0) {
    // -1 marks an empty window; UpdateList, the two scroll steps and OnMovementEnd test for it
    // before they index m_CellInfos.
    m_startIndex = -1;
    m_endIndex = -1;
    return;
  }
  int first_line = 0;
  if (m_ContentRectTrans && step > 0.0f) {
    const Vector2 p = m_ContentRectTrans->anchoredPosition();
    if (m_IsVertical && p.y > 0.0f) first_line = FloorToInt(p.y / step);
    if (!m_IsVertical && p.x < 0.0f) first_line = FloorToInt(-p.x / step);
  }
  if (m_Row != 1) {
    m_startIndex = first_line * std::max(1, m_Row);
    m_InViewCount *= std::max(1, m_Row);
  } else {
    m_startIndex = first_line;
  }
  // A content left beyond a list that became shorter still gets a valid window, starting at the
  // last item.
  if (m_startIndex >= count) m_startIndex = count - 1;
  m_endIndex = std::min(m_startIndex + m_InViewCount - 1, count - 1);
}

Handle<GameObject> BaseLoopList::PlaceCell(int index) {
  CellInfo& info = m_CellInfos[static_cast<size_t>(index)];
  // An item that already has a cell keeps it unmoved, which lets UpdateList run over shown items
  // just to fill them again.
  if (info.obj) return info.obj;
  Handle<GameObject> cell = GetPoolsObj();
  if (!cell) return {};
  RectOf(cell)->set_anchoredPosition(info.pos);
  // The name is the item index from 0, while callbacks receive the index plus 1.
  cell->set_name(std::to_string(index));
  // A new cell's components woke inside GetPoolsObj and ran their own code.
  if (static_cast<size_t>(index) < m_CellInfos.size())
    m_CellInfos[static_cast<size_t>(index)].obj = cell;
  return cell;
}

void BaseLoopList::CallCell(const Handle<GameObject>& cell, int index,
                            std::optional<bool> refresh) {
  if (m_LuaCallBackFunc) {
    // Held by a copy: the callback may bind new callbacks to the list.
    const Lua::LuaFunction fn = m_LuaCallBackFunc.Clone();
    // The fourth argument is present only on a refresh; otherwise the script gets three arguments,
    // not a false.
    if (refresh)
      fn.Call(m_LuaSelf, cell, index, *refresh);
    else
      fn.Call(m_LuaSelf, cell, index);
  }
  if (m_CallBackFunc) {
    const CallBackFunc callback = m_CallBackFunc;
    callback(cell, index);
  }
}

void BaseLoopList::FillCell(int index, bool refresh) {
  // Items outside the list and items without a cell are skipped, so callers need not check whether
  // PlaceCell found one.
  if (index < 0 || static_cast<size_t>(index) >= m_CellInfos.size()) return;
  Handle<GameObject> cell = m_CellInfos[static_cast<size_t>(index)].obj;
  if (!cell) return;
  CallCell(cell, index + 1, refresh ? std::optional<bool>(true) : std::nullopt);
}

void BaseLoopList::UpdateList() {
  if (m_CellInfos.empty() || m_startIndex < 0) return;
  const Step step(*this);
  m_endIndex = std::min(m_endIndex, static_cast<int>(m_CellInfos.size()) - 1);
  // The size is tested again on each pass because placing and filling a cell run code from outside
  // this loop.
  for (int i = m_startIndex; i <= m_endIndex && static_cast<size_t>(i) < m_CellInfos.size(); ++i) {
    PlaceCell(i);
    FillCell(i, true);
  }
}

// Counts items from 1, like the callbacks, and ignores other numbers. An item outside the window
// has no cell, so nothing is called for it.
void BaseLoopList::UpdateCell(int index) {
  if (index < 1 || index > static_cast<int>(m_CellInfos.size())) return;
  const Step step(*this);
  FillCell(index - 1, false);
}

// ---- scrolling ----

bool BaseLoopList::OutOfRange(Vector2 pos) const {
  if (!m_ContentRectTrans) return false;
  const Vector2 content = m_ContentRectTrans->anchoredPosition();
  // Adds the content's offset to get the item's start relative to the view. With 50-unit cells and
  // a view of 120, an item at -100 is still in range with the content at 150 (y = 50) and out at
  // 151. Touching an edge counts as in range. The horizontal case mirrors the signs, since its
  // content moves towards negative x.
  if (m_IsVertical) {
    const float y = pos.y + content.y;
    return y > m_CellObjectHeight || y < -ViewLength();
  }
  const float x = pos.x + content.x;
  return x < -m_CellObjectWidth || x > ViewLength();
}

void BaseLoopList::ScrollRectListener(Vector2) {
  // A scroll event during filling is passed over without updating m_ContentPos, so the next event
  // still sees the whole distance.
  if (m_CellInfos.empty() || m_Running) return;
  const float p = ContentOnAxis();
  const bool towards_later = m_IsVertical ? p > m_ContentPos : p < m_ContentPos;
  // Small moves add up, because m_ContentPos stays at the last handled position: two moves of 0.6
  // make 1.2 and are handled on the second.
  if (std::fabs(p - m_ContentPos) <= 1.0f) return;
  {
    const Step step(*this);
    if (towards_later)
      ForwardStep();
    else
      BackwardStep();
  }
  // Stores the position read before the step, so content moved by a callback meanwhile still
  // counts as movement at the next event.
  m_ContentPos = p;
}

// Runs both directions without the one-unit threshold, for changes where the direction of movement
// is not known.
void BaseLoopList::RecycleOnce() {
  if (m_CellInfos.empty() || m_Running) return;
  {
    const Step step(*this);
    ForwardStep();
    BackwardStep();
  }
  m_ContentPos = ContentOnAxis();
}

void BaseLoopList::ForwardStep() {
  const int count = static_cast<int>(m_CellInfos.size());
  if (m_startIndex < 0 || m_startIndex >= count) return;
  // Exchanges one cell at the front for one at the end, so the returned cell can be reused at
  // once. With 50-unit cells, a view of 120 and window 0 to 2, moving to 60 puts item 0 out (60 >
  // 50) and gives window 1 to 3. After a long jump, each item passed on the way is filled too.
  while (OutOfRange(m_CellInfos[static_cast<size_t>(m_startIndex)].pos)) {
    // At the last item the window stops, and cells that left the view at the front keep their
    // place.
    if (m_endIndex >= count - 1) return;
    CellInfo& first = m_CellInfos[static_cast<size_t>(m_startIndex)];
    SetPoolsObj(first.obj);
    first.obj.Reset();
    m_startIndex = std::min(m_startIndex + 1, count - 1);
    ++m_endIndex;
    PlaceCell(m_endIndex);
    FillCell(m_endIndex, false);
  }
  // Widens the window where exchanging is not enough. At position 40 in the same example item 0 is
  // still in range, yet item 3 is too (-150 + 40 = -110), so the window becomes 0 to 3.
  for (int i = m_endIndex + 1; i < count; ++i) {
    if (OutOfRange(m_CellInfos[static_cast<size_t>(i)].pos)) return;
    m_endIndex = i;
    if (!m_CellInfos[static_cast<size_t>(i)].obj) {
      PlaceCell(i);
      FillCell(i, false);
    }
  }
}

void BaseLoopList::BackwardStep() {
  const int count = static_cast<int>(m_CellInfos.size());
  if (m_endIndex < 0 || m_endIndex >= count) return;
  // The mirror of ForwardStep: the last cell is given up for one before the first. With window 1
  // to 3 and the content back at 0, item 3 at -150 lies below a view of 120, giving window 0 to 2.
  while (OutOfRange(m_CellInfos[static_cast<size_t>(m_endIndex)].pos)) {
    if (m_startIndex <= 0) return;
    CellInfo& last = m_CellInfos[static_cast<size_t>(m_endIndex)];
    SetPoolsObj(last.obj);
    last.obj.Reset();
    --m_endIndex;
    --m_startIndex;
    PlaceCell(m_startIndex);
    FillCell(m_startIndex, false);
  }
  // Adds earlier items that came into range while the last one was still visible, stopping at the
  // first item outside.
  for (int i = m_startIndex - 1; i >= 0; --i) {
    if (OutOfRange(m_CellInfos[static_cast<size_t>(i)].pos)) return;
    m_startIndex = i;
    if (!m_CellInfos[static_cast<size_t>(i)].obj) {
      PlaceCell(i);
      FillCell(i, false);
    }
  }
}

// ---- jumps ----

void BaseLoopList::ScrollInViewRange(int index) {
  RefuseReentry("ScrollInViewRange");
  for (CellInfo& info : m_CellInfos) {
    if (info.obj) SetPoolsObj(info.obj);
    info.obj.Reset();
  }
  const int lanes = std::max(1, m_Row);
  const float d = (CellLength() + m_Spacing) * static_cast<float>(index / lanes);
  const float view = ViewLength();
  float target = ContentOnAxis();
  if (m_IsVertical) {
    const float y = target;
    // The content moves only if the item is fully outside: to the view's start when it lies
    // before, to the view's end when it lies after. With 50-unit cells, a view of 120 and no
    // spacing, item 10 from position 0 gives 500 - 120 + 50 = 430. A partly visible item stays as
    // it is.
    if (y - d > m_CellObjectHeight)
      target = d;
    else if (y - d < -view)
      target = d - view + m_CellObjectHeight;
    const float max = (m_ContentRectTrans ? m_ContentRectTrans->rect().height : 0.0f) - view;
    if (target > max)
      target = max;
    else if (target < 0.0f)
      target = 0.0f;
  } else {
    const float x = target;
    if (x + d < -m_CellObjectWidth)
      target = -d;
    else if (x + d > view)
      target = view - (d + m_CellObjectWidth);
    // Horizontal positions run from 0 down to minus the scrollable length, so the lower bound is
    // the negative one here.
    const float min = -((m_ContentRectTrans ? m_ContentRectTrans->rect().width : 0.0f) - view);
    if (target < min)
      target = min;
    else if (target > 0.0f)
      target = 0.0f;
  }
  MoveContentOnAxis(target);
  UpdateWindow();
  UpdateList();
  UpdateArrows();
}

void BaseLoopList::ForcedRefresh(int index) {
  RefuseReentry("ForcedRefresh");
  const int lanes = std::max(1, m_Row);
  const float line = static_cast<float>(index / lanes);
  const float view = ViewLength();
  // Moves even when the item is already visible, lining up its far edge with the view's far edge
  // before the offset is added: item 10 in the 50-unit, 120-view example again gives 430.
  // Horizontal lists use the negated distance.
  if (m_IsVertical)
    MoveContentOnAxis((m_CellObjectHeight + m_Spacing) * line - view + m_CellObjectHeight +
                      ForcedRefreshOffset.y);
  else
    MoveContentOnAxis(ForcedRefreshOffset.x + view -
                      ((m_CellObjectWidth + m_Spacing) * line + m_CellObjectWidth));
  UpdateWindow();
  // Cells of items outside the new window go back, so that the scroll steps
  // find cells only inside it.
  for (int i = 0; i < static_cast<int>(m_CellInfos.size()); ++i) {
    if (i >= m_startIndex && i <= m_endIndex) continue;
    CellInfo& info = m_CellInfos[static_cast<size_t>(i)];
    if (info.obj) SetPoolsObj(info.obj);
    info.obj.Reset();
  }
  // Items that stayed in the window still have their cells and are filled again; new ones can use
  // the cells just returned.
  UpdateList();
  UpdateArrows();
}

// ---- arrows, drags, movement end ----

void BaseLoopList::UpdateArrows() {
  if (!m_PointingFirstArrow && !m_PointingEndArrow) return;
  if (!m_ScrollRect) return;
  const float n = m_IsVertical ? m_ScrollRect->verticalNormalizedPosition()
                               : m_ScrollRect->horizontalNormalizedPosition();
  const float diff = m_IsVertical ? m_ContentHeight - ViewLength() : m_ContentWidth - ViewLength();
  // Less than ten units to scroll counts as none, which also covers lists shorter than the view,
  // where the difference is negative.
  if (diff < 10.0f) {
    UIUtils::SetActive(m_PointingFirstArrow, false);
    UIUtils::SetActive(m_PointingEndArrow, false);
    return;
  }
  // In a vertical list the normalized position is 1 at the top and 0 at the bottom, so halfway
  // both arrows show, and within a tenth of either end only the one pointing away from it.
  UIUtils::SetActive(m_PointingFirstArrow, n < 0.9f);
  UIUtils::SetActive(m_PointingEndArrow, n > 0.1f);
}

void BaseLoopList::SetAxisScrolling(bool on) {
  if (!m_ScrollRect) return;
  if (m_IsVertical)
    m_ScrollRect->vertical = on;
  else
    m_ScrollRect->horizontal = on;
}

void BaseLoopList::OnBeginDrag(engine::PointerEventData& data) {
  if (m_IsOpenParentDrag && m_ScrollRect) m_ScrollRect->OnBeginDrag(data);
  if (!m_IsControlShowScrollBar) return;
  UIUtils::SetActive(m_VerticalScrollBar, true);
  UIUtils::SetActive(m_HorizontalScrollBar, true);
  if (!DragPanel) return;
  // A copy: the script answering may reassign the list's field.
  const Handle<LuaDragComponent> panel = DragPanel;
  // Remembers whether the panel took the drag. If so, the list stops scrolling on its own axis
  // until OnEndDrag, so that the two do not move together.
  mTransmit = panel->OnBeginDragFunc(data);
  if (mTransmit) SetAxisScrolling(false);
}

void BaseLoopList::OnDrag(engine::PointerEventData& data) {
  if (m_IsOpenParentDrag && m_ScrollRect) m_ScrollRect->OnDrag(data);
  if (DragPanel && mTransmit) {
    const Handle<LuaDragComponent> panel = DragPanel;
    panel->OnDrag(data);
  }
}

void BaseLoopList::OnEndDrag(engine::PointerEventData& data) {
  if (m_IsOpenParentDrag && m_ScrollRect) m_ScrollRect->OnEndDrag(data);
  if (!m_IsControlShowScrollBar) return;
  UIUtils::SetActive(m_VerticalScrollBar, false);
  UIUtils::SetActive(m_HorizontalScrollBar, false);
  if (!mTransmit) return;
  // A drag panel destroyed or cleared mid-drag still gives the scrolling back.
  if (DragPanel) {
    const Handle<LuaDragComponent> panel = DragPanel;
    panel->OnEndDrag(data);
  }
  // Done only for a drag the panel had taken, so a list whose scrolling was switched off elsewhere
  // is not switched on by an ordinary drag.
  SetAxisScrolling(true);
  mTransmit = false;
}

void BaseLoopList::OnMovementEnd() {
  if (m_CellInfos.empty() || m_endIndex < 0) return;
  const Handle<GameObject> end = m_CellInfos[static_cast<size_t>(m_endIndex)].obj;
  // With a single item there is no cell before the last, and the script gets an empty handle.
  const Handle<GameObject> before =
      m_endIndex >= 1 ? m_CellInfos[static_cast<size_t>(m_endIndex - 1)].obj : Handle<GameObject>();
  if (!m_LuaOnMovementEndCallBackFunc) return;
  // Called through a copy, since the script may set another movement-end callback while it runs.
  // The index passed counts from 0, unlike in the cell callback, and without a self table it
  // becomes the first argument.
  const Lua::LuaFunction fn = m_LuaOnMovementEndCallBackFunc.Clone();
  if (m_LuaSelf)
    fn.Call(m_LuaSelf, m_endIndex, end, before);
  else
    fn.Call(m_endIndex, end, before);
}

}  // namespace Korvane
