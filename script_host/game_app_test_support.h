#pragma once
// For the script host's tests: a fresh engine world with its own folders,
// scripts packed by the real packer into bundles of the persistent data
// folder (where the bundle layer looks first), and the host's process-wide
// state put back before and after each test.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "assets/asset_bundle_manager.h"
#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "core/bind.h"
#include "core/core_test_support.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "testing/engine_folders.h"
#include "testing/temp_dir.h"
#include "update/path_helper.h"

namespace Korvane::testing {

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    UseEngineFolders(dir.path());
    Clean();
    GameApp::SetBinders({&BindEngine, &BindCore, &BindScriptHost});
  }
  ~HostTest() override { Clean(); }

  static void Clean() {
    PathHelper::Reset();
    PathHelper::SetCurrentVersionInfosSource(nullptr);
    auto& abm = Asset::AssetBundle::AssetBundleManager::Instance();
    abm.Reset();
    abm.MissResAction = nullptr;
    GameApp::ResetConnections();
    RestoreLogman();
  }

  // Packs content files (path below Assets/ -> bytes) into the persistent
  // folder and opens the bundle layer on them. Answers the bundle names.
  std::vector<std::string> Pack(const std::map<std::string, std::string>& assets) {
    for (const auto& [path, bytes] : assets) dir.Write("content/Assets/" + path, bytes);
    BundlePacker::Result r = PackFolder(dir.path() / "content", dir.path() / "data");
    EXPECT_TRUE(r.ok) << r.error;
    Asset::AssetBundle::AssetBundleManager::Instance().Init();
    return r.bundles;
  }

  // Packs the start script (and further scripts, by path below Assets/Lua/)
  // and starts the host on a kept object, as the launcher's start step does.
  engine::Handle<GameApp> StartHost(const std::string& startScript,
                                    const std::map<std::string, std::string>& scripts = {}) {
    std::map<std::string, std::string> assets{{"Lua/VantorStart.lua.bytes", startScript}};
    for (const auto& [path, text] : scripts) assets["Lua/" + path] = text;
    Pack(assets);
    return AttachAndInit();
  }

  engine::Handle<GameApp> AttachAndInit() {
    auto launcher = engine::GameObject::Create("Launcher");
    engine::Object::DontDestroyOnLoad(launcher);
    auto app = launcher->AddComponent<GameApp>();
    app->Init();
    return app;
  }

  // A Lua expression evaluated in the host's state.
  template <class T>
  T Eval(const engine::Handle<GameApp>& app, const std::string& expression) {
    return app->LuaMgr()->LuaState()->Load("return " + expression, "=test").template Call<T>();
  }

  engine::EngineLoop loop;
  testing::TempDir dir;
  engine::LogCapture log;
};

}  // namespace Korvane::testing
