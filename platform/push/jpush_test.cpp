/*
 * Drives the push layer from JPushSDKImpl down to a local bridge that records what it is given,
 * and back up from the service's messages to C++ and script callbacks. The base fixture resets the
 * bridge before the push singleton is initialised, so each test starts with fresh records. Tests
 * either deliver the answers by hand, with numbers they have worked out, or run a frame and let
 * the bridge answer. Dates are checked against a fixed clock put into JPushAndroid::UtcNow, which
 * the fixture clears afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/push/jpush_records.h"
#include "platform/push/jpush_sdk_impl.h"
#include "platform/push_voice_test_support.h"

namespace Korvane::platform_test {
namespace {

using engine::LogType;

class JPushTest : public PushVoiceTest {
 protected:
  JPushTest() {
    push_ = JPushSDKImpl::Instance();
    push_->Init(true);
    // The cast gives null if the current bridge is of another kind; the tests use bridge_ without
    // checking it.
    bridge_ = std::dynamic_pointer_cast<LocalJPushBridge>(JPushBridge::Instance());
  }
  // The clock hook is static and outlives the fixture, so a date fixed by one test must not reach
  // the next.
  ~JPushTest() override { JPushAndroid::UtcNow = nullptr; }

  engine::Handle<JPushSDKImpl> push_;
  std::shared_ptr<LocalJPushBridge> bridge_;
};

TEST_F(JPushTest, RequestsShareOneSequenceAndEachKindAnswersItsLatestRequest) {
  // The bridge stays silent, so every request remains pending and the test chooses the order and
  // numbers of the answers.
  bridge_->answerRequests = false;
  std::vector<std::string> got;
  push_->GetAlias([&](int code, const std::string& alias) {
    got.push_back("alias " + std::to_string(code) + alias);
  });
  push_->SetTags({"a"}, [&](int code) { got.push_back("set tags " + std::to_string(code)); });
  push_->SetAlias("p", [&](int code) { got.push_back("set alias " + std::to_string(code)); });
  // This query takes number 4. The next one takes 5 and replaces both the stored number and the
  // callback, so "old tags" must not appear.
  push_->GetTags([&](int, const std::vector<std::string>&) { got.push_back("old tags"); });
  push_->GetTags([&](int code, const std::vector<std::string>& tags) {
    got.push_back("tags " + std::to_string(code) + ":" + (tags.empty() ? "" : tags[0]));
  });
  // Numbers follow the order of the calls, whatever their kind: GetAlias 1, SetTags 2, SetAlias 3,
  // GetTags 4 and then 5, which leaves 6 as the next.
  EXPECT_EQ(push_->getAliasSequence, 1);
  EXPECT_EQ(push_->setTagsSequence, 2);
  EXPECT_EQ(push_->setAliasSequence, 3);
  EXPECT_EQ(push_->getTagsSequence, 5);
  EXPECT_EQ(push_->sequence, 6);

  // The answer to the older tag query reaches nobody; unknown numbers are dropped.
  push_->OnJPushTagOperateResult(R"({"sequence":4,"code":0,"tag":["x"]})");
  push_->OnJPushTagOperateResult(R"({"sequence":99,"code":0})");
  EXPECT_TRUE(got.empty());
  // Answers are matched by number and not by order: 5 comes before 2, and 1 after both. A nonzero
  // code such as 6002 reaches the callback unchanged.
  push_->OnJPushTagOperateResult(R"({"sequence":5,"code":0,"tag":["x"]})");
  push_->OnJPushTagOperateResult(R"({"sequence":2,"code":6002})");
  push_->OnJPushAliasOperateResult(R"({"sequence":1,"code":0,"alias":"p42"})");
  push_->OnJPushAliasOperateResult(R"({"sequence":3,"code":0})");
  // Pending entries stay after their answer.
  push_->OnJPushAliasOperateResult(R"({"sequence":3,"code":1})");
  EXPECT_EQ(got, (std::vector<std::string>{"tags 0:x", "set tags 6002", "alias 0p42", "set alias 0",
                                           "set alias 1"}));
}

TEST_F(JPushTest, TheAndroidLayerHandsTheBridgeWhatThePushServiceTakes) {
  // No callback is given because only the JSON handed to the bridge matters here. An empty list
  // still produces an "Items" array, not an empty text.
  push_->SetTags({}, nullptr);
  push_->SetTags({"vip", "cn"}, nullptr);
  EXPECT_EQ(bridge_->tagJsonsReceived,
            (std::vector<std::string>{R"({"Items":[]})", R"({"Items":["vip","cn"]})"}));
  EXPECT_EQ(JPushJsonHelper::FromJson(R"({"Items":["vip","cn"]})"),
            (std::vector<std::string>{"vip", "cn"}));
  // The second argument selects the indented form: four spaces for each level and no line break at
  // the end.
  EXPECT_EQ(JPushJsonHelper::ToJson({"a"}, true), "{\n    \"Items\": [\n        \"a\"\n    ]\n}");

  // A delay of zero or less schedules nothing and raises no error; one second is enough to reach
  // the bridge.
  push_->AddLocalNotification(1, "t", "c", 0, "{}");
  push_->AddLocalNotification(2, "t", "c", -5, "{}");
  EXPECT_TRUE(bridge_->scheduled.empty());
  push_->AddLocalNotification(3, "title", "content", 1, R"({"k":"v"})");
  ASSERT_EQ(bridge_->scheduled.count(3), 1u);
  const auto& n = bridge_->scheduled.at(3);
  // The caller passes no builder id; the layer fills in 0.
  EXPECT_EQ(n.builderId, 0);
  EXPECT_EQ(n.title, "title");
  EXPECT_EQ(n.content, "content");
  EXPECT_EQ(n.delaySecond, 1);
  EXPECT_EQ(n.jsonExtra, R"({"k":"v"})");

  // Dated notifications: at least one second ahead of now (UTC).
  JPushAndroid::UtcNow = [] {
    // A tm counts years from 1900 and months from 0, so these fields mean 2026-12-31 23:59:59.
    std::tm now{};
    now.tm_year = 2026 - 1900;
    now.tm_mon = 11;
    now.tm_mday = 31;
    now.tm_hour = 23;
    now.tm_min = 59;
    now.tm_sec = 59;
    return now;
  };
  // Equal to the fixed clock, so the distance is 0 seconds and the notification is dropped.
  push_->AddLocalNotificationByDate(4, "t", "c", 2026, 12, 31, 23, 59, 59, "{}");
  EXPECT_EQ(bridge_->scheduled.count(4), 0u);
  // One second later, although every field from the second up to the year differs. The bridge
  // receives the calendar fields, with months counted from 1, rather than a delay.
  push_->AddLocalNotificationByDate(5, "t", "c", 2027, 1, 1, 0, 0, 0, "{}");
  ASSERT_EQ(bridge_->scheduled.count(5), 1u);
  EXPECT_EQ(bridge_->scheduled.at(5).date, (std::vector<int>{2027, 1, 1, 0, 0, 0}));
  push_->RemoveLocalNotification(5);
  EXPECT_TRUE(bridge_->scheduled.count(5) == 0);
  // Compared as a difference, so clears made during set-up do not disturb the check.
  const int cleared = bridge_->clearCount;
  push_->ClearAllNotifications();
  EXPECT_EQ(bridge_->clearCount, cleared + 1);

  bridge_->registrationId = "reg-7";
  EXPECT_EQ(push_->GetRegistrationId(), "reg-7");
  EXPECT_EQ(helper_->JPushGetRegistrationId(), "reg-7");
}

TEST_F(JPushTest, TimestampsReadDatesAsUtc) {
  std::tm t{};
  // The month stays 0, which is January, so this is the epoch itself.
  t.tm_year = 70;
  t.tm_mday = 1;
  EXPECT_EQ(JPushPlatform::GetTimestamp(t), 0);
  t.tm_year = 2024 - 1900;
  t.tm_mon = 1;
  t.tm_mday = 29;
  t.tm_hour = 12;
  t.tm_min = 30;
  t.tm_sec = 15;
  // 29 February 2024 is day 19782 after the epoch: 19782 * 86400 + 45015 seconds for 12:30:15. It
  // covers a leap day, and a local time zone would shift the result.
  EXPECT_EQ(JPushPlatform::GetTimestamp(t), 1709209815);
}

TEST_F(JPushTest, DatesFromScriptsAreComputedWithoutOverflowOrRefusedNamingTheCall) {
  // Fixes the clock at 2026-01-01 00:00:00; the month is left at 0.
  JPushAndroid::UtcNow = [] {
    std::tm now{};
    now.tm_year = 2026 - 1900;
    now.tm_mday = 1;
    return now;
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // When scheduled and refused are both false, the date is valid but past: the call returns
  // normally and schedules nothing.
  struct Case {
    const char* name;
    int year, mon, day, hour, min, sec;
    bool scheduled;
    bool refused;
  };
  const Case cases[] = {
      {"largest year", kMax, 1, 1, 0, 0, 0, false, true},
      {"smallest year", kMin, 1, 1, 0, 0, 0, false, true},
      {"smallest month", 2027, kMin, 1, 0, 0, 0, false, true},
      {"largest month", 2027, kMax, 1, 0, 0, 0, false, true},
      {"smallest day: long past", 2027, 1, kMin, 0, 0, 0, false, false},
      {"largest fields carry into a representable date", 2027, 1, 1, kMax, kMax, kMax, true, false},
      {"month 13 is next January", 2026, 13, 1, 0, 0, 0, true, false},
      {"the last year", 9999, 12, 31, 23, 59, 59, true, false},
      {"past the last year", 9999, 13, 1, 0, 0, 0, false, true},
  };
  int nid = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id for each case, so the count below cannot be satisfied by an earlier notification.
    ++nid;
    if (c.refused) {
      try {
        push_->AddLocalNotificationByDate(nid, "t", "c", c.year, c.mon, c.day, c.hour, c.min, c.sec,
                                          "{}");
        ADD_FAILURE() << "not refused";
      } catch (const std::out_of_range& e) {
        // Only std::out_of_range is caught; another exception type fails the test. The text must
        // name the call, so that an error raised from a script can be traced to it.
        EXPECT_NE(std::string(e.what()).find("AddLocalNotificationByDate: the date cannot be "
                                             "represented"),
                  std::string::npos)
            << e.what();
      }
    } else {
      push_->AddLocalNotificationByDate(nid, "t", "c", c.year, c.mon, c.day, c.hour, c.min, c.sec,
                                        "{}");
    }
    // Checked for refused dates too: the exception must come before anything reaches the bridge.
    EXPECT_EQ(bridge_->scheduled.count(nid), c.scheduled ? 1u : 0u);
  }
  // 64-bit results for calendar fields far outside their ranges.
  EXPECT_EQ(JPushPlatform::Timestamp(1970, 1, 1, 0, 0, kMax), kMax);
  // The product is 7730941129200, beyond 32 bits, so the expected value is widened before it is
  // multiplied.
  EXPECT_EQ(JPushPlatform::Timestamp(1970, 1, 1, kMax, 0, 0), std::int64_t{kMax} * 3600);
  // Month 13 of 1970 is January 1971, 365 days after the epoch.
  EXPECT_EQ(JPushPlatform::Timestamp(1970, 13, 1, 0, 0, 0), 365 * 86400);
  // Month 0 is December 1969, which begins 31 days before the epoch, so the result is negative.
  EXPECT_EQ(JPushPlatform::Timestamp(1970, 0, 1, 0, 0, 0), -31 * 86400);
}

TEST_F(JPushTest, TheBaseLayerAnswersNeutrally) {
  // Used directly, with no Init and no bridge call by the test.
  JPushPlatform base;
  EXPECT_EQ(base.GetRegistrationId(), "");
  EXPECT_TRUE(base.GetConnectionState());
  EXPECT_FALSE(base.StopPush());
  EXPECT_FALSE(base.IsPushStopped());
  EXPECT_FALSE(base.SetPushTime("0123456", 8, 22));
}

TEST_F(JPushTest, MessagesArriveByNameAndUnreadableOnesAreLoggedAndIgnored) {
  auto receiver = push_->gameObject();
  // Messages are addressed to this object name, so a change to the singleton's naming would cut
  // off delivery.
  EXPECT_EQ(receiver->name(), "(singleton) Korvane.JPushSDKImpl");
  int answers = 0;
  push_->SetAlias("p", [&](int) { ++answers; });
  // Drops what set-up and SetAlias logged, so the count below covers the bad texts alone.
  capture_.Clear();
  // Nine deliveries give eight exceptions: three from the alias handler, three from the tag
  // handler and two from OnReceiveMessage, whose record does not read "sequence" and so accepts
  // the third text.
  for (const char* bad : {"not json", "[1,2]", R"({"sequence":"one"})"}) {
    receiver->SendMessage("OnJPushAliasOperateResult", bad);
    receiver->SendMessage("OnJPushTagOperateResult", bad);
    receiver->SendMessage("OnReceiveMessage", bad);
  }
  // A message without the record's members still reads: it only has defaults.
  EXPECT_EQ(capture_.Count(LogType::Exception), 8);
  EXPECT_EQ(answers, 0);

  // Receiving a notification leaves the flag at 0; only opening one sets it to 1.
  EXPECT_EQ(helper_->isPushOpenApp, 0);
  receiver->SendMessage("OnReceiveNotification",
                        R"({"title":"t","content":"c","extras":{"a":"b"}})");
  EXPECT_EQ(helper_->isPushOpenApp, 0);
  receiver->SendMessage("OnOpenNotification", R"({"title":"t"})");
  EXPECT_EQ(helper_->isPushOpenApp, 1);
  EXPECT_TRUE(capture_.Contains(R"(OnOpenNotification => {"title":"t"})"));
  EXPECT_TRUE(capture_.Contains(
      R"(OnReceiveNotification => {"title":"t","content":"c","extras":{"a":"b"}})"));
}

TEST_F(JPushTest, ScriptsGetTheResultsThroughTheKeyedCallbacks) {
  // Every key gets the same recorder, so a result sent to the wrong key would show up in the list
  // as well.
  state.DoString(R"(
    local helper = Korvane.PlatformHelper.Instance
    for _, key in ipairs({"JPushGetAliasSuccessCB", "JPushGetAliasFailureCB", "JPushSetAliasSuccessCB",
                          "JPushSetAliasFailureCB", "JPushGetTagsSuccessCB", "JPushGetTagsFailureCB",
                          "JPushSetTagsSuccessCB", "JPushSetTagsFailureCB"}) do
      helper:AddCall(key, owner, function(...) record(key, ...) end)
    end
    helper:JPushSetTags({"vip", "cn"})
    helper:JPushSetAlias("p42")
  )");
  Frame();
  // Changed only after the frame has delivered the earlier answers, so each batch carries a single
  // result code.
  bridge_->resultCode = 6002;
  state.DoString(R"(
    local helper = Korvane.PlatformHelper.Instance
    helper:JPushSetTags({})
    helper:JPushGetAlias()
  )");
  Frame();
  bridge_->resultCode = 0;
  state.DoString(R"(
    local helper = Korvane.PlatformHelper.Instance
    helper:JPushGetTags()
    helper:JPushGetAlias()
  )");
  Frame();
  // Successful set requests pass only the owner table, recorded as "self". The failed SetTags({})
  // leaves the stored tags alone, so the later query still finds both, joined as "cn,vip" although
  // they were set in the other order.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "JPushSetTagsSuccessCB|self",
                         "JPushSetAliasSuccessCB|self",
                         "JPushSetTagsFailureCB|self|6002",
                         "JPushGetAliasFailureCB|self|6002",
                         "JPushGetTagsSuccessCB|self|cn,vip",
                         "JPushGetAliasSuccessCB|self|p42",
                     }));
}

}  // namespace
}  // namespace Korvane::platform_test
