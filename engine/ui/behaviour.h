#pragma once
// The base of the UI components: a behaviour that works with the
// RectTransform of its object.
//
// UI components need a RectTransform beside their Transform. The engine has
// no hook that runs when a component is attached, so a UI component adds the
// RectTransform when it wakes or when it first asks for it (rectTransform()),
// whichever comes first.

#include <functional>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class UIBehaviour : public Behaviour {
  ENGINE_TYPE(UIBehaviour, "engine.EventSystems.UIBehaviour")

  ~UIBehaviour() override;

  // Enabled on an object that is active in the hierarchy.
  bool IsActive() const { return isActiveAndEnabled(); }

  // The RectTransform of this object, added when it has none. Throws
  // MissingReferenceError when the object is gone.
  RectTransform& rectTransform() const;

  // Runs fn once the component has woken: at once when it has already woken,
  // otherwise right after its Awake. Used to finish set-up that needs the
  // rest of the object tree, such as references to other objects of a
  // template, which exist only once the whole tree is built.
  void RunOnAwake(std::function<void()> fn);
  bool HasWoken() const { return woken_; }

 protected:
  UIBehaviour();

  // Derived components put their waking work in OnAwake; Awake itself is
  // reserved so the set-up above always runs.
  void Awake() final;
  virtual void OnAwake() {}

 private:
  bool woken_ = false;
  std::vector<std::function<void()>> on_awake_;
};

}  // namespace engine
