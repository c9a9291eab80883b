/*
 * Prepares everything the later launch steps rely on and takes it down again for a reboot. Init
 * runs its parts in a fixed order: the log of the device, process settings, version data, the
 * asset loader, the language table, the UI root and the service objects. The loader has to exist
 * before the UI root, which is loaded through it. ResetStep unloads the root and resets the loader
 * but leaves the service objects alive, and mInit tells the next pass that they exist. Layers that
 * scripts added to the root are carried over from the old root to the new one.
 */
#include "launch/steps/init_environment.h"

#include <algorithm>

#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "assets/game_scene_manager.h"
#include "core/config.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/post_processing.h"
#include "engine/runtime/application.h"
#include "engine/object/transform.h"
#include "launch/launcher.h"
#include "launch/launcher_multi_language.h"
#include "launch/ui_manager.h"
#include "platform/sdk/android_platform.h"
#include "platform/sdk/android_sdk.h"
#include "platform/giftcode/cdkey_sdk_impl.h"
#include "platform/telemetry/error_record_hook.h"
#include "platform/push/jpush_sdk_impl.h"
#include "platform/sdk/platform_helper.h"
#include "platform/sdk/sdk_helper.h"
#include "platform/telemetry/telmark_manager.h"
#include "render/quality/quality_manager.h"
#include "ui/icons/load_icon.h"
#include "ui/screen/ui_layers.h"
#include "ui/screen/ui_safe_screen.h"
#include "update/comm_tools.h"
#include "update/hot_update/hot_update_services.h"
#include "update/http/http_manager.h"
#include "update/path_helper.h"
#include "update/hot_update/version_control.h"

namespace Korvane::Core::Launch::Runtime {

namespace {

using Asset::Runtime::GameLoader;
using Quality::Runtime::EQualityPresetLevelName;
using Quality::Runtime::QualityManager;

// Parentheses are needed: braces would pick the initializer list and give a string of two
// characters.
const std::string kHyphens(62, '-');

std::string Bool(bool on) { return on ? "True" : "False"; }

}  // namespace

// Adds one "name : value" line and starts a new log message when the text has grown enough. The
// size is checked before adding, so a line is never split: at 499 characters the entry still joins
// the text, at 500 the text is logged first. A message can therefore exceed 500 characters by the
// length of its last entry.
void InitEnvironment::append(std::string& builder, std::string_view name, std::string_view value) {
  if (builder.size() > 499) logout(builder);
  builder.append(name).append(" : ").append(value).append("\n");
}

void InitEnvironment::logout(std::string& builder) {
  if (builder.empty()) return;
  engine::Debug::Log(builder);
  builder.clear();
}

LauncherOperation InitEnvironment::Init(bool /*first*/) {
  logSystemInfo();
  initSettings();
  initVersionInfos();
  initLoader();
  initLanguage();
  // A missing root stops the launch before the service objects are made.
  if (!initUIRoot()) {
    Launcher::Instance()->Fail("the UI root template \"" + std::string(UI_ROOT_PATH) + "\" cannot be loaded");
    return LauncherOperation::Stop;
  }
  initSDKEnvironment();
  intiQualityManager();
  // Set last and left set by ResetStep. A pass that stopped at the UI root leaves it false, so the
  // next pass still makes the service objects.
  mInit = true;
  return LauncherOperation::NextStep;
}

void InitEnvironment::logSystemInfo() {
  engine::Debug::Log(kHyphens);
  const engine::SystemInfoValues info = engine::SystemInfo::Get();
  const engine::GraphicsCapabilities caps = engine::Graphics::Capabilities();
  std::string b;
  append(b, "dataPath", engine::Application::dataPath());
  append(b, "persistentDataPath", engine::Application::persistentDataPath());
  append(b, "streamingAssetsPath", engine::Application::streamingAssetsPath());
  append(b, "temporaryCachePath", engine::Application::temporaryCachePath());
  append(b, "StreamingPath", PathHelper::StreamingPath());
  append(b, "DataPath", PathHelper::DataPath());
  append(b, "copyTextureSupport", info.copyTextureSupport);
  append(b, "deviceModel", info.deviceModel);
  append(b, "deviceName", info.deviceName);
  append(b, "deviceType", info.deviceType);
  append(b, "deviceUniqueIdentifier", info.deviceUniqueIdentifier);
  append(b, "graphicsDeviceID", std::to_string(info.graphicsDeviceID));
  append(b, "graphicsDeviceName", info.graphicsDeviceName);
  append(b, "graphicsDeviceType", info.graphicsDeviceType);
  append(b, "graphicsDeviceVendor", info.graphicsDeviceVendor);
  append(b, "graphicsDeviceVendorID", std::to_string(info.graphicsDeviceVendorID));
  append(b, "graphicsDeviceVersion", info.graphicsDeviceVersion);
  append(b, "graphicsMemorySize", std::to_string(info.graphicsMemorySize));
  append(b, "graphicsMultiThreaded", Bool(info.graphicsMultiThreaded));
  append(b, "graphicsShaderLevel", std::to_string(info.graphicsShaderLevel));
  append(b, "graphicsUVStartsAtTop", Bool(info.graphicsUVStartsAtTop));
  append(b, "maxCubemapSize", std::to_string(info.maxCubemapSize));
  append(b, "maxTextureSize", std::to_string(info.maxTextureSize));
  append(b, "npotSupport", info.npotSupport);
  append(b, "operatingSystem", info.operatingSystem);
  append(b, "operatingSystemFamily", info.operatingSystemFamily);
  append(b, "processorCount", std::to_string(info.processorCount));
  append(b, "processorFrequency", std::to_string(info.processorFrequency));
  append(b, "processorType", info.processorType);
  append(b, "supportedRenderTargetCount", std::to_string(info.supportedRenderTargetCount));
  append(b, "supports2DArrayTextures", Bool(caps.supports2DArrayTextures));
  append(b, "supports3DRenderTextures", Bool(info.supports3DRenderTextures));
  append(b, "supports3DTextures", Bool(caps.supports3DTextures));
  append(b, "supportsAccelerometer", Bool(info.supportsAccelerometer));
  append(b, "supportsAsyncCompute", Bool(info.supportsAsyncCompute));
  append(b, "supportsAudio", Bool(info.supportsAudio));
  append(b, "supportsComputeShaders", Bool(info.supportsComputeShaders));
  append(b, "supportsCubemapArrayTextures", Bool(info.supportsCubemapArrayTextures));
  append(b, "supportsGPUFence", Bool(info.supportsGPUFence));
  append(b, "supportsGyroscope", Bool(info.supportsGyroscope));
  append(b, "supportsImageEffects", Bool(caps.supportsImageEffects));
  append(b, "supportsInstancing", Bool(info.supportsInstancing));
  append(b, "supportsLocationService", Bool(info.supportsLocationService));
  append(b, "supportsMotionVectors", Bool(caps.supportsMotionVectors));
  append(b, "supportsMultisampledTextures", std::to_string(info.supportsMultisampledTextures));
  append(b, "supportsRawShadowDepthSampling", Bool(info.supportsRawShadowDepthSampling));
  append(b, "supportsRenderToCubemap", Bool(info.supportsRenderToCubemap));
  append(b, "supportsShadows", Bool(info.supportsShadows));
  append(b, "supportsSparseTextures", Bool(info.supportsSparseTextures));
  append(b, "supportsTextureWrapMirrorOnce", std::to_string(info.supportsTextureWrapMirrorOnce));
  append(b, "supportsVibration", Bool(info.supportsVibration));
  append(b, "systemMemorySize", std::to_string(info.systemMemorySize));
  append(b, "usesReversedZBuffer", Bool(info.usesReversedZBuffer));
  for (engine::RenderTextureFormat format : engine::AllRenderTextureFormats()) {
    append(b, "SupportsBlendingOnRenderTextureFormat(" + engine::RenderTextureFormatName(format) + ")",
           Bool(engine::Graphics::SupportsBlendingOnRenderTextureFormat(format)));
  }
  for (engine::RenderTextureFormat format : engine::AllRenderTextureFormats()) {
    append(b, "SupportsRenderTextureFormat(" + engine::RenderTextureFormatName(format) + ")",
           Bool(engine::Graphics::SupportsRenderTextureFormat(format)));
  }
  for (engine::TextureFormat format : engine::AllTextureFormats()) {
    // Negative enum values are passed over before the capability query.
    if (static_cast<int>(format) < 0) continue;
    append(b, "SupportsTextureFormat(" + engine::TextureFormatName(format) + ")",
           Bool(engine::Graphics::SupportsTextureFormat(format)));
  }
  // Logs the rest, which append leaves in the builder until the next entry arrives.
  logout(b);
  engine::Debug::Log(kHyphens);
}

// These settings hold for the whole process; ResetStep does not undo them, and a reboot simply
// sets them again.
void InitEnvironment::initSettings() {
  engine::Debug::Log("Init Settings");
  engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
  engine::ServicePointManager::set_defaultConnectionLimit(100);
  engine::ServicePointManager::set_checkCertificateRevocationList(false);
  engine::ServicePointManager::set_useNagleAlgorithm(false);
  engine::ServicePointManager::set_expect100Continue(false);
  engine::Application::set_runInBackground(true);
}

void InitEnvironment::initVersionInfos() {
  // A fresh installation stores its own version as the base version first,
  // so only an installation over a different version counts.
  if (CommTools::AppBaseVersion() != engine::Application::version()) {
    // The flag is only raised here, never lowered; DeleteObsoleteAsset::FinishStep lowers it after
    // the old bundles have been dealt with.
    CommTools::SetIsCoverInstall(true);
    engine::Debug::Log("检测到覆盖安装！");
  }
  // Has to follow the check above, since it passes on the flag that the check may just have
  // raised.
  Package::Runtime::VersionControl::Instance()->Initialize(CommTools::IsCoverInstall());
}

void InitEnvironment::initLoader() {
  engine::Debug::Log("Init Loader");
  auto loader = GameLoader::Instance();
  // Three cases: with no loader, the loader and all that goes with it are made on the launcher's
  // own object; a loader whose reset flag is up is only initialized again; any other loader is
  // left as it is.
  if (!loader) {
    auto holder = Launcher::Instance()->gameObject();
    auto mobile = holder->AddComponent<Asset::Runtime::MobileLoader>();
    mobile->Initialize();
    // The quality manager is made here, right after the loader, because its
    // making reads the quality asset and applies the preset.
    engine::Debug::Log("推荐质量等级 : " + EQualityPresetLevelName(QualityManager::Instance().RecommendLevel()));
    holder->AddComponent<LoadIcon>();
    Asset::Scenes::Runtime::GameSceneManager::Instance().Init();
  } else if (loader->ResetFlag()) {
    loader->Initialize();
  }
}

void InitEnvironment::initLanguage() {
  engine::Debug::Log("Init LauncherMultiLanguage");
  LauncherMultiLanguage::Instance().Init();
}

bool InitEnvironment::initUIRoot() {
  // Comes before the early return, so the safe area is set up again on a pass that finds the root
  // in place.
  UISafeScreen::Init();
  if (mUIRoot) return true;
  engine::Debug::Log("Init UIRoot");
  auto loader = GameLoader::Instance();
  if (!loader) return false;
  mUIRoot = loader->LoadAssetSync(UI_ROOT_PATH, {}, true, false).As<engine::GameObject>();
  if (!mUIRoot) return false;
  mUIRoot->transform().SetParent(nullptr);
  mUIRoot->transform().set_position(engine::Vector3{0.0f, 100.0f, 0.0f});
  engine::Object::DontDestroyOnLoad(mUIRoot);
  // The kept layers are back under the new root before UiManager receives it.
  restoreScriptLayers();
  UiManager::Instance().Init(mUIRoot);
  return true;
}

// Moves the layers that sit directly under the root to a holder object, because unloading the root
// would take its children along. ResetStep therefore calls this before the unload. Each layer is
// remembered with its place among its siblings, for restoreScriptLayers to use.
void InitEnvironment::keepScriptLayers() {
  mKeptLayers.clear();
  engine::Transform& root = mUIRoot->transform();
  for (const auto& layer : UILayers::layers) {
    if (!layer || layer->transform().parent() != &root) continue;
    // All places are read before any layer moves. With layers at 2 and 5, moving the first at once
    // would make the second read as 4.
    mKeptLayers.push_back({layer, layer->transform().GetSiblingIndex()});
  }
  if (mKeptLayers.empty()) return;
  // The holder is made only when there is something to keep, and one that already exists is used
  // again.
  if (!mLayerHolder) {
    mLayerHolder = engine::GameObject::Create("ScriptLayers (kept over a reboot)");
    engine::Object::DontDestroyOnLoad(mLayerHolder);
  }
  // Local placement stays: each layer fills whatever root takes it next.
  for (const KeptLayer& kept : mKeptLayers) kept.layer->transform().SetParent(&mLayerHolder->transform(), false);
}

// Puts the kept layers under the new root at their old places, lowest first. For places 1 and 4
// under a root with five children, inserting at 1 and then at 4 leaves both right; the other way
// round, the insertion at 1 would push the second layer on to 5.
void InitEnvironment::restoreScriptLayers() {
  std::sort(mKeptLayers.begin(), mKeptLayers.end(),
            [](const KeptLayer& a, const KeptLayer& b) { return a.siblingIndex < b.siblingIndex; });
  for (const KeptLayer& kept : mKeptLayers) {
    // A layer destroyed while it was kept leaves an empty handle, which has no transform to move.
    if (!kept.layer) continue;
    kept.layer->transform().SetParent(&mUIRoot->transform(), false);
    kept.layer->transform().SetSiblingIndex(kept.siblingIndex);
  }
  mKeptLayers.clear();
  // Destroyed only after the layers have left it, as its children would go with it.
  if (mLayerHolder) {
    engine::Object::Destroy(mLayerHolder);
    mLayerHolder.Reset();
  }
}

// Makes the one object that carries the service components and wires them up, on the first
// complete pass only. The object survives scene changes, so a reboot finds it in place and only
// needs the error hook again.
void InitEnvironment::initSDKEnvironment() {
  if (mInit) {
    // A reboot removed the hook; exceptions of the rebooted launch are
    // reported too. The install is idempotent, so there is never a second one.
    InstallErrorRecordHook();
    return;
  }
  engine::Debug::Log("Init SDK Environment");
  auto sdk = engine::GameObject::Create("KorvaneGameSDK");
  engine::Object::DontDestroyOnLoad(sdk);
  sdk->AddComponent<HttpManager>();
  sdk->AddComponent<TelmarkManager>();
  auto platform = sdk->AddComponent<PlatformHelper>();
  // Decides whether there is a channel SDK at all. Without it no SDKHelper is made here, and the
  // false Channel lets the InitSDK step end in its Init instead of waiting.
  const bool channel = Core::Runtime::Config::SDKType() == "channel";
  sdk->AddComponent<AndroidPlatform>();
  if (channel) {
    auto helper = sdk->AddComponent<SDKHelper>();
    sdk->AddComponent<AndroidSDK>();
    helper->sdkType = "android";
    helper->set_GroupId(Core::Runtime::Config::GroupId());
  }
  platform->type = "android";
  platform->Channel = channel;
  // The channel id the SDK reports goes into the next version query.
  SDKHelper::OnChannelIdChanged = [](const std::string& channelId) {
    Package::Runtime::VersionControl::Instance()->ChannelId = channelId;
  };
  // Both providers look their answer up when they are called, so a language changed later is
  // followed without setting them again.
  Package::Runtime::HotUpdateServices::SetTextProvider(
      [](std::string_view id) { return LauncherMultiLanguage::Instance().GetText(id); });
  Package::Runtime::HotUpdateServices::SetLanguageProvider([] { return GameLanguage::Instance().CurrentLanguage(); });
  InstallErrorRecordHook();
  CDKeySDKImpl::Instance()->Init(true);
  JPushSDKImpl::Instance()->Init(true);
  engine::Debug::Log("Platform : android ------ Channel : " + Bool(channel));
}

// Only logs the level; on a first pass the preset was already applied in initLoader, when the
// manager was made.
void InitEnvironment::intiQualityManager() {
  engine::Debug::Log("当前质量预设等级为 : " + EQualityPresetLevelName(QualityManager::Instance().PresetLevel()));
}

// Undoes Init for a reboot, in an order that matters: UiManager lets go of the root first, then
// the script layers are moved out, and only then is the root unloaded. The loader is reset after
// that, because the unload goes through it. mInit stays set.
void InitEnvironment::ResetStep() {
  UiManager::Instance().Reset();
  if (mUIRoot) {
    keepScriptLayers();
    if (auto loader = GameLoader::Instance()) loader->UnLoadGameObject(mUIRoot);
    // An empty handle makes initUIRoot load a new root on the next pass.
    mUIRoot.Reset();
  }
  UISafeScreen::Reset();
  QualityManager::Instance().Reset();
  if (auto loader = GameLoader::Instance()) loader->Reset();
  // The counterpart of the install in initSDKEnvironment, which puts the hook back on the next
  // pass.
  RemoveErrorRecordHook();
  engine::PostProcessRuntime::ReleaseCachedResources();
}

}  // namespace Korvane::Core::Launch::Runtime
