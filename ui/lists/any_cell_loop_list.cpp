/*
 * Shows a long vertical list with just enough live cells to cover the view, moving them from one
 * end to the other as the content scrolls. Init takes the script callback and turns the content's
 * children into templates, and must come before ShowList, AddToList or UpdateList. Those lay items
 * out through AddCell, which takes a pooled or new cell, lets the callback fill it, then measures
 * and places it. Scroll events go to OnScroll, which shifts the shown range m_StartIndex to
 * m_EndIndex. These steps share m_CellsHeight, which keeps per item its top (zero or negative,
 * going down) in x and its height in y.
 */
#include "ui/lists/any_cell_loop_list.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "engine/object/instantiate.h"
#include "engine/object/transform.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;

// A dead or empty handle gives an empty result, so callers that dereference it at once, such as
// HeightOf and Place, need a live cell.
Handle<RectTransform> RectOf(const Handle<GameObject>& go) {
  if (!go) return {};
  auto rt = go->GetComponent<RectTransform>();
  return rt ? rt : go->AddComponent<RectTransform>();
}

// With anchors and pivot at the top left, a y of 0 is the parent's top edge and lower positions
// are negative, which is the convention of m_CellsHeight.
void PinTopLeft(RectTransform& rt) {
  rt.set_anchorMin({0, 1});
  rt.set_anchorMax({0, 1});
  rt.set_pivot({0, 1});
  rt.set_anchoredPosition({0, 0});
}

float HeightOf(const Handle<GameObject>& cell) { return RectOf(cell)->sizeDelta().y; }

}  // namespace

ENGINE_REGISTER_COMPONENT(AnyCellLoopList);

AnyCellLoopList::AnyCellLoopList() = default;
AnyCellLoopList::~AnyCellLoopList() = default;

void AnyCellLoopList::OnDestroy() {
  DisposeAll();
  if (scrollRect && m_ScrollToken != 0) scrollRect->onValueChanged.RemoveListener(m_ScrollToken);
  m_ScrollToken = 0;
}

void AnyCellLoopList::DisposeAll() {
  luaCallBack.Dispose();
  luaSelf.Dispose();
}

// The running check comes first because a callback that re-entered would change cellDict and the
// shown range halfway through a fill.
void AnyCellLoopList::Require(const char* operation) const {
  if (m_Running)
    throw std::logic_error(std::string("AnyCellLoopList.") + operation +
                           ": called from a cell callback of the same list while it fills cells");
  if (!luaCallBack)
    throw std::logic_error(std::string("AnyCellLoopList.") + operation +
                           ": the list has no cell callback (call Init first)");
  if (!content || !view)
    throw std::logic_error(std::string("AnyCellLoopList.") + operation +
                           ": the list's scroll view or content is gone");
}

// ---- set-up ----

void AnyCellLoopList::Init(Lua::LuaFunction cellFn, Lua::LuaTable self) {
  // A second Init does nothing while a callback is held; after DisposeAll it sets the list up
  // again.
  if (luaCallBack) return;
  if (self) luaSelf = std::move(self);
  if (cellFn) luaCallBack = std::move(cellFn);
  SetUp();
}

void AnyCellLoopList::SetUp() {
  scrollRect = GetComponent<engine::ScrollRect>();
  if (!scrollRect || !scrollRect->content)
    throw std::logic_error("AnyCellLoopList.Init: " + name() +
                           " has no scroll view with a content");
  // A set-up again after DisposeAll: the cells shown so far leave the
  // content first, so that only templates are taken from it.
  for (auto& [index, cell] : cellDict) ReturnCell(cell);
  cellDict.clear();
  content = scrollRect->content;
  view = RectOf(gameObject());
  engine::Transform& own = transform();
  engine::Transform& inner = content->transform();
  std::vector<Handle<GameObject>> children;
  // Gathered before any reparenting, since moving a child out would shift the indices this loop
  // walks.
  for (int i = 0; i < inner.childCount(); ++i) children.push_back(inner.GetChild(i).gameObject());
  // With nothing left in the content, the templates taken before stay.
  if (!children.empty()) {
    // The first child is the cell template and the rest are sub-cell templates: with children A,
    // B, C, A is the cell, B is type 1 and C is type 2.
    cellGo = children.front();
    subCellGos.assign(children.begin() + 1, children.end());
    subCellPools.assign(subCellGos.size(), {});
    poolsObj.clear();
    objDict.clear();
    for (const Handle<GameObject>& t : children) {
      t->transform().SetParent(&own, true);
      // Zero scale hides a template while leaving it available for copying. Copies inherit that
      // scale, so TakeCell and GetSubCell set it back to one.
      t->transform().set_localScale(engine::Vector3::zero);
    }
    // Done on the template so that its copies inherit the anchors Place relies on.
    PinTopLeft(*RectOf(cellGo));
  }
  PinTopLeft(*content);

  // Dropping the earlier listener keeps a repeated set-up from handling one scroll event twice.
  if (m_ScrollToken != 0) scrollRect->onValueChanged.RemoveListener(m_ScrollToken);
  // The listener holds a handle instead of a raw pointer, so an event that arrives after the list
  // is gone is ignored.
  const Handle<AnyCellLoopList> me = HandleOf(this);
  m_ScrollToken = scrollRect->onValueChanged.AddListener([me](Vector2) {
    if (me) me->OnScroll();
  });
  m_ContentPosY = 0.0f;
  m_DataCount = 0;
  m_CellsHeight.clear();
  m_StartIndex = 0;
  m_EndIndex = 0;
}

// ---- measures ----

float AnyCellLoopList::ViewHeight() const { return view ? view->rect().height : 0.0f; }
float AnyCellLoopList::ContentY() const { return content ? content->anchoredPosition().y : 0.0f; }

// The top of the item after `index` (0 above the first item).
float AnyCellLoopList::TopAfter(int index) const {
  if (index < 0) return 0.0f;
  const Vector2 r = m_CellsHeight[static_cast<size_t>(index)];
  // For a top of -50 and a height of 30 the next item starts at -80, and Bottom gives 80.
  return r.x - r.y;
}

float AnyCellLoopList::Bottom(int index) const { return -TopAfter(index); }

void AnyCellLoopList::SetContentHeight(float height) {
  if (content) content->set_sizeDelta({content->sizeDelta().x, height});
}

// Items past the last shown one are assumed to be as tall as it is. With 10 items, item 3 shown
// last, its bottom at 200 and a height of 50, the content becomes 200 + 6 * 50 = 500.
void AnyCellLoopList::EstimateContentHeight() {
  if (m_EndIndex < 0 || m_EndIndex >= m_DataCount) return;
  const float h = m_CellsHeight[static_cast<size_t>(m_EndIndex)].y;
  SetContentHeight(Bottom(m_EndIndex) + static_cast<float>(m_DataCount - m_EndIndex - 1) * h);
}

engine::Handle<GameObject> AnyCellLoopList::CellOf(int index) const {
  auto it = cellDict.find(index);
  return it == cellDict.end() ? Handle<GameObject>() : it->second;
}

// Types count from 1, as in GetSubCell; an unknown type reports 0 instead of throwing.
size_t AnyCellLoopList::subCellPoolSize(int type) const {
  if (type < 1 || static_cast<size_t>(type) > subCellPools.size()) return 0;
  return subCellPools[static_cast<size_t>(type - 1)].size();
}

// ---- pools ----

Handle<GameObject> AnyCellLoopList::TakeCell() {
  Handle<GameObject> cell;
  // Handles whose object has died in the pool are dropped until a live one turns up.
  while (!cell && !poolsObj.empty()) {
    cell = poolsObj.back();
    poolsObj.pop_back();
  }
  if (!cell) {
    if (!cellGo) throw std::logic_error("AnyCellLoopList: the cell template is gone");
    cell = engine::Instantiate(*cellGo);
  }
  cell->transform().SetParent(&content->transform(), false);
  cell->transform().set_localScale(engine::Vector3::one);
  return cell;
}

// Leaves cellDict alone, so callers can run it while iterating over that map and must remove the
// entry themselves.
void AnyCellLoopList::ReturnCell(const Handle<GameObject>& cell) {
  if (!cell) return;
  poolsObj.push_back(cell);
  cell->transform().set_localScale(engine::Vector3::zero);
  cell->transform().SetParent(&transform(), true);
  ReturnSubCells(cell);
}

// Sub-cells are recorded under their parent's instance id, so the parent need not be searched for
// them. Ones that have died are dropped instead of pooled.
void AnyCellLoopList::ReturnSubCells(const Handle<GameObject>& cell) {
  auto it = objDict.find(cell.InstanceId());
  if (it == objDict.end()) return;
  for (size_t k = 0; k < it->second.size() && k < subCellPools.size(); ++k) {
    auto& taken = it->second[k];
    while (!taken.empty()) {
      Handle<GameObject> sub = taken.back();
      taken.pop_back();
      if (!sub) continue;
      subCellPools[k].push_back(sub);
      sub->transform().set_localScale(engine::Vector3::zero);
      sub->transform().SetParent(&transform(), true);
    }
  }
}

// Has no running check, so a cell callback can use it while filling its cell. The parent serves
// here as the key under which the sub-cell is recorded for its later return; the sub-cell is not
// attached to it.
Handle<GameObject> AnyCellLoopList::GetSubCell(const Handle<GameObject>& parent, int type) {
  if (type < 1 || static_cast<size_t>(type) > subCellGos.size())
    throw std::out_of_range("AnyCellLoopList.GetSubCell: no sub-cell type " + std::to_string(type) +
                            " (the list has " + std::to_string(subCellGos.size()) + ")");
  if (!parent) throw std::invalid_argument("AnyCellLoopList.GetSubCell: no parent cell");
  auto& pool = subCellPools[static_cast<size_t>(type - 1)];
  Handle<GameObject> sub;
  while (!sub && !pool.empty()) {
    sub = pool.back();
    pool.pop_back();
  }
  if (!sub) {
    const Handle<GameObject>& t = subCellGos[static_cast<size_t>(type - 1)];
    if (!t)
      throw std::logic_error("AnyCellLoopList.GetSubCell: the template of type " +
                             std::to_string(type) + " is gone");
    sub = engine::Instantiate(*t, &transform(), false);
  }
  sub->transform().set_localScale(engine::Vector3::one);
  auto& taken = objDict[parent.InstanceId()];
  // Gives the parent one slot per type, so the index below is valid even on its first request.
  taken.resize(subCellGos.size());
  taken[static_cast<size_t>(type - 1)].push_back(sub);
  return sub;
}

// ---- cells ----

void AnyCellLoopList::Place(const Handle<GameObject>& cell, float top) {
  RectOf(cell)->set_anchoredPosition({0, top});
}

void AnyCellLoopList::CallCell(const Handle<GameObject>& cell, int index) {
  const Running running(*this);
  // Held by a copy: the callback may dispose the list's references.
  const Lua::LuaFunction fn = luaCallBack.Clone();
  if (fn) fn.Call(luaSelf, cell, index);
}

// Stops at the first item without a cell. Items beyond that get a new top from AddCell when they
// come into view.
void AnyCellLoopList::MoveLaterShown(int from, float by) {
  for (int k = from; k <= m_EndIndex && k < m_DataCount; ++k) {
    const Handle<GameObject> cell = CellOf(k);
    if (!cell) break;
    m_CellsHeight[static_cast<size_t>(k)].x -= by;
    Place(cell, m_CellsHeight[static_cast<size_t>(k)].x);
  }
}

// Needs the record of item i - 1 to be laid out already, because the top is derived from it.
void AnyCellLoopList::AddCell(int i) {
  const Handle<GameObject> cell = TakeCell();
  cell->set_name(std::to_string(i));
  cellDict[i] = cell;
  // The callback receives a 1-based index and may resize the cell, so the height is read after it
  // returns.
  CallCell(cell, i + 1);
  const float h = cell ? HeightOf(cell) : 0.0f;
  const float top = TopAfter(i - 1);
  Place(cell, top);
  const float old = m_CellsHeight[static_cast<size_t>(i)].y;
  m_CellsHeight[static_cast<size_t>(i)] = {top, h};
  // An item that comes back taller pushes the shown ones below it: from 50 to 60, their tops drop
  // by 10.
  if (std::fabs(h - old) >= 0.001f) MoveLaterShown(i + 1, h - old);
}

// The item's record in m_CellsHeight stays, so tops can still be computed past it and it can be
// shown again in the same place.
void AnyCellLoopList::Unshow(int index) {
  auto it = cellDict.find(index);
  if (it == cellDict.end()) return;
  const Handle<GameObject> cell = it->second;
  cellDict.erase(it);
  ReturnCell(cell);
}

// ---- showing ----

void AnyCellLoopList::ShowList(int num) {
  Require("ShowList");
  if (num < 0)
    throw std::invalid_argument("AnyCellLoopList.ShowList: negative count " + std::to_string(num));
  m_DataCount = num;
  for (auto& [index, cell] : cellDict) ReturnCell(cell);
  cellDict.clear();
  m_CellsHeight.assign(static_cast<size_t>(num), Vector2(0, 0));
  if (num == 0) {
    m_StartIndex = 0;
    m_EndIndex = 0;
    SetContentHeight(0.0f);
    return;
  }
  content->set_anchoredPosition({0, 0});
  m_ContentPosY = 0.0f;
  m_StartIndex = 0;
  // This value stands when every item fits in the view; otherwise the loop below lowers it.
  m_EndIndex = num - 1;
  const float viewHeight = ViewHeight();
  for (int i = 0; i < num; ++i) {
    AddCell(i);
    if (Bottom(i) > viewHeight) {
      // One spare item is shown past the view. With a view of 120 and cells of 50, item 2 ends at
      // 150, so item 3 is added too and m_EndIndex becomes 3.
      if (i + 1 < num) AddCell(i + 1);
      m_EndIndex = i + 1 < num ? i + 1 : i;
      break;
    }
  }
  EstimateContentHeight();
}

void AnyCellLoopList::AddToList(int num) {
  Require("AddToList");
  if (num < 0)
    throw std::invalid_argument("AnyCellLoopList.AddToList: negative count " + std::to_string(num));
  if (num == 0) return;
  // Items never shown are laid out at zero height under the last measured
  // one, so that the new items stack below what the view has shown.
  for (int k = 1; k < m_DataCount; ++k)
    if (m_CellsHeight[static_cast<size_t>(k)] == Vector2(0, 0))
      m_CellsHeight[static_cast<size_t>(k)].x = TopAfter(k - 1);
  const int first = m_DataCount;
  m_CellsHeight.resize(static_cast<size_t>(first + num), Vector2(0, 0));
  m_DataCount = first + num;
  // With no cells shown, the shown range begins at the first new item.
  if (cellDict.empty()) m_StartIndex = first;
  for (int i = first; i < first + num; ++i) {
    // Set before AddCell so that the range already includes the item being added.
    m_EndIndex = i;
    AddCell(i);
  }
  SetContentHeight(Bottom(m_DataCount - 1));
}

// Takes a 0-based index, unlike the callback, and measures the cell as it stands without refilling
// it. A cell grown from 50 to 80 moves the shown ones below down by 30 and lengthens the content
// by 30.
void AnyCellLoopList::Refresh(int index) {
  if (m_Running)
    throw std::logic_error(
        "AnyCellLoopList.Refresh: called from a cell callback of the same list while it fills "
        "cells");
  const Handle<GameObject> cell = CellOf(index);
  if (!cell)
    throw std::out_of_range("AnyCellLoopList.Refresh: item " + std::to_string(index) +
                            " is not shown");
  const float h = HeightOf(cell);
  const float d = h - m_CellsHeight[static_cast<size_t>(index)].y;
  if (std::fabs(d) >= 0.001f) {
    m_CellsHeight[static_cast<size_t>(index)].y = h;
    MoveLaterShown(index + 1, d);
  }
  if (content) SetContentHeight(content->sizeDelta().y + d);
}

void AnyCellLoopList::UpdateList() {
  Require("UpdateList");
  if (m_DataCount == 0) return;
  float y = TopAfter(m_StartIndex - 1);
  for (int i = m_StartIndex; i <= m_EndIndex && i < m_DataCount; ++i) {
    Handle<GameObject> cell = CellOf(i);
    if (!cell) continue;
    // Pooling the cell first also returns its sub-cells, so the callback starts from a cell
    // without recorded ones.
    ReturnCell(cell);
    // The cell just pooled is the one taken back.
    cell = TakeCell();
    cellDict[i] = cell;
    CallCell(cell, i + 1);
    if (i >= m_DataCount) break;
    const float h = HeightOf(cell);
    Place(cell, y);
    m_CellsHeight[static_cast<size_t>(i)] = {y, h};
    // The running top carries height changes on to the following cells, so MoveLaterShown is not
    // needed here.
    y -= h;
  }
}

// ---- recycling ----

bool AnyCellLoopList::OutOfRange(int index) const {
  const Vector2 r = m_CellsHeight[static_cast<size_t>(index)];
  const float p = ContentY() + r.x;
  // The first test means wholly above the view, the second wholly below. An item with top -100 and
  // height 50 leaves at the top once the content's y reaches 150; in a view of 120 it is below
  // while that y is -20 or less.
  return p >= r.y || p <= -ViewHeight();
}

void AnyCellLoopList::OnScroll() {
  if (m_DataCount == 0 || m_Running || !content) return;
  const float y = ContentY();
  if (y - m_ContentPosY > 1.0f)
    UpwardStep();
  else if (m_ContentPosY - y > 1.0f)
    DownwardStep();
  else
    return;
  // Reached only after a handled move, so small moves add up: two of 0.6 make 1.2 and trigger a
  // step on the second.
  m_ContentPosY = y;
}

void AnyCellLoopList::UpwardStep() {
  while (m_StartIndex < m_DataCount && OutOfRange(m_StartIndex)) {
    if (m_EndIndex >= m_DataCount - 1) return;
    // Freed before AddCell so that the same cell can be reused for the new last item. With cells
    // of 50 and items 0 to 3 shown, a content y of 50 hides item 0 and shows item 4.
    Unshow(m_StartIndex);
    ++m_StartIndex;
    ++m_EndIndex;
    AddCell(m_EndIndex);
  }
  EstimateContentHeight();
}

void AnyCellLoopList::DownwardStep() {
  if (m_EndIndex < 0 || m_EndIndex >= m_DataCount || !OutOfRange(m_EndIndex)) return;
  while (m_StartIndex > 0) {
    Unshow(m_EndIndex);
    // Both ends move before AddCell, so a changed height shifts just the cells still shown. Item
    // m_StartIndex - 1 keeps its record from when it was laid out, which gives the returning item
    // its top.
    --m_EndIndex;
    --m_StartIndex;
    AddCell(m_StartIndex);
    if (!OutOfRange(m_EndIndex)) break;
  }
}

}  // namespace Korvane
