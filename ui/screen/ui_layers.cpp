/*
 * Builds the stack of full-size layer objects under a root and places panels in them. AddLayers
 * has to run first, since the other calls look layers up by index and throw for one that was not
 * built or has been destroyed. Adding a panel to a layer renumbers the canvases of that layer's
 * active children by sibling position, and each change of order is carried on to nested canvases
 * and particle effects.
 */
#include "ui/screen/ui_layers.h"

#include <stdexcept>
#include <string>

#include "engine/graphics/particles.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

namespace {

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

// The operation's name goes into the exception, so the message tells which call was given a dead
// object.
engine::GameObject& Required(const engine::Handle<engine::GameObject>& obj,
                             std::string_view operation) {
  engine::GameObject* go = obj.Get();
  if (go == nullptr) throw std::invalid_argument(std::string(operation) + " needs a live object");
  return *go;
}

}  // namespace

// With the anchors on the parent's corners, zero offsets make the rectangle match the parent and
// follow its size.
void UILayers::FillParent(engine::RectTransform& rect) {
  rect.set_anchorMin({0.0f, 0.0f});
  rect.set_anchorMax({1.0f, 1.0f});
  rect.set_offsetMin({0.0f, 0.0f});
  rect.set_offsetMax({0.0f, 0.0f});
}

// Layers are appended, so a second call continues the indexes while its object names start again
// at Layer0.
void UILayers::AddLayers(const engine::Handle<engine::GameObject>& root, int layerCount,
                         std::string_view operation) {
  engine::GameObject& rootObj = Required(root, operation);
  for (int i = 0; i < layerCount; ++i) {
    auto layer = engine::GameObject::Create("Layer" + std::to_string(i));
    engine::RectTransform& rect = *layer->AddComponent<engine::RectTransform>();
    layer->set_layer(rootObj.layer());
    layer->transform().SetParent(&rootObj.transform(), false);
    FillParent(rect);
    layers.push_back(layer);
  }
}

// A null panel is ignored, but a bad layer throws. An index of -1 puts the panel last, in front of
// its siblings' order; any other value is used as the sibling index.
void UILayers::AddChildByIndex(int layer, const engine::Handle<engine::GameObject>& panel,
                               int index) {
  engine::GameObject* go = panel.Get();
  if (go == nullptr) return;
  // Checked before the panel is touched, so a bad layer leaves it as it was.
  engine::GameObject& layerObj = Layer(layer);

  // A panel without a raycaster gets one together with a canvas, and a canvas it already has is
  // kept.
  if (!go->GetComponent<engine::GraphicRaycaster>()) {
    GetOrAdd<engine::Canvas>(*go);
    go->AddComponent<engine::GraphicRaycaster>();
  }
  engine::Transform& t = go->transform();
  ResetLocalPlacement(t);
  go->set_layer(layerObj.layer());
  t.SetParent(&layerObj.transform(), false);
  if (index == -1) {
    t.SetAsLastSibling();
  } else {
    t.SetSiblingIndex(index);
  }

  engine::Transform& layerTf = layerObj.transform();
  const int count = layerTf.childCount();
  // Inserting a panel shifts the siblings after it, so the whole layer is renumbered. Skipped
  // children still use up their position: with the middle one of three inactive, the others get
  // the orders for 0 and 2.
  for (int i = 0; i < count; ++i) {
    engine::Transform& child = layerTf.GetChild(i);
    auto canvas = child.GetComponent<engine::Canvas>();
    engine::GameObject* childObj = child.gameObject().Get();
    if (!canvas || childObj == nullptr || !childObj->activeSelf()) continue;
    canvas->overrideSorting = true;
    ResetCanvasOrder(child, PanelSortOrder(layer, i));
  }
}

// Places a panel under any parent object, without touching sort orders. A null panel is ignored,
// while a null parent throws.
void UILayers::AddChild2(const engine::Handle<engine::GameObject>& parent,
                         const engine::Handle<engine::GameObject>& panel) {
  engine::GameObject* go = panel.Get();
  if (go == nullptr) return;
  engine::GameObject& parentObj = Required(parent, "AddChild2");
  go->set_layer(parentObj.layer());
  engine::Transform& t = go->transform();
  t.SetParent(&parentObj.transform(), false);
  // Reset after the parent is set, so these values are relative to the new parent.
  ResetLocalPlacement(t);
  if (auto rect = go->GetComponent<engine::RectTransform>())
    rect->set_anchoredPosition(engine::Vector2::zero);
}

// Moves a canvas to a new order and shifts its direct children's canvases by the same amount,
// which keeps their distances. Going from 100 to 150, a child at 105 ends at 155. When the order
// already matches, nothing below it is touched either.
void UILayers::ResetCanvasOrder(engine::Transform& trans, int parentSortOrder) {
  auto canvas = trans.GetComponent<engine::Canvas>();
  if (!canvas || canvas->sortingOrder == parentSortOrder) return;
  const int delta = parentSortOrder - canvas->sortingOrder;
  canvas->sortingOrder = parentSortOrder;

  const int count = trans.childCount();
  for (int i = 0; i < count; ++i) {
    engine::Transform& child = trans.GetChild(i);
    if (child.name() == "FX_login") continue;
    // The effect callback gets the child's new absolute order if the child has a canvas, and
    // otherwise only the shift.
    int effectOffset = delta;
    if (auto childCanvas = child.GetComponent<engine::Canvas>()) {
      childCanvas->sortingOrder += delta;
      effectOffset = childCanvas->sortingOrder;
    }
    if (!EffectSortOrderAction) continue;
    if (auto particles = child.GetComponentInChildren<engine::ParticleSystem>(false)) {
      EffectSortOrderAction(particles->gameObject(), effectOffset);
    }
  }
}

void UILayers::SetLayerActive(int layer, bool active) { Layer(layer).SetActive(active); }

engine::GameObject& UILayers::Layer(int layer) {
  if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size()) {
    // The size becomes an int before 1 is subtracted, so with no layers the message shows -1 and
    // not a huge unsigned number.
    throw std::out_of_range("UI layer " + std::to_string(layer) + " does not exist (layers 0 to " +
                            std::to_string(static_cast<int>(layers.size()) - 1) + " are built)");
  }
  engine::GameObject* go = layers[static_cast<std::size_t>(layer)].Get();
  if (go == nullptr)
    throw std::out_of_range("UI layer " + std::to_string(layer) + " has been destroyed");
  return *go;
}

// Only the handles are dropped; the layer objects themselves are not destroyed here.
void UILayers::Reset() {
  layers.clear();
  layerSortOrderInterval = 3000;
  canvasSortOrderInterval = 50;
}

}  // namespace Korvane
