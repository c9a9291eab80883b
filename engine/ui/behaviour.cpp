/*
 * Makes sure a UI component has its RectTransform and holds set-up callbacks back until the
 * component wakes, then runs them in the order given, before OnAwake.
 */
#include "engine/ui/behaviour.h"

#include <utility>

namespace engine {

UIBehaviour::UIBehaviour() = default;
UIBehaviour::~UIBehaviour() = default;

RectTransform& UIBehaviour::rectTransform() const {
  auto go = gameObject();
  if (!go) throw MissingReferenceError("the UI component's object has been destroyed");
  if (auto rt = go->GetComponent<RectTransform>()) return *rt;
  return *go->AddComponent<RectTransform>();
}

void UIBehaviour::RunOnAwake(std::function<void()> fn) {
  if (!fn) return;
  if (woken_) {
    fn();
    return;
  }
  on_awake_.push_back(std::move(fn));
}

void UIBehaviour::Awake() {
  // Set before the callbacks run, so one that calls RunOnAwake has its function run at once.
  woken_ = true;
  rectTransform();
  auto pending = std::move(on_awake_);
  on_awake_.clear();
  for (auto& fn : pending) fn();
  OnAwake();
}

ENGINE_REGISTER_ABSTRACT_COMPONENT(UIBehaviour);

}  // namespace engine
