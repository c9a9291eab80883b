/*
 * Registers the component with the engine; a null launcher or a logout in progress makes Start do
 * nothing.
 */
#include "launch/launch_agent.h"

#include "launch/launcher.h"

namespace Korvane::Core::Launch::Runtime {

ENGINE_REGISTER_COMPONENT(LaunchAgent);

void LaunchAgent::Start() {
  auto launcher = Launcher::Instance();
  if (launcher && !launcher->GameLogoutState()) launcher->Init();
}

}  // namespace Korvane::Core::Launch::Runtime
