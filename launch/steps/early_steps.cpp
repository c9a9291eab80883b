/*
 * Takes a launch from its first panel to a working network and a ready channel SDK, in four
 * independent steps. Each step does what it can in Init and returns NextStep when nothing is left
 * to do; otherwise it returns UpdateProgressUI and goes on in Update. The steps share no members:
 * they meet through outside state such as the open panels in UiManager, the stored base version
 * and the SDK helper. Text shown to the player in panels and dialogs comes from the launcher's
 * language table, which has to be loaded before.
 */
#include "launch/steps/early_steps.h"

#include <filesystem>
#include <system_error>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "launch/launcher.h"
#include "launch/launcher_multi_language.h"
#include "launch/ui_manager.h"
#include "platform/sdk/platform_helper.h"
#include "platform/telemetry/record_point_manager.h"
#include "platform/sdk/sdk_helper.h"
#include "update/comm_tools.h"
#include "update/path_helper.h"
#include "update/hot_update/version_control.h"

namespace Korvane::Core::Launch::Runtime {

namespace fs = std::filesystem;
using Asset::Runtime::GameLoader;

namespace {

std::string Text(std::string_view id) { return LauncherMultiLanguage::Instance().GetText(id); }

engine::Handle<engine::GameObject> ObjectOf(const engine::Handle<UIComponent>& panel) {
  return panel ? panel->gameObject() : engine::Handle<engine::GameObject>();
}

// False for a missing path, a directory or a file system error; the error_code overload reports
// failures without throwing.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

// ---------------------------------------------------------------- OpenUI

LauncherOperation OpenUI::Init(bool /*first*/) {
  openLaunchPanel();
  openLogViewer();
  openLogReporter();
  return LauncherOperation::NextStep;
}

void OpenUI::openLaunchPanel() {
  auto& ui = UiManager::Instance();
  // A launch panel found open (a later pass of the launcher) still ends the
  // black panel and the native splash, as a newly opened one does.
  if (!ui.GetUI(UIDefine::eLaunchPanel)) {
    engine::Debug::Log("Open LaunchPanel");
    UIParams params;
    params["copyright_zelmar"] = Text("COPYRIGHT_ZELMAR");
    params["copyright_korvane"] = Text("COPYRIGHT_KORVANE");
    auto panel = ui.OpenUI(UIDefine::eLaunchPanel, &params);
    // When the launch panel cannot be opened, the black panel and the splash stay up.
    if (!panel) return;
    // Set only when this step opened the panel itself, so ResetStep does not close a panel opened
    // elsewhere.
    m_LaunchPanel = ObjectOf(panel);
  }
  if (ui.GetUI(UIDefine::eBlackPanel)) ui.CloseUIById(UIDefine::eBlackPanel);
  if (auto platform = PlatformHelper::Instance()) platform->HideSplash();
}

void OpenUI::openLogViewer() {
  auto& ui = UiManager::Instance();
  if (!engine::Application::isDebugBuild() || ui.GetUI(UIDefine::eFPSPanel)) return;
  engine::Debug::Log("Open FPSPanel");
  m_FPS = ObjectOf(ui.OpenUI(UIDefine::eFPSPanel, nullptr));
}

void OpenUI::openLogReporter() {
  if (!engine::Application::isDebugBuild() || m_Reporter) return;
  engine::Debug::Log("Open Reporter");
  if (auto loader = GameLoader::Instance()) {
    m_Reporter = loader->LoadAssetSync("DebugRes/Prefab/Reporter.prefab", {}, true, false).As<engine::GameObject>();
  }
}

// Takes back what this step opened. The reporter came straight from the loader and goes back to
// it, while the two panels are closed by id through UiManager. Emptying the handles lets a later
// pass load the reporter again.
void OpenUI::ResetStep() {
  auto& ui = UiManager::Instance();
  if (m_Reporter) {
    if (auto loader = GameLoader::Instance()) loader->UnLoadGameObject(m_Reporter);
  }
  m_Reporter.Reset();
  if (m_FPS) ui.CloseUIById(UIDefine::eFPSPanel);
  m_FPS.Reset();
  if (m_LaunchPanel) ui.CloseUIById(UIDefine::eLaunchPanel);
  m_LaunchPanel.Reset();
}

// ---------------------------------------------------- DeleteObsoleteAsset

std::string DeleteObsoleteAsset::Tips() {
  if (mTip.empty()) mTip = "旧资源删除中..(此过程不消耗流量)";
  return mTip;
}

LauncherOperation DeleteObsoleteAsset::Init(bool /*first*/) {
  engine::Debug::Log("DeleteObsoleteAsset Init");
  if (CommTools::AppBaseVersion() == engine::Application::version()) return LauncherOperation::NextStep;
  // Runs before the list is built: once it has removed the bundle folder, GetObsoleteAsset finds
  // none and the step ends in this call.
  DeleteOldVersionAssets2();
  mObsoleteAssetList = GetObsoleteAsset();
  if (mObsoleteAssetList && !mObsoleteAssetList->empty()) {
    mObsoleteAssetCount = static_cast<int>(mObsoleteAssetList->size());
    mCurDeletedIndex = 0;
    return LauncherOperation::UpdateProgressUI;
  }
  // Nothing to delete: storing the version now lets the next launch skip this step at the
  // comparison above.
  mObsoleteAssetList.reset();
  CommTools::SetAppBaseVersion(engine::Application::version());
  return LauncherOperation::NextStep;
}

void DeleteObsoleteAsset::DeleteOldVersionAssets2() {
  // The trailing dot matters: 1.2.7 matches, 1.20.0 does not.
  if (!CommTools::AppBaseVersion().starts_with("1.2.")) return;
  std::error_code ec;
  const std::string folder = PathHelper::DataPath() + "/AssetBundles";
  if (fs::exists(folder, ec)) {
    engine::Debug::Log("删除旧资源目录");
    fs::remove_all(folder, ec);
  }
  const std::string manifest = PathHelper::Combine(PathHelper::DataPath(), "VersionInfos.vis");
  if (FileExists(manifest)) fs::remove(manifest, ec);
}

// Compares the manifest of the downloaded bundles with the current one. No value comes back when
// the folder is missing or either manifest cannot be had; a returned list also holds the
// downloaded main bundle, whatever the comparison found.
std::optional<ABRecordList> DeleteObsoleteAsset::GetObsoleteAsset() {
  std::error_code ec;
  const std::string folder = PathHelper::DataPath() + "/AssetBundles";
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  auto downloaded = VersionInfos::GetVersionInfos(PathHelper::Combine(PathHelper::DataPath(), "VersionInfos.vis"), true);
  if (!downloaded) {
    // An unreadable manifest cannot say which bundles are still good.
    fs::remove_all(folder, ec);
    return std::nullopt;
  }
  const auto& current = Package::Runtime::VersionControl::Instance()->CurrentVersionInfos();
  if (!current) return std::nullopt;
  auto list = VersionInfos::ObsoleteAssetCompare(downloaded.get(), current.get());
  if (!list) list.emplace();
  if (const auto& main = downloaded->MainAssetBundle()) list->push_back(main);
  return list;
}

// Works through the list in slices, one per call, and settles the version in a call of its own
// afterwards. With 120 entries whose files all exist, the calls stop at 50, 100 and 120, and the
// fourth stores the version and returns NextStep.
LauncherOperation DeleteObsoleteAsset::Update(int /*frameCount*/, float /*unscaledDeltaTime*/) {
  if (mObsoleteAssetList && mCurDeletedIndex < static_cast<int>(mObsoleteAssetList->size())) {
    const std::string folder = PathHelper::DataPath() + "/AssetBundles/";
    int taken = 0;
    while (mCurDeletedIndex < static_cast<int>(mObsoleteAssetList->size())) {
      const auto& record = (*mObsoleteAssetList)[static_cast<std::size_t>(mCurDeletedIndex)];
      ++mCurDeletedIndex;
      ++taken;
      if (!record) continue;
      // A record path that leaves the bundle folder is never deleted.
      if (!PathHelper::IsSafeRelativePath(record->ABPath())) continue;
      const std::string path = folder + record->ABPath();
      if (!FileExists(path)) continue;
      engine::Debug::Log("删除旧资源:" + path);
      std::error_code ec;
      fs::remove(path, ec);
      // Reached only after a removal: entries skipped above count in taken but do not end the
      // slice, so a run of missing files is passed in one frame.
      if (taken >= DeletePerFrame) break;
    }
    return LauncherOperation::UpdateProgressUI;
  }
  // The manifest and the base version change only once the list is done. A launch broken off
  // earlier finds the old version again, builds the list anew and passes over files already gone.
  if (CommTools::AppBaseVersion() != engine::Application::version()) {
    const std::string manifest = PathHelper::Combine(PathHelper::DataPath(), "VersionInfos.vis");
    std::error_code ec;
    if (FileExists(manifest)) fs::remove(manifest, ec);
    CommTools::SetAppBaseVersion(engine::Application::version());
  }
  return LauncherOperation::NextStep;
}

void DeleteObsoleteAsset::FinishStep() {
  // Lowers the flag that InitEnvironment::initVersionInfos raised.
  CommTools::SetIsCoverInstall(false);
  ResetStep();
}

void DeleteObsoleteAsset::ResetStep() {
  mObsoleteAssetCount = 0;
  mCurDeletedIndex = 0;
  mObsoleteAssetList.reset();
}

// ---------------------------------------------------------- GameCheckNet

bool GameCheckNet::checkNet() {
  switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
      Logman::Log("GameCheckNet.CheckNet >> 当前网络环境为wifi环境!");
      return true;
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
      Logman::Log("GameCheckNet.CheckNet >> 当前网络环境为移动网络环境!");
      return true;
    case engine::NetworkReachability::NotReachable:
      Logman::LogError("GameCheckNet.CheckNet >> Error:当前网络不可用!");
      return false;
  }
  // Reached only by a value outside the enum, which counts as no network.
  Logman::LogError("GameCheckNet.CheckNet >> Error:网络信息错误!");
  return false;
}

LauncherOperation GameCheckNet::Init(bool /*first*/) {
  if (checkNet()) return LauncherOperation::NextStep;
  Logman::Log("GameCheckNet.Init()>>Error:当前网络不可用!");
  openConfirmPanel();
  return LauncherOperation::UpdateProgressUI;
}

// Builds the dialog's parameters on the first failure and reuses them for later ones. The retry
// callback holds this step's address, so the step has to outlive the open dialog.
void GameCheckNet::openConfirmPanel() {
  if (!m_UIComponentParam) {
    UIParams params;
    params["content"] = Text("NO_NET_QUIT");
    params["okCallBack"] = AssemblyLinker::Callback([this] {
      Logman::Log("用户重试");
      m_IntervalTime = 1.0f;
    });
    params["ok"] = Text("RETRY");
    params["cancelCallBack"] = AssemblyLinker::Callback([] {
      Logman::Log("用户退出了游戏");
      engine::Application::Quit();
    });
    params["cancel"] = Text("QUIT");
    params["anchor"] = std::string("center");
    m_UIComponentParam = std::move(params);
  }
  // Parks the countdown while the dialog waits: at this size neighbouring floats are 8 apart, so
  // subtracting a frame time changes nothing. Retry sets it to 1, and Update checks the network
  // again about a second later.
  m_IntervalTime = 100000000.0f;
  if (!UiManager::Instance().OpenUI(UIDefine::eConfirmPanel, &*m_UIComponentParam)) {
    // Without the dialog the player can neither retry nor quit.
    Launcher::Instance()->Fail("the network dialog cannot be opened");
  }
}

LauncherOperation GameCheckNet::Update(int /*frameCount*/, float unscaledDeltaTime) {
  m_IntervalTime -= unscaledDeltaTime;
  if (m_IntervalTime <= 0.0f) {
    if (checkNet()) return LauncherOperation::NextStep;
    openConfirmPanel();
  }
  return LauncherOperation::UpdateProgressUI;
}

// ---------------------------------------------------------------- InitSDK

namespace {

bool SdkReady() {
  auto helper = SDKHelper::Instance();
  return helper && helper->Success;
}

}  // namespace

LauncherOperation InitSDK::Init(bool /*first*/) {
  auto platform = PlatformHelper::Instance();
  if (!platform || !platform->Channel) return LauncherOperation::NextStep;
  engine::Debug::Log("Init SDK");
  if (SdkReady()) {
    RecordPointManager::Instance().RecordPoinWithLocal("Game_SDKLaunch_over");
    return LauncherOperation::NextStep;
  }
  return LauncherOperation::UpdateProgressUI;
}

LauncherOperation InitSDK::Update(int /*frameCount*/, float /*unscaledDeltaTime*/) {
  if (SdkReady()) {
    RecordPointManager::Instance().RecordPoinWithLocal("Game_SDKLaunch_over");
    return LauncherOperation::NextStep;
  }
  const float now = RealTime ? RealTime() : engine::Time::realtimeSinceStartup();
  // The last request time starts at 0, so no request goes out in the first 5 s of the clock. If
  // the first Update comes at 12 s, it asks at once, and again only after 17 s.
  if (now - mStartInitSdkTime > RetryInterval) {
    if (auto helper = SDKHelper::Instance()) helper->InitSDK();
    mStartInitSdkTime = now;
  }
  return LauncherOperation::UpdateProgressUI;
}

}  // namespace Korvane::Core::Launch::Runtime
