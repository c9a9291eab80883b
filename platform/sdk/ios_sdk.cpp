/*
 * Script requests that expect an answer do no more here than store their table and callback in
 * luaOT under a fixed key. The pair then waits there until an answer names that key, so the key
 * texts are the contract between request and answer. The other direction is NotReachable, a device
 * message that is turned into a request to open a launcher panel.
 */
#include "platform/sdk/ios_sdk.h"

#include <utility>

#include "core/assembly_linker.h"
#include "core/logman.h"
#include "engine/runtime/log.h"
#include "update/hot_update/hot_update_services.h"

namespace Korvane {
namespace {

engine::Handle<IOSSDK> _instance;

// The launcher's panel id of its OK panel.
constexpr int kOkPanel = 2;

}  // namespace

ENGINE_REGISTER_COMPONENT(IOSSDK);

engine::Handle<IOSSDK> IOSSDK::Instance() { return _instance; }

void IOSSDK::Awake() {
  // This override hides the base's Awake, so without the explicit call the set-up of SDKBase would
  // not run.
  SDKBase::Awake();
  _instance = engine::Handle<IOSSDK>(this);
  RegisterMessage("NotReachable", [this](const std::string& text) { NotReachable(text); });
}

void IOSSDK::InitSDK() { Logman::LogFormat("现在pavrel初始化sdk：{0}", {std::string("ios平台")}); }

void IOSSDK::Login(Lua::LuaTable table, Lua::LuaFunction callback) {
  // QuickLogin, PreLogin and SDKBind end here too, so an answer under "Login" does not tell which
  // of the four asked. Their extra texts are not passed on.
  luaOT.AddCall("Login", std::move(table), std::move(callback));
}

void IOSSDK::QuickLogin(Lua::LuaTable table, Lua::LuaFunction callback) {
  Login(std::move(table), std::move(callback));
}

void IOSSDK::PreLogin(const std::string& /*mobID*/, const std::string& /*expandMark*/,
                      Lua::LuaTable table, Lua::LuaFunction callback) {
  Login(std::move(table), std::move(callback));
}

void IOSSDK::SDKBind(const std::string& /*param*/, Lua::LuaTable table, Lua::LuaFunction callback) {
  Login(std::move(table), std::move(callback));
}

void IOSSDK::PlatformLogout(Lua::LuaTable table, Lua::LuaFunction callback) {
  luaOT.AddCall("PlatformLogout", std::move(table), std::move(callback));
}

void IOSSDK::SwithAccount(Lua::LuaTable table, Lua::LuaFunction callback) {
  luaOT.AddCall("SwithAccount", std::move(table), std::move(callback));
}

void IOSSDK::ShareImage(const std::string& /*param*/, Lua::LuaTable table,
                        Lua::LuaFunction callback) {
  // The image, text and link shares use the one key "sdkShare" instead of their method names, so
  // the answer does not say which kind was shared.
  luaOT.AddCall("sdkShare", std::move(table), std::move(callback));
}

void IOSSDK::ShareText(const std::string& /*param*/, Lua::LuaTable table,
                       Lua::LuaFunction callback) {
  luaOT.AddCall("sdkShare", std::move(table), std::move(callback));
}

void IOSSDK::ShareUrl(const std::string& /*param*/, Lua::LuaTable table,
                      Lua::LuaFunction callback) {
  luaOT.AddCall("sdkShare", std::move(table), std::move(callback));
}

bool IOSSDK::CheckReadAlbumPermission(const std::string& /*title*/, const std::string& /*msg*/) {
  engine::Debug::Log("检测获取相册权限");
  return true;
}

void IOSSDK::NotReachable(const std::string& /*text*/) {
  using Package::Runtime::HotUpdateServices;
  // Both texts are looked up by key when the message arrives. The button's callback captures
  // nothing, so it can still run after this component is gone.
  AssemblyLinker::Params param{{"PanelId", kOkPanel},
                               {"content", HotUpdateServices::GetText("NO_NET")},
                               {"ok", HotUpdateServices::GetText("RETRY")},
                               {"okCallBack", AssemblyLinker::Callback([] {
                                  Logman::LogFormat("现在进入了pavrel初始化sdk：{0}",
                                                    {std::string("ios平台")});
                                })}};
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::OpenUI, param);
}

}  // namespace Korvane
