#pragma once
// LuaDragComponent: the component on the thin edge bar of a panel that lets
// scripts drag the panel sideways; the script helper library builds the bar
// and adds it. Main thread only.

#include "engine/object/game_object.h"

namespace Korvane {

class LuaDragComponent : public engine::Behaviour {
  ENGINE_TYPE(LuaDragComponent, "Korvane.LuaDragComponent")

  LuaDragComponent();
  ~LuaDragComponent() override;
};

}  // namespace Korvane
