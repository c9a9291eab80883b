#pragma once
// Scene objects with renderers and materials for the effect components'
// tests, over the real engine layer.

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"

namespace Korvane::testing {

// A material with the colours given, by property name.
inline engine::Handle<engine::Material> MakeMaterial(
    const std::string& name, std::vector<std::pair<std::string, engine::Color>> colors = {}) {
  auto m = engine::Object::Create<engine::Material>(name);
  for (auto& [property, c] : colors) m->SetColor(property, c);
  return m;
}

inline engine::Handle<engine::GameObject> MakeChild(
    const std::string& name, const engine::Handle<engine::GameObject>& parent) {
  auto go = engine::GameObject::Create(name);
  if (parent) go->transform().SetParent(&parent->transform(), false);
  return go;
}

// An object with a renderer of type R drawing the given materials.
template <class R = engine::MeshRenderer>
engine::Handle<R> MakeRendered(const std::string& name,
                               std::vector<engine::Handle<engine::Material>> materials,
                               const engine::Handle<engine::GameObject>& parent = {}) {
  auto go = MakeChild(name, parent);
  auto r = go->AddComponent<R>();
  r->set_sharedMaterials(std::move(materials));
  return r;
}

}  // namespace Korvane::testing
