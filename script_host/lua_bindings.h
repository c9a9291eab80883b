#pragma once
// Registration functions of the script host's own script-facing classes.
// The application layer lists them, with every other folder's, in the one
// list it hands to Lua::State::Bind.

#include "binding/registry.h"

namespace Korvane {

// Logman: its seven channels, five flags, Init and the Invoke members, and
// the delegate types that wrap script functions for the channels.
void BindLogman(Lua::Registry& r);

// Everything bound by this folder, in order.
void BindScriptHost(Lua::Registry& r);

// FrameCollector with its state enumeration.
void BindFrameCollector(Lua::Registry& r);

// Korvane.Net.SocketConnection, created by scripts with one callback.
void BindSocketConnection(Lua::Registry& r);

}  // namespace Korvane
