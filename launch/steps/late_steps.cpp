/*
 * Runs the last launch steps through the operation values their Init and Update return. The hot
 * update is started by Init and then polled: Update reads the step VersionControl has reached,
 * moves on at Finish and, at Reboot, covers the screen before asking for the reboot. While it
 * runs, telemetry messages are passed on to the record point manager. The shader step registers
 * the bundle's shaders once per step object, and the last step either restarts a living script
 * host or creates one.
 */
#include "launch/steps/late_steps.h"

#include "assets/asset_bundle_manager.h"
#include "assets/prefab_string.h"
#include "assets/shader_helper.h"
#include "core/config.h"
#include "core/logman.h"
#include "engine/runtime/log.h"
#include "launch/launcher.h"
#include "launch/launcher_multi_language.h"
#include "launch/ui_manager.h"
#include "platform/telemetry/record_point_manager.h"
#include "platform/idle/standby_protection.h"
#include "script_host/game_app.h"
#include "update/app_const.h"
#include "update/comm_tools.h"
#include "update/hot_update/version_control.h"

namespace Korvane::Core::Launch::Runtime {

using Package::Runtime::VersionControl;
using EStep = VersionControl::EStep;

// --------------------------------------------------------- DownloadAssets

DownloadAssets::DownloadAssets()
    : mListener(AssemblyLinker::AssemblyMessage::Bind<&DownloadAssets::message>(this)) {}

// The listener is bound to this object, so it must not outlive it. stop() clears the flag, so this
// removal matters only when the step is destroyed without FinishStep or ResetStep.
DownloadAssets::~DownloadAssets() {
  if (mSubscribed) AssemblyLinker::RemoveListener(mListener);
}

namespace {

EStep HotUpdateStep() { return VersionControl::Instance()->CurrentStep(); }

}  // namespace

// -1 stands for "no hot update is running", which keeps it apart from a real progress of 0.
std::int64_t DownloadAssets::Current() { return mRunning ? VersionControl::Instance()->CurrentProgress() : -1; }
std::int64_t DownloadAssets::Total() { return mRunning ? VersionControl::Instance()->Total() : -1; }

std::string DownloadAssets::Tips() {
  if (!mRunning) return {};
  auto& texts = LauncherMultiLanguage::Instance();
  switch (HotUpdateStep()) {
    case EStep::GetVersion:
    case EStep::GetUpdateInfos:
      return texts.GetText("GET_UPDATE_INFO");
    case EStep::CheckAssets:
      return texts.GetText("CHECK_ASSETS");
    case EStep::Download: {
      // The text is looked up on the first call and kept; later calls only format the two sizes
      // into it. The kept text outlives stop(), so a later run uses it again.
      if (mDownloadTip.empty()) mDownloadTip = texts.GetText("DOWNLOADING");
      auto vc = VersionControl::Instance();
      return FormatComposite(mDownloadTip, {CommTools::CountSize(vc->CurrentProgress()), CommTools::CountSize(vc->Total())});
    }
    case EStep::MoveFile:
      if (mMoveFileTip.empty()) mMoveFileTip = texts.GetText("MOVE_FILE");
      return mMoveFileTip;
    default:
      return {};
  }
}

LauncherOperation DownloadAssets::Init(bool /*first*/) {
  // A step that runs again after a reboot must start its fade from the beginning; a leftover state
  // 2 would reboot without showing the black panel.
  mFadeState = 0;
  // "HotUpdate" off still runs the version query (an application too old
  // for the server must be told) and fetches missing wanted bundles; it only
  // never installs new content. Without a version server there is nothing
  // to ask: the package's bundles are used as they are.
  if (Core::Runtime::Config::HotUpdateURL().empty()) {
    engine::Debug::Log("No \"HotUpdateURL\" is configured: the package's bundles are used");
    // With this flag off, Tips is empty, the progress values are -1 and stop() leaves
    // VersionControl alone.
    mRunning = false;
    return LauncherOperation::NextStep;
  }
  // Subscribing comes before Run, so record points sent from inside Run are heard too. The flag
  // keeps a repeated Init without stop() from adding the listener twice.
  if (!mSubscribed) {
    AssemblyLinker::AddListener(mListener);
    mSubscribed = true;
  }
  mRunning = true;
  VersionControl::Instance()->Run(Launcher::Instance()->GameLogoutState() ? VersionControl::ERunType::LauncherWithLogout
                                                                           : VersionControl::ERunType::Launcher);
  return LauncherOperation::UpdateProgressUI;
}

// Until Finish or Reboot is reached this only keeps the progress display going. The reboot is
// spread over several calls: with frames of 0.25 s, the first opens the black panel, the second
// counts 0.25, the third reaches 0.5 and sets state 2, and the fourth returns Reboot.
LauncherOperation DownloadAssets::Update(int /*frameCount*/, float unscaledDeltaTime) {
  if (!mRunning) return LauncherOperation::NextStep;
  const EStep step = HotUpdateStep();
  if (step == EStep::Finish) return LauncherOperation::NextStep;
  if (step != EStep::Reboot) return LauncherOperation::UpdateProgressUI;
  switch (mFadeState) {
    case 0:
      // The result is ignored on purpose of the timing: if the panel cannot be opened or is
      // already open, the wait runs on and the reboot still happens.
      UiManager::Instance().OpenUI(UIDefine::eBlackPanel, nullptr);
      mFadeState = 1;
      mFadeTime = 0.0f;
      return LauncherOperation::UpdateProgressUI;
    case 1:
      mFadeTime += unscaledDeltaTime;
      if (mFadeTime >= FadeSeconds) mFadeState = 2;
      return LauncherOperation::UpdateProgressUI;
    default:
      return LauncherOperation::Reboot;
  }
}

// Can be called repeatedly: VersionControl is reset only if this step started it, and the listener
// is removed only if it was added.
void DownloadAssets::stop() {
  if (mRunning) VersionControl::Instance()->Reset();
  mRunning = false;
  if (mSubscribed) {
    AssemblyLinker::RemoveListener(mListener);
    mSubscribed = false;
  }
}

void DownloadAssets::FinishStep() { stop(); }
void DownloadAssets::ResetStep() { stop(); }

// A missing or non-text "param" leaves the name empty, and the point is still recorded under it.
// "extraMsg" stays optional, so an absent text differs from an empty one.
void DownloadAssets::message(AssemblyLinker::MessageDefine messageId, AssemblyLinker::Params& param) {
  if (messageId != AssemblyLinker::MessageDefine::RecordPoint) return;
  std::string name;
  if (auto it = param.find("param"); it != param.end()) {
    if (const auto* text = std::get_if<std::string>(&it->second)) name = *text;
  }
  std::optional<std::string> extra;
  if (auto it = param.find("extraMsg"); it != param.end()) {
    if (const auto* text = std::get_if<std::string>(&it->second)) extra = *text;
  }
  // The view points into the local extra, which lives until the call returns.
  RecordPointManager::Instance().RecordPoinWithLocal(name, extra ? std::optional<std::string_view>(*extra)
                                                                : std::nullopt);
}

// ---------------------------------------------------------- WarmupShaders

WarmupShaders::WarmupShaders() : mSW(std::chrono::steady_clock::now()) {}
WarmupShaders::~WarmupShaders() = default;

LauncherOperation WarmupShaders::Init(bool first) {
  if (mInit) return LauncherOperation::NextStep;
  // Set before the bundle lookup, so a later Init on this object goes straight on, whether or not
  // shaders were found.
  mInit = true;
  mFirst = first;
  engine::Debug::Log("WarmupShaders");
  auto& bundles = Asset::AssetBundle::AssetBundleManager::Instance();
  mShaderBundleUnit = bundles.GetABUnitByBundleName("shader" + std::string(AppConst::AssetBundleExtName), true);
  // A package without the shader bundle is no launch error: the step ends with nothing registered.
  if (!mShaderBundleUnit || !mShaderBundleUnit->Bundle) return LauncherOperation::NextStep;
  mPosyProcessresourcesUnit = bundles.GetABUnitByBundleName("standard assets/3rd/postprocessing.pavrel.bytes", true);
  mAllShaders = mShaderBundleUnit->Bundle->LoadAllAssets(engine::ObjectType::Of<engine::Shader>());
  // ShaderHelper is given the number of shaders before the first one is added.
  Asset::Runtime::ShaderHelper::Init(static_cast<int>(mAllShaders.size()));
  for (const auto& shader : mAllShaders) {
    Asset::Runtime::ShaderHelper::AddShader(shader.As<engine::Shader>());
  }
  return LauncherOperation::NextStep;
}

// The bundle units and shader handles are not released here; the step goes on holding them after
// it has finished.
void WarmupShaders::FinishStep() {
  mCurrentIndex = -4;
  mFirst = false;
}

// -------------------------------------------------------------- GameStart

LauncherOperation GameStart::Init(bool /*first*/) {
  Logman::Log("Game start");
  // A living GameApp means the launch steps run again, as after a reboot. It is restarted in
  // place, so no second GameApp or StandbyProtection is added to the launcher's object.
  if (auto app = GameApp::Instance()) {
    PrefabString::Instance().Init();
    app->ReStart();
    return LauncherOperation::NextStep;
  }
  PrefabString::Instance().Init();
  auto holder = Launcher::Instance()->gameObject();
  auto app = holder->AddComponent<GameApp>();
  // Added before app->Init, so it is already on the object when the start script runs.
  holder->AddComponent<StandbyProtection>();
  try {
    app->Init();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
    Launcher::Instance()->Fail("the start script did not run");
    return LauncherOperation::Stop;
  }
  return LauncherOperation::NextStep;
}

}  // namespace Korvane::Core::Launch::Runtime
