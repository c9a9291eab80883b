/*
 * Drives the platform components directly from C++, without scripts, and checks their state, the
 * calls recorded by the local activity and the captured log. Most tests build the "KorvaneGameSDK"
 * object, choose a platform through the facade's type or the helper's sdkType, make a request and
 * then look at what reached the activity. The channel's answers come back as messages in a later
 * frame, so Success may only be read after Frame() has run. The bridges take the activity when
 * they wake, so a test that wants another one must set it before building the object. The gift
 * code, push and standby components are checked on their own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/game_object_singleton.h"
#include "engine/object/game_object.h"
#include "platform/sdk/android_platform.h"
#include "platform/sdk/android_sdk.h"
#include "platform/giftcode/cdkey_sdk_impl.h"
#include "platform/push/jpush_sdk_impl.h"
#include "platform/sdk/platform_helper.h"
#include "platform/platform_test_support.h"
#include "platform/sdk/sdk_helper.h"
#include "platform/idle/standby_protection.h"
#include "platform/telemetry/telmark_manager.h"
#include "update/http/http_manager.h"

namespace Korvane::platform_test {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;

// The object is built without choosing a platform; a test that expects calls to the activity sets
// type or sdkType to "android" itself.
class PlatformComponentsTest : public PlatformTest {
 protected:
  // The platform object as the launch set-up builds it on a channel build.
  Handle<GameObject> MakeSdkObject() {
    auto go = GameObject::Create("KorvaneGameSDK");
    // Keeps the object through scene loads, as the channel's messages look for it by name.
    engine::Object::DontDestroyOnLoad(go);
    go->AddComponent<HttpManager>();
    go->AddComponent<TelmarkManager>();
    go->AddComponent<PlatformHelper>();
    go->AddComponent<AndroidPlatform>();
    go->AddComponent<SDKHelper>();
    go->AddComponent<AndroidSDK>();
    return go;
  }
};

TEST_F(PlatformComponentsTest, EachComponentSetsItsInstanceWhenItWakes) {
  // The instances are static, so this also shows that no component of an earlier test is still
  // registered.
  EXPECT_FALSE(PlatformHelper::Instance());
  EXPECT_FALSE(AndroidPlatform::Instance());
  EXPECT_FALSE(SDKHelper::Instance());
  EXPECT_FALSE(AndroidSDK::Instance());
  EXPECT_FALSE(TelmarkManager::Instance());
  EXPECT_FALSE(StandbyProtection::Instance());

  auto go = MakeSdkObject();
  auto launcher = GameObject::Create("Launcher");
  // Put on a second object, as destroying the SDK object below must not take it along.
  auto standby = launcher->AddComponent<StandbyProtection>();

  EXPECT_TRUE(PlatformHelper::Instance() == go->GetComponent<PlatformHelper>());
  EXPECT_TRUE(AndroidPlatform::Instance() == go->GetComponent<AndroidPlatform>());
  EXPECT_TRUE(SDKHelper::Instance() == go->GetComponent<SDKHelper>());
  EXPECT_TRUE(AndroidSDK::Instance() == go->GetComponent<AndroidSDK>());
  EXPECT_TRUE(TelmarkManager::Instance() == go->GetComponent<TelmarkManager>());
  EXPECT_TRUE(StandbyProtection::Instance() == standby);
  // Both bridges hold the very activity that was current when they woke, not one of their own.
  EXPECT_TRUE(AndroidPlatform::Instance()->javaObject == activity_);
  EXPECT_TRUE(AndroidSDK::Instance()->javaObject == activity_);

  // Destroying the object empties the instances, so code that keeps asking for Instance() gets
  // null rather than a dead component.
  engine::Object::DestroyImmediate(go);
  EXPECT_FALSE(PlatformHelper::Instance());
  EXPECT_FALSE(SDKHelper::Instance());
}

// Creating by text relies on the name each class registers, so changing a registered name breaks
// callers that the compiler can't point out.
TEST_F(PlatformComponentsTest, ComponentsAreMadeByTheirFullTypeNames) {
  auto go = GameObject::Create("KorvaneGameSDK");
  for (const char* name :
       {"Korvane.PlatformHelper", "Korvane.AndroidPlatform", "Korvane.SDKHelper",
        "Korvane.AndroidSDK", "Korvane.TelmarkManager", "Korvane.StandbyProtection"}) {
    auto c = go->AddComponent(name);
    // Stops the test here, because the next line reads through the handle.
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->TypeName(), name);
  }
  EXPECT_TRUE(PlatformHelper::Instance());
  EXPECT_TRUE(StandbyProtection::Instance());
}

TEST_F(PlatformComponentsTest, HideSplashReachesTheActivityOnlyOnAndroid) {
  auto go = MakeSdkObject();
  auto helper = go->GetComponent<PlatformHelper>();
  EXPECT_EQ(helper->type, "win");
  struct Case {
    std::string type;
    int calls;
  };
  // The empty type is included to show that an unset platform behaves like "win" and not like
  // Android.
  for (const Case& c : std::vector<Case>{{"android", 1}, {"ios", 0}, {"win", 0}, {"", 0}}) {
    activity_->ClearCalls();
    helper->type = c.type;
    helper->HideSplash();
    // An assertion that ends the test, since the lines below read the first call and there has to
    // be one.
    ASSERT_EQ(activity_->Calls().size(), static_cast<std::size_t>(c.calls)) << c.type;
    if (c.calls == 1) {
      EXPECT_EQ(activity_->Calls()[0].method, "HideSplash");
      EXPECT_TRUE(activity_->Calls()[0].args.empty());
    }
  }
}

TEST_F(PlatformComponentsTest, WithoutAnActivityTheBridgesDoNothing) {
  // Must come before the object is built: the bridges take the activity once on waking and
  // wouldn't notice a later change.
  PlatformActivity::SetCurrent(nullptr);
  auto go = MakeSdkObject();
  // With both types set to "android" the calls do get as far as the bridges, so the missing
  // activity is what stops them.
  go->GetComponent<PlatformHelper>()->type = "android";
  auto sdk = go->GetComponent<SDKHelper>();
  sdk->sdkType = "android";
  go->GetComponent<PlatformHelper>()->HideSplash();
  sdk->InitSDK();
  Frames(3);
  EXPECT_FALSE(sdk->Success);
  EXPECT_TRUE(activity_->Calls().empty());
}

// The request itself changes nothing in the helper; Success turns on only when the "SDKInit"
// message has been handled.
TEST_F(PlatformComponentsTest, InitSdkSucceedsWhenTheChannelAnswers) {
  auto go = MakeSdkObject();
  auto sdk = go->GetComponent<SDKHelper>();
  sdk->sdkType = "android";
  sdk->InitSDK();
  EXPECT_EQ(activity_->CallCount("Android_InitSdk"), 1);
  EXPECT_FALSE(sdk->Success) << "the answer comes in a later frame";
  Frame();
  EXPECT_TRUE(sdk->Success);
  EXPECT_TRUE(capture_.Contains("初始化Android SDK"));
  EXPECT_TRUE(capture_.Contains("=====初始化成功：===="));
}

// "held" means no answer comes at all, "failed" that the answer is no JSON object. Both leave
// Success off, but only the second logs an exception.
TEST_F(PlatformComponentsTest, AHeldOrFailedAnswerKeepsSuccessOff) {
  struct Case {
    const char* name;
    bool answers;  // the channel answers at all
  };
  for (const Case& c : {Case{"held", false}, Case{"failed", true}}) {
    auto go = MakeSdkObject();
    auto sdk = go->GetComponent<SDKHelper>();
    sdk->sdkType = "android";
    if (c.answers) {
      activity_->SetMessageAnswer("Android_InitSdk", "SDKInit",
                                  "channel SDK initialisation failed");
    } else {
      activity_->RemoveAnswer("Android_InitSdk");
    }
    capture_.Clear();
    sdk->InitSDK();
    // An unanswered request doesn't block the next: both reach the activity, and in the failed
    // case each answer logs its own exception, which gives the 2 below.
    sdk->InitSDK();
    Frames(5);
    EXPECT_FALSE(sdk->Success) << c.name;
    EXPECT_EQ(activity_->CallCount("Android_InitSdk"), 2);
    EXPECT_EQ(capture_.Count(LogType::Exception, "SDKInit"), c.answers ? 2 : 0) << c.name;
    // The channel recovers: the next request succeeds.
    activity_->SetMessageAnswer("Android_InitSdk", "SDKInit", kNeutralInitReport);
    sdk->InitSDK();
    Frame();
    EXPECT_TRUE(sdk->Success) << c.name;
    // Both steps keep the cases apart. Without clearing, the three calls of the first case would
    // make the second one count 5 instead of 2.
    engine::Object::DestroyImmediate(go);
    activity_->ClearCalls();
  }
}

TEST_F(PlatformComponentsTest, InitSdkWithoutAnAndroidTypeCallsNothing) {
  auto go = MakeSdkObject();
  auto sdk = go->GetComponent<SDKHelper>();
  for (const char* type : {"win", "ios", ""}) {
    sdk->sdkType = type;
    sdk->InitSDK();
  }
  Frames(2);
  EXPECT_TRUE(activity_->Calls().empty());
  EXPECT_FALSE(sdk->Success);
}

// A feature turns on when its value is "2": switchAccountType and logoutType do, while
// userCenterType is 1 and stays off.
TEST_F(PlatformComponentsTest, TheInitialisationReportSetsFeaturesAndChannelId) {
  auto go = MakeSdkObject();
  auto sdk = go->GetComponent<SDKHelper>();
  std::vector<std::string> handed;
  SDKHelper::OnChannelIdChanged = [&](const std::string& id) { handed.push_back(id); };

  sdk->SDKInit(R"({"switchAccountType":"2","userCenterType":1,"logoutType":"2","snid":"1001"})");
  EXPECT_TRUE(sdk->Success);
  EXPECT_TRUE(sdk->SwitchAccountEnable);
  EXPECT_FALSE(sdk->UserCenterEnable);
  EXPECT_TRUE(sdk->LogoutEnable);
  EXPECT_EQ(sdk->channelid(), "1001");
  EXPECT_EQ(handed, std::vector<std::string>{"1001"});

  // An empty or absent "snid" clears the stored id but leaves the hot
  // update's channel id alone; the features only ever turn on.
  sdk->SDKInit(R"({"switchAccountType":"1","snid":""})");
  EXPECT_EQ(sdk->channelid(), "");
  // Setting an id directly hands it on to the callback, which is why "2002" is in the final list.
  // The two times it was cleared by a report added nothing.
  sdk->set_channelid("2002");
  sdk->SDKInit(R"({})");
  EXPECT_EQ(sdk->channelid(), "");
  // Neither the later "1" nor the missing key has switched the feature off again.
  EXPECT_TRUE(sdk->SwitchAccountEnable);
  EXPECT_EQ(handed, (std::vector<std::string>{"1001", "2002"}));
}

// Called directly, SDKInit throws; it is the message delivery that turns the error into a log
// entry. The stored id survives, unlike with "{}", which is a valid report and clears it.
TEST_F(PlatformComponentsTest, AReportThatIsNoJsonObjectStoresNothing) {
  auto go = MakeSdkObject();
  auto sdk = go->GetComponent<SDKHelper>();
  sdk->set_channelid("1001");
  for (const char* text : {"", "not json", "[1,2]", "\"2\""}) {
    EXPECT_THROW(sdk->SDKInit(text), std::runtime_error) << text;
  }
  EXPECT_FALSE(sdk->Success);
  EXPECT_EQ(sdk->channelid(), "1001");
}

// Instance() makes its object on first use and returns the same one afterwards, so the settings
// given to Init are seen by later callers.
TEST_F(PlatformComponentsTest, GiftCodesAndPushAreSceneSingletons) {
  auto cdkey = CDKeySDKImpl::Instance();
  ASSERT_TRUE(cdkey);
  EXPECT_TRUE(cdkey->isChina);
  cdkey->Init(false);
  EXPECT_FALSE(CDKeySDKImpl::Instance()->isChina);
  EXPECT_TRUE(CDKeySDKImpl::Instance() == cdkey);
  EXPECT_EQ(cdkey->name(), "(singleton) Korvane.CDKeySDKImpl");

  auto push = JPushSDKImpl::Instance();
  ASSERT_TRUE(push);
  push->Init(true);
  auto* client = dynamic_cast<JPushAndroid*>(&push->JPush());
  ASSERT_NE(client, nullptr);
  auto bridge = std::dynamic_pointer_cast<LocalJPushBridge>(client->Bridge());
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(bridge->initialised);
  EXPECT_TRUE(bridge->debugMode);
  // The push service is given the object's name as its receiver, so the generated singleton name
  // is part of the contract.
  EXPECT_EQ(bridge->receiverName, "(singleton) Korvane.JPushSDKImpl");
  EXPECT_EQ(bridge->maxNotifications, 5);
  // A second Init changes the debug mode on the existing bridge instead of building a new layer.
  push->Init(false);
  EXPECT_FALSE(bridge->debugMode);
  EXPECT_EQ(&push->JPush(), client) << "the layer is made once";
}

// Opening the protection stores the limits but doesn't start standby: the timer stays at 0 and the
// activity isn't asked to change the brightness.
TEST_F(PlatformComponentsTest, StandbyProtectionOnlyStoresItsSettings) {
  auto standby = GameObject::Create("Launcher")->AddComponent<StandbyProtection>();
  EXPECT_FALSE(standby->isVaild);
  EXPECT_EQ(standby->MaxStandbyTime, 15.0f);
  EXPECT_EQ(standby->protectFrame, 15);
  EXPECT_EQ(standby->protectBrightness, 0.2f);

  // The order is on or off, frame rate, brightness, then the waiting time; the three numbers
  // convert into one another silently, so a swap would compile.
  StandbyProtection::Instance()->OpenStandbyProtection(true, 10, 0.5f, 30.0f);
  EXPECT_TRUE(standby->isVaild);
  EXPECT_EQ(standby->protectFrame, 10);
  EXPECT_EQ(standby->protectBrightness, 0.5f);
  EXPECT_EQ(standby->MaxStandbyTime, 30.0f);
  EXPECT_FALSE(standby->bStandby);
  EXPECT_EQ(standby->mCurStandbyTime, 0.0f);
  EXPECT_TRUE(activity_->Calls().empty());
}

}  // namespace
}  // namespace Korvane::platform_test
