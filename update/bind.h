#pragma once
// Registration functions of the update library's script-facing classes. Each
// takes the registry of one script state; HttpManager is bound below
// engine.Behaviour, so the engine's classes are bound first.

#include "binding/registry.h"

namespace Korvane {

// Korvane.HttpManager: Instance, Request.
void BindHttpManager(Lua::Registry& r);
// Korvane.LuaDownloadQueue: the twenty members of the script download queues.
void BindLuaDownloadQueue(Lua::Registry& r);
// Korvane.CommTools: Version, AppBaseVersion, IsCoverInstall, mIsCoverInstall,
// VersionKey, AppBaseVersionKey, GetGameAppInstallTime, CountSize.
void BindCommTools(Lua::Registry& r);

// Everything above, in order.
void BindUpdate(Lua::Registry& r);

}  // namespace Korvane
