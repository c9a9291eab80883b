#pragma once
// SDKBase: the common base of the channel SDK bridges (AndroidSDK, IOSSDK).
// It keeps the bridge's keyed script callbacks ("Login", "PlatformLogout",
// "SwithAccount", "sdkShare") and handles, for both, the channel's messages
// to "KorvaneGameSDK": "PlatformLogin", "PaySuccess", "ShareSuccess",
// "ShareFail", "Logout", "VerificationSuccess", "VerificationFail" and
// "OpenActivityDetailsCallback". Main thread only.

#include <string>
#include <string_view>

#include "binding/lua_object_tool.h"
#include "engine/object/game_object.h"

namespace Korvane {

class SDKBase : public engine::Behaviour {
  ENGINE_TYPE(SDKBase, "Korvane.SDKBase")

  // The configuration key of the product's game id at the channel, and the
  // id used when the configuration has none.
  static constexpr std::string_view GameIdKey = "ChannelGameId";
  static constexpr std::string_view DefaultGameId = "1";

  LuaObjectTool luaOT;

  // The channel's login answer (a JSON object): writes the identity to
  // SDKHelper, calls the "Login" pair once and then the facade's login
  // callback. A text that is no JSON object throws before anything is stored.
  void PlatformLogin(const std::string& param);
  // The channel's payment answer (a JSON object with "payType").
  void PaySuccess(const std::string& param);
  void ShareSuccess(const std::string& param);
  void ShareFail(const std::string& param);
  void Logout(const std::string& param);
  void VerificationSuccess(const std::string& param);
  void VerificationFail(const std::string& reason);
  void OpenActivityDetailsCallback(const std::string& code);

  // A MAC address as stored: trimmed, without ':' and in lower case.
  static std::string deleteMaohao(const std::string& macAddress);

 protected:
  SDKBase() = default;
  void Awake() override;
  void OnDestroy() override;
  // How the bridge's log lines name its platform ("安卓", "ios").
  virtual std::string_view PlatformName() const = 0;
};

}  // namespace Korvane
