/*
 * Polls two keys on each Update and either empties the static objects map or lists it, writing
 * straight to the Logman channels without testing LogEnable.
 */
#include "core/memory_leak.h"

#include "core/logman.h"
#include "engine/runtime/input.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(MemoryLeak);

MemoryLeak::MemoryLeak() = default;
MemoryLeak::~MemoryLeak() = default;

void MemoryLeak::Update() {
  if (engine::Input::GetKeyUp(engine::KeyCode::F1)) {
    Logman::Log("start check memory");
    // Forgets the records; the objects they name are untouched.
    objects.clear();
  }
  if (engine::Input::GetKeyUp(engine::KeyCode::F2)) {
    Logman::LogFormat("start leak ............................", {});
    for (const auto& [id, name] : objects) Logman::LogFormat("leak object name:{0}", {name});
  }
}

}  // namespace Korvane
