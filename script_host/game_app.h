#pragma once
// GameApp: the component that hosts the scripts. The launcher's start step
// adds it to the launcher's persistent object and calls Init once; from then
// on the engine's per-frame, late, fixed-step, pause and quit callbacks reach
// the start script's global functions through LuaMain.
//
//   auto app = launcherObject->AddComponent<GameApp>();
//   app->Init();        // LuaHelper, the eight UI layers, LuaMain, VantorStart.lua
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
// of binders and the routine support. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/object/game_object.h"
#include "binding/registry.h"
#include "script_api/lua_helper.h"
#include "script_host/lua_main.h"

namespace Korvane {

class GameApp : public engine::Behaviour {
  ENGINE_TYPE(GameApp, "Korvane.GameApp")

  static constexpr int UI_LAYER_COUNT = 8;

  using ObjectProvider = std::function<engine::Handle<engine::GameObject>()>;

  GameApp();
  ~GameApp() override;

  // The component, once it has been attached to an active object.
  static engine::Handle<GameApp> Instance() { return ms_instance; }
  // The object that carries the component (the launcher's persistent object).
  engine::Handle<engine::GameObject> LoadObj() const { return gameObject(); }
  // The panel manager's UI root, looked up on every read.
  static engine::Handle<engine::GameObject> UIRoot();

  // The first start: LuaHelper, the frame-rate panel and the UI layers (only
  // once), then RunLuaScript.
  void Init();
  // Makes the host (or releases the cached globals of the existing one), runs
  // the start script and caches its globals.
  void RunLuaScript();
  // The script's "ReStart"; nothing before Init.
  void ReStart();

  LuaMain* LuaMgr() const { return m_LuaMgr.get(); }
  engine::Handle<LuaHelper> LuaHelperComponent() const { return mLuaHelper; }

  // --- Connections ---

  // The UI root: the panel manager's (UiManager::UIRoot). Until one is set, a
  // kept object "UIRoot" with a canvas, found or made on first use.
  static void SetUIRootProvider(ObjectProvider provider);
  // The open frame-rate panel's object, or null (UiManager::GetUI(eFPSPanel)).
  // Until one is set there is none.
  static void SetFpsPanelProvider(ObjectProvider provider);
  // The registration functions of every script-facing framework class, in
  // order; DefaultBinders until set.
  static void SetBinders(std::vector<Lua::BindFunction> binders);
  static std::vector<Lua::BindFunction> DefaultBinders();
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
  static inline engine::Handle<GameApp> ms_instance;
  std::unique_ptr<LuaMain> m_LuaMgr;
  engine::Handle<LuaHelper> mLuaHelper;
};

}  // namespace Korvane
