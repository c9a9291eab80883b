#pragma once
// LaunchAgent: the component of the application's first scene that starts the
// launcher on its first frame, unless the scripts are logging out (they start
// the launcher themselves then).

#include "engine/object/game_object.h"

namespace Korvane::Core::Launch::Runtime {

class LaunchAgent : public engine::Behaviour {
  ENGINE_TYPE(LaunchAgent, "Korvane.Core.Launch.Runtime.LaunchAgent")

  void Start() override;
};

}  // namespace Korvane::Core::Launch::Runtime
