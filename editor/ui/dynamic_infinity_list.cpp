/*
 * Spreads a fixed pool of cells over a map of grid rectangles keyed by entry index.
 * InitRendererList must run before SetDataProvider: it sets the container that sizing and locating
 * need, and it rebuilds the rectangles for the pool's size. SetDataProvider and
 * RefreshDataProvider rebuild them for the data and free the cells. The next Update then compares
 * the rectangles with the window, frees cells that left it and fills free ones. Locating only
 * moves the content; later updates refill the cells.
 */
#include "editor/ui/dynamic_infinity_list.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "adventure_data/tools_core.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/runtime/time.h"

namespace com::korvane::tools {

using engine::Vector2;
using nlohmann::json;

std::string DynamicRect::ToString() const {
  return "index:" + std::to_string(Index) + ",x:" + FormatGeneral(mRect.x) +
         ",y:" + FormatGeneral(mRect.y) + ",w:" + FormatGeneral(mRect.width) +
         ",h:" + FormatGeneral(mRect.height);
}

// ---- DynamicInfinityItem ----

DynamicInfinityItem::DynamicInfinityItem() = default;
DynamicInfinityItem::~DynamicInfinityItem() = default;

// The cell keeps its own copy, so it stays valid when UpdateDynmicRects replaces the map the
// pointer came from.
void DynamicInfinityItem::SetDRect(const DynamicRect* rect) {
  if (rect)
    mDRect = std::make_unique<DynamicRect>(*rect);
  else
    mDRect.reset();
  if (auto go = gameObject()) go->SetActive(rect != nullptr);
}

void DynamicInfinityItem::SetData(std::any data) {
  if (!data.has_value()) return;
  // Stored before the calls below, so the handler and OnRenderer can both read the new entry
  // through GetData.
  mData = std::move(data);
  if (OnUpdateDataHandler) OnUpdateDataHandler(*this);
  OnRenderer();
}

void DynamicInfinityItem::Select() {
  if (OnSelectHandler) OnSelectHandler(*this);
}

// ---- DynamicInfinityListRenderer ----

DynamicInfinityListRenderer::DynamicInfinityListRenderer() = default;
DynamicInfinityListRenderer::~DynamicInfinityListRenderer() = default;

void DynamicInfinityListRenderer::Awake() { ResolveRenderGO(); }

// An object already set wins over the path. A path that finds nothing leaves RenderGO empty, and
// InitRendererList tries once more before it gives up.
void DynamicInfinityListRenderer::ResolveRenderGO() {
  if (RenderGO || renderGOPath.empty()) return;
  if (engine::Transform* t = transform().FindRelative(renderGOPath)) RenderGO = t->gameObject();
}

float DynamicInfinityListRenderer::ContentHeightFor(int count) const {
  const int columns = std::max(ColumnCount, 1);
  // Rounds up to whole rows: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows, and 0 entries give
  // 0. The height includes the spacing below the last row.
  const int rows = (count + columns - 1) / columns;
  return static_cast<float>(rows) * (CellSize.y + SpacingSize.y);
}

void DynamicInfinityListRenderer::InitRendererList(CellHandler onSelect, CellHandler onUpdate) {
  if (mHasInited) return;
  // Refused before anything is made: a column count below one has no rows,
  // and a row pitch of zero or less fits endless rows in the window.
  if (ColumnCount < 1)
    throw std::runtime_error("ColumnCount must be at least 1, not " + std::to_string(ColumnCount));
  const float pitch = CellSize.y + SpacingSize.y;
  // Written as a negated comparison so that a NaN pitch is refused too.
  if (!(pitch > 0))
    throw std::runtime_error("CellSize.y + SpacingSize.y must be above 0, not " +
                             FormatGeneral(pitch));
  ResolveRenderGO();
  if (!RenderGO) throw std::runtime_error("RenderGO is not set");
  auto container = GetComponent<engine::RectTransform>();
  engine::Transform* parent = transform().parent();
  auto parentRect = parent ? parent->GetComponent<engine::RectTransform>()
                           : engine::Handle<engine::RectTransform>();
  if (!container || !parentRect)
    throw std::runtime_error("the list and its parent need UI rectangles");
  const Vector2 mask{parentRect->rect().width, parentRect->rect().height};
  // The extra row covers a window that cuts a row at both ends. A height of 100 with a pitch of 40
  // gives 3 + 1 = 4 rows, enough at any scroll position as long as the spacing is not negative.
  const double rows = std::ceil(static_cast<double>(mask.y) / pitch) + 1;
  const double count = static_cast<double>(ColumnCount) * rows;
  // Checked while still a double, so a huge count cannot overflow the int it is cast to below.
  if (!(count <= kMaxRenderers))
    throw std::runtime_error("a pool of " + FormatGeneral(count) + " cells is more than " +
                             std::to_string(kMaxRenderers));
  if (!RenderGO->GetComponent<DynamicInfinityItem>())
    throw std::runtime_error("Render must extend DynamicInfinityItem");

  mRectTransformContainer = container;
  mMaskSize = mask;
  mScrollRect = parent->GetComponent<engine::ScrollRect>();
  mRendererCount = static_cast<int>(count);
  UpdateDynmicRects(mRendererCount);
  mList_items.clear();
  for (int i = 0; i < mRendererCount; ++i) {
    auto go = engine::Instantiate(*RenderGO);
    if (!go) throw std::runtime_error("the cell template could not be copied");
    go->transform().SetParent(&transform(), true);
    // The copy's own rotation and scale are reset, so the template's values do not carry over into
    // the list.
    go->transform().set_localRotation(engine::Quaternion::identity);
    go->transform().set_localScale({1, 1, 1});
    go->set_layer(gameObject()->layer());
    auto cell = go->GetComponent<DynamicInfinityItem>();
    if (!cell) {
      engine::Object::DestroyImmediate(go);
      throw std::runtime_error("Render must extend DynamicInfinityItem");
    }
    mList_items.push_back(cell);
    go->set_name(std::to_string(i));
    cell->SetDRect(&mDict_dRect.at(i));
    cell->OnSelectHandler = onSelect;
    cell->OnUpdateDataHandler = onUpdate;
    // SetDRect has just activated the cell, so it is hidden again here. It still holds its
    // rectangle, which makes UpdateRender treat it as taken until SetDataProvider frees the pool.
    go->SetActive(false);
    PlaceCell(*cell, i);
  }
  SetListRenderSize(mRendererCount);
  mHasInited = true;
}

void DynamicInfinityListRenderer::UpdateDynmicRects(int count) {
  std::map<int, DynamicRect> rects;
  const int columns = std::max(ColumnCount, 1);
  for (int i = 0; i < count; ++i) {
    const int r = i / columns, c = i % columns;
    // The rectangle's y is its bottom edge, since y points up. With cells of 200 by 30, spacing 0
    // and 10 and 3 columns, index 4 is row 1, column 1: x = 200, y = -40 - 30 = -70.
    rects.emplace(i, DynamicRect(static_cast<float>(c) * (CellSize.x + SpacingSize.x),
                                 -static_cast<float>(r) * (CellSize.y + SpacingSize.y) - CellSize.y,
                                 CellSize.x, CellSize.y, i));
  }
  mDict_dRect = std::move(rects);
}

void DynamicInfinityListRenderer::SetListRenderSize(int count) {
  if (!mRectTransformContainer) return;
  const float height = ContentHeightFor(count);
  mRectTransformContainer->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
  mRectMask = engine::Rect(0, -mMaskSize.y, mMaskSize.x, mMaskSize.y);
  // Content exactly as tall as the window does not scroll.
  if (mScrollRect) mScrollRect->vertical = mMaskSize.y < height;
}

void DynamicInfinityListRenderer::PlaceCell(DynamicInfinityItem& cell, int index) const {
  auto rect = cell.GetComponent<engine::RectTransform>();
  if (!rect) return;
  const int columns = std::max(ColumnCount, 1);
  const int r = index / columns, c = index % columns;
  rect->set_anchoredPosition3D({0, 0, 0});
  // This is the top edge, one cell height above the y in mDict_dRect. It matches that rectangle
  // when the cell is anchored and pivoted at its top left.
  rect->set_anchoredPosition({static_cast<float>(c) * (CellSize.x + SpacingSize.x),
                              -static_cast<float>(r) * (CellSize.y + SpacingSize.y)});
}

void DynamicInfinityListRenderer::SetDataProvider(std::shared_ptr<DataProvider> list) {
  const int count = list ? list->Count() : 0;
  UpdateDynmicRects(count);
  SetListRenderSize(count);
  mDataProviders = std::move(list);
  // Every cell is freed, even one whose index stays in view: UpdateRender skips an index that is
  // already held, so the cell would go on showing the old entry.
  for (auto& cell : mList_items)
    if (cell) cell->SetDRect(nullptr);
}

// Also needed after an entry is changed in place, because a held cell is not given its data again.
// The scroll position is left as it is.
void DynamicInfinityListRenderer::RefreshDataProvider() {
  if (!mDataProviders) throw std::runtime_error("dataProviders 为空！请先使用SetDataProvider ");
  const int count = mDataProviders->Count();
  UpdateDynmicRects(count);
  SetListRenderSize(count);
  for (auto& cell : mList_items)
    if (cell) cell->SetDRect(nullptr);
}

void DynamicInfinityListRenderer::LocateRenderItemAtTarget(const std::any& entry, float duration) {
  // A missing entry or provider becomes -1, which LocateRenderItemAtIndex refuses with an
  // exception.
  LocateRenderItemAtIndex(mDataProviders ? mDataProviders->IndexOf(entry) : -1, duration);
}

void DynamicInfinityListRenderer::LocateRenderItemAtIndex(int index, float duration) {
  const int count = mDataProviders ? mDataProviders->Count() : 0;
  if (index < 0 || index >= count)
    throw std::runtime_error("Locate Index Error " + std::to_string(index));
  if (!mRectTransformContainer) throw std::runtime_error("the list is not set up");
  const int columns = std::max(ColumnCount, 1);
  // The upper limit turns negative for a list much shorter than the pool, and max brings it back
  // to 0. With one column, a pitch of 40, 20 entries and a pool of 4, index 5 stays 5 and scrolls
  // to y = 200.
  const int s = std::max(0, std::min(index, count + 2 - mRendererCount));
  const Vector2 from = mRectTransformContainer->anchoredPosition();
  const Vector2 to{from.x, static_cast<float>(s / columns) * (CellSize.y + SpacingSize.y)};
  // A new scroll replaces the one still running: two routines moving the
  // content at once would fight over it until the older one ended.
  if (m_Coroutine.IsRunning()) StopCoroutine(m_Coroutine);
  m_Coroutine = StartCoroutine(TweenMoveToPos(from, to, duration));
}

engine::Routine DynamicInfinityListRenderer::TweenMoveToPos(Vector2 from, Vector2 to,
                                                            float duration) {
  float elapsed = 0;
  while (true) {
    co_await engine::WaitForEndOfFrame{};
    elapsed += engine::Time::deltaTime();
    // The rectangle may have been destroyed during the wait, so it is tested again each frame.
    if (!mRectTransformContainer) co_return;
    // A duration of zero or less ends here on the first frame, so the division below never sees
    // zero.
    if (elapsed >= duration) {
      mRectTransformContainer->set_anchoredPosition(to);
      m_Coroutine = {};
      co_return;
    }
    mRectTransformContainer->set_anchoredPosition(Vector2::Lerp(from, to, elapsed / duration));
  }
}

void DynamicInfinityListRenderer::Update() {
  if (mHasInited) UpdateRender();
}

void DynamicInfinityListRenderer::UpdateRender() {
  if (!mRectTransformContainer) return;
  // Scrolling down raises the content's y, which moves the window down in content space. With a
  // height of 100 and a scroll of 80 it spans -180 to -80.
  mRectMask.y = -mMaskSize.y - mRectTransformContainer->anchoredPosition().y;
  std::map<int, const DynamicRect*> visible;
  for (const auto& [index, rect] : mDict_dRect)
    if (rect.Overlaps(mRectMask)) visible.emplace(index, &rect);
  // Cells that left the window are freed before any are handed out, because the pool has few or
  // none to spare.
  for (auto& cell : mList_items) {
    if (!cell || !cell->DRect()) continue;
    if (!visible.count(cell->DRect()->Index)) cell->SetDRect(nullptr);
  }
  for (const auto& [index, rect] : visible) {
    bool held = false;
    for (const auto& cell : mList_items)
      if (cell && cell->DRect() && cell->DRect()->Index == index) held = true;
    if (held) continue;
    DynamicInfinityItem* free = nullptr;
    for (const auto& cell : mList_items)
      if (cell && !cell->DRect()) {
        free = cell.Get();
        break;
      }
    // Reached when more rectangles are visible than the pool has cells.
    if (!free) throw std::runtime_error("Error");
    free->SetDRect(rect);
    PlaceCell(*free, index);
    // The list behind the provider may have shrunk since the rectangles were built, so the index
    // is checked against the current count.
    if (mDataProviders && index < mDataProviders->Count()) free->SetData(mDataProviders->At(index));
  }
}

void RegisterDynamicInfinityList() {
  engine::ComponentFactory::Register<DynamicInfinityListRenderer>();
  engine::ComponentFactory::Register<DynamicInfinityItem>();
  engine::TemplateFieldReaders::Register<DynamicInfinityListRenderer>(
      [](DynamicInfinityListRenderer& l, const json& f, const engine::TemplateContext&) {
        // A missing key keeps the field's present value; a wrong shape throws instead of being
        // read in part.
        auto vec = [&f](const char* key, Vector2& out) {
          if (!f.contains(key)) return;
          const json& v = f.at(key);
          if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            throw std::invalid_argument(std::string(key) + " must be [x, y]");
          out = {v[0].get<float>(), v[1].get<float>()};
        };
        vec("CellSize", l.CellSize);
        vec("SpacingSize", l.SpacingSize);
        if (f.contains("ColumnCount")) {
          if (!f.at("ColumnCount").is_number_integer())
            throw std::invalid_argument("ColumnCount must be a whole number");
          l.ColumnCount = f.at("ColumnCount").get<int>();
        }
        // Only the path is kept here; ResolveRenderGO looks the object up later.
        l.renderGOPath = f.value("RenderGO", std::string());
      });
}

}  // namespace com::korvane::tools
