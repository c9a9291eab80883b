#include "script_api/script_api.h"

#include <stdexcept>

#include "adventure_data/data_manager.h"
#include "assets/bind.h"
#include "assets/game_scene_manager.h"
#include "core/bind.h"
#include "core/frame_collector.h"
#include "launch/launcher.h"
#include "launch/ui_define.h"
#include "launch/ui_manager.h"
#include "net/bind.h"
#include "platform/bind.h"
#include "platform/sdk/platform_activity.h"
#include "platform/voice/record_audio.h"
#include "render/bind.h"
#include "render/quality/light_system.h"
#include "script_api/bind.h"
#include "script_api/lua_helper.h"
#include "script_api/lua_util_sort.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "script_host/script_routine.h"
#include "ui/bind.h"
#include "ui/lists/chat_list.h"
#include "ui/bridge/lua_button.h"
#include "ui/screen/ui_layers.h"
#include "ui/lists/ui_loop_list.h"
#include "ui/bridge/ui_tab_util.h"
#include "update/bind.h"
#include "worldmap/bind.h"
#include "script_api/lua_util_transform.h"
#include "worldmap/camera_manager.h"
#include "worldmap/vantor_controller.h"
#include "worldmap/world_map_drag.h"

namespace Korvane {

// clang-format off
// The seams of the lower folders that the client's start-up sets here:
//
//   GameApp::SetBinders               AllBinders()
//   GameApp::SetEnvironment           LuaHelper on the host's object, the UI layers
//   GameApp::SetRoutineSupport        ScriptRoutines::Register (coroutine.start, wait, step, stop)
//   LuaHelper::LauncherRestartAction  Launcher::Init
//   LuaHelper::GameLogoutStateAction  Launcher::GameLogoutState
//   LuaHelper::LaunchPanelOpenAction, LaunchPanelCloseAction, LaunchPanelVisibleAction
//                                     UiManager: the launch panel on layer 7, close, show
//   UILayers::EffectSortOrderAction   LuaUtilSort::SetEffectSortOrder
//   FrameCollector::SetSceneHierarchySource
//                                     GameSceneManager::Hierarchy
//   LuaHelper::UITabUtilDisposeAction UITabUtil::DisposeAll
//   LuaHelper::LuaPointerButtonDisposeAction
//                                     LuaPointerButton::DisposeAll
//   LuaHelper::UILoopListDisposeAction
//                                     UILoopList::DisposeAll
//   LuaHelper::ChatListDisposeAction  ChatList::DisposeAll
//   WorldMapDrag::ReferenceResolution LuaHelper::Resolution
//   VantorController::MeasureModel    LuaUtilTransform::GetModelSize
//   GameSceneManager::LightSettingsAction
//                                     LSettings::Init(true) on the first root that has one
//
// Set elsewhere by their own owners: GameApp's UI root and frame-rate panel
// (UiManager::Init), the template texts of handed-out templates
// (PrefabString), the hot update's texts and language (the environment
// step), the current manifest (VersionControl).
// clang-format on

std::vector<Lua::BindFunction> AllBinders() {
  return {&BindEngine,     &BindCore, &BindUpdate,   &BindAssets,   &BindNet,      &BindPlatform,
          &BindScriptHost, &BindUi,   &BindWorldmap, &BindRender, &BindScriptApi};
}

void ConnectScriptApi() {
  using Core::Launch::Runtime::Launcher;
  using Core::Launch::Runtime::UIDefine;
  using Core::Launch::Runtime::UiManager;
  GameApp::SetBinders(AllBinders());
  InstallPlatformActivityFromResources();
  // The map tools' own script state binds the same classes.
  com::korvane::tools::DataManager::SetBinders(AllBinders());
  GameApp::SetEnvironment([](GameApp& app) {
    auto helper = app.gameObject()->AddComponent<LuaHelper>();
    helper->fps = GameApp::FpsPanel();
    LuaHelper::AddAllLayer(GameApp::UIRoot(), GameApp::UI_LAYER_COUNT);
  });
  GameApp::SetRoutineSupport(&ScriptRoutines::Register);
  // A launcher exists from its scene's first frame on; before that there is
  // nothing to restart.
  LuaHelper::LauncherRestartAction = [] {
    auto launcher = Launcher::getInstance();
    if (!launcher) throw std::runtime_error("RunLauncher: there is no launcher to run");
    launcher->Init();
  };
  // Voice messages play on the camera registry's main camera.
  RecordAudio::MainCamera = [] { return CameraManager::Instance().Main(); };
  LuaHelper::GameLogoutStateAction = [](bool logout) {
    auto launcher = Launcher::getInstance();
    if (!launcher) throw std::runtime_error("SetGameLogoutState: there is no launcher");
    launcher->set_GameLogoutState(logout);
  };
  LuaHelper::LaunchPanelOpenAction = [] {
    UiManager::Instance().OpenLaunchPanelOnLayer(UIDefine::eLaunchPanel, 7);
  };
  LuaHelper::LaunchPanelCloseAction = [] {
    UiManager::Instance().CloseUIById(UIDefine::eLaunchPanel);
  };
  LuaHelper::LaunchPanelVisibleAction = [](bool visible) {
    UiManager::Instance().ShowUIById(UIDefine::eLaunchPanel, visible);
  };
  UILayers::EffectSortOrderAction = [](const engine::Handle<engine::GameObject>& effect,
                                       int offset) {
    LuaUtilSort::SetEffectSortOrder(effect, offset);
  };
  Core::Runtime::FrameCollector::SetSceneHierarchySource(
      [] { return Asset::Scenes::Runtime::GameSceneManager::Instance().Hierarchy(); });
  LuaHelper::UITabUtilDisposeAction = [](engine::GameObject& go) {
    if (auto tabs = go.GetComponent<UITabUtil>()) tabs->DisposeAll();
  };
  LuaHelper::LuaPointerButtonDisposeAction = [](engine::GameObject& go) {
    if (auto button = go.GetComponent<LuaPointerButton>()) button->DisposeAll();
  };
  LuaHelper::UILoopListDisposeAction = [](engine::GameObject& go) {
    if (auto list = go.GetComponent<UILoopList>()) list->DisposeAll();
  };
  LuaHelper::ChatListDisposeAction = [](engine::GameObject& go) {
    if (auto chat = go.GetComponent<ChatList>()) chat->DisposeAll();
  };
  WorldMapDrag::ReferenceResolution = [] { return LuaHelper::Resolution(); };
  VantorController::MeasureModel = [](engine::GameObject& model) {
    LuaUtilTransform::OutFloat length, width, height;
    LuaUtilTransform::GetModelSize(model, length, width, height);
    return engine::Vector3(*length, *height, *width);
  };
  // The scene that is active again after an unload gets its lightmaps back.
  Asset::Scenes::Runtime::GameSceneManager::Instance().LightSettingsAction =
      [](const engine::Handle<engine::GameObject>& root) {
        auto settings = root->GetComponent<LightSystem::Runtime::LSettings>();
        if (!settings) return false;
        settings->Init(true);
        return true;
      };
}

}  // namespace Korvane
