// The launcher on the packed demo content in a real engine loop: the order of
// the steps, reboots, the network and SDK waits, the obsolete-bundle
// deletion, the scripts' restart and the engine-log hook.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/graphics/graphics.h"
#include "engine/graphics/post_processing.h"
#include "engine/runtime/player_prefs.h"
#include "launch/launch_agent.h"
#include "launch/launcher_test_support.h"
#include "launch/steps/init_environment.h"
#include "platform/sdk/platform_helper.h"

namespace Korvane::testing {
namespace {

using Core::Launch::Runtime::AutoAnswer;
using Core::Launch::Runtime::LauncherOperation;
using Core::Launch::Runtime::LauncherStep;
using Core::Launch::Runtime::UIDefine;
using Core::Launch::Runtime::UiManager;

// Names in entry order, so the position is the step's index: "下载资源" stands at 5, the slot the
// reboot test replaces. The third name has the dotted form that the default StepName builds from
// the type.
const std::vector<std::string> kEightSteps = {"初始化游戏环境", "打开UI", "Korvane.Core.Launch.Runtime.DeleteObsoleteAsset",
                                              "检查网络环境", "初始化SDK", "下载资源", "预热着色器", "启动游戏"};

// Looked up with Lines, which compares the beginning of an entry. The script host logs whole
// scripts too, and a search inside entries could also find this text in a script's source.
constexpr std::string_view kStartScriptLine = "VantorStart: demo start script running";

TEST_F(LaunchTest, RunsTheEightStepsInOrderAndStartsTheScripts) {
  // An ASSERT inside MakePackage only leaves MakePackage itself. The wrapper ends the test as
  // well, so that no launch runs on a half-made package.
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  auto launcher = Launcher::Instance();
  ASSERT_EQ(launcher->Steps().size(), 8u);
  launcher->Init();
  Frames(3);

  EXPECT_EQ(EnteredSteps(), kEightSteps);
  EXPECT_EQ(launcher->CurrentStep(), nullptr);
  // The streamed reason is evaluated only when the expectation fails, which is when there is a
  // reason to dereference.
  EXPECT_FALSE(launcher->FailureReason()) << *launcher->FailureReason();
  EXPECT_EQ(Lines(kStartScriptLine), 1);
  EXPECT_TRUE(GameApp::Instance());
  // First keeps its answer for the running process, although the stored key already reads "NO".
  // The key takes effect for the next launch.
  EXPECT_TRUE(launcher->First());
  EXPECT_EQ(engine::PlayerPrefs::GetString("FIRST_LAUNCH_KEY"), "NO");

  // What the environment step set up.
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  const auto http = engine::ServicePointManager::Get();
  EXPECT_EQ(http.defaultConnectionLimit, 100);
  EXPECT_FALSE(http.checkCertificateRevocationList);
  EXPECT_FALSE(http.useNagleAlgorithm);
  EXPECT_FALSE(http.expect100Continue);
  EXPECT_TRUE(engine::Application::runInBackground());
  EXPECT_TRUE(engine::GameObject::Find("KorvaneGameSDK"));
  EXPECT_EQ(PlatformHelper::Instance()->type, "android");
  EXPECT_FALSE(PlatformHelper::Instance()->Channel);
  EXPECT_EQ(Count("Platform : android ------ Channel : False"), 1);
  EXPECT_TRUE(UiManager::Instance().GetUI(UIDefine::eLaunchPanel));

  // The environment step's lines come in the order of its parts.
  const std::vector<std::string> order = {"Init Settings", "Init Loader", "推荐质量等级 : ", "Init LauncherMultiLanguage",
                                          "Init UIRoot", "Init SDK Environment", "当前质量预设等级为 : "};
  std::vector<std::size_t> at;
  const auto entries = log.Entries();
  for (const auto& text : order) {
    // Takes the first entry that begins with the text. No text in the list is the beginning of
    // another, so two of them cannot match the same entry, and sorted positions mean a strict
    // order.
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const engine::LogEntry& e) { return e.message.rfind(text, 0) == 0; });
    ASSERT_NE(it, entries.end()) << text;
    at.push_back(static_cast<std::size_t>(it - entries.begin()));
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
}

// The logout flag is set before the first agent exists and lifted before the second one is made.
// The exact list of eight names also shows that the first agent did not start a run of its own
// later, since that would add more names.
TEST_F(LaunchTest, TheFirstScenesAgentStartsTheLauncherUnlessScriptsAreLoggingOut) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  Launcher::Instance()->set_GameLogoutState(true);
  engine::GameObject::Create("LaunchAgent")->AddComponent<Core::Launch::Runtime::LaunchAgent>();
  Frames(2);
  EXPECT_TRUE(EnteredSteps().empty());

  Launcher::Instance()->set_GameLogoutState(false);
  engine::GameObject::Create("LaunchAgent")->AddComponent<Core::Launch::Runtime::LaunchAgent>();
  Frames(2);
  EXPECT_EQ(EnteredSteps(), kEightSteps);
}

TEST_F(LaunchTest, TheSecondLaunchOfAnInstallationIsNotTheFirst) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  // The key has to be stored before Init, because First is asked right after Init without a frame
  // in between.
  engine::PlayerPrefs::SetString("FIRST_LAUNCH_KEY", "NO");
  auto launcher = Launcher::Instance();
  launcher->Init();
  EXPECT_FALSE(launcher->First());
}

TEST_F(LaunchTest, TheEnvironmentStepLogsEveryDevicePropertyAndFormatInWholeEntries) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  Launcher::Instance()->Init();
  const std::string hyphens(62, '-');
  std::string entries;
  bool inside = false;
  for (const auto& e : log.Entries()) {
    // The device block lies between two lines of 62 hyphens: the first switches collecting on, the
    // second ends the loop. Entries before the block are skipped.
    if (e.message == hyphens) {
      if (inside) break;
      inside = true;
      continue;
    }
    if (!inside) continue;
    // Must hold before back() is called, which is undefined on an empty string.
    ASSERT_FALSE(e.message.empty());
    EXPECT_EQ(e.message.back(), '\n') << "a message holds whole entries";
    entries += e.message;
  }
  ASSERT_FALSE(entries.empty());
  entries.insert(0, "\n");  // every entry then starts after a line feed
  for (const char* name :
       {"dataPath", "persistentDataPath", "streamingAssetsPath", "temporaryCachePath", "StreamingPath", "DataPath",
        "copyTextureSupport", "deviceModel", "deviceName", "deviceType", "deviceUniqueIdentifier", "graphicsDeviceID",
        "graphicsDeviceName", "graphicsDeviceType", "graphicsDeviceVendor", "graphicsDeviceVendorID",
        "graphicsDeviceVersion", "graphicsMemorySize", "graphicsMultiThreaded", "graphicsShaderLevel",
        "graphicsUVStartsAtTop", "maxCubemapSize", "maxTextureSize", "npotSupport", "operatingSystem",
        "operatingSystemFamily", "processorCount", "processorFrequency", "processorType",
        "supportedRenderTargetCount", "supports2DArrayTextures", "supports3DRenderTextures", "supports3DTextures",
        "supportsAccelerometer", "supportsAsyncCompute", "supportsAudio", "supportsComputeShaders",
        "supportsCubemapArrayTextures", "supportsGPUFence", "supportsGyroscope", "supportsImageEffects",
        "supportsInstancing", "supportsLocationService", "supportsMotionVectors", "supportsMultisampledTextures",
        "supportsRawShadowDepthSampling", "supportsRenderToCubemap", "supportsShadows", "supportsSparseTextures",
        "supportsTextureWrapMirrorOnce", "supportsVibration", "systemMemorySize", "usesReversedZBuffer"}) {
    // The leading line feed ties the name to the start of an entry. Without it "DataPath : " would
    // also be found inside "persistentDataPath : ", and a missing entry would go unnoticed.
    EXPECT_NE(entries.find(std::string("\n") + name + " : "), std::string::npos) << name;
  }
  for (const char* entry : {"SupportsBlendingOnRenderTextureFormat(ARGB32) : True\n",
                            "SupportsBlendingOnRenderTextureFormat(ARGBFloat) : False\n",
                            "SupportsRenderTextureFormat(ARGBFloat) : True\n", "SupportsRenderTextureFormat(R16) : True\n",
                            "SupportsTextureFormat(RGBA32) : True\n", "SupportsTextureFormat(DXT1) : False\n",
                            "SupportsTextureFormat(R8) : True\n"}) {
    EXPECT_NE(entries.find(entry), std::string::npos) << entry;
  }
  EXPECT_EQ(entries.find("PVRTC_2BPP_RGB"), std::string::npos) << "obsolete formats are left out";
  // Every render-texture format twice, every current texture format once.
  std::size_t formats = 0;
  // The search is case-sensitive, so properties such as "supportsAudio" are not counted, and the
  // line feed check leaves out matches in the middle of an entry. A render-texture format counts
  // twice because it has a SupportsRenderTextureFormat and a SupportsBlendingOnRenderTextureFormat
  // entry.
  for (std::size_t at = entries.find("Supports"); at != std::string::npos; at = entries.find("Supports", at + 1)) {
    if (entries.compare(at, 8, "Supports") == 0 && at > 0 && entries[at - 1] == '\n') ++formats;
  }
  EXPECT_EQ(formats, 2 * engine::AllRenderTextureFormats().size() + engine::AllTextureFormats().size() - 2);
}

TEST_F(LaunchTest, ARebootFromTheDownloadStepResetsStepsSixToOneAndStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  auto launcher = Launcher::Instance();
  auto wrapper = std::make_unique<RebootOnce>();
  // The launcher owns the wrapper after the move, so the plain pointer is taken first and serves
  // only to read what the wrapper recorded. Wrap must come before Init, because the wrapper's name
  // and UI calls go straight to the inner step.
  RebootOnce* reboot = wrapper.get();
  auto original = launcher->ReplaceStep(5, std::move(wrapper));
  ASSERT_TRUE(original);
  reboot->Wrap(std::move(original));

  // Init gets as far as the wrapper without a single frame. There it stays, because the wrapper's
  // first Init answers UpdateProgressUI instead of NextStep.
  launcher->Init();
  ASSERT_NE(launcher->CurrentStep(), nullptr);
  EXPECT_EQ(launcher->CurrentStep()->StepName(), "下载资源");
  EXPECT_TRUE(launcher->ProgressUI());
  // What a camera's post-processing made meanwhile.
  auto copy = engine::PostProcessRuntime::CopyMaterial();
  ASSERT_TRUE(engine::PostProcessRuntime::HasCachedResources());

  // Drops the lines of the first pass, so that the step names and counts below belong to the reset
  // and the restart alone.
  log.Clear();
  Frames(1);  // the step asks for the reboot
  EXPECT_FALSE(engine::PostProcessRuntime::HasCachedResources()) << "resetting step 1 released them";
  EXPECT_FALSE(copy);
  EXPECT_EQ(reboot->resets, 1);
  EXPECT_TRUE(reboot->blackShownAtReset);
  EXPECT_FALSE(reboot->progressShownAtReset);
  EXPECT_EQ(launcher->CurrentStep(), nullptr);
  // Resetting step 1 closed every launcher panel.
  EXPECT_TRUE(UiManager::Instance().Panels().empty());

  std::vector<std::string> resets;
  const std::string marker = "------------开始重置步骤 : ";
  for (const auto& e : log.Entries()) {
    if (e.message.rfind(marker, 0) == 0) {
      const std::string rest = e.message.substr(marker.size());
      // Keeps the name in front of the first ", ". If there is no comma, find returns npos and
      // substr keeps the whole rest.
      resets.push_back(rest.substr(0, rest.find(", ")));
    }
  }
  // The resets run backwards from the rebooting step at index 5 down to index 1. The environment
  // step at index 0 is entered again after the restart but has no reset line.
  const std::vector<std::string> expected = {"下载资源", "初始化SDK", "检查网络环境",
                                             "Korvane.Core.Launch.Runtime.DeleteObsoleteAsset", "打开UI"};
  EXPECT_EQ(resets, expected);
  EXPECT_EQ(Count("------------启动器重置完成"), 1);
  EXPECT_EQ(Count("------------启动器开始重启"), 1);
  // The restart waits for the end of this frame and of the next one.
  EXPECT_TRUE(EnteredSteps().empty());
  Frames(1);
  EXPECT_EQ(EnteredSteps(), kEightSteps);
  EXPECT_EQ(Lines(kStartScriptLine), 1);
  // The wrapper was entered twice, before and after the reboot, and got true both times: a reboot
  // within the process still belongs to the first launch.
  EXPECT_EQ(reboot->firsts, (std::vector<bool>{true, true}));
  EXPECT_TRUE(launcher->First());
  // The platform object is made once per process.
  EXPECT_EQ(Count("Init SDK Environment"), 0);
  EXPECT_TRUE(engine::GameObject::Find("KorvaneGameSDK"));
}

TEST_F(LaunchTest, WithoutANetworkTheDialogRetriesUntilTheNetworkIsBack) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  // Set before Init, so that the first check already fails and the dialog is open when Init
  // returns.
  engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
  UiManager::Instance().SetAutoAnswer(AutoAnswer::Ok);
  auto launcher = Launcher::Instance();
  launcher->Init();
  ASSERT_NE(launcher->CurrentStep(), nullptr);
  EXPECT_EQ(launcher->CurrentStep()->StepName(), "检查网络环境");
  auto dialog = UiManager::Instance().GetUI(UIDefine::eConfirmPanel);
  ASSERT_TRUE(dialog);

  // Twenty frames of 0.1 s make two seconds, enough for the answer and the check about one second
  // later. The counts are lower bounds, because more than one retry may fit in; two errors are the
  // first check and one repeat.
  Frames(20, 0.1f);  // answered, and about one second later checked again: still offline
  EXPECT_GE(Count("用户重试"), 1);
  EXPECT_GE(log.Count(engine::LogType::Error, "GameCheckNet.CheckNet >> Error:当前网络不可用!"), 2);
  EXPECT_EQ(launcher->CurrentStep()->StepName(), "检查网络环境");
  EXPECT_EQ(Lines(kStartScriptLine), 0);

  // Mobile data counts as a network too. The next two seconds again cover the wait before the
  // repeated check, which then lets the remaining steps run.
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  Frames(20, 0.1f);
  EXPECT_EQ(Count("GameCheckNet.CheckNet >> 当前网络环境为移动网络环境!"), 1);
  EXPECT_EQ(launcher->CurrentStep(), nullptr);
  EXPECT_EQ(Lines(kStartScriptLine), 1);
}

TEST_F(LaunchTest, AChannelBuildWaitsForTheSdkAndAsksAgainAfterMoreThanFiveSeconds) {
  ASSERT_NO_FATAL_FAILURE(MakePackage(
      {}, R"({"SDKType":"channel","GroupId":"7","ChannelId":"demo","HotUpdate":"false","HotUpdateURL":"","RecodePointURL":""})"));
  auto activity = std::make_shared<LocalPlatformActivity>();
  PlatformActivity::SetCurrent(activity);
  float now = 0.0f;
  // The step reads its time from this function, so the test moves the clock by assigning now,
  // whatever the frame time. Clean puts nullptr back.
  Core::Launch::Runtime::InitSDK::RealTime = [&now] { return now; };

  auto launcher = Launcher::Instance();
  launcher->Init();
  ASSERT_NE(launcher->CurrentStep(), nullptr);
  EXPECT_EQ(launcher->CurrentStep()->StepName(), "初始化SDK");
  EXPECT_EQ(SDKHelper::Instance()->sdkType, "android");
  EXPECT_EQ(Count("Platform : android ------ Channel : True"), 1);
  // Taken after Init, so that requests made while entering the step do not count in the table
  // below.
  const int before = activity->CallCount("Android_InitSdk");

  struct Case {
    float time;
    int asked;
  };
  // The asked values add up over the cases. At 5.0 s exactly five seconds have passed, which is
  // not yet enough; 5.01 s asks and restarts the wait. At 10.0 s only 4.99 s have passed since
  // then, at 10.02 s it is 5.01 s, so the second request follows.
  for (const Case& c : {Case{5.0f, 0}, Case{5.01f, 1}, Case{10.0f, 1}, Case{10.02f, 2}}) {
    now = c.time;
    Frames(1);
    EXPECT_EQ(activity->CallCount("Android_InitSdk") - before, c.asked) << "at " << c.time << " s";
  }
  EXPECT_EQ(launcher->CurrentStep()->StepName(), "初始化SDK");

  // From now on a request is answered. 15.1 s is 5.08 s after the last request at 10.02 s, so the
  // step asks once more and the answer lets the launch go on.
  activity->SetMessageAnswer("Android_InitSdk", "SDKInit", R"({"snid":""})");
  now = 15.1f;
  Frames(4);
  EXPECT_EQ(Count("=========000000打点数据========Game_SDKLaunch_over"), 1);
  EXPECT_EQ(launcher->CurrentStep(), nullptr);
  EXPECT_EQ(Lines(kStartScriptLine), 1);
}

TEST_F(LaunchTest, AnEngineExceptionGivesOneRecordPointAndTheHookIsInstalledOnce) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  auto launcher = Launcher::Instance();
  launcher->Init();
  Frames(1);
  EXPECT_TRUE(IsErrorRecordHookInstalled());
  EXPECT_FALSE(InstallErrorRecordHook());  // already there

  engine::Debug::LogException("first failure", "at test:1");
  EXPECT_EQ(Count("=========000000打点数据========Game_Pavrel_Error"), 1);

  // A second run of the sequence does not add a second hook.
  launcher->Init();
  Frames(1);
  engine::Debug::LogException("second failure", "at test:2");
  // The count covers both exceptions. One hook gives one point for each, so 2; a second hook would
  // have doubled the later one and made it 3.
  EXPECT_EQ(Count("=========000000打点数据========Game_Pavrel_Error"), 2);
}

TEST_F(LaunchTest, AMissingUiRootStopsTheLaunchWithTheReason) {
  // An empty text removes the file from the packed content, so the prefab cannot be loaded.
  ASSERT_NO_FATAL_FAILURE(MakePackage({{"Assets/Prefabs/ui/start/Canvas.prefab.json", ""}}));
  auto launcher = Launcher::Instance();
  launcher->Init();
  Frames(2);
  ASSERT_TRUE(launcher->FailureReason());
  EXPECT_NE(launcher->FailureReason()->find("Prefabs/ui/start/Canvas.prefab"), std::string::npos);
  // The launch ends inside the first step: no later step is entered and the scripts' application
  // is not made.
  EXPECT_EQ(EnteredSteps(), std::vector<std::string>{"初始化游戏环境"});
  EXPECT_FALSE(GameApp::Instance());
}

}  // namespace
}  // namespace Korvane::testing

namespace Korvane::testing {
namespace {

TEST(InitEnvironmentLog, ALongDeviceLogIsSplitBetweenWholeEntries) {
  // Has to exist before the first append, because append itself writes a message when the buffer
  // is full enough.
  engine::LogCapture log;
  std::string buffer;
  for (int i = 0; i < 40; ++i) {
    Core::Launch::Runtime::InitEnvironment::append(buffer, "property" + std::to_string(i), std::string(20, 'v'));
  }
  Core::Launch::Runtime::InitEnvironment::logout(buffer);
  const auto entries = log.Entries();
  // Names and values alone make 10 * 29 + 30 * 30 = 1190 characters, far above the limit of one
  // message, so there must be several.
  ASSERT_GT(entries.size(), 1u);
  int lines = 0;
  for (const auto& e : entries) {
    // A message is flushed once it holds more than 499 characters, before the
    // next entry: it ends with a whole entry and starts a new one.
    EXPECT_LT(e.message.size(), 500u + 40u);
    EXPECT_EQ(e.message.back(), '\n');
    EXPECT_EQ(e.message.rfind("property", 0), 0u);
    for (char c : e.message) lines += c == '\n';
  }
  // Each entry ends with one line feed, so 40 in total shows that no entry was lost or written
  // twice at a split.
  EXPECT_EQ(lines, 40);
  EXPECT_TRUE(buffer.empty());
}

}  // namespace
}  // namespace Korvane::testing
