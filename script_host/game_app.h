#pragma once
// GameApp: the component that hosts the scripts. The launcher's start step
// adds it to the launcher's persistent object and calls Init once; from then
// on the engine's per-frame, late, fixed-step, pause and quit callbacks reach
// the start script's global functions through LuaMain.
//
//   auto app = launcherObject->AddComponent<GameApp>();
//   app->Init();        // the script environment (once), LuaMain, VantorStart.lua
//   ...
//   GameApp::Instance()->ReStart();   // the launcher ran again: the script's ReStart
//
// A script error in a forwarded call leaves the engine callback as an
// engine::ErrorWithStackTrace carrying the script traceback, which the engine
// logs as an exception; the next event calls the function again. Init lets a
// missing or failing start script through the same way, to its caller.
//
// What the host takes from the rest of the client is set through the static
// Set* functions: the panel manager's UI root and frame-rate panel, the list
// of binders, the script environment (the helper library's component and the
// UI layers, attached by the first Init) and the routine support. The client's
// start-up sets them (ConnectScriptApi). Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/object/game_object.h"
#include "binding/registry.h"
#include "script_host/lua_main.h"

namespace Korvane {

class GameApp : public engine::Behaviour {
  ENGINE_TYPE(GameApp, "Korvane.GameApp")

  static constexpr int UI_LAYER_COUNT = 8;

  using ObjectProvider = std::function<engine::Handle<engine::GameObject>()>;
  // Attaches what scripts need around the host to the host's object.
  using Environment = std::function<void(GameApp&)>;

  GameApp();
  ~GameApp() override;

  // The component, once it has been attached to an active object.
  static engine::Handle<GameApp> Instance() { return m_Instance; }
  // The object that carries the component (the launcher's persistent object).
  engine::Handle<engine::GameObject> LoadObj() const { return gameObject(); }
  // The panel manager's UI root, looked up on every read.
  static engine::Handle<engine::GameObject> UIRoot();

  // The first start: the script environment (only once), then RunLuaScript.
  void Init();
  // Makes the host (or releases the cached globals of the existing one), runs
  // the start script and caches its globals.
  void RunLuaScript();
  // The script's "ReStart"; nothing before Init.
  void ReStart();

  LuaMain* LuaMgr() const { return m_LuaMgr.get(); }

  // --- Connections ---

  // The UI root: the panel manager's (UiManager::UIRoot). Until one is set, a
  // kept object "UIRoot" with a canvas, found or made on first use.
  static void SetUIRootProvider(ObjectProvider provider);
  // The open frame-rate panel's object, or null (UiManager::GetUI(eFPSPanel)).
  // Until one is set there is none.
  static void SetFpsPanelProvider(ObjectProvider provider);
  static engine::Handle<engine::GameObject> FpsPanel();
  // The registration functions of every script-facing framework class, in
  // order; none until set.
  static void SetBinders(std::vector<Lua::BindFunction> binders);
  // What the first Init attaches before the start script runs; nothing until
  // set.
  static void SetEnvironment(Environment environment);
  static void SetRoutineSupport(LuaMain::RoutineSupport routines);
  // Back to the defaults (a new engine world).
  static void ResetConnections();

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;

 private:
  static inline engine::Handle<GameApp> m_Instance;
  std::unique_ptr<LuaMain> m_LuaMgr;
  bool m_EnvironmentReady = false;
};

}  // namespace Korvane
