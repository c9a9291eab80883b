/*
 * Receives the platform's answers as named text messages and turns them into login data and script
 * callbacks. Awake ties each message name to its handler. Login and payment answers must be JSON
 * objects and throw otherwise; the other handlers pass their text on, log it or ignore it. Results
 * leave by two routes: keyed callbacks in luaOT and the pairs held by PlatformHelper, which are
 * skipped when no helper exists. A login is stored in SDKHelper before either route runs, so
 * scripts called from it already see the new values.
 */
#include "platform/sdk/sdk_base.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/config.h"
#include "core/text_format.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "platform/sdk/platform_helper.h"
#include "platform/sdk/sdk_helper.h"

namespace Korvane {
namespace {

// The message name is put in front of the error text to show which answer was bad. Valid JSON of
// another kind, such as [] or 5, is refused too.
nlohmann::json ParseObject(const std::string& param, std::string_view message) {
  nlohmann::json object = engine::ParseJson(param);
  if (!object.is_object())
    throw std::runtime_error(std::string(message) + ": the answer is not a JSON object");
  return object;
}

// A member's value as text; nothing for an absent member or null.
std::optional<std::string> Member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  // Strings are returned without quotes, which dump would add; other values become their JSON
  // text, so {"uid": 42} gives "42" and true gives "true".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string MemberText(const nlohmann::json& object, const char* key) {
  return Member(object, key).value_or("");
}

}  // namespace

// A subclass with its own Awake has to run this one as well or register the messages itself;
// otherwise the handlers are never reached.
void SDKBase::Awake() {
  RegisterMessage("PlatformLogin", [this](const std::string& p) { PlatformLogin(p); });
  RegisterMessage("PaySuccess", [this](const std::string& p) { PaySuccess(p); });
  RegisterMessage("ShareSuccess", [this](const std::string& p) { ShareSuccess(p); });
  RegisterMessage("ShareFail", [this](const std::string& p) { ShareFail(p); });
  RegisterMessage("Logout", [this](const std::string& p) { Logout(p); });
  RegisterMessage("VerificationSuccess", [this](const std::string& p) { VerificationSuccess(p); });
  RegisterMessage("VerificationFail", [this](const std::string& p) { VerificationFail(p); });
  RegisterMessage("OpenActivityDetailsCallback",
                  [this](const std::string& p) { OpenActivityDetailsCallback(p); });
}

void SDKBase::OnDestroy() { luaOT.Destroy(); }

void SDKBase::PlatformLogin(const std::string& param) {
  nlohmann::json login = engine::ParseJson(param);
  // The message carries the channel's login token: it is logged without its
  // "token" member, and a text that does not parse is not logged at all.
  if (login.is_object()) {
    // A copy is stripped, because the token in `login` is still needed further down.
    nlohmann::json shown = login;
    shown.erase("token");
    engine::Debug::Log("PlatformLogin:" + shown.dump());
  } else {
    engine::Debug::Log("PlatformLogin:<not a JSON object, " + std::to_string(param.size()) +
                       " bytes>");
    // Thrown before SDKHelper is touched, so a bad answer leaves the values of an earlier login as
    // they were.
    throw std::runtime_error("PlatformLogin: the answer is not a JSON object");
  }
  auto sdk = SDKHelper::Instance();
  if (!sdk) throw std::runtime_error("PlatformLogin: there is no SDKHelper");
  const std::string mac = deleteMaohao(MemberText(login, "macAddress"));
  sdk->uid = MemberText(login, "uid");
  // The game id comes from the configuration, with DefaultGameId as the fallback, and not from the
  // message.
  sdk->gameid = Core::Runtime::Config::GetString(GameIdKey, DefaultGameId);
  sdk->token = MemberText(login, "token");
  sdk->phoneModel = MemberText(login, "phoneModel");
  sdk->phoneManufacturer = MemberText(login, "phoneManufacturer");
  sdk->systemVersion = MemberText(login, "systemVersion");
  sdk->deviceId = MemberText(login, "deviceId");
  sdk->macAdress = mac;
  // These three are replaced only if the message carries them, so an absent or null member keeps
  // the earlier value. The fields above are emptied in that case.
  if (auto v = Member(login, "mobID")) sdk->mobID = *v;
  if (auto v = Member(login, "expandMark")) sdk->expandMark = *v;
  if (auto v = Member(login, "serviceCode")) sdk->serviceCode = *v;
  // Runs once all fields are set; the keyed "Login" callback comes before the helper's login pair.
  luaOT.LuaCall("Login");
  if (auto helper = PlatformHelper::Instance()) helper->LoginLuaCallBack();
  engine::Debug::Log("PlatformLogin: the login token arrived");
}

void SDKBase::PaySuccess(const std::string& param) {
  engine::Debug::Log("充值完成:" + param);
  const nlohmann::json pay = ParseObject(param, "PaySuccess");
  // A numeric type reaches the script as text: {"payType": 2} passes "2". A missing member passes
  // empty text, and the pair is still called.
  if (auto helper = PlatformHelper::Instance()) helper->PayLuaCallBack(MemberText(pay, "payType"));
}

void SDKBase::ShareSuccess(const std::string& param) {
  engine::Debug::Log("分享成功:" + param);
  // Success and failure share the key "sdkShare" and differ only in this argument; the platform's
  // own text is logged but not passed on.
  luaOT.Call("sdkShare", "success");
}

void SDKBase::ShareFail(const std::string& param) {
  engine::Debug::Log("分享失败:" + param);
  luaOT.Call("sdkShare", "fail");
}

void SDKBase::Logout(const std::string& /*param*/) {
  if (auto helper = PlatformHelper::Instance()) helper->LogoutLuaCallBack();
}

void SDKBase::VerificationSuccess(const std::string& /*param*/) {
  engine::Debug::Log("返回" + std::string(PlatformName()) + "的VerificationSuccess ");
  if (auto helper = PlatformHelper::Instance()) helper->PlatformVerificationSuccess();
}

void SDKBase::VerificationFail(const std::string& reason) {
  engine::Debug::Log("返回" + std::string(PlatformName()) + "的VerificationFail ：" + reason);
  if (auto helper = PlatformHelper::Instance()) helper->PlatformVerificationFail(reason);
}

void SDKBase::OpenActivityDetailsCallback(const std::string& code) {
  if (auto helper = PlatformHelper::Instance()) helper->OpenActivityDetailsCallback(code);
}

// Trims blanks at both ends, drops the colons and lowers the letters: " AA:BB:0C " becomes
// "aabb0c". Other separators stay, so "AA-BB" becomes "aa-bb".
std::string SDKBase::deleteMaohao(const std::string& macAddress) {
  engine::Debug::Log(FormatComposite("返回wlan macAddress：{0}", {macAddress}));
  if (macAddress.empty()) return {};
  // The character is taken as unsigned because std::isspace is undefined for negative values other
  // than EOF; the cast before std::tolower below has the same reason.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(macAddress.begin(), macAddress.end(), blank);
  // base() turns the reverse position into the one just past the last character that is not blank.
  auto last = std::find_if_not(macAddress.rbegin(), macAddress.rend(), blank).base();
  std::string out;
  // The test is `<` and not `!=` because for a text of blanks only, first is the end and last the
  // beginning; the loop then does not run and the result is empty.
  for (auto it = first; it < last; ++it) {
    if (*it == ':') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*it))));
  }
  return out;
}

}  // namespace Korvane
