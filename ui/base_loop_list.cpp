/*
 * Shows a long list through a window of reusable cell objects. ShowList puts the content back at
 * its origin, lets InitCellList work out a position for each item and pool the cells in use, has
 * UpdateWindow turn the content's offset into an index range, and ends in UpdateList, which places
 * and fills that range. The steps depend on that order: the window is read from the content's
 * position and the size of m_CellInfos. A cell's handle sits either in its item's CellInfo or in
 * poolsObj, and CopyCell clones the template when the pool has none to give.
 */
#include "ui/base_loop_list.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "engine/object/transform.h"
#include "engine/ui/graphic.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;

// ---- cell copies ----
// The engine has no copy of a scene object tree yet, so cells are copied
// here: the objects with their names, flags and placement, every component
// by its type, and the fields of the UI components that cells are made of
// (rectangles, texts, images, buttons, toggles). Other components start
// with their defaults. References between the copied components (a
// button's target graphic, a toggle's check mark) point into the copy.

using CopyMap = std::map<const engine::Object*, Handle<engine::Component>>;

void CopyRect(const RectTransform& from, RectTransform& to) {
  to.set_anchorMin(from.anchorMin());
  to.set_anchorMax(from.anchorMax());
  to.set_pivot(from.pivot());
  to.set_sizeDelta(from.sizeDelta());
  to.set_anchoredPosition3D(from.anchoredPosition3D());
}

// The checks are not exclusive: a component passes through the block of each listed class it
// derives from, base fields first. `to` must have the same type as `from`, because the reference
// casts throw std::bad_cast otherwise.
void CopyFields(const engine::Component& from, engine::Component& to) {
  if (auto* b = dynamic_cast<const engine::Behaviour*>(&from)) {
    if (auto* tb = dynamic_cast<engine::Behaviour*>(&to)) tb->set_enabled(b->enabled());
  }
  if (auto* g = dynamic_cast<const engine::Graphic*>(&from)) {
    auto& tg = dynamic_cast<engine::Graphic&>(to);
    tg.color = g->color;
    tg.raycastTarget = g->raycastTarget;
    tg.material = g->material;
  }
  if (auto* m = dynamic_cast<const engine::MaskableGraphic*>(&from))
    dynamic_cast<engine::MaskableGraphic&>(to).maskable = m->maskable;
  if (auto* t = dynamic_cast<const engine::Text*>(&from)) {
    auto& tt = dynamic_cast<engine::Text&>(to);
    tt.text = t->text;
    tt.font = t->font;
    tt.fontSize = t->fontSize;
    tt.fontStyle = t->fontStyle;
    tt.lineSpacing = t->lineSpacing;
    tt.supportRichText = t->supportRichText;
    tt.alignment = t->alignment;
    tt.alignByGeometry = t->alignByGeometry;
    tt.horizontalOverflow = t->horizontalOverflow;
    tt.verticalOverflow = t->verticalOverflow;
    tt.resizeTextForBestFit = t->resizeTextForBestFit;
    tt.resizeTextMinSize = t->resizeTextMinSize;
    tt.resizeTextMaxSize = t->resizeTextMaxSize;
  }
  if (auto* i = dynamic_cast<const engine::Image*>(&from)) {
    auto& ti = dynamic_cast<engine::Image&>(to);
    if (i->sprite())
      ti.set_sprite(i->sprite());
    else
      ti.set_spriteName(i->spriteName());
    ti.overrideSprite = i->overrideSprite;
    ti.type = i->type;
    ti.fillMethod = i->fillMethod;
    ti.fillCenter = i->fillCenter;
    ti.fillClockwise = i->fillClockwise;
    ti.fillOrigin = i->fillOrigin;
    ti.preserveAspect = i->preserveAspect;
    ti.pixelsPerUnitMultiplier = i->pixelsPerUnitMultiplier;
    ti.set_fillAmount(i->fillAmount());
  }
  if (auto* s = dynamic_cast<const engine::Selectable*>(&from)) {
    auto& ts = dynamic_cast<engine::Selectable&>(to);
    ts.transition = s->transition;
    ts.colors = s->colors;
    ts.set_interactable(s->interactable());
  }
  if (auto* t = dynamic_cast<const engine::Toggle*>(&from)) {
    auto& tt = dynamic_cast<engine::Toggle&>(to);
    tt.toggleTransition = t->toggleTransition;
    // Set without notifying, so that making a copy does not report a change of state.
    tt.SetIsOnWithoutNotify(t->isOn());
  }
}

// A reference to a copied component becomes its counterpart in the copy. One that leads out of the
// copied tree is not in the map and keeps its target, and an empty one stays empty.
template <class T>
Handle<T> Mapped(const Handle<T>& ref, const CopyMap& map) {
  if (!ref) return ref;
  auto it = map.find(ref.Get());
  return it == map.end() ? ref : it->second.template As<T>();
}

void RemapReferences(const engine::Component& from, engine::Component& to, const CopyMap& map) {
  if (auto* s = dynamic_cast<const engine::Selectable*>(&from))
    dynamic_cast<engine::Selectable&>(to).targetGraphic = Mapped(s->targetGraphic, map);
  if (auto* t = dynamic_cast<const engine::Toggle*>(&from)) {
    auto& tt = dynamic_cast<engine::Toggle&>(to);
    tt.graphic = Mapped(t->graphic, map);
    // The group is not looked up in the map: the copy joins the very group its source belongs to.
    if (t->group()) tt.set_group(t->group());
  }
}

// Copies one object and then, recursively, its children. `map` leads from each source component to
// its copy, and `pairs` lists the same couples for the later pass over references. Those cannot be
// set here, since a component may refer to one further down the tree that has no copy yet.
Handle<GameObject> CopyTree(const GameObject& from, engine::Transform* parent, CopyMap& map,
                            std::vector<std::pair<const engine::Component*, Handle<engine::Component>>>& pairs) {
  Handle<GameObject> to = GameObject::Create(from.name());
  // Built inactive, so that components wake with their fields in place.
  to->SetActive(false);
  if (parent != nullptr) to->transform().SetParent(parent, false);
  to->set_layer(from.layer());
  to->set_tag(from.tag());
  const engine::Transform& ft = from.transform();
  engine::Transform& tt = to->transform();
  tt.set_localPosition(ft.localPosition());
  tt.set_localRotation(ft.localRotation());
  tt.set_localScale(ft.localScale());

  for (const Handle<engine::Component>& c : from.GetAllComponents()) {
    if (!c || dynamic_cast<const engine::Transform*>(c.Get()) != nullptr) continue;
    Handle<engine::Component> copy;
    if (auto* rect = dynamic_cast<const RectTransform*>(c.Get())) {
      auto rt = to->GetComponent<RectTransform>();
      if (!rt) rt = to->AddComponent<RectTransform>();
      CopyRect(*rect, *rt);
      copy = rt;
    } else {
      copy = to->AddComponent(c->TypeName());
      // A type that cannot be created by its name is left out of the copy. It gets no map entry
      // either, so references to it keep pointing at the source.
      if (!copy) continue;
      CopyFields(*c, *copy);
    }
    map[c.Get()] = copy;
    pairs.emplace_back(c.Get(), copy);
  }
  for (int i = 0; i < ft.childCount(); ++i) {
    Handle<GameObject> child = ft.GetChild(i).gameObject();
    if (child) CopyTree(*child, &tt, map, pairs);
  }
  // A child can be switched on here because the root above it is still inactive. The root itself
  // is left to CopyCell, which activates it once the references are remapped.
  if (from.activeSelf() && parent != nullptr) to->SetActive(true);
  return to;
}

Handle<GameObject> CopyCell(const GameObject& from) {
  CopyMap map;
  std::vector<std::pair<const engine::Component*, Handle<engine::Component>>> pairs;
  Handle<GameObject> root = CopyTree(from, nullptr, map, pairs);
  // Needs the complete map, so it runs after the whole tree is copied, and before the activation
  // below, so that components wake with references into their own copy.
  for (const auto& [src, dst] : pairs)
    if (dst) RemapReferences(*src, *dst, map);
  if (from.activeSelf()) root->SetActive(true);
  return root;
}

// Anchors that keep a cell or the content at the list's start edge.
void NormaliseAnchors(RectTransform& rt, bool vertical) {
  const Vector2 mn = rt.anchorMin();
  const Vector2 mx = rt.anchorMax();
  auto is = [](Vector2 v, float x, float y) { return v.x == x && v.y == y; };
  if (vertical) {
    // A fixed top left anchor is accepted beside the stretched one, so a cell may keep a width of
    // its own. Any other pair becomes a stretch along the top edge; the horizontal case does the
    // same at the left edge.
    if (is(mn, 0, 1) && (is(mx, 0, 1) || is(mx, 1, 1))) return;
    rt.set_anchorMin({0, 1});
    rt.set_anchorMax({1, 1});
  } else {
    if ((is(mn, 0, 1) && is(mx, 0, 1)) || (is(mn, 0, 0) && is(mx, 0, 1))) return;
    rt.set_anchorMin({0, 0});
    rt.set_anchorMax({0, 1});
  }
}

int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }

// Adds the rectangle when it is missing, so callers may use the result directly as long as the
// object itself exists.
Handle<RectTransform> RectOf(const Handle<GameObject>& go) {
  if (!go) return {};
  auto rt = go->GetComponent<RectTransform>();
  return rt ? rt : go->AddComponent<RectTransform>();
}

}  // namespace

ENGINE_REGISTER_COMPONENT(BaseLoopList);

BaseLoopList::BaseLoopList() = default;
BaseLoopList::~BaseLoopList() = default;

// Later calls only swap the callback. Nothing is drawn here; cells already shown keep their
// contents until the next fill.
void BaseLoopList::Init(CallBackFunc callback) {
  m_CallBackFunc = std::move(callback);
  if (!m_isInited) SetUpList();
}

void BaseLoopList::SetUpList() {
  m_ScrollRect = GetComponent<engine::ScrollRect>();
  rectTrans = RectOf(gameObject());
  // m_isInited stays false on this way out, so the next Init or ShowList tries the set-up again.
  if (!m_ScrollRect || !m_ScrollRect->content) return;
  m_ContentRectTrans = m_ScrollRect->content;
  m_Content = m_ContentRectTrans->gameObject();
  engine::Transform& content = m_Content->transform();
  if (!m_CellGameObject && content.childCount() > 0) m_CellGameObject = content.GetChild(0).gameObject();

  if (m_CellGameObject) {
    // With cellWillChange the template is parked beside the content at zero scale and serves only
    // as a source for copies. Otherwise it goes into the pool and is used as an ordinary cell, so
    // later copies may be taken from a cell that the callback has already filled. The callback
    // should therefore set everything that differs between items.
    if (cellWillChange) {
      m_CellGameObject->transform().SetParent(content.parent(), false);
      m_CellGameObject->transform().set_localScale(engine::Vector3::zero);
    } else {
      SetPoolsObj(m_CellGameObject);
    }
    auto cell = RectOf(m_CellGameObject);
    // With the pivot at the top left, an anchored position is the place of the cell's top left
    // corner, which is what the positions from InitCellList mean. The size is read after the
    // anchors are settled, since a stretched side depends on the parent.
    cell->set_pivot({0, 1});
    NormaliseAnchors(*cell, m_IsVertical);
    cell->set_anchoredPosition({0, 0});
    m_CellObjectWidth = cell->rect().width;
    m_CellObjectHeight = cell->rect().height;
  }

  m_ContentWidth = m_ContentRectTrans->rect().width;
  m_ContentHeight = m_ContentRectTrans->rect().height;
  m_ContentRectTrans->set_pivot({0, 1});
  NormaliseAnchors(*m_ContentRectTrans, m_IsVertical);
  m_isInited = true;
}

Handle<GameObject> BaseLoopList::GetPoolsObj() {
  Handle<GameObject> cell;
  if (!poolsObj.empty()) {
    cell = poolsObj.back();
    poolsObj.pop_back();
  }
  // Reached with an empty pool, and also when the pooled handle no longer leads to an object.
  if (!cell && m_CellGameObject) cell = CopyCell(*m_CellGameObject);
  if (!cell) return {};
  if (m_Content) cell->transform().SetParent(&m_Content->transform(), true);
  // Pooled cells have zero scale, and a copy inherits it from a pooled or parked template, so the
  // scale is restored for both.
  cell->transform().set_localScale(engine::Vector3::one);
  if (m_IsActiveMode) cell->SetActive(true);
  return cell;
}

void BaseLoopList::SetPoolsObj(const Handle<GameObject>& cell) {
  if (!cell) return;
  poolsObj.push_back(cell);
  cell->transform().set_localScale(engine::Vector3::zero);
  if (m_IsActiveMode) cell->SetActive(false);
}

void BaseLoopList::SetOriginalPos() {
  if (m_ContentRectTrans) m_ContentRectTrans->set_anchoredPosition({0, 0});
  m_ContentPos = 0.0f;
}

void BaseLoopList::ShowList(int num) {
  // A list shown before Init still sets itself up, rather than showing nothing.
  if (!m_isInited) SetUpList();
  // Has to come before UpdateWindow, which would otherwise start the window at the old scroll
  // offset.
  SetOriginalPos();
  m_MaxCount = std::max(0, num);
  InitCellList();
  UpdateWindow();
  UpdateList();
  m_IsInited = true;
}

// Measured on the list object's own rectangle, along the scroll axis; 0 until SetUpList has found
// it.
float BaseLoopList::ViewLength() const {
  if (!rectTrans) return 0.0f;
  const engine::Rect r = rectTrans->rect();
  return m_IsVertical ? r.height : r.width;
}

float BaseLoopList::CellLength() const { return m_IsVertical ? m_CellObjectHeight : m_CellObjectWidth; }

void BaseLoopList::InitCellList() {
  const int count = std::max(0, m_MaxCount);
  const int lanes = std::max(1, m_Row);
  // A partly filled line counts as a whole one: 7 items in 3 lanes need 3 lines. With cells 100
  // high and a spacing of 10, a vertical content becomes 330 high, or as high as the view if that
  // is more.
  const int lines = CeilToInt(static_cast<float>(count) / static_cast<float>(lanes));
  if (m_ContentRectTrans) {
    // NormaliseAnchors leaves both anchors equal along the scroll axis, so the size delta there is
    // the length itself. Across the axis the present delta is kept.
    const Vector2 size = m_ContentRectTrans->sizeDelta();
    if (m_IsVertical) {
      m_ContentHeight = (m_Spacing + m_CellObjectHeight) * static_cast<float>(lines);
      m_ContentWidth = size.x;
      m_ContentRectTrans->set_sizeDelta({m_ContentWidth, std::max(m_ContentHeight, ViewLength())});
    } else {
      m_ContentWidth = (m_Spacing + m_CellObjectWidth) * static_cast<float>(lines);
      m_ContentHeight = size.y;
      m_ContentRectTrans->set_sizeDelta({std::max(m_ContentWidth, ViewLength()), m_ContentHeight});
    }
  }

  for (CellInfo& info : m_CellInfos) {
    if (info.obj) SetPoolsObj(info.obj);
    // The item must let go of the cell it has pooled. PlaceCell would otherwise keep it for this
    // item while GetPoolsObj hands the same object to another.
    info.obj.Reset();
  }
  m_CellInfos.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float line = static_cast<float>(i / lanes);
    const float lane = static_cast<float>(i % lanes);
    m_CellInfos[static_cast<size_t>(i)].pos =
        m_IsVertical ? Vector2(lane * (m_CellObjectWidth + m_Spacing), -line * (m_CellObjectHeight + m_Spacing))
                     : Vector2(line * (m_CellObjectWidth + m_Spacing), -lane * (m_CellObjectHeight + m_Spacing));
  }
}

void BaseLoopList::UpdateWindow() {
  const int count = static_cast<int>(m_CellInfos.size());
  const float step = CellLength() + m_Spacing;
  // Without a measurable cell the whole list counts as in view.
  m_InViewCount = step > 0.0f ? CeilToInt(ViewLength() / step) : count;
  // The -1 makes UpdateList return at once, so an empty list places nothing.
  if (count == 0) {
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
    // Lines become items here. At the origin, a view of 350 with a step of 110 gives 4 lines, so
    // with 3 lanes the window is items 0 to 11, cut off at the last item.
    m_InViewCount *= std::max(1, m_Row);
  } else {
    m_startIndex = first_line;
  }
  if (m_startIndex >= count) m_startIndex = count - 1;
  m_endIndex = std::min(m_startIndex + m_InViewCount - 1, count - 1);
}

Handle<GameObject> BaseLoopList::PlaceCell(int index) {
  CellInfo& info = m_CellInfos[static_cast<size_t>(index)];
  // An item that still has a cell keeps it, so a repeated UpdateList refills cells without moving
  // them.
  if (info.obj) return info.obj;
  Handle<GameObject> cell = GetPoolsObj();
  if (!cell) return {};
  RectOf(cell)->set_anchoredPosition(info.pos);
  cell->set_name(std::to_string(index));
  // A new cell's components woke inside GetPoolsObj and ran their own code.
  if (static_cast<size_t>(index) < m_CellInfos.size()) m_CellInfos[static_cast<size_t>(index)].obj = cell;
  return cell;
}

void BaseLoopList::FillCell(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_CellInfos.size()) return;
  Handle<GameObject> cell = m_CellInfos[static_cast<size_t>(index)].obj;
  if (!cell) return;
  // A copy: the callback may give the list a new one.
  const CallBackFunc callback = m_CallBackFunc;
  if (callback) callback(cell, index + 1);
}

void BaseLoopList::UpdateList() {
  if (m_CellInfos.empty() || m_startIndex < 0) return;
  m_endIndex = std::min(m_endIndex, static_cast<int>(m_CellInfos.size()) - 1);
  // Bounds are read again each round: a callback may show another list.
  for (int i = m_startIndex; i <= m_endIndex && static_cast<size_t>(i) < m_CellInfos.size(); ++i) {
    PlaceCell(i);
    // Looks the cell up again by index, so an item that got no cell is passed over without a
    // callback.
    FillCell(i);
  }
}

}  // namespace Korvane
