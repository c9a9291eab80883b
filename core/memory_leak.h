#pragma once
// MemoryLeak: a debugging aid on a scene object. Releasing F1 logs
// "start check memory" and forgets the tracked objects; releasing F2 logs
// "start leak ............................" and then one line
// "leak object name:<name>" for each tracked object.

#include <cstdint>
#include <map>
#include <string>

#include "engine/object/game_object.h"

namespace Korvane {

class MemoryLeak : public engine::Behaviour {
  ENGINE_TYPE(MemoryLeak, "Korvane.MemoryLeak")

  MemoryLeak();
  ~MemoryLeak() override;

  // The tracked objects: instance id to object name. Nothing adds to it by
  // itself; a debugging session fills it where it suspects a leak.
  static inline std::map<std::int32_t, std::string> objects;

 protected:
  void Update() override;
};

}  // namespace Korvane
