#pragma once
// LockFrameRate: fixes the engine's target frame rate to FrameRate when its
// scene object wakes.

#include <cstdint>

#include "engine/object/game_object.h"

namespace Korvane {

class LockFrameRate : public engine::Behaviour {
  ENGINE_TYPE(LockFrameRate, "Korvane.LockFrameRate")

  LockFrameRate();
  ~LockFrameRate() override;

  std::int32_t FrameRate = 30;

 protected:
  void Awake() override;
};

}  // namespace Korvane
