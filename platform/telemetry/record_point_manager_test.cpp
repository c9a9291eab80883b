/*
 * Checks the tracker by its traces: preMsg, captured log lines, the channel calls recorded by
 * activity_ and the forms a PointServer receives. RecordPoinWithLocal logs once before its repeat
 * filter and once after it, so comparing Queued with Sending shows what the filter dropped.
 * Several tests expect an empty preMsg or no tracker at their start, so state must not carry over
 * from one test to the next. Where a request matters, the configuration is written and HttpManager
 * added before the event is recorded.
 */
#include "platform/telemetry/record_point_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/asset_bundle_manager.h"
#include "engine/object/game_object.h"
#include "engine/runtime/player_prefs.h"
#include "net/main_thread_post.h"
#include "platform/sdk/android_sdk.h"
#include "platform/platform_test_support.h"
#include "platform/sdk/sdk_helper.h"
#include "update/http/http_manager.h"

namespace Korvane::platform_test {
namespace {

using engine::LogType;

// Both must match the prefixes in RecordPoinWithLocal exactly; those lines are written while
// Logman::LogEnable is on, so the counts depend on that switch.
constexpr std::string_view kQueued = "=========000000打点数据========";
constexpr std::string_view kSending = "=========开始打点数据========";

class RecordPointTest : public PlatformTest {
 protected:
  int Queued(const std::string& message) const {
    return capture_.Count(LogType::Log, std::string(kQueued) + message);
  }
  int Sending(const std::string& message) const {
    return capture_.Count(LogType::Log, std::string(kSending) + message);
  }
};

TEST_F(RecordPointTest, TheStepIsThePositionInTheTable) {
  auto& points = RecordPointManager::Instance();
  ASSERT_EQ(points.msgTable.size(), 48u);
  struct Case {
    const char* name;
    int step;
  };
  // The two Tech_Upgrade names differ in the case of one letter, "level" against "Level": the
  // first is entry 35, the second matches no entry and gives 0.
  for (const Case& c : std::vector<Case>{{"Game_SDKLaunch_over", 1},
                                         {"Game_End_Update", 5},
                                         {"Game_Tech_Upgrade_Id_level", 35},
                                         {"Game_Tech_Upgrade_Id_Level", 0},
                                         {"Game_start_Collection_Type_Level", 42},
                                         {"Game_Pavrel_Error", 46},
                                         {"Game_Socket_Error", 47},
                                         {"Game_Res_Miss", 48},
                                         {"My_Own_Event", 0},
                                         {"", 0}}) {
    EXPECT_EQ(points.StepOf(c.name), c.step) << c.name;
  }
}

TEST_F(RecordPointTest, TheMessageIsTheNameWithTheExtraText) {
  struct Case {
    std::string param;
    std::optional<std::string_view> extra;
    std::string message;
  };
  auto& points = RecordPointManager::Instance();
  // Absent and empty extra text give the same message, and an empty name is still reported: ""
  // with "x" becomes "::x".
  for (const Case& c :
       std::vector<Case>{{"Game_Start_Update", std::nullopt, "Game_Start_Update"},
                         {"Game_Start_Update", "", "Game_Start_Update"},
                         {"Game_Check_Update", "GetVersion", "Game_Check_Update::GetVersion"},
                         {"", "x", "::x"},
                         {"", std::nullopt, ""}}) {
    points.RecordPoinWithLocal(c.param, c.extra);
    EXPECT_EQ(points.preMsg, c.message);
    EXPECT_TRUE(capture_.Contains(std::string(kSending) + c.message)) << c.message;
  }
}

TEST_F(RecordPointTest, SwitchedOffNothingIsReported) {
  auto& points = RecordPointManager::Instance();
  points.isOpen = false;
  points.RecordPoinWithLocal("Game_Start_Update", "x");
  EXPECT_EQ(points.preMsg, "");
  // The earlier of the two log lines is missing as well, so the call returned before doing any
  // work.
  EXPECT_FALSE(capture_.Contains(std::string(kQueued)));
}

TEST_F(RecordPointTest, ARepeatedEngineErrorIsSentOnce) {
  auto& points = RecordPointManager::Instance();
  points.RecordPoinWithLocal("Game_Pavrel_Error", "boom");
  points.RecordPoinWithLocal("Game_Pavrel_Error", "boom");
  EXPECT_EQ(Queued("Game_Pavrel_Error::boom"), 2);
  EXPECT_EQ(Sending("Game_Pavrel_Error::boom"), 1);
  // Any other event in between lets the same error through again; other
  // events are never filtered.
  points.RecordPoinWithLocal("Game_Start_Update");
  points.RecordPoinWithLocal("Game_Start_Update");
  // preMsg now holds "Game_Start_Update", so the error differs from it and goes out a second time.
  points.RecordPoinWithLocal("Game_Pavrel_Error", "boom");
  EXPECT_EQ(Sending("Game_Start_Update"), 2);
  EXPECT_EQ(Sending("Game_Pavrel_Error::boom"), 2);
}

TEST_F(RecordPointTest, AMissingResourceIsReportedThroughTheBundleLayer) {
  auto& bundles = Asset::AssetBundle::AssetBundleManager::Instance();
  // Cleared first, so that the assertion below passes because making the tracker installed the
  // handler, not because an old one was left.
  bundles.MissResAction = nullptr;
  RecordPointManager::Instance();
  ASSERT_TRUE(bundles.MissResAction);
  bundles.MissResAction("ui/login.pavrel.bytes");
  EXPECT_EQ(RecordPointManager::Instance().preMsg, "Game_Res_Miss::ui/login.pavrel.bytes");
  bundles.MissResAction("");
  EXPECT_EQ(RecordPointManager::Instance().preMsg, "Game_Res_Miss");
  // The handler sits in the bundle manager, not in the tracker, and would otherwise remain after
  // this test.
  bundles.MissResAction = nullptr;
}

TEST_F(RecordPointTest, TheConnectionsFailuresAreReported) {
  RecordPointManager::Instance();
  Net::MainThreadPost::RecordPoint("File:PacketReader Line:90 Error:12");
  // The report is posted to the main thread; it reaches the tracker when the frame runs the posted
  // work.
  Frame();
  EXPECT_EQ(RecordPointManager::Instance().preMsg,
            "Game_Socket_Error::File:PacketReader Line:90 Error:12");
}

// No sender made the tracker before: the connection's first failure does.
TEST_F(RecordPointTest, TheConnectionsFirstFailureMakesTheTracker) {
  const std::string extra = "File:PacketReader Line:90 Error:Socket_Log:ReceiveHead";
  Net::MainThreadPost::RecordPoint(extra);
  Frame();
  // Checked through the log, because asking Instance() for preMsg would itself make the tracker
  // and hide a missing one.
  EXPECT_EQ(Queued("Game_Socket_Error::" + extra), 1);
  EXPECT_EQ(Sending("Game_Socket_Error::" + extra), 1);
  // A tracker made again after it was dropped is reached the same way.
  RecordPointManager::Destroy();
  Net::MainThreadPost::RecordPoint("File:PacketWriter Line:105 Error:gone");
  Frame();
  EXPECT_EQ(Queued("Game_Socket_Error::File:PacketWriter Line:105 Error:gone"), 1);
}

TEST_F(RecordPointTest, WithoutAnAddressTheHttpClientFailsWithItsWarning) {
  WriteConfig(R"({"SDKType": "android"})");
  engine::GameObject::Create("KorvaneGameSDK")->AddComponent<HttpManager>();
  RecordPointManager::Instance().RecordPoinWithLocal("Game_Start_Update");
  EXPECT_EQ(Sending("Game_Start_Update"), 1);
  EXPECT_TRUE(PumpUntil([&] { return capture_.Count(LogType::Warning, "error:") == 1; }));
  EXPECT_EQ(capture_.Count(LogType::Exception), 0);
}

TEST_F(RecordPointTest, ARecordPointReachesTheEndpointAsAnEncodedForm) {
  PointServer server;
  WriteConfig(R"({"RecodePointURL": ")" + server.Url() + R"("})");
  engine::GameObject::Create("KorvaneGameSDK")->AddComponent<HttpManager>();
  // The stored values hold a space, "&" and "=", which would split or alter the form if they went
  // out unencoded.
  engine::PlayerPrefs::SetString("VantorUserId", "u 1&2");
  engine::PlayerPrefs::SetString("VantorSessionKey", "s3cr3t=key");
  engine::PlayerPrefs::SetString("VantorClientip", "10.0.0.1");

  // Unencoded, "&step=9" would add a second step field; the two UTF-8 bytes and the line break
  // check that encoding works byte by byte.
  const std::string extra = "Get Version&step=9/\xC3\xA9\r\n";
  RecordPointManager::Instance().RecordPoinWithLocal("Game_Check_Update", extra);
  ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 1; }));
  // Leaves time for an unwanted second request to arrive before the count is checked.
  PumpFor(100ms);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded;charset=utf-8");
  // Without an SDKHelper machineId stays "0" and sfrom "1", and the account id, which this test
  // does not store, defaults to "0". Step 2 is the place of "Game_Check_Update"; a space becomes
  // %20, not a plus sign.
  EXPECT_EQ(r.body,
            "step=2&machineId=0&user=u%201%262&message=Game_Check_Update%3A%3AGet%20Version%26step%"
            "3D9%2F%C3%A9"
            "%0D%0A&sfrom=1&accountId=0&level=0&type=1&version=1.0.0&sessionKey=s3cr3t%3Dkey&ip=10."
            "0.0.1");
  EXPECT_FALSE(capture_.Contains("s3cr3t")) << "the session key is never logged";
}

TEST_F(RecordPointTest, OnAChannelBuildTheChannelHearsOfAllButErrors) {
  PointServer server;
  WriteConfig(R"({"RecodePointURL": ")" + server.Url() + R"("})");
  auto go = engine::GameObject::Create("KorvaneGameSDK");
  go->AddComponent<HttpManager>();
  auto sdk = go->AddComponent<SDKHelper>();
  go->AddComponent<AndroidSDK>();
  sdk->sdkType = "android";
  sdk->deviceId = "dev-7";
  sdk->mChannelId = "1001";

  auto& points = RecordPointManager::Instance();
  // Four different messages, so the repeat filter drops none and four requests are due.
  points.RecordPoinWithLocal("Game_Start_Update");
  points.RecordPoinWithLocal("Game_Check_Update", "GetVersion");
  points.RecordPoinWithLocal("Game_Pavrel_Error", "e");
  points.RecordPoinWithLocal("Game_Socket_Error", "Line:137");
  ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 4; }));

  std::vector<std::string> reported;
  for (const auto& call : activity_->Calls()) {
    ASSERT_EQ(call.method, "RecordPoint");
    ASSERT_EQ(call.args.size(), 1u);
    reported.push_back(std::get<std::string>(call.args[0]));
  }
  // eventType carries the joined message while extension has the extra text alone; the keys keep
  // the order in which they were written.
  EXPECT_EQ(reported,
            (std::vector<std::string>{
                R"({"eventType":"Game_Start_Update","extension":""})",
                R"({"eventType":"Game_Check_Update::GetVersion","extension":"GetVersion"})"}));

  // Requests may arrive in any order (the worker pool runs them side by side).
  int channelTagged = 0;
  for (const auto& r : server.Requests()) {
    const std::string message = r.params.find("message")->second;
    const bool error =
        message.rfind("Game_Pavrel_Error", 0) == 0 || message.rfind("Game_Socket_Error", 0) == 0;
    const auto machine = r.params.find("machineId")->second;
    const auto source = r.params.find("sfrom")->second;
    if (error) {
      EXPECT_EQ(machine, "0") << message;
      EXPECT_EQ(source, "1") << message;
    } else {
      EXPECT_EQ(machine, "dev-7") << message;
      EXPECT_EQ(source, "1001") << message;
      ++channelTagged;
    }
    // A socket error is kept from the channel like an engine error but still has type "1".
    EXPECT_EQ(r.params.find("type")->second,
              message.rfind("Game_Pavrel_Error", 0) == 0 ? "2" : "1");
  }
  // Makes sure the loop met both ordinary events; the checks inside it would also pass with none.
  EXPECT_EQ(channelTagged, 2);
}

}  // namespace
}  // namespace Korvane::platform_test
