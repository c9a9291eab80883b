#pragma once
// Registration functions of the platform bridges' script-facing classes. Each
// takes the registry of one script state; the components are bound below
// engine.Behaviour, so the engine's classes are bound first.

#include "binding/registry.h"

namespace Korvane {

// PlatformHelper: the platform facade's fields, callbacks and requests.
void BindPlatformHelper(Lua::Registry& r);
// SDKHelper: the channel SDK's state and forwarding members.
void BindSDKHelper(Lua::Registry& r);
// SDKBase and its bridges AndroidSDK and IOSSDK.
void BindSDKBase(Lua::Registry& r);
void BindAndroidSDK(Lua::Registry& r);
void BindIOSSDK(Lua::Registry& r);
// The device services AndroidPlatform and IOSPlatform.
void BindAndroidPlatform(Lua::Registry& r);
void BindIOSPlatform(Lua::Registry& r);
// StandbyProtection, the idle power saver.
void BindStandbyProtection(Lua::Registry& r);
// TextureFileUtils and LuaAlbumReceiver (below engine.Behaviour).
void BindTextureFileUtils(Lua::Registry& r);

// Everything above, in order.
void BindPlatform(Lua::Registry& r);

}  // namespace Korvane
