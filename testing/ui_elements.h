#pragma once
// Shared set-up of the UI tests: canvases and elements in a few lines.

#include <string>

#include "engine/object/game_object.h"
#include "engine/ui/toolkit.h"

namespace Korvane::testing {

// A root overlay canvas with a graphic raycaster, sized to the screen.
inline engine::Handle<engine::GameObject> MakeCanvas(const std::string& name = "Canvas",
                                                     int sorting_order = 0) {
  auto go = engine::GameObject::Create(name);
  auto canvas = go->AddComponent<engine::Canvas>();
  canvas->sortingOrder = sorting_order;
  go->AddComponent<engine::GraphicRaycaster>();
  return go;
}

// A child element with a RectTransform set up as given.
inline engine::Handle<engine::GameObject> MakeRect(
    const engine::Handle<engine::GameObject>& parent, const std::string& name,
    engine::Vector2 anchor_min, engine::Vector2 anchor_max, engine::Vector2 size_delta,
    engine::Vector2 anchored = {0, 0}, engine::Vector2 pivot = {0.5f, 0.5f}) {
  auto go = engine::GameObject::Create(name);
  if (parent) go->transform().SetParent(&parent->transform(), false);
  auto rt = go->AddComponent<engine::RectTransform>();
  rt->set_anchorMin(anchor_min);
  rt->set_anchorMax(anchor_max);
  rt->set_pivot(pivot);
  rt->set_sizeDelta(size_delta);
  rt->set_anchoredPosition(anchored);
  return go;
}

// The element's rectangle on the screen (from its world corners).
inline engine::Rect ScreenRect(const engine::Handle<engine::GameObject>& go) {
  const auto c = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
  return engine::Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
}

}  // namespace Korvane::testing
