#include "platform/sdk/device_messages.h"

#include <string>

#include "platform/sdk/platform_helper.h"

namespace Korvane {

void RegisterDeviceMessages(engine::Behaviour& receiver, LuaObjectTool& registry) {
  receiver.RegisterMessage(
      "ViewChange", [&registry](const std::string& text) { registry.Call("ViewChange", text); });
  receiver.RegisterMessage("ExitCallPavrel", [&registry](const std::string& text) {
    // The scripts may quit at once when they hear of the exit: the stop goes
    // out before they do.
    if (auto helper = PlatformHelper::Instance()) helper->ZelmarTelmarkSendMobileStop("2");
    registry.Call("ExitCallPavrel", text);
  });
}

}  // namespace Korvane
