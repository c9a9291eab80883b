// The local activity: its answer table, from code and from the package's
// built-in resource, its interface thread and its failures.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/object/game_object.h"
#include "platform/platform_test_support.h"

namespace Korvane::platform_test {
namespace {

// The fixture adds only a message receiver. The activity, the temporary directory, the log capture
// and the frame stepping used below come from PlatformTest.
class ActivityTest : public PlatformTest {
 protected:
  // A receiver of every message the activity sends, in arrival order.
  struct Receiver : engine::Behaviour {
    ENGINE_TYPE(Receiver, "Test.ActivityReceiver")
    std::vector<std::string> got;

   protected:
    // Each arrival is stored as name, colon and payload, so a single vector proves both content
    // and order: "plain" sent under "Done" is kept as "Done:plain".
    void Awake() override {
      for (const char* m : {"SDKInit", "Done"})
        RegisterMessage(
            m, [this, m](const std::string& p) { got.push_back(std::string(m) + ":" + p); });
    }
  };
};

TEST_F(ActivityTest, ATableAnswersWithMessagesAfterItsFramesAndWithResults) {
  auto receiver = engine::GameObject::Create("KorvaneGameSDK")->AddComponent<Receiver>();
  activity_->SetAnswers(LocalPlatformActivity::ParseTable(R"({
    "Android_InitSdk": {"message": "SDKInit", "payload": {"snid": "7"}, "frames": 3},
    "Finish": {"message": "Done", "payload": "plain"},
    "getTextFromClipboard": {"result": "clip"},
    "checkReadAlbumPermission": {"result": true}
  })"));
  // The slower answer is requested first on purpose. "Finish" gives no "frames" and arrives after
  // one frame, while "Android_InitSdk" needs three, so arrival order is the reverse of call order.
  activity_->Call("Android_InitSdk");
  activity_->Call("Finish", {std::string("a"), 2, true});
  EXPECT_EQ(activity_->CallText("getTextFromClipboard"), "clip");
  EXPECT_TRUE(
      activity_->CallBool("checkReadAlbumPermission", {std::string("t"), std::string("m")}));
  // A method the table does not list is no error: the flag comes back false, and the call is still
  // recorded.
  EXPECT_FALSE(activity_->CallBool("checkMicrophonePermission"));
  EXPECT_EQ(activity_->CallText("unknown"), "");

  Frame();
  EXPECT_EQ(receiver->got, std::vector<std::string>{"Done:plain"});
  Frames(2);
  // One frame plus two make the three that "SDKInit" waits for. An object payload arrives as
  // compact JSON text, a string payload without quotes.
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"Done:plain", R"(SDKInit:{"snid":"7"})"}));

  // Two calls each of Call, CallText and CallBool make six, so methods without an answer count
  // too.
  ASSERT_EQ(activity_->Calls().size(), 6u);
  EXPECT_EQ(activity_->Calls()[1].method, "Finish");
  EXPECT_EQ(activity_->Calls()[1].args, (std::vector<ActivityArg>{std::string("a"), 2, true}));
  EXPECT_EQ(activity_->CallCount("Android_InitSdk"), 1);
}

TEST_F(ActivityTest, MalformedTablesAreRefusedNamingTheMethod) {
  struct Case {
    const char* json;
    const char* names;
  };
  // Each table breaks one rule: the root must be an object, an entry must be an object, "frames"
  // must be a whole number of at least 1, "result" cannot be a number and "message" must be text.
  for (const Case& c :
       {Case{"[]", "not a JSON object"}, Case{"not json", "not a JSON object"},
        Case{R"({"A": 1})", "'A'"}, Case{R"({"B": {"frames": 0}})", "'B'"},
        Case{R"({"C": {"frames": 1.5}})", "'C'"}, Case{R"({"D": {"result": 3}})", "'D'"},
        Case{R"({"E": {"message": 4}})", "'E'"}}) {
    try {
      LocalPlatformActivity::ParseTable(c.json);
      // Reaching this line means the table was accepted. The failure is recorded without leaving
      // the loop, so the remaining cases still run.
      ADD_FAILURE() << c.json;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

TEST_F(ActivityTest, ThePackagesTableInstallsTheLocalActivity) {
  PlatformActivity::Reset();
  EXPECT_FALSE(InstallPlatformActivityFromResources());
  EXPECT_FALSE(PlatformActivity::Current()) << "without a table there is no activity";

  dir_.Write("package/Resources/PlatformActivity",
             R"({"Login": {"message": "PlatformLogin", "payload": {}}})");
  EXPECT_TRUE(InstallPlatformActivityFromResources());
  auto local = std::dynamic_pointer_cast<LocalPlatformActivity>(PlatformActivity::Current());
  ASSERT_TRUE(local);
  local->Call("Login");
  EXPECT_EQ(local->CallCount("Login"), 1);

  // A malformed table does not leave the earlier activity in place: afterwards there is none, and
  // exactly one error is logged.
  dir_.Write("package/Resources/PlatformActivity", R"({"Login": 5})");
  EXPECT_FALSE(InstallPlatformActivityFromResources());
  EXPECT_FALSE(PlatformActivity::Current());
  EXPECT_EQ(capture_.Count(engine::LogType::Error,
                           "The platform activity's table \"PlatformActivity\" is malformed"),
            1);
}

TEST_F(ActivityTest, InterfaceTasksRunInOrderOffTheMainThread) {
  const auto main = std::this_thread::get_id();
  std::vector<int> order;
  // Starts true and is only ever and-ed, so one task on the main thread turns it false for good.
  bool elsewhere = true;
  for (int i = 0; i < 5; ++i)
    activity_->RunOnUiThread([&, i] {
      order.push_back(i);
      elsewhere = elsewhere && std::this_thread::get_id() != main;
    });
  // The tasks write to these locals without a lock, so the wait has to come before the reads below
  // and before the locals go out of scope.
  activity_->WaitForUiThread();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(activity_->UiTaskCount(), 5);
  EXPECT_EQ(activity_->GetWindowAttribute("screenBrightness"), -1.0f);
}

TEST_F(ActivityTest, AFailingMethodThrowsAfterItWasRecorded) {
  activity_->SetFailure("Pay", "store closed");
  // The call is recorded before the exception leaves, so the count is 1 although the method
  // failed.
  EXPECT_THROW(activity_->Call("Pay", {std::string("x")}), std::runtime_error);
  EXPECT_EQ(activity_->CallCount("Pay"), 1);
  activity_->SetFailure("Pay", "");
  EXPECT_NO_THROW(activity_->Call("Pay"));
}

}  // namespace
}  // namespace Korvane::platform_test
