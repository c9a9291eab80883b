#pragma once
// Shared set-up of the UI tests: canvases and elements in a few lines.

#include <gtest/gtest.h>

#include <string>

#include "engine/object/game_object.h"
#include "engine/ui/toolkit.h"

namespace engine::uitest {

inline void ExpectNear(Vector2 actual, Vector2 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual.ToString(4);
  EXPECT_NEAR(actual.y, expected.y, tol) << actual.ToString(4);
}

inline void ExpectNear(Vector3 actual, Vector3 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual.ToString(4);
  EXPECT_NEAR(actual.y, expected.y, tol) << actual.ToString(4);
  EXPECT_NEAR(actual.z, expected.z, tol) << actual.ToString(4);
}

inline void ExpectNear(const Rect& actual, const Rect& expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual.ToString(3);
  EXPECT_NEAR(actual.y, expected.y, tol) << actual.ToString(3);
  EXPECT_NEAR(actual.width, expected.width, tol) << actual.ToString(3);
  EXPECT_NEAR(actual.height, expected.height, tol) << actual.ToString(3);
}

// A root overlay canvas with a graphic raycaster, sized to the screen.
inline Handle<GameObject> MakeCanvas(const std::string& name = "Canvas", int sorting_order = 0) {
  auto go = GameObject::Create(name);
  auto canvas = go->AddComponent<Canvas>();
  canvas->sortingOrder = sorting_order;
  go->AddComponent<GraphicRaycaster>();
  return go;
}

// A child element with a RectTransform set up as given.
inline Handle<GameObject> MakeRect(const Handle<GameObject>& parent, const std::string& name, Vector2 anchor_min,
                                   Vector2 anchor_max, Vector2 size_delta, Vector2 anchored = {0, 0},
                                   Vector2 pivot = {0.5f, 0.5f}) {
  auto go = GameObject::Create(name);
  if (parent) go->transform().SetParent(&parent->transform(), false);
  auto rt = go->AddComponent<RectTransform>();
  rt->set_anchorMin(anchor_min);
  rt->set_anchorMax(anchor_max);
  rt->set_pivot(pivot);
  rt->set_sizeDelta(size_delta);
  rt->set_anchoredPosition(anchored);
  return go;
}

// The element's rectangle on the screen (from its world corners).
inline Rect ScreenRect(const Handle<GameObject>& go) {
  const auto c = go->GetComponent<RectTransform>()->GetWorldCorners();
  return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
}

}  // namespace engine::uitest
