#include "platform/sdk_helper.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/text_format.h"
#include "engine/runtime/log.h"
#include "platform/android_sdk.h"

namespace Korvane {
namespace {

engine::Handle<SDKHelper> _instance;

// A member's value as text: a string as it stands, any other value as its JSON
// text, nothing for an absent member or null.
std::string MemberText(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

ENGINE_REGISTER_COMPONENT(SDKHelper);

engine::Handle<SDKHelper> SDKHelper::Instance() { return _instance; }

void SDKHelper::Awake() {
  _instance = engine::Handle<SDKHelper>(this);
  RegisterMessage("SDKInit", [this](const std::string& param) { SDKInit(param); });
}

void SDKHelper::set_channelid(const std::string& value) {
  mChannelId = value;
  if (!value.empty() && OnChannelIdChanged) OnChannelIdChanged(value);
}

void SDKHelper::InitSDK() {
  if (sdkType == "android") {
    if (auto bridge = AndroidSDK::Instance()) {
      bridge->InitSDK();
    } else {
      engine::Debug::LogWarning("SDKHelper.InitSDK: no AndroidSDK bridge on this object");
    }
  }
  // "ios": the iOS bridge belongs to iOS builds only; other types have none.
}

void SDKHelper::SDKInit(const std::string& param) {
  engine::Debug::Log(FormatComposite("=====初始化成功：{0}", {"====", "SDKInit:" + param}));
  nlohmann::json report = nlohmann::json::parse(param, nullptr, /*allow_exceptions=*/false);
  if (!report.is_object()) throw std::runtime_error("SDKInit: the channel's report is not a JSON object");
  if (MemberText(report, "switchAccountType") == "2") SwitchAccountEnable = true;
  if (MemberText(report, "userCenterType") == "2") UserCenterEnable = true;
  if (MemberText(report, "logoutType") == "2") LogoutEnable = true;
  set_channelid(MemberText(report, "snid"));
  Success = true;
}

void SDKHelper::RecordPoint(const std::string& param) {
  if (sdkType != "android") return;
  if (auto bridge = AndroidSDK::Instance()) bridge->RecordPoint(param);
}

}  // namespace Korvane
