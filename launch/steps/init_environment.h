#pragma once
// InitEnvironment, launch step 1: the device log, the process-wide settings,
// the current bundle manifest, the asset loader, the launcher texts, the UI
// root with the launcher's panel manager and, once per process, the platform
// object "KorvaneGameSDK". A reboot's ResetStep undoes what must be rebuilt
// from freshly downloaded bundles.

#include <string>
#include <string_view>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "launch/launcher_step.h"

namespace Korvane::Core::Launch::Runtime {

class InitEnvironment : public LauncherStep {
 public:
  static constexpr std::string_view UI_ROOT_PATH = "Prefabs/ui/start/Canvas.prefab";

  bool UI() override { return false; }
  std::string StepName() override { return "初始化游戏环境"; }
  LauncherOperation Init(bool first) override;
  void ResetStep() override;

  const engine::Handle<engine::GameObject>& UIRoot() const { return mUIRoot; }

  // The system information buffer: an entry that would follow more than 499
  // characters first flushes the buffer as one log message.
  static void append(std::string& builder, std::string_view name, std::string_view value);
  static void logout(std::string& builder);

 private:
  void logSystemInfo();
  void initSettings();
  void initVersionInfos();
  void initLoader();
  void initLanguage();
  bool initUIRoot();
  void initSDKEnvironment();
  void intiQualityManager();
  // The scripts' UI layers live under the UI root but belong to the script
  // host, which a reboot keeps running: they are lifted off the root before
  // it is unloaded and put under the next one, panels and all.
  void keepScriptLayers();
  void restoreScriptLayers();

  struct KeptLayer {
    engine::Handle<engine::GameObject> layer;
    int siblingIndex = 0;
  };

  engine::Handle<engine::GameObject> mUIRoot;
  std::vector<KeptLayer> mKeptLayers;
  engine::Handle<engine::GameObject> mLayerHolder;
  bool mInit = false;
};

}  // namespace Korvane::Core::Launch::Runtime
