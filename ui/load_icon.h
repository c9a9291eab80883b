#pragma once
// LoadIcon: gives scripts sprites made from images on web servers, cached in
// the persistent data folder. The launch sequence adds the one component to
// the launcher's object; scripts reach it through Instance().

#include "engine/object/game_object.h"

namespace Korvane {

class LoadIcon : public engine::Behaviour {
  ENGINE_TYPE(LoadIcon, "Korvane.LoadIcon")

  // The component, once created; null before.
  static engine::Handle<LoadIcon> Instance() { return sInstance; }

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Handle<LoadIcon> sInstance;
};

}  // namespace Korvane
