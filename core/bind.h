#pragma once
// Registration functions of the core's script-facing classes. Each takes the
// registry of one script state; FrameCollector is bound below
// engine.Behaviour, so the engine's classes are bound first.

#include "binding/registry.h"

namespace Korvane {

// Logman: its seven channels, five flags, Init and the Invoke members, and
// the delegate types that wrap script functions for the channels.
void BindLogman(Lua::Registry& r);
// FrameCollector with its state enumeration.
void BindFrameCollector(Lua::Registry& r);
// LocalDataUtil: SetLocalData, GetLocalData and DeleteLocalData.
void BindLocalDataUtil(Lua::Registry& r);

// Everything above, in order.
void BindCore(Lua::Registry& r);

}  // namespace Korvane
