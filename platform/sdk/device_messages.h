#pragma once
// The device messages both platforms' device services handle alike:
// "ViewChange" calls the pair under "ViewChange" with the text;
// "ExitCallPavrel" first sends the telemetry stop for a closed application,
// then calls the pair under "ExitCallPavrel" with the text.

#include "binding/lua_object_tool.h"
#include "engine/object/game_object.h"

namespace Korvane {

void RegisterDeviceMessages(engine::Behaviour& receiver, LuaObjectTool& registry);

}  // namespace Korvane
