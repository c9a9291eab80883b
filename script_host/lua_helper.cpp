/*
 * Builds the UI layers under a root object and places panels in them, keeping the canvas sort
 * orders in step with the sibling order. AddAllLayer must run before the calls that take a layer
 * number, since they look the layer up in the shared list it fills. Adding a panel renumbers the
 * active panels of its layer through ResetCanvasOrder, which carries the change on to their direct
 * children. The layers, blur objects and cache panel are static and shared by all callers until
 * ResetStatics drops them.
 */
#include "script_host/lua_helper.h"

#include <stdexcept>
#include <string>

#include "core/logman.h"
#include "engine/particles.h"
#include "engine/ui_event_system.h"
#include "engine/ui_rect_transform.h"
#include "script_host/game_app.h"

namespace Korvane {

namespace {

// Anchors (0, 0) and (1, 1) with no offsets: the rectangle fills its parent.
void FillParent(engine::RectTransform& rect) {
  rect.set_anchorMin({0.0f, 0.0f});
  rect.set_anchorMax({1.0f, 1.0f});
  rect.set_offsetMin({0.0f, 0.0f});
  rect.set_offsetMax({0.0f, 0.0f});
}

// The returned reference belongs to the object and is valid only as long as the component lives.
engine::RectTransform& RectOf(engine::GameObject& go) {
  if (auto rect = go.GetComponent<engine::RectTransform>()) return *rect;
  return *go.AddComponent<engine::RectTransform>();
}

// Keeps an existing component with its settings, so calling it again on the same object adds
// nothing.
template <class T>
engine::Handle<T> GetOrAdd(engine::GameObject& go) {
  if (auto existing = go.GetComponent<T>()) return existing;
  return go.AddComponent<T>();
}

void ResetLocalPlacement(engine::Transform& t) {
  t.set_localPosition(engine::Vector3::zero);
  t.set_localRotation(engine::Quaternion::identity);
  t.set_localScale(engine::Vector3::one);
}

// For arguments a call cannot do without: an empty or dead handle becomes an exception naming the
// operation. AddChild and AddChild2 treat their panel differently and simply return when it is
// gone.
engine::GameObject& Required(const engine::Handle<engine::GameObject>& obj, const char* operation) {
  engine::GameObject* go = obj.Get();
  if (go == nullptr) throw std::invalid_argument(std::string(operation) + " needs a live object");
  return *go;
}

// A blur object gets a canvas of its own (so that it can sort between the
// panels of a layer) and a raycaster (so that its image can catch touches).
engine::Handle<engine::Canvas> PrepareBlurObject(engine::GameObject& go) {
  auto canvas = GetOrAdd<engine::Canvas>(go);
  GetOrAdd<engine::GraphicRaycaster>(go);
  return canvas;
}

}  // namespace

LuaHelper::LuaHelper() = default;
LuaHelper::~LuaHelper() = default;

// AddAllLayer reaches the fps panel through this instance; before Awake has run, that step is
// skipped.
void LuaHelper::Awake() { _instance = engine::Handle<LuaHelper>(this); }

engine::Handle<engine::GameObject> LuaHelper::UIRoot() { return GameApp::UIRoot(); }

// Creates Layer0 to Layer(layerCount - 1) as full-size children of the root and looks up the blur
// objects of the scene. A count of zero or less creates no layers but still does the rest.
void LuaHelper::AddAllLayer(const engine::Handle<engine::GameObject>& root, int layerCount) {
  engine::GameObject& rootObj = Required(root, "AddAllLayer");
  for (int i = 0; i < layerCount; ++i) {
    auto layer = engine::GameObject::Create("Layer" + std::to_string(i));
    engine::RectTransform& rect = *layer->AddComponent<engine::RectTransform>();
    layer->set_layer(rootObj.layer());
    layer->transform().SetParent(&rootObj.transform(), false);
    FillParent(rect);
    // Layers are appended, so a layer number matches its name only if the list was empty before;
    // ResetStatics empties it.
    _uiLayers.push_back(layer);
  }

  // Scenes without the blur objects (tools, tests, a client started without
  // the launcher's content) still get their layers; the blur then has nothing
  // to show on.
  blurGo = nullptr;
  blurGoNormal = nullptr;
  _postBlur = nullptr;
  blurTf = nullptr;
  blurCanvas = nullptr;
  if (auto normal = engine::GameObject::Find("BlurImage")) {
    blurGo = normal;
    blurGoNormal = normal;
    _postBlur = normal->GetComponent<engine::RawImage>();
    // The transform is set only if the object has a RawImage; otherwise blurTf stays null although
    // blurGo is set.
    if (_postBlur) blurTf = engine::Handle<engine::Transform>(&_postBlur->transform());
    blurCanvas = PrepareBlurObject(*normal);
  } else {
    Logman::LogWarning("AddAllLayer: no scene object \"BlurImage\"; blurs have nothing to show on");
  }
  blurGoGuide = nullptr;
  if (auto guide = engine::GameObject::Find("BlurImageGuide")) {
    blurGoGuide = guide;
    PrepareBlurObject(*guide);
  } else {
    Logman::LogWarning("AddAllLayer: no scene object \"BlurImageGuide\"; guide blurs have nothing to show on");
  }

  if (auto helper = _instance.Get()) {
    // The new layers were added behind the existing children, so the fps panel is moved to the end
    // again.
    if (auto* fpsPanel = helper->fps.Get()) fpsPanel->transform().SetAsLastSibling();
  }
}

void LuaHelper::AddChild(int layer, const engine::Handle<engine::GameObject>& panel) {
  AddChildByIndex(layer, panel, -1);
}

// Puts a panel into a layer at a sibling index, with -1 meaning last, then renumbers the layer's
// panels. A panel that is gone is ignored, while a bad layer throws.
void LuaHelper::AddChildByIndex(int layer, const engine::Handle<engine::GameObject>& panel, int index) {
  engine::GameObject* go = panel.Get();
  if (go == nullptr) return;
  // Checked before the panel is touched, so a bad layer leaves it as it was.
  engine::GameObject& layerObj = LayerObject(layer);

  // A panel that already has a raycaster is left as it is. Otherwise the canvas is ensured first,
  // as the raycaster works on the canvas of its object.
  if (!go->GetComponent<engine::GraphicRaycaster>()) {
    GetOrAdd<engine::Canvas>(*go);
    go->AddComponent<engine::GraphicRaycaster>();
  }
  engine::Transform& t = go->transform();
  ResetLocalPlacement(t);
  go->set_layer(layerObj.layer());
  // With false the local values reset above are kept relative to the layer; keeping the world
  // position would recompute them.
  t.SetParent(&layerObj.transform(), false);
  if (index == -1) {
    t.SetAsLastSibling();
  } else {
    t.SetSiblingIndex(index);
  }

  engine::Transform& layerTf = layerObj.transform();
  const int count = layerTf.childCount();
  // Goes over all children, not just the new panel, because inserting in the middle shifts the
  // siblings behind it.
  for (int i = 0; i < count; ++i) {
    engine::Transform& child = layerTf.GetChild(i);
    auto canvas = child.GetComponent<engine::Canvas>();
    engine::GameObject* childObj = child.gameObject().Get();
    // Skipped children still use up their index, so the order follows the sibling position: if
    // child 1 is hidden, child 2 is still numbered with 2.
    if (!canvas || childObj == nullptr || !childObj->activeSelf()) continue;
    canvas->overrideSorting = true;
    ResetCanvasOrder(child, PanelSortOrder(layer, i));
  }
}

// Attaches a panel to any object instead of a numbered layer, without adding a canvas or changing
// sort orders. A missing panel is ignored, but a missing parent throws.
void LuaHelper::AddChild2(const engine::Handle<engine::GameObject>& parent,
                          const engine::Handle<engine::GameObject>& panel) {
  engine::GameObject* go = panel.Get();
  if (go == nullptr) return;
  engine::GameObject& parentObj = Required(parent, "AddChild2");
  go->set_layer(parentObj.layer());
  engine::Transform& t = go->transform();
  t.SetParent(&parentObj.transform(), false);
  ResetLocalPlacement(t);
  // Done after the parent is set, because an anchored position is measured from the anchors in the
  // parent.
  if (auto rect = go->GetComponent<engine::RectTransform>()) rect->set_anchoredPosition(engine::Vector2::zero);
}

// Shifts a panel to a new order and moves the canvases of its direct children by the same amount,
// so their distances stay. Going from 100 to 150 gives a delta of 50, and a child canvas at 103
// ends at 153. If the order is already right, nothing is touched, children included.
void LuaHelper::ResetCanvasOrder(engine::Transform& trans, int parentSortOrder) {
  auto canvas = trans.GetComponent<engine::Canvas>();
  if (!canvas || canvas->sortingOrder == parentSortOrder) return;
  const int delta = parentSortOrder - canvas->sortingOrder;
  canvas->sortingOrder = parentSortOrder;

  const int count = trans.childCount();
  for (int i = 0; i < count; ++i) {
    engine::Transform& child = trans.GetChild(i);
    // A child with this name keeps its order, and its particles are not reported either.
    if (child.name() == "FX_login") continue;
    int effectOffset = delta;
    if (auto childCanvas = child.GetComponent<engine::Canvas>()) {
      childCanvas->sortingOrder += delta;
      effectOffset = childCanvas->sortingOrder;
    }
    // The action is optional; without it the child canvases are still shifted.
    if (!EffectSortOrderAction) continue;
    if (auto particles = child.GetComponentInChildren<engine::ParticleSystem>(false)) {
      EffectSortOrderAction(particles->gameObject(), effectOffset);
    }
  }
}

void LuaHelper::SetLayerActive(int layer, bool active) { LayerObject(layer).SetActive(active); }

// Throws both for a dead object and for one without a canvas, so a returned number is always a
// real sorting order.
int LuaHelper::GetSortOrderByObj(const engine::Handle<engine::GameObject>& obj) {
  engine::GameObject& go = Required(obj, "GetSortOrderByObj");
  auto canvas = go.GetComponent<engine::Canvas>();
  if (!canvas) throw std::invalid_argument("GetSortOrderByObj: \"" + go.name() + "\" has no canvas");
  return canvas->sortingOrder;
}

void LuaHelper::SetCanvasSortOrder(const engine::Handle<engine::GameObject>& obj, int order) {
  engine::GameObject& go = Required(obj, "SetCanvasSortOrder");
  const bool wasActive = go.activeSelf();
  // The object is active while its canvas is set up and gets its own earlier state back at the
  // end, so a hidden panel stays hidden.
  if (!wasActive) go.SetActive(true);
  auto canvas = GetOrAdd<engine::Canvas>(go);
  canvas->overrideSorting = true;
  canvas->sortingOrder = order;
  GetOrAdd<engine::GraphicRaycaster>(go);
  go.SetActive(wasActive);
}

// Creates the panel on first use and returns the same one afterwards. It needs the UI root, so
// calling it too early throws and caches nothing.
engine::Handle<engine::GameObject> LuaHelper::CachePanel() {
  if (cachePanel) return cachePanel;
  auto root = UIRoot();
  if (!root) throw std::runtime_error("CachePanel: there is no UI root yet");
  auto panel = engine::GameObject::Create("CacheUIPanel");
  engine::RectTransform& rect = RectOf(*panel);
  // The true keeps the world position, which FillParent then overrides by setting anchors and
  // offsets. That is why it comes after the parent is set.
  panel->transform().SetParent(&root->transform(), true);
  panel->transform().SetAsFirstSibling();
  FillParent(rect);
  cachePanel = panel;
  return cachePanel;
}

// Forgets the handles without destroying the objects behind them, and puts the two sort intervals
// back to 3000 and 50. Layers have to be built again before a panel can be added.
void LuaHelper::ResetStatics() {
  _instance = nullptr;
  mUI3DRoot = nullptr;
  PackerType = 0;
  _uiLayers.clear();
  _postBlur = nullptr;
  blurTf = nullptr;
  blurCanvas = nullptr;
  blurGo = nullptr;
  blurGoNormal = nullptr;
  blurGoGuide = nullptr;
  cachePanel = nullptr;
  uiLayercSortOrderInterval = 3000;
  canvasSortOrderInterval = 50;
}

// The one place where a layer number is checked, shared by AddChildByIndex and SetLayerActive. A
// number outside the list and a layer since destroyed both throw out_of_range, with different
// texts.
engine::GameObject& LuaHelper::LayerObject(int layer) {
  // The negative test comes first, since a negative number cast to size_t would turn into a huge
  // one.
  if (layer < 0 || static_cast<std::size_t>(layer) >= _uiLayers.size()) {
    throw std::out_of_range("UI layer " + std::to_string(layer) + " does not exist (layers 0 to " +
                            std::to_string(static_cast<int>(_uiLayers.size()) - 1) + " are built)");
  }
  engine::GameObject* go = _uiLayers[static_cast<std::size_t>(layer)].Get();
  if (go == nullptr) throw std::out_of_range("UI layer " + std::to_string(layer) + " has been destroyed");
  return *go;
}

ENGINE_REGISTER_COMPONENT(LuaHelper);

}  // namespace Korvane
