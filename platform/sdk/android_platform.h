#pragma once
// AndroidPlatform: the Android device services behind PlatformHelper:
// clipboard, splash screen, exit dialog, push token, and the keyed script
// callbacks to which the facade routes AddCall / Call / RemoveCall. It takes
// the current platform activity when it wakes and calls its methods by name;
// the device's messages ("ViewChange", "ExitCallPavrel", "SensorChanged",
// "SetAndroidDeviceTokenId", "huaweiNavigationBarViewChange") arrive at its
// object. The launch set-up puts it on "KorvaneGameSDK" on every build. Main
// thread only.

#include <memory>
#include <string>

#include "binding/lua_object_tool.h"
#include "engine/object/game_object.h"
#include "platform/sdk/platform_activity.h"

namespace Korvane {

class AndroidPlatform : public engine::Behaviour {
  ENGINE_TYPE(AndroidPlatform, "Korvane.AndroidPlatform")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<AndroidPlatform> Instance();

  // The keyed script callbacks the facade routes here.
  LuaObjectTool luaOT;
  // The application's activity, taken once when the component wakes; null
  // when there is none, and then every call does nothing.
  std::shared_ptr<IPlatformActivity> javaObject;
  // The last push token.
  std::string deviceTokenId;

  void AddCall(const std::string& key, Lua::LuaTable table, Lua::LuaFunction function);
  void Call(const std::string& key, const std::string& param);
  void RemoveCall(const std::string& key);

  void CopyTextToClipboard(const std::string& param);
  std::string GetTextFromClipboard();
  // The activity's "HideSplash".
  void HideSplash();
  // The activity's exit dialog; the player's confirmation comes back as
  // "ExitCallPavrel".
  void PlatformExitGame();
  // The push service's registration id, kept as deviceTokenId.
  std::string GetAndroidDeviceTokenId();

  // Messages.
  void SensorChanged(const std::string& text);
  void SetAndroidDeviceTokenId(const std::string& token);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane
