// The script host driven by the engine: the start script read from its
// bundle, the seven globals called on frame, fixed-step, pause, low-memory
// and quit events, script errors on the engine log, and the second launch.

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/log.h"
#include "script_host/game_app_test_support.h"

namespace Korvane {
namespace {

using engine::LogType;
using testing::HostTest;

// Records every call in the global `calls`; "Destroy" logs instead, since the
// state is gone once it has run (the line is built at run time: debug builds
// log the script's text as well).
constexpr const char* kRecordingStart = R"lua(
calls = {}
local function record(what) calls[#calls + 1] = what end
function ReStart() record("ReStart") end
function Update() record("Update") end
function LateUpdate() record("LateUpdate") end
function FixedUpdate() record("FixedUpdate") end
function LowMemory() record("LowMemory") end
function OnApplicationPause(paused) record("Pause:" .. tostring(paused)) end
function Destroy() Korvane.Logman.Log("script " .. "Destroy ran") end
function TakeCalls() local c = table.concat(calls, ",") calls = {} return c end
)lua";

// TakeCalls reads the script's record and empties it, so each expectation covers just the events
// since the previous one. It needs kRecordingStart, which defines the Lua function, and a live
// state.
class GameAppTest : public HostTest {
 protected:
  std::string TakeCalls(const engine::Handle<GameApp>& app) { return Eval<std::string>(app, "TakeCalls()"); }
};

TEST_F(GameAppTest, ForwardsFramesFixedStepsPauseAndLowMemoryToTheStartScript) {
  auto app = StartHost(kRecordingStart);
  ASSERT_TRUE(app);
  EXPECT_EQ(GameApp::Instance(), app);
  EXPECT_EQ(app->LoadObj()->name(), "Launcher");
  // The recording script defines all seven globals, so none is reported as missing.
  EXPECT_EQ(log.Count(LogType::Log, "not exists"), 0);
  EXPECT_TRUE(app->LuaMgr()->LowMemorySubscribed());

  // Two steps use 0.04 s and the remaining 0.01 s carries over, which is why the next frame
  // reaches 0.015 s and stays below a step. Fixed steps come before Update.
  loop.RunFrame(0.05f);  // two fixed steps of 0.02 s
  EXPECT_EQ(TakeCalls(app), "FixedUpdate,FixedUpdate,Update,LateUpdate");
  loop.RunFrame(0.005f);  // 0.015 s of fixed time: none
  EXPECT_EQ(TakeCalls(app), "Update,LateUpdate");

  loop.Pause(true);
  loop.Pause(false);
  loop.RaiseLowMemory();
  EXPECT_EQ(TakeCalls(app), "Pause:true,Pause:false,LowMemory");
  EXPECT_EQ(log.Count(LogType::Exception), 0);
}

TEST_F(GameAppTest, QuitCallsDestroyOnceAndLaterEventsCallNothing) {
  auto app = StartHost(kRecordingStart);
  ASSERT_TRUE(app);
  // The pointer stays usable after Destroy because the component still owns the LuaMain; just the
  // Lua state inside it is gone.
  LuaMain* host = app->LuaMgr();

  // What the engine's quit callback does.
  host->Destroy();
  EXPECT_EQ(log.Count(LogType::Log, "script Destroy ran"), 1);
  EXPECT_EQ(host->LuaState(), nullptr);
  EXPECT_FALSE(host->LowMemorySubscribed());

  // Each of these still reaches the host, since GameApp keeps it, and must find no function left
  // to call.
  loop.RunFrame(0.05f);
  loop.Pause(true);
  loop.RaiseLowMemory();
  app->ReStart();
  loop.Quit();  // the real quit callback: Destroy again finds nothing
  EXPECT_EQ(log.Count(LogType::Log, "script Destroy ran"), 1);
  EXPECT_EQ(log.Count(LogType::Exception), 0);
}

TEST_F(GameAppTest, TheEnginesQuitRunsTheScriptsDestroy) {
  ASSERT_TRUE(StartHost(kRecordingStart));
  loop.RunFrame(0.02f);
  // Goes through OnApplicationQuit with the state still alive, whereas the test above has already
  // destroyed it by then.
  loop.Quit();
  EXPECT_EQ(log.Count(LogType::Log, "script Destroy ran"), 1);
}

TEST_F(GameAppTest, AStartScriptWithOnlyUpdateGetsOnlyUpdate) {
  auto app = StartHost("n = 0 function Update() n = n + 1 end");
  ASSERT_TRUE(app);
  // Seven globals are looked up and the script defines one, which leaves six reports, one for each
  // name below.
  EXPECT_EQ(log.Count(LogType::Log, " not exists"), 6);
  for (const char* name : {"ReStart", "LateUpdate", "FixedUpdate", "LowMemory", "Destroy", "OnApplicationPause"}) {
    EXPECT_EQ(log.Count(LogType::Log, std::string("Lua function ") + name + " not exists"), 1) << name;
  }
  EXPECT_EQ(log.Count(LogType::Log, "Lua function Update not exists"), 0);
  EXPECT_FALSE(app->LuaMgr()->LowMemorySubscribed());
  // The host subscribes to low memory just when the script has a LowMemory function, so here the
  // engine's event has no listener.
  EXPECT_TRUE(engine::Application::lowMemory().Empty());

  loop.RunFrame(0.05f);
  loop.RunFrame(0.05f);
  loop.Pause(true);
  loop.Pause(false);
  loop.RaiseLowMemory();
  app->ReStart();
  // Two frames give two Update calls. The missing functions are skipped without an error, so
  // pause, low memory and ReStart leave n alone.
  EXPECT_EQ(Eval<int>(app, "n"), 2);
  loop.Quit();
  EXPECT_EQ(log.Count(LogType::Exception), 0);
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(GameAppTest, ScriptsGetTheLinkedLibrariesAndNoFfi) {
  auto app = StartHost(R"lua(
    local cjson = require("cjson")
    local safe = require("cjson.safe")
    encoded = cjson.encode({1, 2, 3})
    safeDecode = safe.decode("{bad") == nil
    bitAnd = bit.band(12, 10)
    socketOk = pcall(require, "socket.core")
    ffiOk = pcall(require, "ffi")
    ffiGlobal = ffi ~= nil
  )lua");
  ASSERT_TRUE(app);
  EXPECT_EQ(Eval<std::string>(app, "encoded"), "[1,2,3]");
  // cjson.safe returns nil for malformed text where plain cjson would raise an error and stop the
  // start script.
  EXPECT_TRUE(Eval<bool>(app, "safeDecode"));
  // 12 is 1100 and 10 is 1010 in binary; the one bit they share is 1000, which is 8.
  EXPECT_EQ(Eval<int>(app, "bitAnd"), 8);
  EXPECT_EQ(Eval<bool>(app, "socketOk"), Lua::State::kHasSocketCore);
  // Checked both through require and as a global, since either would give scripts the library.
  EXPECT_FALSE(Eval<bool>(app, "ffiOk"));
  EXPECT_FALSE(Eval<bool>(app, "ffiGlobal"));
  // Only a build without socket.core looks for it among the scripts.
  EXPECT_EQ(log.Count(LogType::Error, "无法加载"), Lua::State::kHasSocketCore ? 0 : 1)
      << "no linked library is read from a file";
}

TEST_F(GameAppTest, AScriptErrorInUpdateIsLoggedWithItsTracebackAndUpdateRunsAgain) {
  auto app = StartHost(R"lua(
    n = 0
    local function explode() error("boom in update") end
    function Update()
      n = n + 1
      if n == 1 then explode() end
    end
    function LateUpdate() late = (late or 0) + 1 end
  )lua");
  ASSERT_TRUE(app);
  loop.RunFrame(0.01f);
  // The script raises n before it fails, so just the first frame reaches explode.
  ASSERT_EQ(log.Count(LogType::Exception, "boom in update"), 1);
  for (const auto& e : log.Entries()) {
    if (e.type != LogType::Exception) continue;
    EXPECT_NE(e.message.find("VantorStart.lua:3:"), std::string::npos) << e.message;
    EXPECT_NE(e.stack_trace.find("stack traceback"), std::string::npos) << e.stack_trace;
    // The function's name shows that the traceback was taken where the error was raised, before
    // the Lua stack unwound.
    EXPECT_NE(e.stack_trace.find("explode"), std::string::npos) << e.stack_trace;
  }
  // The error ends Update's callback alone; LateUpdate still runs in the same frame.
  EXPECT_EQ(Eval<int>(app, "late"), 1) << "the frame went on";
  loop.RunFrame(0.01f);
  // The second frame raises n to 2 and skips explode, so the exception count below stays at 1.
  EXPECT_EQ(Eval<int>(app, "n"), 2);
  EXPECT_EQ(log.Count(LogType::Exception), 1);
}

TEST_F(GameAppTest, AFailingDestroyStillDisposesTheState) {
  auto app = StartHost("function Destroy() error('destroy failed') end function Update() end");
  ASSERT_TRUE(app);
  LuaMain* host = app->LuaMgr();
  // Called on the host directly, without GameApp's Forward, so the error arrives as
  // Lua::ScriptError and not as the engine's type.
  EXPECT_THROW(host->Destroy(), Lua::ScriptError);
  EXPECT_EQ(host->LuaState(), nullptr);
  // The script did define Update, but with the state gone the frame has nothing to call and logs
  // no exception.
  loop.RunFrame(0.01f);
  EXPECT_EQ(log.Count(LogType::Exception), 0);
}

TEST_F(GameAppTest, SecondLaunchCallsReStartOnlyAndKeepsTheScriptsState) {
  auto app = StartHost(R"lua(
    startRuns = (startRuns or 0) + 1
    restarts = 0
    function ReStart() restarts = restarts + 1 end
  )lua");
  ASSERT_TRUE(app);
  Eval<int>(app, "0");
  // Set from outside the start script, so it survives just if ReStart keeps the same state.
  app->LuaMgr()->LuaState()->DoString("kept = 'before the restart'");

  GameApp::Instance()->ReStart();
  EXPECT_EQ(Eval<int>(app, "restarts"), 1);
  // Running the script again in this state would make startRuns 2. A fresh state would give 1
  // again, which the check on kept catches.
  EXPECT_EQ(Eval<int>(app, "startRuns"), 1);
  EXPECT_EQ(Eval<std::string>(app, "kept"), "before the restart");
  EXPECT_EQ(log.Count(LogType::Error, "无法加载"), 0);
}

TEST_F(GameAppTest, AMissingStartScriptLeavesInitWithTheReasonAndForwardsNothing) {
  // The bundle holds another script, so what fails is finding the start script in it.
  Pack({{"Lua/Other.lua.bytes", "x = 1"}});
  engine::Handle<GameApp> app;
  try {
    app = engine::GameObject::Create("Launcher")->AddComponent<GameApp>();
    app->Init();
    FAIL() << "Init ran without a start script";
  } catch (const engine::ErrorWithStackTrace& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open VantorStart.lua: No such file or directory"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("Assets/Lua/VantorStart.lua.bytes"), std::string::npos) << e.what();
  }
  EXPECT_EQ(log.Count(LogType::Error, "无法加载VantorStart.lua"), 1);
  // The host was bound before the script failed to load, but Start never ran, so no globals are
  // cached and neither the frame nor the quit calls anything.
  loop.RunFrame(0.05f);
  loop.Quit();
  EXPECT_EQ(log.Count(LogType::Exception), 0);
}

TEST_F(GameAppTest, AStartScriptThatFailsLeavesInitWithItsTraceback) {
  Pack({{"Lua/VantorStart.lua.bytes", "function Update() end\nerror('start failed')"}});
  auto app = engine::GameObject::Create("Launcher")->AddComponent<GameApp>();
  try {
    app->Init();
    FAIL() << "the error was swallowed";
  } catch (const engine::ErrorWithStackTrace& e) {
    EXPECT_NE(std::string(e.what()).find("VantorStart.lua:2: start failed"), std::string::npos) << e.what();
    EXPECT_NE(e.stack_trace().find("stack traceback"), std::string::npos);
  }
  // Start did not run: Update is not cached.
  ASSERT_NE(app->LuaMgr(), nullptr);
  loop.RunFrame(0.01f);
  // Start logs each global it can't find, and this script lacks several, so no such line means
  // Start was not reached.
  EXPECT_EQ(log.Count(LogType::Log, "not exists"), 0);
}

TEST_F(GameAppTest, EventsBeforeInitDoNothing) {
  auto app = engine::GameObject::Create("Launcher")->AddComponent<GameApp>();
  // Until Init makes a host, each callback stops at its null check, so nothing is forwarded or
  // thrown.
  app->ReStart();
  loop.RunFrame(0.05f);
  loop.Pause(true);
  EXPECT_EQ(app->LuaMgr(), nullptr);
  loop.Quit();
  EXPECT_EQ(log.Count(LogType::Exception), 0);
}

}  // namespace
}  // namespace Korvane
