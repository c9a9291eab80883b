/*
 * Turns a named event into one form POST to the configured address and, where a channel SDK is
 * present, a JSON report to that SDK. Missing resources and socket failures arrive through
 * callbacks that look the tracker up with Instance() when they fire, so they outlive a dropped
 * tracker. RecordPoinWithLocal works in a fixed order: step lookup, stored user values, channel
 * report, repeat filter, request. The filter compares with preMsg from the previous event, so what
 * one call sends can depend on the call before it.
 */
#include "platform/telemetry/record_point_manager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "assets/asset_bundle_manager.h"
#include "core/config.h"
#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player_prefs.h"
#include "net/main_thread_post.h"
#include "platform/sdk/sdk_helper.h"
#include "update/comm_tools.h"
#include "update/http/http.h"
#include "update/http/http_manager.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"

namespace Korvane {
namespace {

using Core::Runtime::Http::HTTPStates;
using Core::Runtime::Http::HttpTask;

// Both names must stay equal to their msgTable entries: RecordPoinWithLocal compares the event
// name with them to skip the channel, and this one also selects type "2" and the repeat filter.
constexpr std::string_view kEngineErrorPoint = "Game_Pavrel_Error";
constexpr std::string_view kSocketErrorPoint = "Game_Socket_Error";

std::unique_ptr<RecordPointManager>& Stored() {
  static std::unique_ptr<RecordPointManager> instance;
  return instance;
}

// The same request HttpManager makes, for a report sent before the platform
// object (and its HttpManager) exists.
void PostWithoutManager(const std::string& url, const std::string& body) {
  // The handlers below capture nothing of the tracker, so Destroy() may run while this request is
  // still pending.
  auto task = std::make_shared<HttpTask>();
  task->UrlList = {url};
  task->Param = body;
  task->RetryMax = 3;
  task->FinishedHandler = [](HttpTask&, HTTPStates, const std::string& text, int) {
    Logman::LogFormat("result:{0}", {text});
    return true;
  };
  task->ErrorHandler = [](HttpTask&, HTTPStates status, const std::string& message,
                          int statusCode) {
    Logman::LogWarningFormat("error:{0}, msg:{1}, statusCode:{2}",
                             {static_cast<int>(status), message, statusCode});
  };
  ThreadPool::Instance().AddTask(task);
}

}  // namespace

// The order is part of what the endpoint receives: inserting or removing an entry shifts the step
// of each later one. Spelling counts too, since StepOf compares exactly.
RecordPointManager::RecordPointManager()
    : msgTable{"Game_SDKLaunch_over",
               "Game_Check_Update",
               "Game_Start_Update",
               "Game_Update_Fail",
               "Game_End_Update",
               "Game_Start",
               "Game_Get_Announcement_Fail",
               "Game_Get_Announcement",
               "Game_Sdk_Login",
               "Game_Get_Server_List",
               "Game_Get_Server_List_Fail",
               "Game_Get_Server_List_Succ",
               "Game_Select_Server",
               "Game_User_Login",
               "Game_User_Login_Fail",
               "Game_Create_Role",
               "Game_Create_Role_Fail",
               "Game_Role_Login",
               "Game_Role_Login_Fail",
               "Game_Novice_Guide_Start_StepID",
               "Game_Novice_Guide_End_StepID",
               "Game_Novice_Guide_StepID",
               "Game_Task_Guide_StepID",
               "Game_Task_Over_GetReward_QuestId",
               "Game_Enter_Adventure_SceneId",
               "Game_Start_Adventure_Battle_StepID",
               "Game_End_Adventure_Battle_StepID",
               "Game_End_Adventure_Battle_StepID_Result",
               "Game_Enter_City",
               "Game_Build_Upgrade_Id_Level",
               "Game_Build_Upgrade_HasTime_Id_Level",
               "Game_Resources_Collect_Type",
               "Game_Recruit_Creature_Id_Num",
               "Game_Recruit_Creature_Time_Id_Num",
               "Game_Tech_Upgrade_Id_level",
               "Game_Tech_Upgrade_Time_Id_Level",
               "Game_Open_Guild",
               "Game_Add_Guild",
               "Game_Enter_BigMap",
               "Game_Fight_Start_Monster_Level",
               "Game_Fight_End_Monster_level_type",
               "Game_start_Collection_Type_Level",
               "Game_End_Collection_Type_Level",
               "Game_Start_PVP_Id_Level",
               "Game_End_PVP_Id_Type",
               "Game_Pavrel_Error",
               "Game_Socket_Error",
               "Game_Res_Miss"} {}

RecordPointManager& RecordPointManager::Instance() {
  auto& stored = Stored();
  if (!stored) {
    // The slot is filled before Init runs, so an Instance() call made during Init would find this
    // object instead of making a second one.
    stored = std::make_unique<RecordPointManager>();
    stored->Init();
  }
  return *stored;
}

// The callbacks stay installed; the next one to fire makes a new tracker with isOpen true and
// preMsg empty.
void RecordPointManager::Destroy() { Stored().reset(); }

namespace {

void InstallSocketSink() {
  Net::SetSocketRecordPointSink([](std::string_view point, std::string_view extra) {
    RecordPointManager::Instance().RecordPoinWithLocal(std::string(point), extra);
  });
}

// The server connection is a sender like any other: its first failure makes
// the tracker, also in a session where nothing else reported before.
[[maybe_unused]] const bool kSocketSinkInstalled = (InstallSocketSink(), true);

}  // namespace

void RecordPointManager::Init() {
  Asset::AssetBundle::AssetBundleManager::Instance().MissResAction =
      [](const std::string& resPath) { RecordPointManager::Instance().OnMissRes(resPath); };
  InstallSocketSink();
}

void RecordPointManager::OnMissRes(const std::string& resPath) {
  RecordPoinWithLocal("Game_Res_Miss", resPath);
}

// Returns the first exact match of a linear search. "Game_Check_Update" sits at index 1 and gives
// 2; a miss gives 0, which no entry can have because positions start at 1.
int RecordPointManager::StepOf(std::string_view param) const {
  auto it = std::find(msgTable.begin(), msgTable.end(), param);
  return it == msgTable.end() ? 0 : static_cast<int>(it - msgTable.begin()) + 1;
}

void RecordPointManager::RecordPoinWithLocal(const std::string& param,
                                             std::optional<std::string_view> extraMsg) {
  if (!isOpen) return;

  const std::string step = std::to_string(StepOf(param));
  // Read afresh for each event, so a login between two events shows in the second; a key that is
  // not stored goes out as "0".
  const std::string user = engine::PlayerPrefs::GetString("VantorUserId", "0");
  const std::string accountId = engine::PlayerPrefs::GetString("VantorAccountId", "0");
  const std::string sessionKey = engine::PlayerPrefs::GetString("VantorSessionKey", "0");
  const std::string clientIp = engine::PlayerPrefs::GetString("VantorClientip", "0");

  // No extra text and an empty one become the same here, which keeps a trailing "::" out of the
  // message.
  const std::string extra(extraMsg.value_or(std::string_view()));
  const std::string message = extra.empty() ? param : param + "::" + extra;

  // These two values go to the endpoint when there is no SDK or the event is an error point.
  std::string machineId = "0";
  std::string source = "1";
  // The channel hears of everything but the two error points, which can come
  // in bursts and say nothing about the player's progress.
  auto sdk = SDKHelper::Instance();
  if (sdk && param != kSocketErrorPoint && param != kEngineErrorPoint) {
    nlohmann::ordered_json report;
    report["eventType"] = message;
    report["extension"] = extra;
    // With its default error handler dump throws on invalid UTF-8; replace substitutes the bad
    // bytes, so a damaged extra text cannot stop the report.
    sdk->RecordPoint(report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    machineId = sdk->deviceId;
    source = sdk->mChannelId;
  }

  const std::string type = param == kEngineErrorPoint ? "2" : "1";
  const std::string address = Core::Runtime::Config::RecodePointURL();
  // The session key travels in the body only; the body is never logged.
  const std::string body = Core::Runtime::Http::Http::BuildForm({
      {"step", step},
      {"machineId", machineId},
      {"user", user},
      {"message", message},
      {"sfrom", source},
      {"accountId", accountId},
      {"level", "0"},
      {"type", type},
      {"version", CommTools::Version()},
      {"sessionKey", sessionKey},
      {"ip", clientIp},
  });

  if (Logman::LogEnable) Logman::Log("=========000000打点数据========" + message);
  // The whole message is compared: "Game_Pavrel_Error::a" followed by "Game_Pavrel_Error::b" sends
  // both, while a second "::b" right after is dropped. Error points skip the channel above, so a
  // dropped repeat has left no report there.
  if (param == kEngineErrorPoint && message == preMsg) return;
  preMsg = message;
  if (Logman::LogEnable) Logman::Log("=========开始打点数据========" + message);

  // An unset address fails in the HTTP client, which says so once its tries
  // are spent.
  if (auto http = HttpManager::Instance()) {
    http->Request(address, body);
  } else {
    PostWithoutManager(address, body);
  }
}

// Goes by the platform's answer alone and sends nothing, so true does not promise that the
// endpoint can be reached.
bool RecordPointManager::checkNet() const {
  switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
      Logman::Log("RecordPointManager.CheckNet >> 当前网络环境为移动网络环境!");
      return true;
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
      Logman::Log("RecordPointManager.CheckNet >> 当前网络环境为wifi环境!");
      return true;
    case engine::NetworkReachability::NotReachable:
      Logman::LogError("RecordPointManager.CheckNet >> Error:当前网络不可用!");
      return false;
  }
  // Reached when the value matches none of the three cases, which counts as no network.
  Logman::LogError("RecordPointManager.CheckNet >> Error:网络信息错误!");
  return false;
}

}  // namespace Korvane
