// The platform facade, the channel SDK and both platforms' bridges driven by
// real scripts against the local activity: the answers arrive as messages to
// "KorvaneGameSDK" in a later frame, as the Java side sends them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/state.h"
#include "core/assembly_linker.h"
#include "engine/object/game_object.h"
#include "engine/runtime/object_message.h"
#include "platform/sdk/android_platform.h"
#include "platform/sdk/android_sdk.h"
#include "platform/bind.h"
#include "platform/sdk/ios_platform.h"
#include "platform/sdk/ios_sdk.h"
#include "platform/push/jpush_sdk_impl.h"
#include "platform/sdk/platform_helper.h"
#include "platform/platform_test_support.h"
#include "platform/sdk/sdk_helper.h"
#include "platform/telemetry/telmark_manager.h"
#include "testing/lua_state.h"

namespace Korvane::platform_test {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;

// A text that occurs nowhere else, so finding it in the log can only mean that the token was
// written there.
constexpr const char* kToken = "tok-SECRET-4711";

// Gives each test its own script state beside the local activity and the log capture of
// PlatformTest. Callbacks report through note(), and Seen() joins the notes with commas, so one
// comparison checks which callbacks ran, how often and in what order.
class BridgesTest : public PlatformTest {
 protected:
  BridgesTest() {
    // obj is the table half of the pairs the tests register; a callback can compare its self with
    // obj to prove that the table was handed back.
    state.Bind({&testing::BindEngineBases, &BindPlatform});
    Run(R"lua(
      calls = {}
      function note(text) calls[#calls + 1] = text end
      function seen() return table.concat(calls, ",") end
      obj = {}
    )lua");
  }

  // "KorvaneGameSDK" as the launch set-up builds it; `ios` puts the iOS
  // bridge and device services in place of the Android ones.
  Handle<GameObject> MakeSdkObject(bool ios = false) {
    auto go = GameObject::Create("KorvaneGameSDK");
    go->AddComponent<TelmarkManager>();
    auto helper = go->AddComponent<PlatformHelper>();
    auto sdk = go->AddComponent<SDKHelper>();
    if (ios) {
      go->AddComponent<IOSPlatform>();
      go->AddComponent<IOSSDK>();
      // Both types have to be set: the facade starts as "win", and calls are forwarded to a bridge
      // only when the type matches its platform.
      helper->type = sdk->sdkType = "ios";
    } else {
      go->AddComponent<AndroidPlatform>();
      go->AddComponent<AndroidSDK>();
      helper->type = sdk->sdkType = "android";
    }
    // P and S are read again on each build, so a test that destroys the object and makes another
    // doesn't go on using the old components.
    Run("P = Korvane.PlatformHelper.Instance; S = Korvane.SDKHelper.Instance");
    return go;
  }

  // A failed assert or any other script error leaves here as Lua::ScriptError, so the asserts
  // inside the scripts count as test checks.
  void Run(const std::string& code) { state.DoString(code, "=test"); }
  std::string Seen() { return state.Load("return seen()", "=test").Call<std::string>(); }
  // Delivers at once, without waiting for a frame, so a test can check the effect on the next
  // line. Answers set on the activity, in contrast, need Frame().
  void Send(const std::string& method, const std::string& text) {
    engine::DeliverObjectMessage("KorvaneGameSDK", method, text);
  }
  // Every log line of the run so far, one text.
  std::string AllLogs() const {
    std::string all;
    for (const auto& e : capture_.Entries()) all += e.message + "\n" + e.stack_trace + "\n";
    return all;
  }

  Lua::State state;
};

// Covers the whole way of a login: the script's request, the delayed answer, the stored identity,
// the callbacks and the log. The pair given to Login is used up by one answer, while the facade's
// pair stays registered.
TEST_F(BridgesTest, ALoginAnswerStoresTheIdentityAndCallsTheLastPairThenTheFacade) {
  auto go = MakeSdkObject();
  auto sdk = go->GetComponent<SDKHelper>();
  // Set beforehand because the first answer has no "mobID"; only an old value can show that a
  // missing key leaves the field alone.
  sdk->mobID = "old-mob";
  // The MAC address carries spaces, colons and capitals to exercise its clean-up, and "gameid"
  // holds a value that must not end up in the helper.
  const std::string answer =
      std::string(R"({"uid":"u1","token":")") + kToken +
      R"(","phoneModel":"P7","phoneManufacturer":"Acme","systemVersion":"13",)"
      R"("deviceId":"d9","macAddress":" 0A:1B:2C:3D:4E:5F ","expandMark":"x",)"
      R"("gameid":"999","channelid":"c"})";
  // The last argument is the delay in frames, which leaves one frame in which nothing may have
  // been called yet.
  activity_->SetMessageAnswer("Login", "PlatformLogin", answer, 2);
  Run(R"lua(
    S:Login(obj, function(self) note("first") end)
    S:Login(obj, function(self) note("second " .. tostring(self == obj)) end)
    P:SetLuaCallBackFuns(obj, function(self) note("facade " .. tostring(self == obj)) end)
  )lua");
  EXPECT_EQ(activity_->CallCount("Login"), 2);
  Frame();
  EXPECT_EQ(Seen(), "") << "the answer comes two frames later";
  Frames(3);
  // Two Login calls bring two answers. The second call replaced the first pair, so "first" is
  // never noted; answer one runs the second pair and then the facade, and answer two finds no pair
  // left and runs the facade alone.
  EXPECT_EQ(Seen(), "second true,facade true,facade true")
      << "each answer runs the facade, the pair only once";

  EXPECT_EQ(sdk->uid, "u1");
  EXPECT_EQ(sdk->token, kToken);
  // " 0A:1B:2C:3D:4E:5F " loses its outer spaces and its colons and is put in lower case.
  EXPECT_EQ(sdk->macAdress, "0a1b2c3d4e5f");
  EXPECT_EQ(sdk->deviceId, "d9");
  EXPECT_EQ(sdk->phoneManufacturer, "Acme");
  EXPECT_EQ(sdk->mobID, "old-mob") << "a login without mobID keeps the old one";
  EXPECT_EQ(sdk->expandMark, "x");
  EXPECT_EQ(sdk->gameid, SDKBase::DefaultGameId) << "the message's game id is not used";
  EXPECT_EQ(state.Load("return S.token", "=t").Call<std::string>(), kToken);

  // The configured game id, and a MAC address that is absent.
  WriteConfig(R"({"ChannelGameId":"4242"})");
  // This message has neither "token" nor "macAddress", and both fields become empty rather than
  // keeping the first login's values. Only mobID has the rule of surviving a missing key.
  Send("PlatformLogin", R"({"uid":"u2","mobID":"m2"})");
  EXPECT_EQ(sdk->gameid, "4242");
  EXPECT_EQ(sdk->mobID, "m2");
  EXPECT_EQ(sdk->macAdress, "");
  EXPECT_EQ(sdk->token, "");

  const std::string logs = AllLogs();
  // The search covers messages and stack traces alike. The two checks after it make sure the
  // message was logged with the token left out, not simply dropped.
  EXPECT_EQ(logs.find(kToken), std::string::npos) << logs;
  EXPECT_NE(logs.find("PlatformLogin:"), std::string::npos);
  EXPECT_NE(logs.find(R"("uid":"u1")"), std::string::npos) << "the rest of the message is logged";
  EXPECT_NE(logs.find("================回掉lua的登录成功"), std::string::npos);
}

// A bad text must be rejected before anything is stored or called. "[1]" and "\"x\"" are valid
// JSON, so parsing alone isn't enough: the top level has to be an object.
TEST_F(BridgesTest, TextsThatAreNoJsonObjectStoreAndCallNothing) {
  auto go = MakeSdkObject();
  auto sdk = go->GetComponent<SDKHelper>();
  sdk->uid = "kept";
  Run(R"lua(
    S:Login(obj, function(self) note("login") end)
    P:SetLuaCallBackFuns(obj, function(self) note("facade") end)
    P:SetPayLuaCallBackFuns(obj, function(self, t) note("pay " .. t) end)
  )lua");
  for (const char* method : {"PlatformLogin", "SDKInit", "PaySuccess"}) {
    for (const char* text : {"", "not json", "[1]", "\"x\""}) {
      // Cleared for each text, so the count of one below belongs to this message alone.
      capture_.Clear();
      Send(method, text);
      // The error is logged under the method's name and doesn't escape from Send, so one bad
      // message can't stop the delivery of later ones.
      EXPECT_EQ(capture_.Count(LogType::Exception, method), 1) << method << " " << text;
    }
  }
  EXPECT_EQ(sdk->uid, "kept");
  EXPECT_FALSE(sdk->Success);
  EXPECT_EQ(Seen(), "");

  // The pay pair has outlived the rejected messages and still gets the "payType" of a proper one.
  Send("PaySuccess", R"({"payType":"card"})");
  EXPECT_EQ(Seen(), "pay card");
}

// A pair needs both halves. The first two lack the table and the third lacks the function;
// LoginLuaCallBack then asks for the login pair directly, without a message.
TEST_F(BridgesTest, APairSetWithoutATableIsNeverCalled) {
  auto go = MakeSdkObject();
  Run(R"lua(
    P:SetLuaCallBackFuns(nil, function() note("login") end)
    P:SetLogoutLuaCallBackFuns(nil, function() note("logout") end)
    P:SetVerificationFailLuaCallBackFuns(obj, nil)
    P:LoginLuaCallBack()
  )lua");
  Send("Logout", "");
  Send("VerificationFail", "r");
  EXPECT_EQ(Seen(), "");
  // This is the start of the line logged when a login callback runs, so its absence shows that the
  // incomplete pair was skipped before the call.
  EXPECT_FALSE(capture_.Contains("================回掉lua"));
}

// The callback's argument comes from which message arrived, not from its text: "ok" becomes
// "success" and "cancelled" becomes "fail". The text of a failure goes to the log only.
TEST_F(BridgesTest, SharesCallTheLatestPairWithTheOutcome) {
  auto go = MakeSdkObject();
  activity_->SetMessageAnswer("PlatformShareText", "ShareSuccess", "ok");
  activity_->SetMessageAnswer("PlatformShareUrl", "ShareFail", "cancelled");
  Run(R"lua(
    S:ShareText("hello", obj, function(self, r) note("one " .. r) end)
  )lua");
  // The first answer has to be delivered before the second share registers its own pair, or the
  // first callback would be replaced unheard.
  Frame();
  Run(R"lua(
    S:ShareUrl("http://x", obj, function(self, r) note("two " .. r) end)
  )lua");
  Frame();
  EXPECT_EQ(Seen(), "one success,two fail");
  EXPECT_EQ(std::get<std::string>(activity_->LastArgs("PlatformShareUrl").at(0)), "http://x");
  EXPECT_TRUE(capture_.Contains("分享失败:cancelled"));
}

// Checks the activity's method names, which often differ from the script's: OpenUserCenter calls
// "PlatformAccountCenter", and the purchase tip calls "ShowOrderErrorTip". Renaming one on the C++
// side alone would break the link to the activity.
TEST_F(BridgesTest, TheAndroidBridgeCallsTheActivityByName) {
  auto go = MakeSdkObject();
  activity_->SetTextAnswer("GetAndroidDeviceTokenId", "push-1");
  activity_->SetFlagAnswer("checkMicrophonePermission", true);
  // The album permission has no answer set and so reads false on Android. Once sdkType is "win",
  // both permission checks return true without asking the activity, and Pay is dropped.
  Run(R"lua(
    S:OpenUserCenter()
    S:Pay("order")
    S:RecordPointRepeat("ev")
    S:OpenActivityDetails("a7", "30", "2")
    S:PlatformShowPurchaseFailedTipView()
    assert(S:CheckMicrophonePermission("t", "m") == true)
    assert(S:CheckReadAlbumPermission("t", "m") == false)
    assert(S:GetAndroidDeviceTokenId() == "push-1")
    S.sdkType = "win"
    assert(S:CheckMicrophonePermission("t", "m") == true)
    assert(S:CheckReadAlbumPermission("t", "m") == true)
    S:Pay("ignored")
  )lua");
  std::vector<std::string> methods;
  for (const auto& c : activity_->Calls()) methods.push_back(c.method);
  // The exact list also proves that the calls made as "win" added nothing after
  // "GetAndroidDeviceTokenId".
  EXPECT_EQ(methods, (std::vector<std::string>{
                         "PlatformAccountCenter", "Pay", "RecordPointRepeat", "OpenActivityDetails",
                         "ShowOrderErrorTip", "checkMicrophonePermission",
                         "checkReadAlbumPermission", "GetAndroidDeviceTokenId"}));
  EXPECT_EQ(activity_->LastArgs("OpenActivityDetails").size(), 3u);
  EXPECT_TRUE(capture_.Contains("OpenActivityDetails id:a7"));
  EXPECT_TRUE(capture_.Contains("这是androidSDK.javaObject.Call:push-1"));

  // An activity call that fails reaches the script as an error.
  activity_->SetFailure("Pay", "no store");
  // Back to Android first, since with "win" the call would never reach the failing activity.
  Run("S.sdkType = 'android'");
  EXPECT_THROW(Run("S:Pay('x')"), Lua::ScriptError);
}

// The brightness reads -1, the system setting, until something is written.
TEST_F(BridgesTest, AndroidBrightnessIsWrittenOnTheInterfaceThread) {
  auto go = MakeSdkObject();
  auto bridge = go->GetComponent<AndroidSDK>();
  EXPECT_EQ(bridge->GetApplicationBrightness(), -1.0f);
  Run("Korvane.AndroidSDK.Instance:SetApplicationBrightness(0.75)");
  // The write is a task on another thread; reading before it has finished could still give the old
  // value.
  activity_->WaitForUiThread();
  EXPECT_EQ(activity_->UiTaskCount(), 1);
  EXPECT_FLOAT_EQ(bridge->GetApplicationBrightness(), 0.75f);
}

// QuickLogin, PreLogin and SDKBind have no answers of their own: each leaves its pair for the next
// "PlatformLogin". A pair left over from an earlier step would show up as an extra note.
TEST_F(BridgesTest, OnIosTheLoginVariantsRegisterThePairOfTheNextLogin) {
  auto go = MakeSdkObject(/*ios=*/true);
  Run(R"lua(
    S:QuickLogin(obj, function(self) note("quick") end)
  )lua");
  Send("PlatformLogin", R"({"uid":"1"})");
  Run(R"lua(
    S:PreLogin("m", "e", obj, function(self) note("pre") end)
  )lua");
  Send("PlatformLogin", R"({"uid":"2"})");
  Run(R"lua(
    S:SDKBind("p", obj, function(self) note("bind") end)
  )lua");
  Send("PlatformLogin", R"({"uid":"3"})");
  EXPECT_EQ(Seen(), "quick,pre,bind");
  EXPECT_TRUE(activity_->Calls().empty()) << "the iOS bridge makes no platform calls";
  EXPECT_EQ(
      state.Load("return Korvane.IOSSDK.Instance:GetApplicationBrightness()", "=t").Call<double>(),
      0.5);
  Run("S:InitSDK()");
  EXPECT_TRUE(capture_.Contains("现在pavrel初始化sdk：ios平台"));
}

// Follows the message from the device to the assembly link, where the panel request is caught by a
// listener instead of a real interface.
TEST_F(BridgesTest, NotReachableOnIosOpensTheOkPanel) {
  auto go = MakeSdkObject(/*ios=*/true);
  std::vector<AssemblyLinker::Params> opened;
  const auto listener = AssemblyLinker::AssemblyMessage(
      SinkKey{1, 2}, [&opened](AssemblyLinker::MessageDefine id, AssemblyLinker::Params& p) {
        // Other messages may pass through the same listener, so only OpenUI is kept.
        if (id == AssemblyLinker::MessageDefine::OpenUI) opened.push_back(p);
      });
  AssemblyLinker::AddListener(listener);
  Send("NotReachable", "");
  // The listener refers to the local vector, so it is removed before the test goes on and can't be
  // called after the vector is gone.
  AssemblyLinker::RemoveAllListeners();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(AssemblyLinker::GetNumber(opened[0], "PanelId"), 2);
  EXPECT_EQ(*AssemblyLinker::GetText(opened[0], "content"), "NO_NET");
  EXPECT_EQ(*AssemblyLinker::GetText(opened[0], "ok"), "RETRY");
  const auto* ok = AssemblyLinker::GetCallback(opened[0], "okCallBack");
  // Calling the callback stands for pressing the button; the log line below shows that it leads
  // into the iOS initialisation.
  ASSERT_NE(ok, nullptr);
  (*ok)();
  EXPECT_TRUE(capture_.Contains("现在进入了pavrel初始化sdk：ios平台"));
}

// Runs the same four messages against each bridge. Logout ignores its text, while the failed
// verification and the activity details hand theirs to the callback.
TEST_F(BridgesTest, OutcomeMessagesCallTheirPairsOnBothPlatforms) {
  for (bool ios : {false, true}) {
    auto go = MakeSdkObject(ios);
    Run(R"lua(
      calls = {}
      P:SetLogoutLuaCallBackFuns(obj, function(self) note("logout") end)
      P:SetVerificationSuccessLuaCallBackFuns(obj, function(self) note("verified") end)
      P:SetVerificationFailLuaCallBackFuns(obj, function(self, r) note("failed " .. r) end)
      P:SetOpenActivityDetailsCallBackFuns(obj, function(self, c) note("details " .. c) end)
    )lua");
    Send("Logout", "whatever");
    Send("VerificationSuccess", "");
    Send("VerificationFail", "timeout");
    Send("OpenActivityDetailsCallback", "3");
    EXPECT_EQ(Seen(), "logout,verified,failed timeout,details 3") << ios;
    EXPECT_TRUE(capture_.Contains(ios ? "返回ios的VerificationFail ：timeout"
                                      : "返回安卓的VerificationFail ：timeout"));
    // Messages find their receiver by object name, so the first object must be gone before the
    // next round makes another with the same name.
    engine::Object::DestroyImmediate(go);
  }
}

// The facade's type decides where a keyed pair is stored: with "win" in the facade's own luaOT,
// with "android" in that of AndroidPlatform. A pair added under one type isn't looked for in the
// other table.
TEST_F(BridgesTest, KeyedCallsFollowTheFacadesType) {
  auto go = MakeSdkObject();
  auto helper = go->GetComponent<PlatformHelper>();
  auto android = go->GetComponent<AndroidPlatform>();
  activity_->SetTextAnswer("getTextFromClipboard", "copied");

  // A keyed pair isn't used up by a call, so "1" and "2" both arrive.
  Run(R"lua(
    P.type = "win"
    P:AddCall("k", obj, function(self, v) note("win " .. tostring(v)) end)
    P:Call("k", "1")
    P:Call("k", "2")
  )lua");
  // Without a value the callback gets nil, noted as "win nil".
  helper->Call("k");
  // The activity would answer "copied", but with "win" it isn't asked and the text is empty. After
  // RemoveCall the call with "3" finds no pair and is silently dropped.
  Run(R"lua(
    assert(P:GetTextFromClipboard() == "")
    P:CopyTextToClipboard("nothing")
    P:RemoveCall("k")
    P:Call("k", "3")
  )lua");
  EXPECT_EQ(Seen(), "win 1,win 2,win nil");
  EXPECT_EQ(helper->luaOT.Count(), 0u);
  EXPECT_EQ(activity_->CallCount("copyTextToClipboard"), 0);

  // With "android" the key doubles as the message name: a "ViewChange" message runs the pair added
  // under "ViewChange".
  Run(R"lua(
    calls = {}
    P.type = "android"
    P:AddCall("ViewChange", obj, function(self, v) note("view " .. v) end)
    P:AddCall("ExitCallPavrel", obj, function(self, v) note("exit " .. v) end)
    assert(P:GetTextFromClipboard() == "copied")
    P:CopyTextToClipboard("abc")
    P:PlatformExitGame()
  )lua");
  EXPECT_TRUE(android->luaOT.Contains("ViewChange"));
  EXPECT_EQ(helper->luaOT.Count(), 0u);
  EXPECT_EQ(std::get<std::string>(activity_->LastArgs("copyTextToClipboard").at(0)), "abc");
  EXPECT_EQ(activity_->CallCount("showExitInfo"), 1);
  Send("ViewChange", "portrait");
  Send("ExitCallPavrel", "yes");
  EXPECT_EQ(Seen(), "view portrait,exit yes");
  EXPECT_TRUE(capture_.Contains("TelmarkManager====Sending event with name: mobile.stop"))
      << "the exit sends the telemetry stop first";
  EXPECT_TRUE(capture_.Contains("请求退出游戏"));
}

// No script has registered for the exit here, so the telemetry stop can't depend on a callback
// being present. The count of one also rules out a double send.
TEST_F(BridgesTest, TheExitStopIsSentWithoutAPairToo) {
  auto go = MakeSdkObject();
  Send("ExitCallPavrel", "");
  EXPECT_EQ(capture_.Count(LogType::Log, "TelmarkManager====Sending event with name: mobile.stop"),
            1);
}

// Covers the stored token and what may replace it.
TEST_F(BridgesTest, PushTokensOnAndroid) {
  auto go = MakeSdkObject();
  auto android = go->GetComponent<AndroidPlatform>();
  Send("SetAndroidDeviceTokenId", "first");
  Send("SetAndroidDeviceTokenId", "second");
  const auto entries = capture_.Entries();
  std::vector<std::string> lines;
  for (const auto& e : entries)
    if (e.message.rfind("SetAndroidDeviceTokenId这是android PlotForm:", 0) == 0)
      lines.push_back(e.message);
  // The line logs the token held before the message: empty at first, then "first". "second" is
  // therefore stored but not logged.
  EXPECT_EQ(lines, (std::vector<std::string>{"SetAndroidDeviceTokenId这是android PlotForm:",
                                             "SetAndroidDeviceTokenId这是android PlotForm:first"}));
  EXPECT_EQ(android->deviceTokenId, "second");
  // The push service's registration id replaces it.
  const std::string id = JPushSDKImpl::Instance()->JPush().GetRegistrationId();
  // Asking for the token isn't a plain read: it fetches the registration id, stores it over
  // "second" and returns it.
  EXPECT_EQ(state.Load("return P:GetAndroidDeviceTokenId()", "=t").Call<std::string>(), id);
  EXPECT_EQ(android->deviceTokenId, id);
  Send("SensorChanged", "shake");
  EXPECT_TRUE(capture_.Contains("摇一摇:shake"));
  capture_.Clear();
  Send("huaweiNavigationBarViewChange", "x");
  // A message without a handler logs a warning, so a count of zero shows that one exists.
  EXPECT_EQ(capture_.Count(LogType::Warning), 0) << "handled, and nothing done";
}

// With no token yet, GetIosDeviceToken calls the pair straight away with a nil value, and the
// script reads P.iosDeviceToken for the text. Hence "token nil " ends in a space: the token after
// it is empty.
TEST_F(BridgesTest, IosDeviceMessagesReachTheFacade) {
  auto go = MakeSdkObject(/*ios=*/true);
  auto helper = go->GetComponent<PlatformHelper>();
  Run(R"lua(
    P:GetIosDeviceToken(obj, function(self, v) note("token " .. tostring(v) .. " " .. P.iosDeviceToken) end)
    P:GetIosDeviceToken(obj, function(self, v) note("again '" .. P.iosDeviceToken .. "'") end)
  )lua");
  EXPECT_EQ(Seen(), "token nil ,again ''")
      << "without an iOS token the pair hears empty text, once";
  Run(R"lua(
    calls = {}
    P:GetIosDeviceToken(obj, function(self) note("got " .. P.iosDeviceToken) end)
  )lua");
  EXPECT_EQ(Seen(), "got ");
  Send("IosPushDeviceToken", "apns-9");
  EXPECT_EQ(helper->iosDeviceToken, "apns-9");
  EXPECT_TRUE(capture_.Contains("IosPushDeviceToken.deviceToken:apns-9"));
  EXPECT_TRUE(capture_.Contains("SetIosDeviceToken--------------------apns-9"));

  EXPECT_EQ(helper->isPushOpenApp, 0);
  Send("IosPushOpenApp", "");
  EXPECT_EQ(helper->isPushOpenApp, 1);
  EXPECT_TRUE(capture_.Contains("pavrel====>>IosPushOpenApp====>>设置参数:isPushOpenApp=1"));
}

// Two ways for a message to be lost: the object exists but none of its components handles the
// name, or there is no such object. Both give a warning and no exception.
TEST_F(BridgesTest, MessagesWithoutAHandlerAreDroppedWithAWarning) {
  auto go = MakeSdkObject();
  Send("NoSuchMessage", "x");
  EXPECT_EQ(capture_.Count(LogType::Warning, "NoSuchMessage has no receiver on 'KorvaneGameSDK'"),
            1);
  engine::Object::DestroyImmediate(go);
  engine::PostObjectMessage("KorvaneGameSDK", "PlatformLogin", "{}");
  // PostObjectMessage only queues, so the missing object is noticed when the frame delivers.
  Frame();
  EXPECT_EQ(capture_.Count(LogType::Warning, "there is no object named 'KorvaneGameSDK'"), 1);
  EXPECT_EQ(capture_.Count(LogType::Exception), 0);
}

// Script references held by C++ keep their tables and functions alive, so each place that stores
// one must give it up when its component is destroyed.
TEST_F(BridgesTest, DestroyingTheObjectReleasesEveryHeldPair) {
  auto go = MakeSdkObject();
  // Taken after the set-up, so references made while building the object and reading P and S are
  // part of the baseline.
  const long before = state.registry().Core()->live_refs.load();
  // Fills five separate holders: the facade's login pair, its keyed table while the type is still
  // "win", the keyed table of AndroidPlatform, the pair of SDKHelper, and mFacade. No frame runs,
  // so the login pair isn't used up by an answer.
  Run(R"lua(
    P:SetLuaCallBackFuns(obj, function() end)
    P:AddCall("x", obj, function() end)
    P.type = "android"
    P:AddCall("ViewChange", obj, function() end)
    S:Login(obj, function() end)
    P.mFacade = { facade = true }
    assert(P.mFacade.facade == true)
  )lua");
  // Without this check the test would also pass if nothing had been held at all.
  EXPECT_GT(state.registry().Core()->live_refs.load(), before);
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(state.registry().Core()->live_refs.load(), before);
}

}  // namespace
}  // namespace Korvane::platform_test
