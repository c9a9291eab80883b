/*
 * Drives one LuaMain from the engine's component callbacks and holds the connections it is built
 * from. Init runs the environment hook, then RunLuaScript builds and binds the host, runs the
 * start script and calls Start. Later callbacks do nothing without a host and otherwise pass
 * through Forward, which turns script errors into engine ones. The Set* functions write one shared
 * static record, and its binders and routines are read just when a host is made, so they must be
 * set before Init.
 */
#include "script_host/game_app.h"

#include <utility>

#include "engine/runtime/log.h"
#include "engine/physics/physics.h"
#include "engine/object/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "script_host/lua_main.h"

namespace Korvane {

namespace {

struct Connections {
  GameApp::ObjectProvider uiRoot;
  GameApp::ObjectProvider fpsPanel;
  std::vector<Lua::BindFunction> binders;
  GameApp::Environment environment;
  LuaMain::RoutineSupport routines;
};

Connections& Current() {
  static Connections connections;
  return connections;
}

// The root the layers hang under while no panel manager provides one.
engine::Handle<engine::GameObject> KeptUIRoot() {
  static engine::Handle<engine::GameObject> kept;
  if (kept) return kept;
  kept = engine::GameObject::Find("UIRoot");
  if (kept) return kept;
  kept = engine::GameObject::Create("UIRoot");
  kept->AddComponent<engine::RectTransform>();
  kept->AddComponent<engine::Canvas>();
  kept->AddComponent<engine::CanvasScaler>();
  kept->AddComponent<engine::GraphicRaycaster>();
  if (const int ui = engine::LayerMask::NameToLayer("UI"); ui >= 0) kept->set_layer(ui);
  // A root found by name has returned above, so just one made here is kept across scene loads.
  engine::Object::DontDestroyOnLoad(kept);
  return kept;
}

// A script error leaves an engine callback with its traceback, which the
// engine writes as the log entry's stack trace.
template <class F>
void Forward(F&& call) {
  // Other exception types pass through unchanged.
  try {
    call();
  } catch (const Lua::ScriptError& e) {
    throw engine::ErrorWithStackTrace(e.message(), e.traceback());
  }
}

}  // namespace

GameApp::GameApp() = default;
GameApp::~GameApp() = default;

engine::Handle<engine::GameObject> GameApp::UIRoot() {
  const Connections& c = Current();
  return c.uiRoot ? c.uiRoot() : KeptUIRoot();
}

void GameApp::SetUIRootProvider(ObjectProvider provider) { Current().uiRoot = std::move(provider); }
void GameApp::SetFpsPanelProvider(ObjectProvider provider) { Current().fpsPanel = std::move(provider); }
void GameApp::SetBinders(std::vector<Lua::BindFunction> binders) { Current().binders = std::move(binders); }
void GameApp::SetRoutineSupport(LuaMain::RoutineSupport routines) { Current().routines = std::move(routines); }

engine::Handle<engine::GameObject> GameApp::FpsPanel() {
  const Connections& c = Current();
  return c.fpsPanel ? c.fpsPanel() : engine::Handle<engine::GameObject>();
}

void GameApp::SetEnvironment(Environment environment) { Current().environment = std::move(environment); }

void GameApp::ResetConnections() { Current() = Connections{}; }

void GameApp::Awake() { m_Instance = engine::Handle<GameApp>(this); }

void GameApp::Init() {
  if (!m_EnvironmentReady) {
    // Set before the hook runs, so a hook that throws or calls Init again is not run twice.
    m_EnvironmentReady = true;
    // Calls a copy, so the hook may replace or reset the connections without destroying the
    // function being run.
    if (const Environment environment = Current().environment) environment(*this);
  }
  RunLuaScript();
}

void GameApp::RunLuaScript() {
  Forward([this] {
    if (m_LuaMgr) {
      // The same state goes on, bound once.
      m_LuaMgr->Reset();
    } else {
      // Held locally until Bind returns: if it throws, m_LuaMgr stays empty and the next run
      // starts afresh.
      auto host = std::make_unique<LuaMain>();
      const Connections& c = Current();
      host->Bind(engine::Handle<engine::Behaviour>(this), c.binders, c.routines);
      m_LuaMgr = std::move(host);
    }
    // The script must run before Start, which caches the globals it defines. If it throws, the
    // host stays and a later run takes the Reset branch.
    m_LuaMgr->RunMainScript();
    m_LuaMgr->Start();
  });
}

void GameApp::ReStart() {
  if (m_LuaMgr) Forward([this] { m_LuaMgr->ReStart(); });
}

void GameApp::Update() {
  if (m_LuaMgr) Forward([this] { m_LuaMgr->Update(); });
}

void GameApp::LateUpdate() {
  if (m_LuaMgr) Forward([this] { m_LuaMgr->LateUpate(); });
}

void GameApp::FixedUpdate() {
  if (m_LuaMgr) Forward([this] { m_LuaMgr->FixedUpdate(); });
}

void GameApp::OnApplicationPause(bool paused) {
  if (m_LuaMgr) Forward([this, paused] { m_LuaMgr->OnApplicationPause(paused); });
}

void GameApp::OnApplicationFocus(bool /*focused*/) {}

void GameApp::OnApplicationQuit() {
  if (m_LuaMgr) Forward([this] { m_LuaMgr->Destroy(); });
}

ENGINE_REGISTER_COMPONENT(GameApp);

}  // namespace Korvane
