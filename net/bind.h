#pragma once
// Registration functions of the game-server connection's script-facing
// classes. Each takes the registry of one script state.

#include "binding/registry.h"

namespace Korvane {

// Korvane.Net.SocketConnection, created by scripts with one callback.
void BindSocketConnection(Lua::Registry& r);
// Korvane.Net.Base64ReportUtil: New, Decrypt.
void BindBase64ReportUtil(Lua::Registry& r);

// Everything above, in order.
void BindNet(Lua::Registry& r);

}  // namespace Korvane
