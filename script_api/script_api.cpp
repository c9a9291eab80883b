#include "script_api/script_api.h"

#include <stdexcept>

#include "core/bind.h"
#include "launch/launcher.h"
#include "net/bind.h"
#include "script_api/bind.h"
#include "script_api/lua_helper.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "ui/bind.h"
#include "ui/lua_button.h"
#include "ui/ui_tab_util.h"
#include "update/bind.h"
#include "worldmap/bind.h"

namespace Korvane {

std::vector<Lua::BindFunction> AllBinders() {
  return {&BindEngine,     &BindCore, &BindUpdate,   &BindNet,
          &BindScriptHost, &BindUi,   &BindWorldmap, &BindScriptApi};
}

void ConnectScriptApi() {
  using Core::Launch::Runtime::Launcher;
  GameApp::SetBinders(AllBinders());
  GameApp::SetEnvironment([](GameApp& app) {
    auto helper = app.gameObject()->AddComponent<LuaHelper>();
    helper->fps = GameApp::FpsPanel();
    LuaHelper::AddAllLayer(GameApp::UIRoot(), GameApp::UI_LAYER_COUNT);
  });
  // A launcher exists from its scene's first frame on; before that there is
  // nothing to restart.
  LuaHelper::LauncherRestartAction = [] {
    auto launcher = Launcher::getInstance();
    if (!launcher) throw std::runtime_error("RunLauncher: there is no launcher to run");
    launcher->Init();
  };
  LuaHelper::GameLogoutStateAction = [](bool logout) {
    auto launcher = Launcher::getInstance();
    if (!launcher) throw std::runtime_error("SetGameLogoutState: there is no launcher");
    launcher->set_GameLogoutState(logout);
  };
  LuaHelper::UITabUtilDisposeAction = [](engine::GameObject& go) {
    if (auto tabs = go.GetComponent<UITabUtil>()) tabs->DisposeAll();
  };
  LuaHelper::LuaPointerButtonDisposeAction = [](engine::GameObject& go) {
    if (auto button = go.GetComponent<LuaPointerButton>()) button->DisposeAll();
  };
}

}  // namespace Korvane
