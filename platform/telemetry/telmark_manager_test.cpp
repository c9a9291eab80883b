// The telemetry session against the local online-services SDK, driven
// through the facade's script-facing members in a real frame loop.

#include "platform/telemetry/telmark_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "binding/state.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/object_message.h"
#include "engine/runtime/player_prefs.h"
#include "engine/runtime/time.h"
#include "platform/sdk/android_platform.h"
#include "platform/bind.h"
#include "platform/sdk/platform_helper.h"
#include "platform/platform_test_support.h"
#include "testing/lua_state.h"

namespace Korvane::platform_test {
namespace {

using engine::LogType;
// The tests move time in the 100 ns units of FileTimeNow, so one second is 10,000,000 units.
constexpr std::int64_t kSecond = 10'000'000;

class TelemetryTest : public PlatformTest {
 protected:
  TelemetryTest() {
    sdk = std::make_shared<Zelmar::LocalZelmarServices>();
    Zelmar::ZelmarServices::SetCurrent(sdk);
    // The lambda reads the member now on each call, so a test moves time just by adding to it. It
    // holds this, so it must not outlive the fixture.
    TelmarkManager::Clock = [this] { return now; };
    auto go = engine::GameObject::Create("KorvaneGameSDK");
    telmark = go->AddComponent<TelmarkManager>();
    helper = go->AddComponent<PlatformHelper>();
    go->AddComponent<AndroidPlatform>();
    helper->type = "android";
  }
  ~TelemetryTest() override {
    // Clock is static and would otherwise keep pointing at the destroyed fixture. Clearing the SDK
    // as well makes the next Current call build a fresh local one.
    TelmarkManager::Clock = nullptr;
    Zelmar::ZelmarServices::SetCurrent(nullptr);
  }

  // Starts the session and runs the routine's waits (1 s each) to its end.
  void CreateSession() {
    helper->ZelmarTelmarkInitializeSdk();
    // A frame of 1.1 s outlasts a wait of 1 s. Five frames are the limit for a set-up that fails,
    // so the caller has to check sessionCreated itself. If the flag is still true after the start
    // call, no frame runs.
    for (int i = 0; i < 5 && !telmark->sessionCreated; ++i) loop_->RunFrame(1.1f);
  }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : sdk->events) names.push_back(e.name);
    return names;
  }
  // Event i must exist and carry a payload: at throws for a bad index, but reading an empty
  // optional is undefined.
  nlohmann::json Payload(std::size_t i) const {
    return nlohmann::json::parse(*sdk->events.at(i).payload);
  }
  // Frames of the facade's idle check (one in 100 frames checks).
  void IdleCheck() { Frames(100); }
  std::filesystem::path Cache() const { return TelmarkManager::unsentEventsPath(); }

  std::shared_ptr<Zelmar::LocalZelmarServices> sdk;
  engine::Handle<TelmarkManager> telmark;
  engine::Handle<PlatformHelper> helper;
  // Default initialisers run before the constructor body, so this value is read before the
  // fixture's own Clock is installed and the tests start from the real time.
  std::int64_t now = TelmarkManager::FileTimeNow();
};

TEST_F(TelemetryTest, EventsBeforeTheSessionAreRefusedAndNotQueued) {
  helper->OpenUIRemind("3");
  helper->ZelmarTelmarkSendMobileStart();
  telmark->send("custom");
  EXPECT_TRUE(sdk->events.empty());
  EXPECT_EQ(
      capture_.Count(LogType::Error, "Trying to log events before event service was created!"), 2);
  // Opening a session afterwards tells a refused event from a delayed one: a queued event would
  // show up in sdk->events now.
  CreateSession();
  ASSERT_TRUE(telmark->sessionCreated);
  EXPECT_TRUE(sdk->events.empty()) << "nothing was cached for later";
}

TEST_F(TelemetryTest, TheSessionIsConfiguredWithTheGameStartAndThePreviousUnsentEvents) {
  WriteConfig(R"({"TelmarkApplicationId": "app-guid"})");
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // session looks for it.
  std::ofstream(Cache()) << "previous-events";
  engine::PlayerPrefs::SetString("VantorUserId", "77");
  helper->isPushOpenApp = 1;
  helper->level = "5";
  CreateSession();
  ASSERT_TRUE(telmark->sessionCreated);
  ASSERT_EQ(sdk->configs.size(), 1u);
  const auto& config = sdk->configs[0];
  EXPECT_EQ(config.ApplicationId, "app-guid");
  EXPECT_EQ(config.gameVersion, "CN_Launch");
  // ordered_json keeps the keys in the order of the text, where plain json would sort them and
  // hide a change of order.
  const auto start = nlohmann::ordered_json::parse(config.gameStartJson);
  std::vector<std::string> keys;
  for (const auto& [k, v] : start.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"subVersion", "osVersion", "hardware", "pushNotif",
                                      "typeNotif", "providerAuth", "playerID", "installDate"}));
  EXPECT_EQ(start["pushNotif"], 1);
  EXPECT_EQ(start["playerID"], "77");
  EXPECT_EQ(helper->isPushOpenApp, 0) << "reported once";
  ASSERT_EQ(sdk->sessions.size(), 1u);
  EXPECT_EQ(sdk->sessions[0].unsentEvents, "previous-events");
  EXPECT_EQ(sdk->sessions[0].playerStartJson, R"({"playerProgress":"5"})");
  EXPECT_FALSE(std::filesystem::exists(Cache())) << "the session took the cached events";
  EXPECT_EQ(telmark->profileID, sdk->profileId);

  // A second start tears the session down and reports the notification as 0.
  CreateSession();
  ASSERT_EQ(sdk->configs.size(), 2u);
  // The first start cleared isPushOpenApp, so the second configuration carries 0 although nothing
  // in this test reset it.
  EXPECT_EQ(nlohmann::json::parse(sdk->configs[1].gameStartJson)["pushNotif"], 0);
  EXPECT_EQ(sdk->deletedSessions, 1);
  EXPECT_TRUE(telmark->sessionCreated);
}

// The set-up's waits are game seconds: at a quarter of the speed the
// session's one wait takes four frames of 1.1 s, and none ends while the game
// stands still.
TEST_F(TelemetryTest, TheSetUpWaitsInGameTime) {
  // Counts the frames until the session exists and gives up after 10. A result of 0 means that it
  // did not come within them, or that it was there before the first frame.
  const auto frames_to_session = [&] {
    int frames = 0;
    while (!telmark->sessionCreated && frames < 10) {
      loop_->RunFrame(1.1f);
      ++frames;
    }
    return telmark->sessionCreated ? frames : 0;
  };
  engine::Time::set_timeScale(0.25f);
  helper->ZelmarTelmarkInitializeSdk();
  // Each frame adds 1.1 * 0.25 = 0.275 game seconds: three make 0.825, still short of the 1 s
  // wait, and the fourth reaches 1.1.
  EXPECT_EQ(frames_to_session(), 4);
  engine::Time::set_timeScale(0.0f);
  helper->ZelmarTelmarkInitializeSdk();  // tears the session down first
  EXPECT_EQ(frames_to_session(), 0);
  // The set-up started at speed 0 is still pending and goes on from here; no new start is made.
  engine::Time::set_timeScale(1.0f);
  EXPECT_GT(frames_to_session(), 0);
}

TEST_F(TelemetryTest, AFailedConfigurationOrSessionLeavesSendingShut) {
  sdk->configureAnswer = Zelmar::ConfigureResult::EnvironmentNotValid;
  CreateSession();
  EXPECT_FALSE(telmark->sessionCreated);
  EXPECT_TRUE(capture_.Contains("TelmarkManager====ZelmarServices configuration failed."));
  sdk->configureAnswer = Zelmar::ConfigureResult::Success;
  sdk->sessionFailure = "no network";
  CreateSession();
  EXPECT_FALSE(telmark->sessionCreated);
  EXPECT_TRUE(capture_.Contains("TelmarkManager====create session failed: no network"));
}

TEST_F(TelemetryTest, PlaySessionsOpenOnceAndCloseAfterMoreThan301IdleSeconds) {
  CreateSession();
  helper->OpenUIRemind("2");
  EXPECT_EQ(EventNames(), std::vector<std::string>{"mobile.start"});
  EXPECT_EQ(Payload(0)["playerProgress"], "2");
  EXPECT_EQ(helper->ZelmarMobileStartTime, now);
  // The idle time counts from the latest remind and the play time from the first one, so these 10
  // s count only towards the play time.
  now += 10 * kSecond;
  helper->OpenUIRemind("3");
  EXPECT_EQ(sdk->events.size(), 1u) << "a second remind in an open session sends nothing";
  EXPECT_EQ(helper->level, "3");
  EXPECT_EQ(helper->ZelmarOpenUITime, now);

  now += 300 * kSecond;
  IdleCheck();
  EXPECT_EQ(sdk->events.size(), 1u) << "300 s are not enough";
  now += 2 * kSecond;
  IdleCheck();
  ASSERT_EQ(EventNames(), (std::vector<std::string>{"mobile.start", "mobile.stop"}));
  EXPECT_EQ(Payload(1)["stopCause"], "no_activity");
  // 10 + 300 + 2 = 312 s since the start event, while the idle time that closed the session was
  // 302 s, just above the limit of 301.
  EXPECT_EQ(Payload(1)["sessionPlaytime"], 312);
  EXPECT_EQ(helper->ZelmarMobileStartTime, 0);

  now += 1000 * kSecond;
  IdleCheck();
  EXPECT_EQ(sdk->events.size(), 2u) << "no stop while no session is open";
  helper->OpenUIRemind("4");
  EXPECT_EQ(EventNames().back(), "mobile.start");
}

TEST_F(TelemetryTest, TheExitMessageSendsAnAppClosedStopWithoutAPair) {
  CreateSession();
  // No start event came before, so the stop is the sole event: closing the app does not need an
  // open play session.
  engine::DeliverObjectMessage("KorvaneGameSDK", "ExitCallPavrel", "");
  ASSERT_EQ(EventNames(), std::vector<std::string>{"mobile.stop"});
  const auto stop = nlohmann::ordered_json::parse(*sdk->events[0].payload);
  std::vector<std::string> keys;
  for (const auto& [k, v] : stop.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"isPayingSessions", "playerProgress", "stopCause",
                                            "totalPlaytime", "sessionPlaytime"}));
  EXPECT_EQ(stop["stopCause"], "app_closed");
  EXPECT_GE(stop["totalPlaytime"].get<long long>(), 0);
}

TEST_F(TelemetryTest, PurchasesNeedAnIntegerPrice) {
  CreateSession();
  Lua::State state;
  state.Bind({&testing::BindEngineBases, &BindPlatform});
  engine::PlayerPrefs::SetInt("pay_totalPurchases", 4);
  state.DoString(R"lua(
    Korvane.PlatformHelper.Instance:ZelmarTelmarkSendPlayerIap(
      '{"productId":"gem_60","orderId":"o-1","productType":"CNY","price":"30"}')
  )lua",
                 "=t");
  ASSERT_EQ(EventNames(), std::vector<std::string>{"player.iap"});
  // The price arrives as the JSON string "30" and leaves as the number 30.
  EXPECT_EQ(Payload(0)["moneyIAP"], 30);
  EXPECT_EQ(Payload(0)["itemID"], "gem_60");
  EXPECT_EQ(Payload(0)["totalPurchases"], 4);
  EXPECT_EQ(Payload(0)["totalStoreVisits"], 0);
  // The inner quotes make each price a JSON string, so the JSON itself is valid and the number
  // conversion is what fails; even digits with a tail, as in 12x, are refused.
  for (const char* price : {"\"30.5\"", "\"abc\"", "\"\"", "\"12x\""}) {
    const std::string call =
        std::string("Korvane.PlatformHelper.Instance:ZelmarTelmarkSendPlayerIap('{\"price\":") +
        price + "}')";
    EXPECT_THROW(state.DoString(call, "=t"), Lua::ScriptError) << price;
  }
  EXPECT_EQ(sdk->events.size(), 1u);
}

TEST_F(TelemetryTest, APauseWritesTheSdksUnsentEventsToTheCache) {
  CreateSession();
  sdk->unsentEvents = "evt-a;evt-b";
  loop_->Pause(true);
  EXPECT_EQ(dir_.Read("data/evcache"), "evt-a;evt-b");
  loop_->Pause(false);
  // An empty string is a set value, so the request succeeds with no text; std::nullopt would make
  // it fail.
  sdk->unsentEvents = "";
  loop_->Pause(true);
  EXPECT_TRUE(std::filesystem::exists(Cache()));
  EXPECT_EQ(dir_.Read("data/evcache"), "");
  EXPECT_EQ(sdk->unsentRequests.back(), "evt-a;evt-b") << "the SDK gets the cached text back";
  EXPECT_TRUE(capture_.Contains("TelmarkManager====Writting unsentEvents into Cache :: <empty>"));
}

TEST_F(TelemetryTest, AWriteThatFailsBeforeTheRenameLeavesTheOldCacheWhole) {
  std::ofstream(Cache()) << "old-events";
  // A directory under the temporary name makes opening it as a file fail, so the write stops
  // before the old cache is replaced.
  std::filesystem::create_directories(Cache().string() +
                                      ".tmp");  // the temporary file cannot be made
  telmark->WriteUnsentEventsToCache("new-events");
  EXPECT_EQ(dir_.Read("data/evcache"), "old-events");
  EXPECT_EQ(capture_.Count(LogType::Error, "cannot write the unsent events' cache"), 1);
  std::filesystem::remove(Cache().string() + ".tmp");
  telmark->WriteUnsentEventsToCache("new-events");
  EXPECT_EQ(dir_.Read("data/evcache"), "new-events");
}

}  // namespace
}  // namespace Korvane::platform_test
