#pragma once
// IOSPlatform: the iOS device services behind PlatformHelper. It keeps the
// keyed script callbacks the facade routes to it and receives the iOS
// device messages ("ViewChange", "ExitCallPavrel", "IosPushDeviceToken",
// "IosPushOpenApp"); clipboard and token calls answer empty text. It belongs
// to iOS builds. Main thread only.

#include <string>

#include "binding/lua_object_tool.h"
#include "engine/object/game_object.h"

namespace Korvane {

class IOSPlatform : public engine::Behaviour {
  ENGINE_TYPE(IOSPlatform, "Korvane.IOSPlatform")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<IOSPlatform> Instance();

  LuaObjectTool luaOT;

  void AddCall(const std::string& key, Lua::LuaTable table, Lua::LuaFunction function);
  void Call(const std::string& key, const std::string& param);
  void RemoveCall(const std::string& key);

  // Logs the text; iOS keeps no clipboard bridge.
  void CopyTextToClipboard(const std::string& param);
  std::string GetTextFromClipboard() { return {}; }
  std::string GetIOSDeviceToken() { return {}; }

  // Messages.
  void IosPushDeviceToken(const std::string& token);
  void IosPushOpenApp(const std::string& text);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane
