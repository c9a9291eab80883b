// The download step on a build with hot update: it starts the hot update in
// the launcher's mode and relays the hot update's record points while it
// runs, and only then.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "launch/launcher_test_support.h"
#include "testing/tcp_server.h"
#include "testing/wait.h"
#include "update/hot_update/version_control.h"

namespace Korvane::testing {
namespace {

constexpr std::string_view kReported = "=========000000打点数据========";

TEST_F(LaunchTest, TheDownloadStepRunsTheHotUpdateAndRelaysItsRecordPointsOnlyWhileItRuns) {
  ASSERT_NO_FATAL_FAILURE(MakePackage(
      {}, R"({"SDKType":"local","GroupId":"1","ChannelId":"demo","HotUpdate":"true","HotUpdateURL":")" + DeadUrl() +
              R"(","RecodePointURL":""})"));
  auto launcher = Launcher::Instance();
  launcher->Init();
  ASSERT_NE(launcher->CurrentStep(), nullptr);
  ASSERT_EQ(launcher->CurrentStep()->StepName(), "下载资源");
  auto vc = Package::Runtime::VersionControl::Instance();
  EXPECT_EQ(vc->CurrentRunType(), Package::Runtime::VersionControl::ERunType::Launcher);
  EXPECT_EQ(Count(std::string(kReported) + "Game_Check_Update"), 1);

  // The failed query ends in the hot update's own retry-or-quit dialog; the
  // step keeps waiting.
  const auto confirm_open = [] { return static_cast<bool>(UiManager::Instance().GetUI(UIDefine::eConfirmPanel)); };
  if (!confirm_open()) WaitUntil(confirm_open, std::chrono::seconds(10), [this] { Frames(1); });
  EXPECT_TRUE(UiManager::Instance().GetUI(UIDefine::eConfirmPanel));
  ASSERT_NE(launcher->CurrentStep(), nullptr);
  EXPECT_EQ(launcher->CurrentStep()->StepName(), "下载资源");
  EXPECT_EQ(Lines("VantorStart: demo start script running"), 0);

  AssemblyLinker::Params point{{"param", std::string("Test_Point")}};
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::RecordPoint, point);
  EXPECT_EQ(Count(std::string(kReported) + "Test_Point"), 1);

  // Reset (as a reboot does): the hot update is idle and nothing is relayed.
  launcher->CurrentStep()->ResetStep();
  EXPECT_EQ(vc->CurrentRunType(), Package::Runtime::VersionControl::ERunType::None);
  AssemblyLinker::Params later{{"param", std::string("Later_Point")}};
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::RecordPoint, later);
  EXPECT_EQ(Count(std::string(kReported) + "Later_Point"), 0);
}

}  // namespace
}  // namespace Korvane::testing
