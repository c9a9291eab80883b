/*
 * Script callbacks wait in luaOT under their keys until a device message or the facade names the
 * key. Awake publishes the component and registers the messages, so both start with it. The two
 * push messages call no script: they hand what they carry to PlatformHelper.
 */
#include "platform/sdk/ios_platform.h"

#include <utility>

#include "core/logman.h"
#include "engine/runtime/log.h"
#include "platform/sdk/device_messages.h"
#include "platform/sdk/platform_helper.h"

namespace Korvane {
namespace {

engine::Handle<IOSPlatform> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(IOSPlatform);

engine::Handle<IOSPlatform> IOSPlatform::Instance() { return _instance; }

void IOSPlatform::Awake() {
  _instance = engine::Handle<IOSPlatform>(this);
  // The shared handlers keep a reference to luaOT, so the registry has to live as long as this
  // component can receive messages.
  RegisterDeviceMessages(*this, luaOT);
  RegisterMessage("IosPushDeviceToken",
                  [this](const std::string& token) { IosPushDeviceToken(token); });
  RegisterMessage("IosPushOpenApp", [this](const std::string& text) { IosPushOpenApp(text); });
}

void IOSPlatform::OnDestroy() { luaOT.Destroy(); }

void IOSPlatform::AddCall(const std::string& key, Lua::LuaTable table, Lua::LuaFunction function) {
  luaOT.AddCall(key, std::move(table), std::move(function));
}

void IOSPlatform::Call(const std::string& key, const std::string& param) { luaOT.Call(key, param); }

void IOSPlatform::RemoveCall(const std::string& key) { luaOT.Remove(key); }

void IOSPlatform::CopyTextToClipboard(const std::string& param) {
  Logman::Log("CopyTextToClipboard:" + param);
}

void IOSPlatform::IosPushDeviceToken(const std::string& token) {
  engine::Debug::Log("IosPushDeviceToken.deviceToken:" + token);
  // The token is kept nowhere in this class, so one that arrives while there is no helper is
  // dropped after the log line.
  if (auto helper = PlatformHelper::Instance()) helper->SetIosDeviceToken(token);
}

void IOSPlatform::IosPushOpenApp(const std::string& /*text*/) {
  engine::Debug::Log("pavrel====>>IosPushOpenApp");
  if (auto helper = PlatformHelper::Instance()) {
    engine::Debug::Log("pavrel====>>IosPushOpenApp====>>设置参数:isPushOpenApp=1");
    helper->isPushOpenApp = 1;
  }
}

}  // namespace Korvane
