#include "render/effects/effect_settings.h"

#include <utility>

namespace Korvane::effect_settings {
namespace {

// A look-up and the component that waits for it. The component is held
// weakly: one destroyed before it woke (or left from an earlier engine world)
// drops its look-ups, which point into it.
struct Waiting {
  engine::Handle<engine::Object> owner;
  std::function<void(engine::Transform&)> lookup;
};

std::vector<Waiting>& Pending() {
  static std::vector<Waiting> pending;
  return pending;
}

}  // namespace

void DeferReference(const engine::Component& component,
                    std::function<void(engine::Transform&)> lookup) {
  std::erase_if(Pending(), [](const Waiting& w) { return !w.owner; });
  Pending().push_back({engine::Handle<engine::Object>(const_cast<engine::Component*>(&component)),
                       std::move(lookup)});
}

void ResolveSettingReferences(engine::Component& component) {
  std::vector<std::function<void(engine::Transform&)>> mine;
  std::erase_if(Pending(), [&](Waiting& w) {
    if (w.owner.Get() == &component) {
      mine.push_back(std::move(w.lookup));
      return true;
    }
    return !w.owner;
  });
  for (auto& lookup : mine) lookup(component.transform());
}

engine::AnimationCurve ReadCurve(const json& keys) {
  std::vector<engine::Keyframe> out;
  for (const json& k : keys) {
    engine::Keyframe key;
    key.time = k.at(0).get<float>();
    key.value = k.at(1).get<float>();
    if (k.size() > 2) key.inTangent = k.at(2).get<float>();
    if (k.size() > 3) key.outTangent = k.at(3).get<float>();
    out.push_back(key);
  }
  return engine::AnimationCurve(std::move(out));
}

json WriteCurve(const engine::AnimationCurve& curve) {
  json keys = json::array();
  for (const auto& k : curve.keys()) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return keys;
}

}  // namespace Korvane::effect_settings
