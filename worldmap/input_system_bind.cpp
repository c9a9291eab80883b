// The input poller for scripts: its one instance, its per-frame step and
// what it last measured.
//
//   local input = Korvane.InputSystem.Instance
//   input:Update()
//   local size = input:GetScreen()

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/input_system.h"

namespace Korvane {

void BindInputSystem(Lua::Registry& r) {
  r.Class<IInputSystem>("Korvane.IInputSystem")
      .Property("MousePixelPos", &IInputSystem::MousePixelPos, &IInputSystem::set_MousePixelPos)
      .Method("GetScreen", &IInputSystem::GetScreen)
      .Method("Update", &IInputSystem::Update)
      .Method("RegisterSelf", &IInputSystem::RegisterSelf);
  r.Class<InputSystem, IInputSystem>("Korvane.InputSystem")
      .StaticProperty("Instance", [] { return Lua::Unowned(InputSystem::Instance()); })
      .StaticField("IsHovered", &InputSystem::IsHovered)
      .Field("Stationary", &InputSystem::Stationary)
      .Field("StationaryTime", &InputSystem::StationaryTime)
      .Field("StationaryTimeLimit", &InputSystem::StationaryTimeLimit)
      .Field("bOutScreen", &InputSystem::bOutScreen);
}

}  // namespace Korvane
